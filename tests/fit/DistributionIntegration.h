// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "RateEquation.h"

// The independent reference for the models of a distribution of trap
// depths: the glow of many single depths, each from its own rate equation
// integrated numerically, summed over the depths by Simpson's rule.  It
// shares nothing with the fit's quadrature or its escape integrals.

enum class TDepthShape { Gaussian, Exponential };

// The density of depths E (eV) per eV, one trap in all: a Gaussian of
// centre Et and standard deviation `width`, or an exponential tail below
// the edge Et, (1/W) exp(-(E - Et)/W) for E >= Et.
inline long double DepthDensity(TDepthShape shape, long double Et, long double width, long double E)
{
    const long double pi = 3.141592653589793238462643383279503L;
    if (shape == TDepthShape::Gaussian)
        return std::exp(-(E - Et) * (E - Et) / (2 * width * width)) / (width * std::sqrt(2 * pi));
    return E < Et ? 0.0L : std::exp(-(E - Et) / width) / width;
}

// The trapped fraction n of one depth E at every temperature T (rising),
// full at T[0], heated at B K/s: the rate equation dn/dT = -(s/B) n
// exp(-E/kT) integrated as d(ln n)/dT = -(s/B) exp(-E/kT) by the classic
// Runge-Kutta rule in long double (stable however fast the depth empties),
// with steps over which exp(-E/kT) grows by at most e^0.05, so that ln n is
// right to 1e-8 of itself.
inline std::vector<long double> TrappedFraction(long double E, long double s, long double B,
                                                const std::vector<double>& T)
{
    std::vector<long double> n(T.size(), 0.0L);
    const long double a = E / kK;
    const auto slope = [&](long double t) { return -s / B * std::exp(-a / t); };
    long double logN = 0;
    n[0] = 1;
    for (std::size_t i = 1; i < T.size() && logN > -200; ++i) {
        const long double from = T[i - 1], span = T[i] - T[i - 1];
        // Below where the depth glows the step is bounded by its value at
        // the interval's end: under 1e-20 it changes n by less than that.
        if (-slope(T[i]) * span < 1e-20L) {
            n[i] = std::exp(logN);
            continue;
        }
        const long steps = std::max(2L, static_cast<long>(std::ceil(a * span / (from * from) / 0.05L)));
        const long double h = span / static_cast<long double>(steps);
        for (long k = 0; k < steps; ++k) {
            const long double t = from + h * static_cast<long double>(k);
            // y' = f(t) alone: k2 = k3, the rule is Simpson's on each step
            logN += h / 6 * (slope(t) + 4 * slope(t + h / 2) + slope(t + h));
        }
        n[i] = std::exp(logN);
    }
    return n;
}

// The glow per second I(T) = integral g(E) s n_E(T) exp(-E/kT) dE of one
// trap in all at the temperatures T (rising, the traps full at T[0]):
// Simpson's rule on depths a tenth (Gaussian) or a twentieth (exponential,
// whose edge Simpson's rule feels) of the width and of k T[0] apart,
// over 8 standard deviations either side of a Gaussian's centre (all but
// 1e-15 of its traps: the model's own bounds, since at the first reading,
// where every depth is still full, the shallowest glow the most) or 30
// widths below an exponential's edge (all but 1e-13), and no deeper than the
// depth that releases under e^-40 of its charge by the last reading.
inline std::vector<double> DistributionGlow(TDepthShape shape, long double Et, long double width, long double s,
                                            long double B, const std::vector<double>& T)
{
    const long double kLow = kK * T.front(), kHigh = kK * T.back();
    long double from = shape == TDepthShape::Gaussian ? Et - 8 * width : Et;
    long double to = shape == TDepthShape::Gaussian ? Et + 8 * width : Et + 30 * width;
    to = std::min(to, kHigh * (std::log(s * T.back() / B) + 40));
    from = std::min(from, to);
    const long double wanted = std::min(width, kLow) / (shape == TDepthShape::Gaussian ? 10 : 20);
    long M = std::max(2L, static_cast<long>(std::ceil((to - from) / wanted)));
    M += M % 2;
    const long double h = (to - from) / static_cast<long double>(M);
    std::vector<long double> sum(T.size(), 0.0L);
    for (long k = 0; k <= M; ++k) {
        const long double E = from + h * static_cast<long double>(k);
        const long double simpson = (k == 0 || k == M ? 1 : k % 2 == 1 ? 4 : 2) * h / 3;
        const long double weight = simpson * DepthDensity(shape, Et, width, E);
        if (weight == 0)
            continue;
        const std::vector<long double> n = TrappedFraction(E, s, B, T);
        for (std::size_t i = 0; i < T.size(); ++i)
            sum[i] += weight * s * n[i] * std::exp(-E / (kK * T[i]));
    }
    return std::vector<double>(sum.begin(), sum.end());
}
