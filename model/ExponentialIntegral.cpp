// SPDX-License-Identifier: MIT
#include "ExponentialIntegral.h"

#include <cmath>

double ScaledE2(double x)
{
    if (x == 0)
        return 1;
    if (x < 1) {
        // E1(x) = -gamma - ln x - sum_{k>=1} (-x)^k / (k k!);  E2 = e^-x - x E1.
        constexpr double kEuler = 0.57721566490153286061;
        double term = 1, sum = 0;
        for (int k = 1; k < 40; ++k) {
            term *= -x / k;
            const double add = term / k;
            sum += add;
            if (std::fabs(add) < 1e-17 * std::fabs(sum))
                break;
        }
        const double e1 = -kEuler - std::log(x) - sum;
        return 1 - x * std::exp(x) * e1;
    }
    // e^x E2(x) = 1 / (x + 2 - 1*2 / (x + 4 - 2*3 / (x + 6 - ...))).
    constexpr double kTiny = 1e-300;
    double b = x + 2;
    double c = 1 / kTiny;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < 500; ++i) {
        const double an = -static_cast<double>(i) * (i + 1);
        b += 2;
        d = 1 / (an * d + b);
        c = b + an / c;
        const double delta = c * d;
        h *= delta;
        if (std::fabs(delta - 1) < 1e-16)
            break;
    }
    return h;
}

double ExactEscapeIntegral(double a, double To, double T) { return ExactEscapeIntegral(a, To, T, ScaledE2(a / To)); }

double ExactEscapeIntegral(double a, double To, double T, double gTo)
{
    if (a == 0)
        return T - To;
    const double x = a / T;
    const double gap = a / To - x; // >= 0 for T >= To
    return std::exp(-x) * (T * ScaledE2(x) - To * std::exp(-gap) * gTo);
}
