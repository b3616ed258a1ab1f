// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "model/ExponentialIntegral.h"
#include "model/TscSweep.h"

namespace tsc {

// The glow-curve model the fit adjusts: a sum of peaks in their peak form
// (Im, Tm, Et, b) and an optional background of the detector's dark signal
// and the sample's rising black-body glow
//   bg(T) = c + A exp((T - Tlast) / theta x Tlast / T),
// Wien's law exp(-eps / kT) seen through the detector's band (eps the
// photon energy it favours), written with theta = k Tlast^2 / eps, the
// glow's e-folding rise at the last temperature.
// A peak's shape follows the trap-level currents (see TrapLevels.h) with the
// escape integral from To, the first measured temperature:
//   first order:   I = Im exp(-a/T + a/Tm - r (F(T) - F(Tm))),  r = (a/Tm^2) exp(a/Tm)
//   general order: I = Im exp(-a/T + a/Tm) (Q(T) / Q(Tm))^(-b/(b-1)),
//                  Q = 1 + (b-1) r F,  r = (a/Tm^2) / (b e^(-a/Tm) - (b-1) (a/Tm^2) F(Tm))
// with a = Et q / k.  Templated so that Ceres' Jets carry the derivatives;
// F and dF/da come from the closed form, dF/dT = exp(-a/T).
// With an escape rate s T^m exp(-a/T) (m = 2 for a semiconductor's traps,
// TrapLevels.h) the peak gains the factor (T/Tm)^m, F becomes the integral
// of t^m exp(-a/t), and the peak condition d ln I/dT = 0 at Tm puts
// g = a/Tm^2 + m/Tm where a/Tm^2 stood and Tm^m e^(-a/Tm) for e^(-a/Tm):
//   first order:   r = g e^(a/Tm) / Tm^m
//   general order: r = g / (b Tm^m e^(-a/Tm) - (b-1) g F(Tm)),
// so that the peak keeps its form in (Im, Tm, a) and r = s / B.

inline constexpr double kEnergyToKelvin = kElementaryCharge / kBoltzmann; // a = Et * this

// Boltzmann's constant in eV/K as the whole fit uses it: the simulator's k
// over its q (1.381e-23 J/K / 1.602e-19 C = 8.6205e-5 eV/K), so that a curve
// made by tsc-sweep fits back to its own energies.  CODATA's 8.617333e-5 eV/K
// differs by 0.04 %, far below the uncertainty of any measured energy.
inline constexpr double kBoltzmannEv = kBoltzmann / kElementaryCharge;

inline double ValueOf(double x) { return x; }
template <class J> double ValueOf(const J& x) { return x.a; }

// Below this exponent a peak's term is under 1e-304 of its height: it adds
// nothing to any reading or derivative, and is skipped rather than taken
// through exp's slow underflow path (on a tall peak's far tail, about a
// twentieth of a fit's time).
inline constexpr double kNegligibleExponent = -700;

// A peak's glow below e^-50 of its maximum (2e-22) is left out of the sum:
// added over the most depths a distribution's rule takes, and times the
// growth of exp(-E/kT) beyond the maximum, still below 1e-17 of the peak.
// Past its maximum a first-order peak (and each depth of a distribution)
// only falls, so its escape integral is not carried on beyond that point.
inline constexpr double kNegligibleGlow = 50;
// Readings by which a cache's escape integral is carried on at a time.
inline constexpr std::size_t kFillStep = 32;

// F at a fixed temperature, as a function of a (a Jet carries dF/da).
inline double EscapeAt(double F, double, double) { return F; }
template <class J> J EscapeAt(double F, double slopeInA, const J& a) { return J(F, slopeInA * a.v); }

// F(T) and dF/da at every measured temperature for one value of a, kept
// while a does not change (Ceres evaluates the same point once per block of
// derivatives).  The temperatures rise; F is summed from one reading to the
// next by the two-point Hermite rule
//   integral = H/2 (f0 + f1) + 3H^2/28 (f0' - f1') + H^3/84 (f0'' + f1'')
//              + H^4/1680 (f0''' - f1''')
// (exact for polynomials of degree 7, as the 4-point Gauss-Legendre rule is)
// on f and its derivatives at the readings themselves, where they are f
// times powers of a/t and 1/t: one exp per reading, on a fit's usual grid,
// where f grows by less than a factor e^0.3 from one reading to the next.
// Wider intervals are split into sub-intervals as short, one exp each.  The
// first temperature (where it is not To, at which F is 0), and any interval
// across which f grows by more than e^(kMaxSteps/2) (a very coarse grid or a
// very steep rise), take the closed form instead, which is several times
// dearer per reading.  F keeps its
// relative accuracy where exp(-a/t) is tiny, since only positive terms are
// added.
// With an escape rate's power m the integrand is t^m exp(-a/t) and dF/da
// sums -t^(m-1) exp(-a/t); those are summed by 4-point Gauss-Legendre rules
// (4 exp each) on sub-intervals where the integrand grows by less than e^0.5
// (t^m changes by at most m/2 in its logarithm there), a few parts in 1e12
// each.
struct THermiteTable;

struct TEscapeCache {
    static constexpr int kMaxSteps = 8;
    // The largest rise of ln f between readings for the Hermite rule: its
    // error grows as the rise's eighth power (relative 1.4e-13 at a rise of
    // 0.23, 8e-10 at 0.68, against a 40-digit quadrature), so about 1e-12
    // here.
    static constexpr double kHermiteRise = 0.3;
    double a = -1;
    int power = 0;
    std::vector<double> F;
    std::vector<double> slope;
    // F and slope hold the readings from `begun` to before `filled`.
    std::size_t begun = 0, filled = 0;

    void Reset(double newA, int newPower, std::size_t n)
    {
        a = newA;
        power = newPower;
        F.resize(n);
        slope.resize(n);
        begun = 0;
        filled = 0;
    }
    // A model that sums many depths (a distribution of levels,
    // DepthDistributions.h) keeps one cache per depth of its quadrature
    // here; a single level leaves it empty.
    std::vector<TEscapeCache> depths;
    // The depths' Hermite weights over the readings (THermiteTable), kept
    // by the cache that holds them and lent to each depth's.
    std::shared_ptr<THermiteTable> weights;
    const THermiteTable* table = nullptr;
    // How many depths that quadrature takes, against the model's own rule
    // (1); a search's fits take fewer (kSearchDepthFineness).
    double depthFineness = 1;

    // f = exp(-a/t) and its first three derivatives at t, and those of the
    // slope's integrand -f/t.
    // exp(-x), x = a/t: below e^-700 the integrand adds nothing a double
    // can hold.
    static double Glow(double x) { return x > 700 ? 0.0 : std::exp(-x); }

    struct TEnds {
        double f[4] = {}, s[4] = {};
    };
    static TEnds EndsAt(double a, double t)
    {
        const double q = 1 / t, q2 = q * q;
        const double e = Glow(a * q);
        const double g = a * q2, g1 = -2 * g * q, g2 = 6 * g * q2; // (-a/t)', '', '''
        TEnds d;
        d.f[0] = e;
        d.f[1] = g * e;
        d.f[2] = (g * g + g1) * e;
        d.f[3] = (g * g * g + 3 * g * g1 + g2) * e;
        d.s[0] = -q * d.f[0];
        d.s[1] = q2 * d.f[0] - q * d.f[1];
        d.s[2] = -2 * q2 * q * d.f[0] + 2 * q2 * d.f[1] - q * d.f[2];
        d.s[3] = 6 * q2 * q2 * d.f[0] - 6 * q2 * q * d.f[1] + 3 * q2 * d.f[2] - q * d.f[3];
        return d;
    }
    static double Hermite(const double* y0, const double* y1, double H)
    {
        return H *
               (0.5 * (y0[0] + y1[0]) + H * ((3.0 / 28) * (y0[1] - y1[1]) +
                                             H * ((1.0 / 84) * (y0[2] + y1[2]) + H * (1.0 / 1680) * (y0[3] - y1[3]))));
    }

    // The integrals of exp(-a/t) and -exp(-a/t)/t from t0 to t1 by the
    // Hermite rule on `steps` sub-intervals; `from` and `to` at t0 and t1.
    static void SplitHermite(double a, double t0, double t1, const TEnds& from, const TEnds& to, int steps, double& sum,
                             double& sumSlope)
    {
        const double h = (t1 - t0) / steps;
        sum = 0;
        sumSlope = 0;
        TEnds left = from;
        for (int k = 1; k <= steps; ++k) {
            const TEnds right = k == steps ? to : EndsAt(a, t0 + k * h);
            sum += Hermite(left.f, right.f, h);
            sumSlope += Hermite(left.s, right.s, h);
            left = right;
        }
    }

    // The integrals of t^power exp(-a/t) and of -t^(power-1) exp(-a/t) from
    // t0 to t1 by `steps` 4-point Gauss-Legendre rules.
    static void GaussLegendre(double a, int power, double t0, double t1, int steps, double& sum, double& sumSlope)
    {
        // Nodes and weights of the 4-point rule on [-1, 1].
        static constexpr double x1 = 0.3399810435848562648, x2 = 0.8611363115940525752;
        static constexpr double w1 = 0.6521451548625461426, w2 = 0.3478548451374538574;
        sum = 0;
        sumSlope = 0;
        const double h = (t1 - t0) / steps;
        for (int k = 0; k < steps; ++k) {
            const double mid = t0 + (k + 0.5) * h, half = 0.5 * h;
            const double nodes[4] = {mid - x2 * half, mid - x1 * half, mid + x1 * half, mid + x2 * half};
            const double weights[4] = {w2, w1, w1, w2};
            for (int j = 0; j < 4; ++j) {
                double e = std::exp(-a / nodes[j]) * weights[j] * half;
                for (int m = 0; m < power; ++m)
                    e *= nodes[j];
                sum += e;
                sumSlope -= e / nodes[j];
            }
        }
    }

    // F and its slope at the readings T from To for the depth a: all of
    // them, or the first `upTo` (a distribution's depths need F only until
    // their traps are empty); a later call for the same a goes on from
    // where the last one stopped.
    void Update(double newA, double To, const std::vector<double>& T, int newPower = 0,
                std::size_t upTo = std::numeric_limits<std::size_t>::max())
    {
        const std::size_t n = T.size();
        if (newA != a || newPower != power || F.size() != n)
            Reset(newA, newPower, n);
        const std::size_t wanted = std::min(upTo, n);
        if (filled >= wanted)
            return;
        // The closed form only where it is needed: F is 0 at To, the first
        // reading in a fit.
        std::optional<TExactEscapeIntegral> integral;
        const auto closed = [&](double t, double& value, double& valueSlope) {
            if (!integral)
                integral.emplace(a, To, power);
            integral->ValueAndSlope(t, value, valueSlope);
        };
        if (filled == 0) {
            if (T[0] == To) {
                F[0] = 0;
                slope[0] = 0;
            } else {
                closed(T[0], F[0], slope[0]);
            }
            filled = 1;
            begun = 0;
        }
        if (table != nullptr && power == 0) {
            FillByTable(wanted, T, closed);
            return;
        }
        const bool hermite = power == 0;
        TEnds previous = hermite ? EndsAt(a, T[filled - 1]) : TEnds{};
        for (std::size_t i = filled; i < wanted; ++i) {
            const TEnds next = hermite ? EndsAt(a, T[i]) : TEnds{};
            if (!(hermite && HermiteStep(i, T, previous, next)))
                Step(i, T, previous, next, closed);
            previous = next;
        }
        filled = wanted;
    }

    // F and its slope at reading i from those at i - 1 by one Hermite rule
    // on the interval's ends `previous` and `next`, where the integrand
    // (exp(-a/t), power 0) grows little enough across it; false elsewhere.
    bool HermiteStep(std::size_t i, const std::vector<double>& T, const TEnds& previous, const TEnds& next)
    {
        const double t0 = T[i - 1], t1 = T[i];
        if (!(t1 > t0) || !(t0 > 0))
            return false;
        const double rise = a * (t1 - t0) / (t0 * t1); // ln of the integrand's growth
        if (!(rise >= 0 && rise <= kHermiteRise))
            return false;
        F[i] = F[i - 1] + Hermite(previous.f, next.f, t1 - t0);
        slope[i] = slope[i - 1] + Hermite(previous.s, next.s, t1 - t0);
        return true;
    }

    // F and its slope at reading i from those at i - 1 where one Hermite
    // rule does not do: the same reading again (or none above 0 K), the
    // Hermite rule on sub-intervals (ends `previous` and `next`, taken
    // where power is 0), Gauss-Legendre's rule, or the closed form.
    template <class TClosed>
    void Step(std::size_t i, const std::vector<double>& T, const TEnds& previous, const TEnds& next,
              const TClosed& closed)
    {
        const double t0 = T[i - 1], t1 = T[i];
        if (!(t1 > t0) || !(t0 > 0)) {
            F[i] = F[i - 1];
            slope[i] = slope[i - 1];
            return;
        }
        const bool hermite = power == 0;
        // ln of the integrand's growth
        const double rise = a * (t1 - t0) / (t0 * t1) + (power == 0 ? 0.0 : power * std::log(t1 / t0));
        if (hermite && rise >= 0 && rise <= kMaxSteps * 0.5) {
            SplitHermite(a, t0, t1, previous, next, static_cast<int>(std::ceil(rise / kHermiteRise)), F[i], slope[i]);
            F[i] += F[i - 1];
            slope[i] += slope[i - 1];
            return;
        }
        const int steps = static_cast<int>(std::ceil(rise / 0.5));
        if (steps > kMaxSteps || !(rise >= 0)) {
            closed(t1, F[i], slope[i]);
            return;
        }
        double sum = 0, sumSlope = 0;
        GaussLegendre(a, power, t0, t1, std::max(steps, 1), sum, sumSlope);
        F[i] = F[i - 1] + sum;
        slope[i] = slope[i - 1] + sumSlope;
    }

    // Update's loop with the Hermite rule's weights tabulated (`table`):
    // one exp and four short polynomials in a per reading.
    template <class TClosed> void FillByTable(std::size_t wanted, const std::vector<double>& T, const TClosed& closed);

    // F and its slope at reading i, carried on from the last filled reading
    // (a few readings at a time) where they do not reach it yet.
    void FillTo(std::size_t i, double To, const std::vector<double>& T)
    {
        if (i >= filled)
            Update(a, To, T, power, std::max(i + 1, filled + kFillStep));
    }

    // F and its slope from the reading `first` on only, started there by
    // the closed form (Update goes on from it): a deep level's F below the
    // readings where it glows at all is not needed.
    void StartAt(double newA, double To, const std::vector<double>& T, int newPower, std::size_t first)
    {
        const std::size_t n = T.size();
        if (newA == a && newPower == power && F.size() == n && begun <= first && (first < filled || filled == n))
            return;
        Reset(newA, newPower, n);
        if (first == 0 || first >= n)
            return; // Update starts at the first reading
        TExactEscapeIntegral(a, To, power).ValueAndSlope(T[first], F[first], slope[first]);
        begun = first;
        filled = first + 1;
    }

    // F and dF/da at any temperature t (as at a peak's maximum), for the a
    // of the last Update over the readings T from To: from the reading at
    // or below t by the same Hermite rule, so that it agrees with F at the
    // readings to their last digits; the closed form outside the readings
    // or with an escape rate's power.
    void At(const std::vector<double>& T, double To, double t, double& value, double& valueSlope) const
    {
        if (power != 0 || T.empty() || F.size() != T.size() || !(t >= T.front()) || !(t <= T.back())) {
            TExactEscapeIntegral(a, To, power).ValueAndSlope(t, value, valueSlope);
            return;
        }
        const std::size_t j =
            static_cast<std::size_t>(std::upper_bound(T.begin(), T.end(), t) - T.begin()) - 1; // T[j] <= t
        if (j < begun || j >= filled) {
            TExactEscapeIntegral(a, To, power).ValueAndSlope(t, value, valueSlope);
            return;
        }
        const double t0 = T[j];
        if (t == t0) {
            value = F[j];
            valueSlope = slope[j];
            return;
        }
        const double rise = a * (t - t0) / (t0 * t);
        if (!(t0 > 0) || !(rise >= 0) || rise > kMaxSteps * 0.5) {
            TExactEscapeIntegral(a, To, power).ValueAndSlope(t, value, valueSlope);
            return;
        }
        double sum = 0, sumSlope = 0;
        SplitHermite(a, t0, t, EndsAt(a, t0), EndsAt(a, t),
                     std::max(1, static_cast<int>(std::ceil(rise / kHermiteRise))), sum, sumSlope);
        value = F[j] + sum;
        valueSlope = slope[j] + sumSlope;
    }
};

// The Hermite rule of TEscapeCache over every interval between readings,
// regrouped by powers of a: f = exp(-a/t) and its derivatives are e(t)
// times polynomials in a with powers of q = 1/t for coefficients,
//   f' = a q^2 e,  f'' = (a^2 q^4 - 2 a q^3) e,  f''' = (a^3 q^6 - 6 a^2 q^5 + 6 a q^4) e,
// and those of the slope's integrand s = -q f likewise,
//   s = -q e,  s' = (q^2 - a q^3) e,  s'' = (-2 q^3 + 4 a q^4 - a^2 q^5) e,
//   s''' = (6 q^4 - 18 a q^5 + 9 a^2 q^6 - a^3 q^7) e,
// so the increments of F and its slope from T[i-1] to T[i] are
//   e0 (w0 + w1 a + w2 a^2 + w3 a^3) + e1 (w4 + w5 a + w6 a^2 + w7 a^3)
// with e0, e1 at the interval's ends.  A distribution's hundred depths or
// more share the readings, and so the weights: each depth then costs one
// exp and a few products per reading.  The same rule as the cache's own to
// rounding (its terms summed in another order).
struct THermiteTable {
    std::vector<double> T;       // the readings the weights are for
    std::vector<double> inverse; // 1 / T
    std::vector<double> rise;    // (T[i] - T[i-1]) / (T[i-1] T[i]): a times it is ln f's rise
    // F's weights on e0 (0-3) and e1 (4-7), the slope's (8-11, 12-15)
    std::vector<std::array<double, 16>> w;

    bool For(const std::vector<double>& readings) const { return readings == T; }
    void Build(const std::vector<double>& readings)
    {
        T = readings;
        const std::size_t n = T.size();
        inverse.resize(n);
        rise.assign(n, 0.0);
        w.assign(n, {});
        for (std::size_t i = 0; i < n; ++i)
            inverse[i] = 1 / T[i];
        // The rule's factors on y, y', y'', y''' (times H^(k+1)); at the
        // right end the odd ones change sign.
        constexpr double kFactor[4] = {0.5, 3.0 / 28, 1.0 / 84, 1.0 / 1680};
        for (std::size_t i = 1; i < n; ++i) {
            const double t0 = T[i - 1], t1 = T[i], H = t1 - t0;
            rise[i] = H / (t0 * t1);
            for (std::size_t end = 0; end < 2; ++end) {
                const double q = end == 0 ? inverse[i - 1] : inverse[i];
                const double q2 = q * q, q3 = q2 * q, q4 = q2 * q2, q5 = q4 * q, q6 = q3 * q3, q7 = q6 * q;
                // coefficients of a^0..a^3 in f^(k)/e and s^(k)/e
                const double f[4][4] = {{1, 0, 0, 0}, {0, q2, 0, 0}, {0, -2 * q3, q4, 0}, {0, 6 * q4, -6 * q5, q6}};
                const double s[4][4] = {
                    {-q, 0, 0, 0}, {q2, -q3, 0, 0}, {-2 * q3, 4 * q4, -q5, 0}, {6 * q4, -18 * q5, 9 * q6, -q7}};
                double Hk = H;
                for (std::size_t k = 0; k < 4; ++k) {
                    const double factor = (end == 1 && k % 2 == 1 ? -1 : 1) * kFactor[k] * Hk;
                    for (std::size_t p = 0; p < 4; ++p) {
                        w[i][4 * end + p] += factor * f[k][p];
                        w[i][8 + 4 * end + p] += factor * s[k][p];
                    }
                    Hk *= H;
                }
            }
        }
    }
};

template <class TClosed>
void TEscapeCache::FillByTable(std::size_t wanted, const std::vector<double>& T, const TClosed& closed)
{
    const std::vector<double>& inverse = table->inverse;
    const double a2 = a * a, a3 = a2 * a;
    double e0 = Glow(a * inverse[filled - 1]);
    for (std::size_t i = filled; i < wanted; ++i) {
        const double e1 = Glow(a * inverse[i]);
        const double rise = a * table->rise[i];
        if (rise >= 0 && rise <= kHermiteRise && T[i - 1] > 0) {
            const std::array<double, 16>& w = table->w[i];
            F[i] = F[i - 1] +
                   (e0 * (w[0] + a * w[1] + a2 * w[2] + a3 * w[3]) + e1 * (w[4] + a * w[5] + a2 * w[6] + a3 * w[7]));
            slope[i] = slope[i - 1] + (e0 * (w[8] + a * w[9] + a2 * w[10] + a3 * w[11]) +
                                       e1 * (w[12] + a * w[13] + a2 * w[14] + a3 * w[15]));
        } else {
            Step(i, T, EndsAt(a, T[i - 1]), EndsAt(a, T[i]), closed);
        }
        e0 = e1;
    }
    filled = wanted;
}

// F at a temperature that is itself a parameter (Tm); dF/dT = T^m exp(-a/T).
inline double EscapeAtParameter(const TEscapeCache& cache, const std::vector<double>& T, double To, double, double Tm,
                                int)
{
    double value = 0, slope = 0;
    cache.At(T, To, Tm, value, slope);
    return value;
}
template <class J>
J EscapeAtParameter(const TEscapeCache& cache, const std::vector<double>& T, double To, const J& a, const J& Tm,
                    int power)
{
    double value = 0, slope = 0;
    cache.At(T, To, Tm.a, value, slope);
    double rate = std::exp(-a.a / Tm.a);
    for (int k = 0; k < power; ++k)
        rate *= Tm.a;
    return J(value, slope * a.v + rate * Tm.v);
}

// How a peak's third parameter gives a = Et q / k: from the energy itself,
// or from the ratio u = Et / (k Tm) as a = u Tm.  The ratio fixes the peak's
// relative width (its half-width is about Tm / u), so bounds on it keep a
// component as narrow or as wide as a trap level can make it.
enum class TEnergyBy { Energy, Ratio };

// The peak with an escape rate s T^m exp(-a/T), m > 0 (the form above):
// first order when `order` is null, else of order *order.
template <class J>
bool AddPeakWithPower(const J& Im, const J& Tm, const J& a, const J* order, const std::vector<double>& T,
                      const TEscapeCache& cache, const J& Fm, int power, J* sum)
{
    using std::exp;
    using std::log;
    const double m = power;
    const J g = a / (Tm * Tm) + m / Tm; // d ln(T^m e^(-a/T)) / dT at Tm
    const J logTm = log(Tm);
    if (order == nullptr) {
        const J r = g * exp(a / Tm - m * logTm);
        for (std::size_t i = 0; i < T.size(); ++i) {
            const J F = EscapeAt(cache.F[i], cache.slope[i], a);
            const J exponent = m * (std::log(T[i]) - logTm) + a / Tm - a / T[i] - r * (F - Fm);
            if (!(ValueOf(exponent) < kNegligibleExponent)) // a NaN still poisons the sum
                sum[i] += Im * exp(exponent);
        }
        return true;
    }
    const J& b = *order;
    const J c = b - 1.0;
    const J D = b * exp(m * logTm - a / Tm) - c * g * Fm;
    if (!(ValueOf(D) > 0))
        return false;
    const J r = g / D;
    const J logQm = log(1.0 + c * r * Fm);
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J F = EscapeAt(cache.F[i], cache.slope[i], a);
        const J exponent = m * (std::log(T[i]) - logTm) + a / Tm - a / T[i] - b / c * (log(1.0 + c * r * F) - logQm);
        if (!(ValueOf(exponent) < kNegligibleExponent)) // a NaN still poisons the sum
            sum[i] += Im * exp(exponent);
    }
    return true;
}

// The peak's value at every measured temperature, added to `sum`.  False
// where the parameters have no such peak (no positive r).
template <class J>
bool AddPeak(const J* p, bool general, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache,
             J* sum, int power = 0)
{
    using std::exp;
    using std::log;
    const J& Im = p[0];
    const J& Tm = p[1];
    const J a = by == TEnergyBy::Ratio ? p[2] * p[1] : p[2] * kEnergyToKelvin;
    const bool first = !general && power == 0;
    // A first-order peak's F up to its maximum here, on beyond it only as
    // far as the peak still glows (below).
    const std::size_t pastTm =
        std::min(T.size(), static_cast<std::size_t>(std::upper_bound(T.begin(), T.end(), ValueOf(Tm)) - T.begin()) + 1);
    cache.Update(ValueOf(a), To, T, power, first ? pastTm : T.size());
    const J Fm = EscapeAtParameter(cache, T, To, a, Tm, power);
    if (power != 0)
        return AddPeakWithPower(Im, Tm, a, general ? p + 3 : nullptr, T, cache, Fm, power, sum);
    const J slope = a / (Tm * Tm);
    if (first) {
        const J r = slope * exp(a / Tm);
        const double av = ValueOf(a), tm = ValueOf(Tm), rv = ValueOf(r), fm = ValueOf(Fm);
        for (std::size_t i = 0; i < T.size(); ++i) {
            cache.FillTo(i, To, T);
            const double value = av / tm - av / T[i] - rv * (cache.F[i] - fm);
            if (value < -kNegligibleGlow) { // (a NaN still poisons the sum)
                if (T[i] > tm)
                    break; // falling for ever
                continue;
            }
            const J F = EscapeAt(cache.F[i], cache.slope[i], a);
            sum[i] += Im * exp(a / Tm - a / T[i] - r * (F - Fm));
        }
        return true;
    }
    const J& b = p[3];
    const J c = b - 1.0;
    const J D = b * exp(-a / Tm) - c * slope * Fm;
    if (!(ValueOf(D) > 0))
        return false;
    const J r = slope / D;
    const J logQm = log(1.0 + c * r * Fm);
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J F = EscapeAt(cache.F[i], cache.slope[i], a);
        const J exponent = a / Tm - a / T[i] - b / c * (log(1.0 + c * r * F) - logQm);
        if (!(ValueOf(exponent) < kNegligibleExponent)) // a NaN still poisons the sum
            sum[i] += Im * exp(exponent);
    }
    return true;
}

} // namespace tsc
