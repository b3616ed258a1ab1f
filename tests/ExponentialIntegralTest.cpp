// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ExponentialIntegral.h"
#include "TscSweep.h"

namespace {

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method on P_n.
struct TGauss {
    std::vector<long double> nodes, weights;
};

TGauss GaussLegendre(int n)
{
    TGauss g;
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 1; i <= n; ++i) {
        long double x = std::cos(pi * (i - 0.25L) / (n + 0.5L));
        long double dp = 0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            long double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1);
            const long double step = p1 / dp;
            x -= step;
            if (std::fabs(step) < 1e-21L)
                break;
        }
        g.nodes.push_back(x);
        g.weights.push_back(2 / ((1 - x * x) * dp * dp));
    }
    return g;
}

// e^x E2(x) = (1/x) * integral over s >= 0 of e^-s (1 + s/x)^-2 ds, by
// 20-point Gauss-Legendre in long double on panels that grow geometrically
// from a thousandth of x (where the second factor bends) to s = 120.
long double ReferenceScaledE2(long double x)
{
    static const TGauss gauss = GaussLegendre(20);
    const auto f = [x](long double s) { return std::exp(-s) / ((1 + s / x) * (1 + s / x)); };
    long double total = 0;
    long double a = 0;
    long double b = std::min(x * 1e-3L, 1e-3L);
    while (a < 120) {
        const long double half = (b - a) / 2, mid = (a + b) / 2;
        for (std::size_t i = 0; i < gauss.nodes.size(); ++i)
            total += gauss.weights[i] * half * f(mid + half * gauss.nodes[i]);
        a = b;
        b = std::min(a * 1.25L, a + 1.0L);
    }
    return total / x;
}

TEST(ScaledE2, MatchesAHighPrecisionQuadratureOverItsRange)
{
    for (double x : {1e-8, 1e-4, 0.01, 0.3,  0.5,  0.9,   0.999, 1.0, 1.001, 1.5,
                     2.0,  5.0,  10.0, 23.2, 46.4, 100.0, 1e3,   1e4, 1e5,   1e6}) {
        const long double reference = ReferenceScaledE2(x);
        const double error = static_cast<double>(std::fabs((ScaledE2(x) - reference) / reference));
        EXPECT_LT(error, 1e-14) << "x = " << x;
    }
    EXPECT_EQ(ScaledE2(0), 1);
}

TEST(ExactEscapeIntegral, RelativeAccuracyEvenWhereTheIntegrandUnderflows)
{
    // F against the quadrature reference, from the stored defaults (a/T
    // about 46 to 23) to a = 1e5 K, where exp(-a/T) is near 1e-217.
    const double a = 0.8 * kElementaryCharge / kBoltzmann;
    struct TCase {
        double a, To, T;
    };
    for (const TCase& c : {TCase{a, 200, 201}, TCase{a, 200, 400}, TCase{a, 200, 10000}, TCase{1e5, 200, 460},
                           TCase{3e4, 100, 101}, TCase{0.5, 0.25, 3}}) {
        const long double xT = c.a / c.T, xTo = c.a / c.To;
        const long double reference =
            std::exp(-xT) * (c.T * ReferenceScaledE2(xT) - c.To * std::exp(-(xTo - xT)) * ReferenceScaledE2(xTo));
        const double F = ExactEscapeIntegral(c.a, c.To, c.T);
        EXPECT_LT(static_cast<double>(std::fabs((F - reference) / reference)), 1e-12)
            << "a " << c.a << " from " << c.To << " to " << c.T;
    }
    EXPECT_EQ(ExactEscapeIntegral(0, 200, 250), 50);
}

} // namespace
