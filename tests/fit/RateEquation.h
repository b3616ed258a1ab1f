// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <vector>

using namespace tsc;

// The fits' independent reference: glow curves by integrating the rate
// equation itself, for the tests of every method that reads an energy.

// Boltzmann's constant as the program takes it (1.381e-23 J/K over
// 1.602e-19 C), in eV/K.
inline constexpr long double kK = 1.381e-23L / 1.602e-19L;

struct TReference {
    std::vector<double> T, I;
};

// The glow of one trap level heated at B K/s from 250 K to 700 K, by
// integrating the rate equation dn/dt = -s n^b exp(-E/kT) (n from 1) with the
// classic Runge-Kutta rule in long double, a hundredth of a kelvin a step;
// readings I = -dn/dt every `step` kelvin.  Independent of the fits' closed
// forms.
inline TReference RateEquation(long double E, long double s, long double b, double step = 1, long double B = 1)
{
    TReference r;
    const long double h = 0.01L;
    const auto rate = [&](long double T, long double n) {
        return n > 0 ? s * std::pow(n, b) * std::exp(-E / (kK * T)) : 0.0L;
    };
    long double n = 1, T = 250;
    const long every = std::lround(step / 0.01);
    for (long k = 0; T < 700; ++k) {
        if (k % every == 0) {
            r.T.push_back(static_cast<double>(T));
            r.I.push_back(static_cast<double>(rate(T, n)));
        }
        // dn/dT = (dn/dt) / B
        const long double k1 = -rate(T, n) / B, k2 = -rate(T + h / 2, n + h / 2 * k1) / B,
                          k3 = -rate(T + h / 2, n + h / 2 * k2) / B, k4 = -rate(T + h, n + h * k3) / B;
        n += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        T += h;
    }
    return r;
}

// A depolarisation current by Debye relaxation: dP/dT = -P / (B tau(T)),
// tau = tau0 exp(E/kT), integrated from P = 1 at `from` K to `to` K by the
// classic Runge-Kutta rule in long double, a hundredth of a kelvin a step;
// readings I = -dP/dt = P / tau every `step` kelvin.
inline TReference Depolarisation(long double E, long double tau0, long double B, double step, long double from = 250,
                                 long double to = 420)
{
    TReference r;
    const long double h = 0.01L;
    const auto tau = [&](long double T) { return tau0 * std::exp(E / (kK * T)); };
    const auto slope = [&](long double T, long double P) { return -P / (B * tau(T)); };
    long double P = 1;
    const long every = std::lround(step / 0.01), steps = std::lround((to - from) / h);
    for (long k = 0; k <= steps; ++k) {
        const long double T = from + h * static_cast<long double>(k);
        if (k % every == 0) {
            r.T.push_back(static_cast<double>(T));
            r.I.push_back(static_cast<double>(P / tau(T)));
        }
        const long double k1 = slope(T, P), k2 = slope(T + h / 2, P + h / 2 * k1),
                          k3 = slope(T + h / 2, P + h / 2 * k2), k4 = slope(T + h, P + h * k3);
        P += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        P = P < 1e-40L ? 0 : P; // spent: the step would grow unstable once 1/(B tau) passes 280 per kelvin
    }
    return r;
}

// Traps of one depth each, emptying by first-order kinetics.
struct TTrapShare {
    long double E, s, weight; // eV, Hz, share of the filled traps
};

// A Gaussian distribution of depths in 200 bins over 4 standard deviations
// each side, one frequency factor, `weight` in all.
inline std::vector<TTrapShare> GaussianDepths(long double centre, long double width, long double s,
                                              long double weight = 1)
{
    std::vector<TTrapShare> traps;
    const int bins = 200;
    const long double pi = 3.141592653589793238462643383279503L;
    for (int j = 0; j < bins; ++j) {
        const long double z = -4 + 8 * (j + 0.5L) / bins;
        traps.push_back({centre + z * width, s, weight * std::exp(-z * z / 2) * 8 / bins / std::sqrt(2 * pi)});
    }
    return traps;
}

// The glow read from 250 to 600 K at 1 K/s, every kelvin, after a preheat at
// 1 K/s from 250 K to Tstop and an instant cooling: each trap's
// dn/dT = -s n exp(-E/kT) integrated through both by the classic Runge-Kutta
// rule in long double, a tenth of a kelvin a step.  I = sum weight s n
// exp(-E/kT).
inline TReference PreheatedGlow(const std::vector<TTrapShare>& traps, long double Tstop)
{
    const long double start = 250, end = 600, h = 0.1L;
    TReference r;
    for (int i = 0; i <= 350; ++i) {
        r.T.push_back(250.0 + i);
        r.I.push_back(0);
    }
    for (const TTrapShare& trap : traps) {
        const auto slope = [&](long double t, long double m) { return -trap.s * m * std::exp(-trap.E / (kK * t)); };
        const auto step = [&](long double T, long double& n) {
            const long double k1 = slope(T, n), k2 = slope(T + h / 2, n + h / 2 * k1),
                              k3 = slope(T + h / 2, n + h / 2 * k2), k4 = slope(T + h, n + h * k3);
            n += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
            // Empty: the step would grow unstable once s exp(-E/kT) passes
            // 28 per kelvin, long after the trap has emptied.
            n = n < 1e-40L ? 0 : n;
        };
        long double n = 1;
        const long preheat = std::lround((Tstop - start) / h);
        for (long k = 0; k < preheat; ++k)
            step(start + h * static_cast<long double>(k), n);
        const long readout = std::lround((end - start) / h);
        for (long k = 0; k <= readout; ++k) {
            const long double T = start + h * static_cast<long double>(k);
            if (k % 10 == 0)
                r.I[static_cast<std::size_t>(k / 10)] +=
                    static_cast<double>(trap.weight * trap.s * n * std::exp(-trap.E / (kK * T)));
            step(T, n);
        }
    }
    return r;
}
