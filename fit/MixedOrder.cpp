// SPDX-License-Identifier: MIT
// Mixed-order kinetics (Chen, Kristianpoller, Davidson and Visocekas, J.
// Lumin. 23 (1981) 293): the electrons n freed from their traps recombine
// with holes whose number is n + m0, m0 of them balancing electrons in deep
// traps that do not empty in the heating:
//   I = -dn/dt = s' n (n + m0) exp(-E/kT).
// With alpha = n0 / (n0 + m0) and the frequency s = s' (n0 + m0) (the
// initial escape rate per trapped carrier, s exp(-E/kT), as in every other
// model here), integrated from n0 over linear heating with x = (s/B) F(T):
//   n / (n + m0) = alpha exp(-(1 - alpha) x),
//   n = n0 (1 - alpha) E / (1 - alpha E),   E = exp(-(1 - alpha) x),
// the closed form of Kitis and Gomez-Ros (Nucl. Instr. Meth. A 440 (2000)
// 224), and the glow per trapped carrier
//   I / n0 = s exp(-E/kT) (1 - alpha)^2 E / (1 - alpha E)^2
//          = s exp(-E/kT) exp(-y - 2 ln Q),
//   y = (1 - alpha) x,   Q = (1 - alpha E)/(1 - alpha) = 1 - alpha expm1(-y)/(1 - alpha),
// Q written so that it keeps its digits as alpha -> 1 (second order with
// s = s' n0: Q -> 1 + x) and alpha -> 0 (first order: Q -> 1, y -> x).
//
// The peak's maximum: d ln I/dT = 0 at Tm is
//   a / Tm^2 = (s/B) exp(-a/Tm) (1 + alpha E) / Q,
// or with psi = y(Tm)
//   g(psi) = psi (1 + alpha e^-psi) / ((1 - alpha) Q) = (a / Tm^2) F(Tm) exp(a/Tm),
// which g meets once (PeakCondition.h): with p = alpha e^-psi, g rises
// wherever g <= 1, since there 1 - p^2 > 2 p psi.
#include "fit/KineticModel.h"

#include <type_traits>

#include "fit/PeakCondition.h"
#include "model/ExponentialIntegral.h"

namespace tsc {

namespace {

// ln Q at y for alpha: ln(1 - alpha expm1(-y) / (1 - alpha)).
template <class J> J LogQ(const J& y, const J& alpha)
{
    using std::expm1;
    using std::log1p;
    return log1p(-alpha * expm1(-y) / (1.0 - alpha));
}

// g(psi) of the peak condition, and its slope
//   dg/dpsi = (1 + p)/(1 - alpha e^-psi) - 2 p psi/(1 - alpha e^-psi)^2,  p = alpha e^-psi.
template <class J> J Condition(double psi, const J& alpha, double* slope = nullptr)
{
    using std::exp;
    const J p = alpha * std::exp(-psi);
    const J D = (1.0 - alpha) * exp(LogQ(J(psi), alpha)); // 1 - alpha e^-psi, to its last digits
    if (slope != nullptr) {
        const double P = ValueOf(p), d = ValueOf(D);
        *slope = (1 + P) / d - 2 * P * psi / (d * d);
    }
    return psi * (1.0 + p) / D;
}

// psi at the maximum for the target (a/Tm^2) F(Tm) exp(a/Tm); false where no
// level has that peak.  On Jets one Newton step from the converged root
// carries the derivatives (those of the implicit function).
template <class J> bool PeakPsi(const J& target, const J& alpha, J& psi)
{
    const double A = ValueOf(alpha);
    const double root = RisingRoot([A](double s, double& slope) { return Condition(s, A, &slope); }, ValueOf(target));
    if (std::isnan(root))
        return false;
    if constexpr (std::is_same_v<J, double>) {
        psi = root;
    } else {
        double slope = 0;
        const J g = Condition(root, alpha, &slope);
        if (!(slope > 0))
            return false;
        psi = root - (g - target) / slope;
    }
    return true;
}

// ln(s/B) of the level peaking at Tm, and psi there; false for none.
template <class J> bool PeakRate(const J& a, const J& Tm, const J& Fm, const J& alpha, J& lnRate, J& psi)
{
    using std::exp;
    using std::log;
    const J slope = a / (Tm * Tm);
    if (!PeakPsi(J(slope * Fm * exp(a / Tm)), alpha, psi))
        return false;
    lnRate = log(slope) + a / Tm - log(1.0 + alpha * exp(-psi)) + LogQ(psi, alpha);
    return true;
}

template <class J>
bool AddMixedPeak(const J* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache, J* sum,
                  int power)
{
    using std::exp;
    const J& Im = p[0];
    const J& Tm = p[1];
    const J& alpha = p[3];
    if (power != 0 || !(ValueOf(alpha) > 0 && ValueOf(alpha) < 1) || !(ValueOf(Tm) >= To))
        return false;
    const J a = by == TEnergyBy::Ratio ? p[2] * p[1] : p[2] * kEnergyToKelvin;
    cache.Update(ValueOf(a), To, T);
    const J Fm = EscapeAtParameter(cache, T, To, a, Tm, 0);
    J lnRate, psiM;
    if (!PeakRate(a, Tm, Fm, alpha, lnRate, psiM))
        return false;
    const J Km = -psiM - 2.0 * LogQ(psiM, alpha);
    const J rate = exp(lnRate) * (1.0 - alpha); // y per unit of F
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J y = rate * EscapeAt(cache.F[i], cache.slope[i], a);
        const J exponent = a / Tm - a / T[i] - y - 2.0 * LogQ(y, alpha) - Km;
        if (!(ValueOf(exponent) < kNegligibleExponent)) // a NaN still poisons the sum
            sum[i] += Im * exp(exponent);
    }
    return true;
}

template <class J>
void AddMixedRatePeak(const J& Et, const J& lnS, const J& alpha, const J& n0, double rate, const std::vector<double>& T,
                      TEscapeCache& cache, J* sum)
{
    using std::exp;
    const J a = Et * kEnergyToKelvin;
    cache.Update(ValueOf(a), T.front(), T);
    const J perF = exp(lnS) / rate * (1.0 - alpha); // y = (1 - alpha)(s/B) F
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J y = perF * EscapeAt(cache.F[i], cache.slope[i], a);
        const J exponent = lnS - a / T[i] - y - 2.0 * LogQ(y, alpha);
        if (!(ValueOf(exponent) < kNegligibleExponent)) // a NaN still poisons the sum
            sum[i] += n0 * exp(exponent);
    }
}

class TMixedOrder final : public TKineticForms<TMixedOrder> {
public:
    std::string_view Name() const override { return "mixed"; }
    std::string_view Words() const override { return "mixed order"; }
    const TShapeParameter* Shape() const override { return &kAlpha; }
    double LnRate(double Et, double Tm, double alpha, double To, int power) const override
    {
        if (power != 0 || !(alpha > 0 && alpha < 1) || !(Tm >= To) || !(Et > 0))
            return NAN;
        const double a = Et * kEnergyToKelvin;
        double Fm = 0, slope = 0;
        TExactEscapeIntegral(a, To).ValueAndSlope(Tm, Fm, slope);
        double lnRate = NAN, psi = NAN;
        return PeakRate(a, Tm, Fm, alpha, lnRate, psi) ? lnRate : NAN;
    }
    template <class J>
    static bool Peak(const J* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache, J* sum,
                     int power)
    {
        return AddMixedPeak(p, by, To, T, cache, sum, power);
    }
    template <class J>
    static void RatePeak(const J& Et, const J& lnS, const J& alpha, const J& n0, double rate,
                         const std::vector<double>& T, TEscapeCache& cache, J* sum)
    {
        AddMixedRatePeak(Et, lnS, alpha, n0, rate, T, cache, sum);
    }
    bool TakesEscapePower() const override { return false; }

private:
    // alpha = n0/(n0 + m0) from 0 (first order) to 1 (second order), both
    // excluded (alpha = 1 divides by 1 - alpha).  Fitted within [1e-3, 0.99];
    // the start, 0.3, is between the limits and nearer first order, as most
    // measured peaks are (general order's start b = 1.3 likewise).
    static constexpr TShapeParameter kAlpha{"alpha", "-", 0, 1, 1e-3, 0.99, 0.3};
};

} // namespace

const TKineticModel& MixedOrder()
{
    static const TMixedOrder model;
    return model;
}

} // namespace tsc
