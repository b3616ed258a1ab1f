// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fit/GlowModel.h"

using namespace tsc;

namespace {

struct TCacheCase {
    std::string name;
    double ratio;   // E / kTm at Tm = 350 K, which fixes a = ratio x 350 K
    double step;    // K between readings; 0: uneven steps
    double toBelow; // how far To lies below the first reading, K
    int power = 0;  // the integrand t^power exp(-a/t)
};

// Readings from 250 K to 450 K: even steps, or steps from 0.05 to 3 K that
// never repeat a temperature.
std::vector<double> Grid(double step)
{
    std::vector<double> T;
    if (step > 0) {
        for (int k = 0; 250 + k * step <= 450 + 1e-9; ++k)
            T.push_back(250 + k * step);
        return T;
    }
    double t = 250;
    for (int k = 0; t <= 450; ++k) {
        T.push_back(t);
        t += 0.05 + 2.95 * std::fabs(std::sin(0.7 * k + 0.3 * k * k));
    }
    return T;
}

template <std::size_t n> std::vector<std::pair<TCacheCase, bool>> Cases(const TCacheCase (&cases)[n])
{
    std::vector<std::pair<TCacheCase, bool>> all;
    for (const TCacheCase& c : cases)
        for (const bool tabled : {false, true})
            all.emplace_back(c, tabled);
    return all;
}

// The cumulative Gauss-Legendre sums of F(T) = integral from To to T of
// exp(-a/t) dt and of dF/da = -integral of exp(-a/t)/t dt, against the closed
// form through E2 and E1 (itself checked against Boost.Math) at every
// reading.  Fine grids take one 4-point rule per interval, 5 K steps several
// (the integrand grows up to e^2.2 across one at E/kTm 80), 20 K steps at a
// large E/kTm more than the cache's limit, where it takes the closed form.
TEST(EscapeCache, AgreesWithTheClosedFormAtEveryReading)
{
    const TCacheCase cases[] = {
        {"E/kTm 10, 0.1 K", 10, 0.1, 0},
        {"E/kTm 30, 0.1 K", 30, 0.1, 0},
        {"E/kTm 80, 0.1 K", 80, 0.1, 0},
        {"E/kTm 10, 1 K", 10, 1, 0},
        {"E/kTm 45, 1 K", 45, 1, 0},
        {"E/kTm 80, 1 K", 80, 1, 0},
        {"E/kTm 10, 5 K", 10, 5, 0},
        {"E/kTm 45, 5 K", 45, 5, 0},
        {"E/kTm 80, 5 K", 80, 5, 0},
        {"E/kTm 30, 20 K", 30, 20, 0},
        {"E/kTm 80, 20 K", 80, 20, 0},
        {"E/kTm 10, uneven", 10, 0, 0},
        {"E/kTm 80, uneven", 80, 0, 0},
        {"E/kTm 30, To 2 K below", 30, 1, 2},
        {"E/kTm 80, To 15 K below, 5 K", 80, 5, 15},
        {"E/kTm 45, To 0.3 K below, uneven", 45, 0, 0.3},
        {"T^2 rate, E/kTm 10, 1 K", 10, 1, 0, 2},
        {"T^2 rate, E/kTm 80, 5 K", 80, 5, 0, 2},
        {"T^2 rate, E/kTm 80, 20 K", 80, 20, 0, 2},
        {"T^2 rate, E/kTm 30, uneven, To 2 K below", 30, 0, 2, 2},
    };
    // Each with the cache's own rule, and with the rule's weights tabulated
    // over the readings, as a distribution's depths share them.
    for (const auto& [c, tabled] : Cases(cases)) {
        SCOPED_TRACE(c.name + (tabled ? ", weights tabulated" : ""));
        const std::vector<double> T = Grid(c.step);
        const double a = c.ratio * 350, To = T.front() - c.toBelow;
        THermiteTable table;
        table.Build(T);
        TEscapeCache cache;
        cache.table = tabled ? &table : nullptr;
        cache.Update(a, To, T, c.power);
        ASSERT_EQ(cache.F.size(), T.size());
        ASSERT_EQ(cache.slope.size(), T.size());
        const TExactEscapeIntegral exact(a, To, c.power);
        double worstF = 0, worstSlope = 0;
        for (std::size_t i = 0; i < T.size(); ++i) {
            double F = 0, slope = 0;
            exact.ValueAndSlope(T[i], F, slope);
            if (F == 0) { // To itself
                EXPECT_EQ(cache.F[i], 0) << "at " << T[i] << " K";
                continue;
            }
            worstF = std::max(worstF, std::fabs(cache.F[i] / F - 1));
            worstSlope = std::max(worstSlope, std::fabs(cache.slope[i] / slope - 1));
        }
        EXPECT_LT(worstF, 1e-10);
        EXPECT_LT(worstSlope, 1e-10);

        // Between the readings (a peak's maximum), and beyond them.
        double worstAt = 0, worstAtSlope = 0;
        for (std::size_t i = 1; i < T.size(); i += 7) {
            for (const double t : {T[i - 1] + 0.37 * (T[i] - T[i - 1]), T[i], T.back() + 3.3}) {
                double F = 0, slope = 0, exactF = 0, exactSlope = 0;
                cache.At(T, To, t, F, slope);
                exact.ValueAndSlope(t, exactF, exactSlope);
                worstAt = std::max(worstAt, std::fabs(F / exactF - 1));
                worstAtSlope = std::max(worstAtSlope, std::fabs(slope / exactSlope - 1));
            }
        }
        EXPECT_LT(worstAt, 1e-10);
        EXPECT_LT(worstAtSlope, 1e-10);

        // Filled in parts, from a third of the way in (a depth that glows
        // only there): the same values from there on, and F below it (and at
        // temperatures between readings) still right.
        const std::size_t first = T.size() / 3;
        TEscapeCache parts;
        parts.table = cache.table;
        parts.StartAt(a, To, T, c.power, first);
        for (std::size_t upTo = first + 13; parts.filled < T.size(); upTo += 13)
            parts.Update(a, To, T, c.power, upTo);
        double worstPart = 0;
        for (std::size_t i = first; i < T.size(); ++i) {
            double F = 0, slope = 0;
            exact.ValueAndSlope(T[i], F, slope);
            worstPart = std::max({worstPart, std::fabs(parts.F[i] / F - 1), std::fabs(parts.slope[i] / slope - 1)});
        }
        EXPECT_LT(worstPart, 1e-10);
        for (const double t : {T[first / 2], 0.5 * (T[first] + T[first + 1])}) {
            double F = 0, slope = 0, exactF = 0, exactSlope = 0;
            parts.At(T, To, t, F, slope);
            exact.ValueAndSlope(t, exactF, exactSlope);
            EXPECT_NEAR(F / exactF, 1, 1e-10) << "at " << t << " K";
        }
    }
}

// A new a refills the cache; the same a keeps it.
TEST(EscapeCache, FollowsTheEnergy)
{
    const std::vector<double> T = Grid(1);
    TEscapeCache cache;
    cache.Update(30 * 350, T.front(), T);
    const double high = cache.F.back();
    cache.Update(20 * 350, T.front(), T);
    const TExactEscapeIntegral exact(20 * 350, T.front());
    EXPECT_NEAR(cache.F.back() / exact.At(T.back()), 1, 1e-10);
    EXPECT_GT(cache.F.back(), high);
}

} // namespace
