// SPDX-License-Identifier: MIT
#include "fit/DepthDistributions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "fit/GlowFit.h"
#include "model/ExponentialIntegral.h"

// Sources: the Gaussian distribution of activation energies with one
// frequency factor, Hornyak and Chen, J. Luminescence 44 (1989) 73; the
// exponential distribution below a band edge, Hornyak and Franklin, Nucl.
// Tracks Radiat. Meas. 14 (1988) 81.  Both are worked through numerically
// in Pagonis, Kitis and Furetta, Numerical and Practical Exercises in
// Thermoluminescence (Springer, 2006).

namespace tsc {

namespace {

// The 8-point Gauss-Legendre rule on [-1, 1]: the positive abscissae and
// their weights (the rule is symmetric).
constexpr double kAbscissa[4] = {0.1834346424956498049, 0.5255324099163289858, 0.7966664774136267396,
                                 0.9602898564975362317};
constexpr double kWeight[4] = {0.3626837833783619830, 0.3137066458778872873, 0.2223810344533744706,
                               0.1012285362903762591};

// A depth's glow at temperature T changes by a factor e over about k T in
// E (its rise exp(-E/kT) and its fall exp(-(s/B) F) alike), so the panels
// are at most 2 k Tlow wide: the rule's error is then below 1e-11 of the
// peak's height (against one four times finer: 4e-12 at 2 k Tlow, 1e-9 at
// 3 k Tlow, 1e-7 at 4 k Tlow).
constexpr double kPanelInKT = 2;
// Without a distribution worth the name (a width well under k T) the
// density alone sets the panels: 8 points on 2 standard deviations
// integrate the Gaussian to 1e-12, on 4 e-foldings the exponential to 1e-14.
constexpr double kGaussianPanel = 2, kExponentialPanel = 4;
// At most this many panels (3200 depths): reached only by a width of
// several tenths of an eV over readings from a few tens of kelvin, where
// the panels outgrow k Tlow; the rule still holds 2e-11 there (widths of
// 0.1 and 0.5 eV from 30 K), as the depths that glow at all glow well above
// Tlow.
constexpr int kMostPanels = 400;
// A depth whose traps have released less than e^-30 of their charge by the
// last reading adds less than that to any reading: left out.
constexpr double kEmptiedExponent = 30;
// The cut's allowance for a peak form's first guess of ln(s/B) (the level
// at Et alone), which the distribution's own maximum may exceed by several
// units: the guess is widened by this much, and the rule made again from
// the solution where it comes within 5 of that.
constexpr double kRateMargin = 15;

struct TDensityRange {
    double least, most, panel;
};

// Each range leaves out less than 1e-12 of the traps.  A coarser rule's
// (fineness below 1, a search's) leaves out about 1e-7 of the deep side:
// t below 5.3 for the Gaussian, below 16 for the exponential.  Not of the
// shallow side: its traps all glow at once at the first reading, where a
// millionth of the traps can outshine the peak.
TDensityRange RangeOf(TDepthDensity density, double fineness)
{
    const bool coarse = fineness < 1;
    return density == TDepthDensity::Gaussian ? TDensityRange{-8, coarse ? 5.3 : 8.0, kGaussianPanel}
                                              : TDensityRange{0, coarse ? 16.0 : 28.0, kExponentialPanel};
}

double DensityAt(TDepthDensity density, double t)
{
    static const double gaussian = 1 / std::sqrt(2 * std::acos(-1.0));
    return density == TDepthDensity::Gaussian ? gaussian * std::exp(-0.5 * t * t) : std::exp(-t);
}

// The depth (as a = E q/k) beyond which the traps have released less than
// e^-30 of their charge by Thigh at s/B = exp(lnRate):
// (s/B) F(Thigh) <= (s/B) Thigh^(m+1) exp(-a/Thigh).
double DeepestDepth(double lnRate, double Thigh, int power)
{
    return Thigh * (lnRate + (power + 1) * std::log(Thigh) + kEmptiedExponent);
}

// F at Tm as a function of the parameters: dF/da from the cache, dF/dTm =
// Tm^m exp(-a/Tm) (`rise`).
inline double EscapeAtMaximum(double F, double, double, double, double) { return F; }
template <class J> J EscapeAtMaximum(double F, double slope, double rise, const J& a, const J& Tm)
{
    return J(F, slope * a.v + rise * Tm.v);
}

// The peak condition d ln I / dT = 0 at Tm in x = ln(s/B):
//   G(x) = sum_j w_j exp(-a_j/Tm - r F_j) (a_j/Tm^2 + m/Tm - r Tm^m exp(-a_j/Tm)),  r = e^x,
// from each depth's terms at Tm.  G > 0 for small r (every depth still
// rising at Tm), < 0 for large r.
struct TAtMaximum {
    std::vector<double> base; // ln w_j - a_j/Tm
    std::vector<double> F;    // F_j(Tm)
    std::vector<double> c;    // a_j/Tm^2 + m/Tm
    std::vector<double> q;    // Tm^m exp(-a_j/Tm)
};

// G and dG/dx at x, both divided by exp(top), top the largest exponent (so
// that neither underflows); false where they are not finite.
bool Condition(const TAtMaximum& m, double x, double& G, double& slope, double& top)
{
    const double r = std::exp(x);
    top = -std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < m.F.size(); ++j)
        top = std::max(top, m.base[j] - r * m.F[j]);
    G = 0;
    slope = 0;
    for (std::size_t j = 0; j < m.F.size(); ++j) {
        const double exponent = m.base[j] - r * m.F[j] - top;
        if (exponent < kNegligibleExponent)
            continue;
        const double w = std::exp(exponent), d = m.c[j] - r * m.q[j];
        G += w * d;
        slope += w * r * (-m.F[j] * d - m.q[j]);
    }
    return std::isfinite(G) && std::isfinite(slope) && std::isfinite(top);
}

// ln(s/B) solving G = 0: bracketed by steps doubling from the first guess,
// then Newton's steps kept inside the bracket (bisection where one would
// leave it).  NAN without a bracket in a range of rates no peak has.
double SolveLnRate(const TAtMaximum& m, double guess)
{
    constexpr double kLeast = -100, kMost = 500;
    double G = 0, slope = 0, top = 0;
    if (!(guess > kLeast && guess < kMost) || !Condition(m, guess, G, slope, top))
        return NAN;
    if (G == 0)
        return guess;
    // low: G > 0, high: G < 0
    double low = guess, high = guess;
    const bool rising = G > 0;
    double step = 0.5;
    for (;;) {
        const double x = rising ? high + step : low - step;
        if (!(x > kLeast && x < kMost) || !Condition(m, x, G, slope, top))
            return NAN;
        if (G == 0)
            return x;
        if ((G > 0) == rising) {
            (rising ? low : high) = x;
            (rising ? high : low) = x;
            step *= 2;
            continue;
        }
        (rising ? high : low) = x;
        break;
    }
    double x = 0.5 * (low + high);
    for (int k = 0; k < 200; ++k) {
        if (!Condition(m, x, G, slope, top))
            return NAN;
        if (G == 0)
            return x;
        (G > 0 ? low : high) = x;
        const double newton = slope < 0 ? x - G / slope : NAN;
        const double next = newton > low && newton < high ? newton : 0.5 * (low + high);
        if (std::fabs(next - x) < 1e-13 * std::max(1.0, std::fabs(x)) || high - low < 1e-13 * std::fabs(x))
            return next;
        x = next;
    }
    return x;
}

// The Hermite weights over the readings T that every depth of `cache`
// shares (THermiteTable), made again only where the readings changed.
const THermiteTable* SharedWeights(TEscapeCache& cache, const std::vector<double>& T)
{
    if (!cache.weights)
        cache.weights = std::make_shared<THermiteTable>();
    if (!cache.weights->For(T))
        cache.weights->Build(T);
    return cache.weights.get();
}

// The rate form: n0 sum_j w_j s exp(-a_j/T - (s/B) F_j(T)).
template <class J>
void AddRate(TDepthDensity density, const J& Et, const J& lnS, const J& width, const J& n0, double rate,
             const std::vector<double>& T, TEscapeCache& cache, J* sum, double fineness)
{
    using std::exp;
    if (T.empty())
        return;
    const double lnRate = ValueOf(lnS) - std::log(rate);
    const TDepthRule rule = DepthRule(density, ValueOf(Et), ValueOf(width), {T.front(), T.back(), lnRate, 0}, fineness);
    const J sOverB = exp(lnS) / rate;
    const double sOverBValue = ValueOf(sOverB);
    cache.depths.resize(rule.t.size());
    const THermiteTable* table = SharedWeights(cache, T);
    for (std::size_t j = 0; j < rule.t.size(); ++j) {
        const J a = (Et + width * rule.t[j]) * kEnergyToKelvin;
        TEscapeCache& node = cache.depths[j];
        node.table = table;
        node.Update(ValueOf(a), T.front(), T);
        const double lnWeight = std::log(rule.weight[j]);
        for (std::size_t i = 0; i < T.size(); ++i) {
            const double value = ValueOf(lnS) + lnWeight - node.a / T[i] - sOverBValue * node.F[i];
            if (value < kNegligibleExponent) // a NaN still poisons the sum
                continue;
            const J F = EscapeAt(node.F[i], node.slope[i], a);
            sum[i] += n0 * exp(lnS + lnWeight - a / T[i] - sOverB * F);
        }
    }
}

// A depth's ln glow -a/T - r F(T) (+ m ln T) falls for ever once past its
// own maximum, where r F is about 1: beyond r F = 5 it is surely past.
constexpr double kPastMaximum = 5;

// The readings where the depth a glows above e^-kNegligibleGlow of the
// peak's maximum (`lnScale`: ln of its weight against that maximum), with
// its F there: from the first reading its rise exp(-a/T) reaches that far
// (F started there by the closed form) to the one where it has passed its
// own maximum and fallen below it again.  Where the traps of one depth of a
// wide distribution empty within a few tens of kelvins, most readings of a
// long curve lie outside.
std::pair<std::size_t, std::size_t> GlowRange(TEscapeCache& node, double a, double lnScale, double r, double To,
                                              const std::vector<double>& T, int power)
{
    std::size_t begin = 0;
    while (begin < T.size() && lnScale - a / T[begin] < -kNegligibleGlow)
        ++begin;
    node.StartAt(a, To, T, power, begin);
    std::size_t end = begin;
    while (end < T.size()) {
        node.FillTo(end, To, T);
        const double rF = r * node.F[end];
        if (rF > kPastMaximum && lnScale - node.a / T[end] - rF < -kNegligibleGlow)
            break;
        ++end;
    }
    return {begin, end};
}

// The peak's sum over depths at each reading, on the scale exp(-top),
//   glow_i = sum_j w_j exp(-a_j/T_i - r F_j(T_i)),  a_j = centre + width t_j,
// and what its derivatives are made of.  With d(arg) = -c da_j - F dr,
// c = 1/T + r dF/da, the derivative of glow_i is
//   -dcentre sum_j v c - dwidth sum_j v c t_j - dr sum_j v F,
// so each depth costs one exp and a few products at a reading, where
// carrying the four derivatives through its exp would cost several times
// that.  The rule's nodes t_j and weights are held as constants.
struct TDepthSums {
    std::vector<double> glow, byCentre, byWidth, byRate;
};

template <class J>
TDepthSums SumOverDepths(const TDepthRule& rule, TEscapeCache& cache, double centre, double width, double r, double top,
                         double To, const std::vector<double>& T, int power)
{
    constexpr bool derivatives = !std::is_same_v<J, double>;
    const std::size_t N = T.size();
    TDepthSums sums;
    sums.glow.assign(N, 0.0);
    if (derivatives) {
        sums.byCentre.assign(N, 0.0);
        sums.byWidth.assign(N, 0.0);
        sums.byRate.assign(N, 0.0);
    }
    const THermiteTable* table = SharedWeights(cache, T);
    for (std::size_t j = 0; j < rule.t.size(); ++j) {
        TEscapeCache& node = cache.depths[j];
        node.table = table;
        const double lnWeight = std::log(rule.weight[j]);
        const double a = centre + width * rule.t[j];
        const auto [begin, end] = GlowRange(node, a, lnWeight - top, r, To, T, power);
        for (std::size_t i = begin; i < end; ++i) {
            const double q = table->inverse[i]; // 1/T
            const double exponent = lnWeight - a * q - r * node.F[i] - top;
            // a NaN still poisons the sum
            if (exponent < -kNegligibleGlow)
                continue;
            const double v = std::exp(exponent);
            sums.glow[i] += v;
            if (derivatives) {
                const double vc = v * (q + r * node.slope[i]);
                sums.byCentre[i] += vc;
                sums.byWidth[i] += vc * rule.t[j];
                sums.byRate[i] += v * node.F[i];
            }
        }
    }
    return sums;
}

inline double SumAsJet(const TDepthSums& sums, std::size_t i, double, double, double) { return sums.glow[i]; }
template <class J> J SumAsJet(const TDepthSums& sums, std::size_t i, const J& centre, const J& width, const J& r)
{
    return J(sums.glow[i], -sums.byCentre[i] * centre.v - sums.byWidth[i] * width.v - sums.byRate[i] * r.v);
}

// ln(s/B) of the level at the centre or edge alone with its maximum at Tm
// (first order: r = (a/Tm^2 + m/Tm) e^(a/Tm) / Tm^m), the first guess.
double LevelLnRate(double a, double Tm, int power)
{
    return a / Tm + std::log(a / (Tm * Tm) + power / Tm) - power * std::log(Tm);
}

// The terms of the peak condition at Tm for every depth of `rule`; F from
// `escape(j, a)`, which gives F_j(Tm) and dF/da.
template <class TEscape>
TAtMaximum TermsAtMaximum(const TDepthRule& rule, double centre, double width, double Tm, int power,
                          const TEscape& escape, std::vector<double>* slopes)
{
    TAtMaximum m;
    const std::size_t n = rule.t.size();
    m.base.resize(n);
    m.F.resize(n);
    m.c.resize(n);
    m.q.resize(n);
    if (slopes != nullptr)
        slopes->resize(n);
    const double TmPower = std::pow(Tm, power);
    for (std::size_t j = 0; j < n; ++j) {
        const double a = centre + width * rule.t[j];
        double slope = 0;
        escape(j, a, m.F[j], slope);
        if (slopes != nullptr)
            (*slopes)[j] = slope;
        m.base[j] = std::log(rule.weight[j]) - a / Tm;
        m.c[j] = a / (Tm * Tm) + power / Tm;
        m.q[j] = TmPower * std::exp(-a / Tm);
    }
    return m;
}

double LnRateOf(TDepthDensity density, double Et, double Tm, double width, double To, int power)
{
    if (!(Tm > 0) || !(To > 0) || !(width > 0) || !(Et > 0))
        return NAN;
    const double centre = Et * kEnergyToKelvin;
    const double guess = LevelLnRate(centre, Tm, power);
    double cut = guess + kRateMargin, x = NAN;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TDepthRule rule = DepthRule(density, Et, width, {std::min(To, Tm), Tm, cut, power});
        if (rule.t.empty())
            return NAN;
        const TAtMaximum m = TermsAtMaximum(
            rule, centre, width * kEnergyToKelvin, Tm, power,
            [&](std::size_t, double a, double& F, double& slope) {
                TExactEscapeIntegral(a, To, power).ValueAndSlope(Tm, F, slope);
            },
            nullptr);
        x = SolveLnRate(m, guess);
        if (!(x > cut - 5))
            break;
        cut = x + kRateMargin;
    }
    return x;
}

// The peak form: Im (T/Tm)^m sum_j w_j exp(-a_j/T - r F_j(T)) / (the same at
// Tm), r = s/B from the peak condition at Tm (SolveLnRate); on Jets r
// carries its derivatives by one Newton step taken on Jets at the solution
// (dx = -dG / G_x, the implicit function's derivative).
template <class J>
bool AddPeakOf(TDepthDensity density, const J* p, TEnergyBy by, double To, const std::vector<double>& T,
               TEscapeCache& cache, J* sum, int power)
{
    using std::exp;
    using std::log;
    if (T.empty())
        return false;
    const J& Im = p[0];
    const J& Tm = p[1];
    const J centre = by == TEnergyBy::Ratio ? p[2] * p[1] : p[2] * kEnergyToKelvin;
    const J width = p[3] * kEnergyToKelvin;
    const double tm = ValueOf(Tm), ac = ValueOf(centre), wa = ValueOf(width), mPower = power;
    if (!(tm > 0) || !(ac > 0) || !(wa > 0))
        return false;
    const double guess = LevelLnRate(ac, tm, power);
    const double Thigh = std::max(T.back(), tm);
    double cut = guess + kRateMargin, x = NAN;
    TDepthRule rule;
    TAtMaximum m;
    std::vector<double> slopes;
    for (int attempt = 0; attempt < 2; ++attempt) {
        rule = DepthRule(density, ac / kEnergyToKelvin, ValueOf(p[3]), {T.front(), Thigh, cut, power},
                         cache.depthFineness);
        if (rule.t.empty())
            return false;
        cache.depths.resize(rule.t.size());
        m = TermsAtMaximum(
            rule, ac, wa, tm, power,
            [&](std::size_t, double a, double& F, double& slope) {
                // F at Tm alone: at the readings only where the depth glows (GlowRange)
                TExactEscapeIntegral(a, To, power).ValueAndSlope(tm, F, slope);
            },
            &slopes);
        x = SolveLnRate(m, guess);
        if (!std::isfinite(x))
            return false;
        if (!(x > cut - 5))
            break;
        cut = x + kRateMargin;
    }
    double G = 0, slope = 0, top = 0;
    if (!Condition(m, x, G, slope, top) || !(slope < 0))
        return false;
    const double r = std::exp(x);
    const std::size_t n = rule.t.size();
    // The condition on Jets at the solution, on the same scale exp(top).
    std::vector<J> a(n), Fm(n);
    J condition(0.0);
    for (std::size_t j = 0; j < n; ++j) {
        a[j] = centre + width * rule.t[j];
        Fm[j] = EscapeAtMaximum(m.F[j], slopes[j], m.q[j], a[j], Tm);
        if (m.base[j] - r * m.F[j] - top < kNegligibleExponent)
            continue;
        const J c = a[j] / (Tm * Tm) + mPower / Tm;
        const J q = exp(mPower * log(Tm) - a[j] / Tm);
        condition += exp(log(rule.weight[j]) - a[j] / Tm - r * Fm[j] - top) * (c - r * q);
    }
    const J lnRate = x - condition / slope;
    const J rJ = exp(lnRate);
    // The denominator, the peak's sum at Tm, and the sums at the readings,
    // all on the scale exp(top).
    J atMaximum(0.0);
    for (std::size_t j = 0; j < n; ++j)
        if (!(m.base[j] - r * m.F[j] - top < kNegligibleExponent))
            atMaximum += exp(log(rule.weight[j]) - a[j] / Tm - rJ * Fm[j] - top);
    if (!(ValueOf(atMaximum) > 0))
        return false;
    const TDepthSums sums = SumOverDepths<J>(rule, cache, ac, wa, ValueOf(rJ), top, To, T, power);
    const J scale = Im / atMaximum;
    const J logTm = log(Tm);
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J value = SumAsJet(sums, i, centre, width, rJ);
        if (power == 0)
            sum[i] += scale * value;
        else
            sum[i] += scale * value * exp(mPower * (std::log(T[i]) - logTm));
    }
    return true;
}

template <TDepthDensity density> class TDepthKinetics final : public TKineticForms<TDepthKinetics<density>> {
public:
    std::string_view Name() const override { return gaussian ? "gaussian" : "exponential"; }
    std::string_view Words() const override
    {
        return gaussian ? "Gaussian distribution of depths" : "exponential distribution of depths";
    }
    const TShapeParameter* Shape() const override { return gaussian ? &kSigma : &kWidth; }
    bool SumsDepths() const override { return true; }
    double LnRate(double Et, double Tm, double shape, double To, int power) const override
    {
        return LnRateOf(density, Et, Tm, shape, To, power);
    }
    template <class J>
    static bool Peak(const J* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache, J* sum,
                     int power)
    {
        return AddPeakOf(density, p, by, To, T, cache, sum, power);
    }
    template <class J>
    static void RatePeak(const J& Et, const J& lnS, const J& shape, const J& n0, double rate,
                         const std::vector<double>& T, TEscapeCache& cache, J* sum)
    {
        AddRate(density, Et, lnS, shape, n0, rate, T, cache, sum, 1.0);
    }

private:
    static constexpr bool gaussian = density == TDepthDensity::Gaussian;
    // Widths from 0.1 meV (a single level, to the readings) to 0.5 eV (a
    // distribution spread over much of the measured range).  The fit starts
    // from 0.02 eV, under k Tm for any peak above 230 K: a peak barely
    // wider than a single level's, widened where the curve asks.  Not from
    // the least width: a distribution's first effect on a peak grows as the
    // width's square, so near 0 the fit would find no slope to follow.
    static constexpr TShapeParameter kSigma{"Et_sigma", "eV", 1e-4, 0.5, 1e-4, 0.5, 0.02};
    static constexpr TShapeParameter kWidth{"Et_width", "eV", 1e-4, 0.5, 1e-4, 0.5, 0.02};
};

} // namespace

TDepthRule DepthRule(TDepthDensity density, double Et, double width, const TDepthSpan& span, double fineness)
{
    TDepthRule rule;
    const TDensityRange range = RangeOf(density, fineness);
    if (!(width > 0) || !(span.Tlow > 0) || !std::isfinite(Et) || !(fineness > 0))
        return rule;
    const double aCut = DeepestDepth(span.lnRate, span.Thigh, span.power);
    const double low = std::max(range.least, (kMinEnergy - Et) / width);
    const double high = std::isnan(aCut) ? range.most : std::min(range.most, (aCut / kEnergyToKelvin - Et) / width);
    if (!(high > low))
        return rule;
    // A depth a has released e^-30 of its charge only once a/T falls to
    // aCut/Thigh (DeepestDepth), so none glows below aLow Thigh/aCut: the
    // panels are set by that temperature where it lies above the first
    // reading (a curve logged from a few kelvins, or a deep distribution).
    const double aLow = (Et + width * low) * kEnergyToKelvin;
    const double Tglow = aCut > 0 && span.Thigh > 0 ? std::max(span.Tlow, aLow * span.Thigh / aCut) : span.Tlow;
    const double wanted =
        std::max((high - low) / range.panel, (high - low) * width / (kPanelInKT * kBoltzmannEv * Tglow));
    const int panels =
        static_cast<int>(std::ceil(fineness * std::min(wanted, static_cast<double>(kMostPanels))) + 1e-9);
    const double h = (high - low) / panels;
    rule.t.reserve(8 * static_cast<std::size_t>(panels));
    rule.weight.reserve(rule.t.capacity());
    for (int k = 0; k < panels; ++k) {
        const double middle = low + (k + 0.5) * h;
        for (int j = 3; j >= 0; --j)
            for (double side : {-1.0, 1.0}) {
                const double t = middle + side * kAbscissa[j] * 0.5 * h;
                rule.t.push_back(t);
                rule.weight.push_back(kWeight[j] * 0.5 * h * DensityAt(density, t));
            }
    }
    return rule;
}

void AddDepthsRatePeak(TDepthDensity density, double Et, double lnS, double width, double n0, double rate,
                       const std::vector<double>& T, TEscapeCache& cache, double* sum, double fineness)
{
    AddRate(density, Et, lnS, width, n0, rate, T, cache, sum, fineness);
}

const TKineticModel& GaussianDepths()
{
    static const TDepthKinetics<TDepthDensity::Gaussian> model;
    return model;
}

const TKineticModel& ExponentialDepths()
{
    static const TDepthKinetics<TDepthDensity::Exponential> model;
    return model;
}

} // namespace tsc
