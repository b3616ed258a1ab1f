// SPDX-License-Identifier: MIT
// One trap, one recombination centre (OTOR): electrons in N traps of depth
// E escape to the conduction band at s exp(-E/kT); a free electron (nc of
// them) is retrapped with the coefficient An or recombines with a trapped
// hole (m of them) with Am, each recombination giving one photon:
//   dn/dt = -s n exp(-E/kT) + An (N - n) nc,   dm/dt = -Am m nc = -I
// (Halperin and Braner's equations with no other traps), charge neutral
// (m = n + nc) and in quasi-equilibrium (dnc/dt << dn/dt, so m = n):
//   I = -dn/dt = s exp(-E/kT) n^2 / ((1 - R) n + R N),   R = An / Am.
// Separated and integrated from full traps (n0 = N) over linear heating,
// with F(T) the escape integral from To and x = (s/B) F:
//   (1 - R) ln(n/N) - R N (1/n - 1/N) = -x,
// which with u = R N / ((1 - R) n) is
//   u + ln u = z,   z = z0 + x / (1 - R),   z0 = R/(1-R) + ln(R/(1-R)),
// so u = omega(z), Wright's omega function (W0(e^z), WrightOmega.h): the
// exact solution of Kitis and Vlachos (Radiat. Meas. 48 (2013) 47) and
// Sadek et al. (2015).  The glow per trapped carrier is then
//   I / N = s exp(-E/kT) R / ((1 - R)^2 u (1 + u))
//         = s exp(-E/kT) exp(K(x)),
//   K(x) = -ln(1 - R) - (R + x)/(1 - R) + u - ln(1 + u)
// (using ln u = z - u), K(0) = 0; K needs no logarithm of u, which is e^z
// itself, far below a double's range, for small R.  R -> 0 is first order
// (u -> 0, K -> -x); R -> 1 second order with s absorbing N.
//
// The peak's maximum: d ln I/dT = 0 at Tm is
//   a / Tm^2 = (s/B) exp(-a/Tm) (1 + 2u) / ((1 - R)(1 + u)^2)
// (a = E/k), or with psi = x(Tm) / (1 - R) = z(Tm) - z0
//   g(psi) = psi (1 + 2u) / (1 + u)^2 = (a / Tm^2) F(Tm) exp(a/Tm),
// which g meets once (PeakCondition.h): g rises wherever g <= 1, since
// there (1 + 2u)(1 + u)^2 > 2 u^2 psi.  s/B then follows from the first
// form, and the peak form is I = Im exp(a/Tm - a/T + K(x) - K(x(Tm))).
#include "fit/KineticModel.h"

#include <type_traits>

#include "fit/PeakCondition.h"
#include "fit/WrightOmega.h"
#include "model/ExponentialIntegral.h"

namespace tsc {

namespace {

// g(psi) of the peak condition for the level's z0, and its slope
//   dg/dpsi = (1 + 2u)/(1 + u)^2 - 2 psi u^2/(1 + u)^4   (du/dpsi = u/(1+u)).
template <class J> J Condition(double psi, const J& z0, double* slope = nullptr)
{
    const J u = WrightOmega(z0 + psi);
    const J q = 1.0 + u;
    const J h = (1.0 + 2.0 * u) / (q * q);
    if (slope != nullptr) {
        const double U = ValueOf(u), Q = 1 + U;
        *slope = ValueOf(h) - 2 * psi * U * U / (Q * Q * Q * Q);
    }
    return psi * h;
}

// psi at the maximum for the target (a/Tm^2) F(Tm) exp(a/Tm); false where no
// level has that peak.  On Jets one Newton step from the converged root
// carries the derivatives (those of the implicit function).
template <class J> bool PeakPsi(const J& target, const J& z0, J& psi)
{
    const double z = ValueOf(z0);
    const double root = RisingRoot([z](double s, double& slope) { return Condition(s, z, &slope); }, ValueOf(target));
    if (std::isnan(root))
        return false;
    if constexpr (std::is_same_v<J, double>) {
        psi = root;
    } else {
        double slope = 0;
        const J g = Condition(root, z0, &slope);
        if (!(slope > 0))
            return false;
        psi = root - (g - target) / slope;
    }
    return true;
}

// ln(s/B) of the level peaking at Tm, and psi there; false for none.
template <class J> bool PeakRate(const J& a, const J& Tm, const J& Fm, const J& c, const J& z0, J& lnRate, J& psi)
{
    using std::exp;
    using std::log;
    const J slope = a / (Tm * Tm);
    if (!PeakPsi(J(slope * Fm * exp(a / Tm)), z0, psi))
        return false;
    const J u = WrightOmega(z0 + psi);
    lnRate = log(slope) + a / Tm - log(c * (1.0 + 2.0 * u) / ((1.0 + u) * (1.0 + u)));
    return true;
}

template <class J>
bool AddOtorPeak(const J* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache, J* sum,
                 int power)
{
    using std::exp;
    using std::log;
    using std::log1p;
    const J& Im = p[0];
    const J& Tm = p[1];
    const J& R = p[3];
    if (power != 0 || !(ValueOf(R) > 0 && ValueOf(R) < 1) || !(ValueOf(Tm) >= To))
        return false;
    const J a = by == TEnergyBy::Ratio ? p[2] * p[1] : p[2] * kEnergyToKelvin;
    cache.Update(ValueOf(a), To, T);
    const J Fm = EscapeAtParameter(cache, T, To, a, Tm, 0);
    const J c = 1.0 / (1.0 - R);
    const J z0 = R * c + log(R * c);
    J lnRate, psiM;
    if (!PeakRate(a, Tm, Fm, c, z0, lnRate, psiM))
        return false;
    const J um = WrightOmega(z0 + psiM);
    const J Km = um - psiM - log1p(um);
    const J rate = exp(lnRate) * c; // psi per unit of F
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J psi = rate * EscapeAt(cache.F[i], cache.slope[i], a);
        const J u = WrightOmega(z0 + psi);
        const J exponent = a / Tm - a / T[i] + (u - psi - log1p(u)) - Km;
        if (!(ValueOf(exponent) < kNegligibleExponent)) // a NaN still poisons the sum
            sum[i] += Im * exp(exponent);
    }
    return true;
}

template <class J>
void AddOtorRatePeak(const J& Et, const J& lnS, const J& R, const J& n0, double rate, const std::vector<double>& T,
                     TEscapeCache& cache, J* sum)
{
    using std::exp;
    using std::log;
    using std::log1p;
    const J a = Et * kEnergyToKelvin;
    cache.Update(ValueOf(a), T.front(), T);
    const J c = 1.0 / (1.0 - R);
    const J z0 = R * c + log(R * c);
    const J base = lnS + log(c) - R * c;
    const J perF = exp(lnS) / rate * c; // psi = x / (1 - R) per unit of F
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J psi = perF * EscapeAt(cache.F[i], cache.slope[i], a);
        const J u = WrightOmega(z0 + psi);
        const J exponent = base - a / T[i] + (u - psi - log1p(u));
        if (!(ValueOf(exponent) < kNegligibleExponent)) // a NaN still poisons the sum
            sum[i] += n0 * exp(exponent);
    }
}

class TOneTrapOneCentre final : public TKineticForms<TOneTrapOneCentre> {
public:
    std::string_view Name() const override { return "otor"; }
    std::string_view Words() const override { return "one trap, one recombination centre"; }
    const TShapeParameter* Shape() const override { return &kRatio; }
    double LnRate(double Et, double Tm, double R, double To, int power) const override
    {
        if (power != 0 || !(R > 0 && R < 1) || !(Tm >= To) || !(Et > 0))
            return NAN;
        const double a = Et * kEnergyToKelvin;
        double Fm = 0, slope = 0;
        TExactEscapeIntegral(a, To).ValueAndSlope(Tm, Fm, slope);
        const double c = 1 / (1 - R);
        double lnRate = NAN, psi = NAN;
        return PeakRate(a, Tm, Fm, c, R * c + std::log(R * c), lnRate, psi) ? lnRate : NAN;
    }
    template <class J>
    static bool Peak(const J* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache, J* sum,
                     int power)
    {
        return AddOtorPeak(p, by, To, T, cache, sum, power);
    }
    template <class J>
    static void RatePeak(const J& Et, const J& lnS, const J& R, const J& n0, double rate, const std::vector<double>& T,
                         TEscapeCache& cache, J* sum)
    {
        AddOtorRatePeak(Et, lnS, R, n0, rate, T, cache, sum);
    }
    bool TakesEscapePower() const override { return false; }

private:
    // R = An/Am from 0 (first order) to 1 (second order), both excluded: R =
    // 0 has no retrapping term and R = 1 divides by 1 - R.  Fitted within
    // [1e-3, 0.99], short of both limits, where the peak's shape no longer
    // tells R apart from them (below 1e-3 R shows only in the far tail, once
    // fewer than about R N traps are left).  The start, R = 0.3, gives a peak
    // a little wider and more symmetric than first order's, between the two
    // limits and nearer first order, as most measured peaks are (general
    // order's start b = 1.3 likewise).
    static constexpr TShapeParameter kRatio{"R", "-", 0, 1, 1e-3, 0.99, 0.3};
};

} // namespace

const TKineticModel& OneTrapOneCentre()
{
    static const TOneTrapOneCentre model;
    return model;
}

} // namespace tsc
