// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <vector>

#include "ExponentialIntegral.h"
#include "TscSweep.h"

// The glow-curve model the fit adjusts: a sum of peaks in their peak form
// (Im, Tm, Et, b) and an optional exponential background
//   bg(T) = A exp((T - Tlast) / theta).
// A peak's shape follows the trap-level currents (see TrapLevels.h) with the
// escape integral from To, the first measured temperature:
//   first order:   I = Im exp(-a/T + a/Tm - r (F(T) - F(Tm))),  r = (a/Tm^2) exp(a/Tm)
//   general order: I = Im exp(-a/T + a/Tm) (Q(T) / Q(Tm))^(-b/(b-1)),
//                  Q = 1 + (b-1) r F,  r = (a/Tm^2) / (b e^(-a/Tm) - (b-1) (a/Tm^2) F(Tm))
// with a = Et q / k.  Templated so that Ceres' Jets carry the derivatives;
// F and dF/da come from the closed form, dF/dT = exp(-a/T).

inline constexpr double kEnergyToKelvin = kElementaryCharge / kBoltzmann; // a = Et * this

inline double ValueOf(double x) { return x; }
template <class J> double ValueOf(const J& x) { return x.a; }

// F at a fixed temperature, as a function of a (a Jet carries dF/da).
inline double EscapeAt(double F, double, double) { return F; }
template <class J> J EscapeAt(double F, double slopeInA, const J& a) { return J(F, slopeInA * a.v); }

// F at a temperature that is itself a parameter (Tm).
inline double EscapeAtParameter(const TExactEscapeIntegral& F, double, double T) { return F.At(T); }
template <class J> J EscapeAtParameter(const TExactEscapeIntegral& F, const J& a, const J& T)
{
    double value = 0, slope = 0;
    F.ValueAndSlope(T.a, value, slope);
    return J(value, slope * a.v + std::exp(-a.a / T.a) * T.v);
}

// F(T) and dF/da at every measured temperature for one value of a, kept
// while a does not change (Ceres evaluates the same point once per block of
// derivatives).
struct TEscapeCache {
    double a = -1;
    std::vector<double> F;
    std::vector<double> slope;
    void Update(double newA, double To, const std::vector<double>& T)
    {
        if (newA == a)
            return;
        a = newA;
        const TExactEscapeIntegral integral(a, To);
        F.resize(T.size());
        slope.resize(T.size());
        for (std::size_t i = 0; i < T.size(); ++i)
            integral.ValueAndSlope(T[i], F[i], slope[i]);
    }
};

// The peak's value at every measured temperature, added to `sum`.  False
// where the parameters have no such peak (no positive r).
template <class J>
bool AddPeak(const J* p, bool general, double To, const std::vector<double>& T, TEscapeCache& cache, J* sum)
{
    using std::exp;
    using std::log;
    const J& Im = p[0];
    const J& Tm = p[1];
    const J a = p[2] * kEnergyToKelvin;
    cache.Update(ValueOf(a), To, T);
    const TExactEscapeIntegral integral(ValueOf(a), To);
    const J Fm = EscapeAtParameter(integral, a, Tm);
    const J slope = a / (Tm * Tm);
    if (!general) {
        const J r = slope * exp(a / Tm);
        for (std::size_t i = 0; i < T.size(); ++i) {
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
        sum[i] += Im * exp(a / Tm - a / T[i] - b / c * (log(1.0 + c * r * F) - logQm));
    }
    return true;
}

template <class J> void AddBackground(const J* p, const std::vector<double>& T, J* sum)
{
    using std::exp;
    const double last = T.back();
    for (std::size_t i = 0; i < T.size(); ++i)
        sum[i] += p[0] * exp((T[i] - last) / p[1]);
}
