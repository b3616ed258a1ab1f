#pragma once

#include <cmath>

// E2(x) = integral from 1 to infinity of exp(-x t) / t^2 dt, x > 0, from
// E1 (series below 1, Lentz continued fraction above) by
// E2(x) = exp(-x) - x E1(x).
inline double ExponentialIntegralE2(double x)
{
    constexpr double kEuler = 0.57721566490153286061;
    double e1 = 0;
    if (x < 1) {
        double term = 1, sum = 0;
        for (int k = 1; k < 60; ++k) {
            term *= -x / k;
            sum += -term / k;
        }
        e1 = -kEuler - std::log(x) + sum;
        return std::exp(-x) - x * e1;
    }
    // E2(x) = exp(-x) * 1/(x + 2 - 1*2/(x + 4 - 2*3/(x + 6 - ...)))
    const double tiny = 1e-300;
    double b = x + 2, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -static_cast<double>(i) * (i + 1);
        b += 2;
        d = 1 / (an * d + b);
        c = b + an / c;
        const double delta = c * d;
        h *= delta;
        if (std::fabs(delta - 1) < 1e-16)
            break;
    }
    return h * std::exp(-x);
}

// Integral of exp(-a / T') from To to T, 0 < To <= T.
inline double ExactEscapeIntegral(double a, double To, double T)
{
    return T * ExponentialIntegralE2(a / T) - To * ExponentialIntegralE2(a / To);
}
