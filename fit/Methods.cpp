// SPDX-License-Identifier: MIT
#include "fit/Methods.h"

#include <algorithm>

#include "commands/NumberText.h"
#include "fit/ChenShape.h"
#include "fit/GlowModel.h"
#include "fit/Settings.h"

namespace tsc {

namespace {

// A reading is clear of the noise at three standard deviations.
constexpr double kClearOfNoise = 3;

std::size_t LargestAt(const std::vector<double>& signal)
{
    return static_cast<std::size_t>(std::max_element(signal.begin(), signal.end()) - signal.begin());
}

// Where the signal crosses `level` between readings i and j, linearly.
double Crossing(const std::vector<double>& T, const std::vector<double>& I, std::size_t i, std::size_t j, double level)
{
    return T[i] + (T[j] - T[i]) * (level - I[i]) / (I[j] - I[i]);
}

// A weighted least-squares line y = a + s x: its slope, the slope's
// standard error scaled by the line's reduced chi-square (as the fit's are:
// it holds whether or not the weights' scale is right).
struct TLine {
    double slope = NAN, slopeError = NAN;
    double intercept = NAN;      // y at x = 0
    double interceptError = NAN; // scaled alike: s^2 (1/W + mean x^2 / Sxx)
};

TLine FitLine(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w)
{
    double W = 0, mx = 0, my = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        W += w[k];
        mx += w[k] * x[k];
        my += w[k] * y[k];
    }
    mx /= W;
    my /= W;
    double sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        sxx += w[k] * (x[k] - mx) * (x[k] - mx);
        sxy += w[k] * (x[k] - mx) * (y[k] - my);
    }
    TLine line;
    if (!(sxx > 0))
        return line;
    line.slope = sxy / sxx;
    line.intercept = my - line.slope * mx;
    double chi2 = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double r = y[k] - (my + line.slope * (x[k] - mx));
        chi2 += w[k] * r * r;
    }
    const double dof = static_cast<double>(x.size()) - 2;
    line.slopeError = dof > 0 ? std::sqrt(chi2 / dof / sxx) : NAN;
    line.interceptError = dof > 0 ? std::sqrt(chi2 / dof * (1 / W + mx * mx / sxx)) : NAN;
    return line;
}

} // namespace

std::optional<TInitialRise> InitialRise(const std::vector<double>& T, const std::vector<double>& signal,
                                        const std::vector<double>& sigma, double cut)
{
    if (T.size() < 3 || signal.size() != T.size() || sigma.size() != T.size())
        return std::nullopt;
    const std::size_t top = LargestAt(signal);
    const double limit = cut * signal[top];
    // The fraction of the peak's area still to come at each reading (the
    // traps still full, n / n0), by the trapezoid rule over the readings.
    std::vector<double> remaining(T.size(), 0.0);
    for (std::size_t k = T.size() - 1; k > 0; --k)
        remaining[k - 1] =
            remaining[k] + (T[k] - T[k - 1]) * (std::max(signal[k], 0.0) + std::max(signal[k - 1], 0.0)) / 2;
    const double area = remaining.front();
    // Down from the maximum to below the cut, then on down while the
    // readings stay clear of the noise.
    std::size_t i = top;
    while (i > 0 && signal[i] > limit)
        --i;
    std::vector<double> x, y, full, w;
    TInitialRise rise;
    for (;; --i) {
        if (!(signal[i] > kClearOfNoise * sigma[i]) || signal[i] > limit)
            break;
        x.push_back(1 / (kBoltzmannEv * T[i]));
        y.push_back(std::log(signal[i]));
        // ln (I / n): the same line had the traps stayed full (first order).
        full.push_back(area > 0 ? y.back() - std::log(remaining[i] / area) : y.back());
        w.push_back((signal[i] / sigma[i]) * (signal[i] / sigma[i]));
        rise.Tfrom = T[i];
        rise.first = i;
        if (std::isnan(rise.Tto)) {
            rise.Tto = T[i];
            rise.last = i;
        }
        if (i == 0)
            break;
    }
    if (x.size() < 3)
        return std::nullopt;
    const TLine line = FitLine(x, y, w);
    if (std::isnan(line.slope))
        return std::nullopt;
    // The emptying traps bend the line down: by the difference to the line
    // of full traps for first order, by up to twice that for second.
    const TLine fullTraps = FitLine(x, full, w);
    const double bias = std::isnan(fullTraps.slope) ? 0 : 2 * std::fabs(fullTraps.slope - line.slope);
    rise.Et = -line.slope;
    rise.lnI0 = line.intercept;
    rise.EtError = std::hypot(line.slopeError, bias);
    rise.EtScatter = line.slopeError;
    rise.points = x.size();
    return rise;
}

std::string SpanProblem(const std::vector<double>& T, const TTemperatureSpan& span)
{
    const std::string named = FormatShortest(span.from) + ":" + FormatShortest(span.to) + " K";
    if (!(span.from < span.to))
        return "the range " + named + " does not rise";
    if (!T.empty() && (span.to < T.front() || span.from > T.back()))
        return "the range " + named + " lies outside the readings, " + FormatShortest(T.front()) + " to " +
               FormatShortest(T.back()) + " K";
    return {};
}

namespace {

// The current's area from each reading to the last, and its variance: a
// reading inside an area weighs half of each step beside it, the first and
// the last half of their one step.  Each step's trapezoid is taken less its
// curvature term h^3/12 I'' (I'' the mean of the second differences at its
// ends): exact for a cubic.  Readings below zero (noise about a background
// taken off) count as they are.
struct TAreasToCome {
    std::vector<double> area, variance;
};

TAreasToCome AreasToCome(const std::vector<double>& T, const std::vector<double>& I, const std::vector<double>& sigma)
{
    const std::size_t n = T.size();
    std::vector<double> curvature(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double before = T[i] - T[i - 1], after = T[i + 1] - T[i];
        curvature[i] = 2 * ((I[i + 1] - I[i]) / after - (I[i] - I[i - 1]) / before) / (before + after);
    }
    curvature.front() = curvature[1];
    curvature.back() = curvature[n - 2];
    TAreasToCome a{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    double after = 0; // the variance of the readings after i
    for (std::size_t i = n - 1; i-- > 0;) {
        const double h = T[i + 1] - T[i];
        a.area[i] = a.area[i + 1] + h * (I[i] + I[i + 1]) / 2 - h * h * h / 24 * (curvature[i] + curvature[i + 1]);
        const double weight = (h + (i + 2 < n ? T[i + 2] - T[i + 1] : 0)) / 2;
        after += weight * weight * sigma[i + 1] * sigma[i + 1];
        a.variance[i] = after + (h / 2) * (h / 2) * sigma[i] * sigma[i];
    }
    return a;
}

// The readings' noise carried into a weighted line's slope and intercept.
// The points (readings `used`, at x with weights w) share their readings:
// every area holds all that follow it, so their scatter about the line
// understates the noise.  The slope and the intercept are sums c_m y_m and
// d_m y_m over the points, y_m = ln(A_m / (B I_m)); each reading enters
// every A_m before it by its trapezoid weight and its own I_m.  Also the
// sums of c_m / A_m and d_m / A_m: what a change common to every area does.
struct TCarriedNoise {
    double slopeVariance = 0, interceptVariance = 0;
    double slopePerArea = 0, interceptPerArea = 0;
};

TCarriedNoise CarriedNoise(const std::vector<double>& T, const std::vector<double>& I, const std::vector<double>& sigma,
                           const std::vector<double>& area, const std::vector<std::size_t>& used,
                           const std::vector<double>& x, const std::vector<double>& w)
{
    double W = 0, mx = 0, sxx = 0;
    for (std::size_t m = 0; m < x.size(); ++m) {
        W += w[m];
        mx += w[m] * x[m];
    }
    mx /= W;
    for (std::size_t m = 0; m < x.size(); ++m)
        sxx += w[m] * (x[m] - mx) * (x[m] - mx);
    TCarriedNoise noise;
    for (std::size_t j = 0, m = 0; j < T.size(); ++j) {
        const double left = j > 0 ? T[j] - T[j - 1] : 0, right = j + 1 < T.size() ? T[j + 1] - T[j] : 0;
        double dSlope = noise.slopePerArea * (left + right) / 2,
               dIntercept = noise.interceptPerArea * (left + right) / 2;
        if (m < used.size() && used[m] == j) {
            const double c = w[m] * (x[m] - mx) / sxx, d = w[m] / W - mx * c;
            dSlope += c * (right / 2 / area[j] - 1 / I[j]);
            dIntercept += d * (right / 2 / area[j] - 1 / I[j]);
            noise.slopePerArea += c / area[j];
            noise.interceptPerArea += d / area[j];
            ++m;
        }
        noise.slopeVariance += dSlope * dSlope * sigma[j] * sigma[j];
        noise.interceptVariance += dIntercept * dIntercept * sigma[j] * sigma[j];
    }
    return noise;
}

// Why the readings cannot give relaxation times at all (empty when they
// can): no rate, a span beside them, a curve that never falls to half its
// maximum after it (the charge still to come unknown).
std::string BucciRefusal(const std::vector<double>& T, const std::vector<double>& I, const std::vector<double>& sigma,
                         double B, const std::optional<TTemperatureSpan>& span)
{
    if (!kHeatingRateRange.Holds(B))
        return "tau = area / (B I) needs the heating rate B, " + RangeWords(kHeatingRateRange);
    if (span && !SpanProblem(T, *span).empty())
        return SpanProblem(T, *span);
    if (T.size() < 3 || I.size() != T.size() || sigma.size() != T.size())
        return "fewer than 3 readings";
    const std::size_t top = LargestAt(I);
    if (!(I[top] > 0))
        return "no current above 0";
    if (std::none_of(I.begin() + static_cast<std::ptrdiff_t>(top), I.end(), [&](double y) { return y <= I[top] / 2; }))
        return "the current does not fall to half its maximum before the readings end: the charge still to flow is "
               "unknown";
    return {};
}

} // namespace

TBucciFieschi BucciFieschi(const std::vector<double>& T, const std::vector<double>& I, const std::vector<double>& sigma,
                           double B, std::optional<TTemperatureSpan> span)
{
    TBucciFieschi bf;
    bf.refused = BucciRefusal(T, I, sigma, B, span);
    if (!bf.refused.empty())
        return bf;
    const std::size_t n = T.size(), top = LargestAt(I);
    const double half = I[top] / 2;
    // The charge beyond the last reading is allowed for as that reading's
    // current over the peak's half-width on its high side.
    std::size_t high = top;
    while (I[high] > half)
        ++high;
    const double allowance = std::max(I[n - 1], 0.0) * (T[high] - T[top]);
    const TAreasToCome a = AreasToCome(T, I, sigma);
    // The readings of the span, or those above half the maximum around it.
    std::size_t from = top, to = top;
    if (span) {
        from = static_cast<std::size_t>(std::lower_bound(T.begin(), T.end(), span->from) - T.begin());
        to = static_cast<std::size_t>(std::upper_bound(T.begin(), T.end(), span->to) - T.begin()) - 1;
    } else {
        while (from > 0 && I[from - 1] > half)
            --from;
        while (to + 1 < n && I[to + 1] > half)
            ++to;
    }
    std::vector<double> x, y, w;
    std::vector<std::size_t> used;
    for (std::size_t i = from; i <= to && i < n; ++i) {
        const double dA = std::sqrt(a.variance[i]) + allowance;
        if (!(I[i] > kClearOfNoise * sigma[i]) || !(a.area[i] > 0) || dA > kAreaPrecision * a.area[i])
            continue;
        x.push_back(1 / (kBoltzmannEv * T[i]));
        y.push_back(std::log(a.area[i] / (B * I[i])));
        const double relative = sigma[i] / I[i];
        w.push_back(1 / (relative * relative + (dA / a.area[i]) * (dA / a.area[i])));
        used.push_back(i);
    }
    const TLine line = x.size() < 3 ? TLine{} : FitLine(x, y, w);
    if (std::isnan(line.slope)) {
        const std::string where =
            span ? "in " + FormatShortest(span->from) + ":" + FormatShortest(span->to) + " K"
                 : "above half the maximum (" + FormatShortest(T[from]) + " to " + FormatShortest(T[to]) + " K)";
        bf.refused = "fewer than 3 readings " + where +
                     " stand clear of the noise (3 sigma) with the charge still to flow known to " +
                     FormatShortest(100 * kAreaPrecision) + " %";
        return bf;
    }
    // The errors: the readings' noise carried through, or the line's scatter
    // where larger; the allowance, common to every area, as a bias.
    const TCarriedNoise noise = CarriedNoise(T, I, sigma, a.area, used, x, w);
    bf.Et = line.slope;
    bf.EtError = std::hypot(std::max(std::sqrt(noise.slopeVariance), line.slopeError), noise.slopePerArea * allowance);
    bf.tau0 = std::exp(line.intercept);
    bf.lnTau0Error = std::hypot(std::max(std::sqrt(noise.interceptVariance), line.interceptError),
                                noise.interceptPerArea * allowance);
    bf.Tfrom = T[used.front()];
    bf.Tto = T[used.back()];
    bf.points = x.size();
    return bf;
}

double MaximumBetweenReadings(const std::vector<double>& T, const std::vector<double>& y, std::size_t top)
{
    if (top == 0 || top + 1 >= T.size())
        return T[top];
    const double x0 = T[top - 1], x1 = T[top], x2 = T[top + 1];
    const double d1 = (y[top] - y[top - 1]) / (x1 - x0), d2 = (y[top + 1] - y[top]) / (x2 - x1);
    const double curvature = (d2 - d1) / (x2 - x0);
    return curvature < 0 ? std::clamp((x0 + x1) / 2 - d1 / (2 * curvature), x0, x2) : x1;
}

std::optional<TPeakShape> PeakShape(const std::vector<double>& T, const std::vector<double>& signal)
{
    if (T.size() < 3 || signal.size() != T.size())
        return std::nullopt;
    const std::size_t top = LargestAt(signal);
    const double half = signal[top] / 2;
    if (!(half > 0))
        return std::nullopt;
    std::size_t low = top;
    while (low > 0 && signal[low] > half)
        --low;
    std::size_t high = top;
    while (high + 1 < T.size() && signal[high] > half)
        ++high;
    if (signal[low] > half || signal[high] > half)
        return std::nullopt;
    const double Tm = MaximumBetweenReadings(T, signal, top);
    TPeakShape s;
    s.Tm = Tm;
    s.T1 = Crossing(T, signal, low, low + 1, half);
    s.T2 = Crossing(T, signal, high - 1, high, half);
    const double tau = Tm - s.T1, delta = s.T2 - Tm, omega = s.T2 - s.T1;
    if (!(tau > 0) || !(delta > 0))
        return std::nullopt;
    s.muG = delta / omega;
    s.EtTau = ChenEnergy(TChenWidth::Tau, s.muG, Tm, tau);
    s.EtDelta = ChenEnergy(TChenWidth::Delta, s.muG, Tm, delta);
    s.EtOmega = ChenEnergy(TChenWidth::Omega, s.muG, Tm, omega);
    s.order = std::clamp(1 + (s.muG - kFirstOrderMuG) / (kSecondOrderMuG - kFirstOrderMuG), 1.0, 2.0);
    return s;
}

void ComponentOnFineGrid(const TMeasuredCurve& curve, const TFitResult& fit, std::size_t peak, std::vector<double>& T,
                         std::vector<double>& I)
{
    const double first = curve.T.front(), last = curve.T.back();
    double step = 0.1;
    for (std::size_t i = 1; i < curve.T.size(); ++i)
        step = std::min(step, curve.T[i] - curve.T[i - 1]);
    // A fine grid, but not an endless one: at most 100000 temperatures.
    step = std::max(step, (last - first) / 100000);
    T.clear();
    const auto steps = static_cast<std::size_t>(std::floor((last - first) / step));
    for (std::size_t k = 0; k <= steps; ++k)
        T.push_back(first + step * static_cast<double>(k));
    I = PeakValues(fit, peak, first, T);
}

std::vector<double> IsolatedComponent(const TMeasuredCurve& curve, const TFitResult& fit, std::size_t peak)
{
    std::vector<double> isolated = curve.I;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        if (k == peak)
            continue;
        const std::vector<double> other = PeakValues(fit, k, curve.T.front(), curve.T);
        for (std::size_t i = 0; i < isolated.size(); ++i)
            isolated[i] -= other[i];
    }
    const std::vector<double> background = BackgroundValues(fit, curve.T.back(), curve.T);
    for (std::size_t i = 0; i < isolated.size(); ++i)
        isolated[i] -= background[i];
    return isolated;
}

std::optional<THeatingRates> HeatingRateLine(const std::vector<double>& Tm, const std::vector<double>& B,
                                             int escapePower)
{
    if (Tm.size() < 2 || B.size() != Tm.size())
        return std::nullopt;
    std::vector<double> x, y, w(Tm.size(), 1.0);
    for (std::size_t k = 0; k < Tm.size(); ++k) {
        if (!(Tm[k] > 0) || !(B[k] > 0))
            return std::nullopt;
        x.push_back(1 / (kBoltzmannEv * Tm[k]));
        y.push_back(std::log(Tm[k] * Tm[k] / B[k]) + escapePower * std::log(Tm[k]));
    }
    TLine line = FitLine(x, y, w);
    if (!(line.slope > 0))
        return std::nullopt;
    // ln(1 + m k Tm / E) with E from the previous line: the correction moves
    // E by about m k T / E relative, and each round shrinks the change by as
    // much again; 50 rounds are far more than a double needs.
    std::vector<double> corrected(y);
    for (int round = 0; escapePower != 0 && round < 50; ++round) {
        for (std::size_t k = 0; k < x.size(); ++k)
            corrected[k] = y[k] - std::log1p(escapePower / (x[k] * line.slope));
        const TLine next = FitLine(x, corrected, w);
        if (!(next.slope > 0))
            return std::nullopt;
        const bool settled = std::fabs(next.slope - line.slope) <= 1e-14 * next.slope;
        line = next;
        if (settled)
            break;
    }
    double mx = 0, my = 0, sxx = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        mx += x[k] / static_cast<double>(x.size());
        my += corrected[k] / static_cast<double>(x.size());
    }
    for (double xk : x)
        sxx += (xk - mx) * (xk - mx);
    const double intercept = my - line.slope * mx;
    THeatingRates r;
    r.Et = line.slope;
    r.EtError = line.slopeError;
    // s = E / (k exp(intercept)), with E in eV and k in eV/K.
    r.Vt = r.Et / (kBoltzmannEv * std::exp(intercept));
    // ln s = ln E - intercept: the intercept's error (its variance
    // sigma^2 (1/n + mean x^2 / Sxx), sigma^2 = slopeError^2 Sxx) and E's.
    const double n = static_cast<double>(x.size());
    const double sigma2 = line.slopeError * line.slopeError * sxx;
    const double interceptError = std::sqrt(sigma2 * (1 / n + mx * mx / sxx));
    const double covariance = -mx * sigma2 / sxx; // of slope and intercept
    const double dLnE = 1 / r.Et;
    r.lnVtError = std::sqrt(dLnE * dLnE * line.slopeError * line.slopeError + interceptError * interceptError -
                            2 * dLnE * covariance);
    r.rates = x.size();
    return r;
}

} // namespace tsc
