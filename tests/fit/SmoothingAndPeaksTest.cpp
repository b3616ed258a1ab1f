// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fit/PeakFinding.h"
#include "fit/Smoothing.h"
#include "model/TrapLevels.h"

using namespace tsc;

namespace {

// A cubic is its own smoothing, on an uneven grid too: value, slope and
// curvature against the polynomial's own derivatives.
TEST(SavitzkyGolay, ReproducesACubicAndItsDerivativesOnAnUnevenGrid)
{
    std::vector<double> T, I;
    for (int i = 0; i < 40; ++i) {
        const double t = 100 + i + 0.3 * std::sin(i); // uneven spacing
        T.push_back(t);
        const double x = t - 120;
        I.push_back(2 - 0.5 * x + 0.03 * x * x - 0.001 * x * x * x);
    }
    const TSmoothed s = SavitzkyGolay(T, I, 9, 3);
    for (std::size_t i = 0; i < T.size(); ++i) {
        const double x = T[i] - 120;
        EXPECT_NEAR(s.value[i], I[i], 1e-9);
        EXPECT_NEAR(s.slope[i], -0.5 + 0.06 * x - 0.003 * x * x, 1e-9);
        EXPECT_NEAR(s.curvature[i], 0.06 - 0.006 * x, 1e-9);
    }
}

// Each order reproduces a polynomial of its own degree, and leaves one of
// the next degree changed.
TEST(SavitzkyGolay, EachOrderReproducesItsOwnDegree)
{
    const double coefficients[4] = {2, -0.5, 0.03, -0.001};
    for (int order = 0; order <= 3; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        std::vector<double> T, own, higher;
        for (int i = 0; i < 30; ++i) {
            const double t = 100 + i + 0.3 * std::sin(i), x = t - 115;
            T.push_back(t);
            double y = 0, power = 1;
            for (int k = 0; k <= order; ++k, power *= x)
                y += coefficients[k] * power;
            own.push_back(y);
            higher.push_back(y + 0.01 * power); // x^(order + 1)
        }
        const TSmoothed a = SavitzkyGolay(T, own, 7, order), b = SavitzkyGolay(T, higher, 7, order);
        double moved = 0;
        for (std::size_t i = 0; i < T.size(); ++i) {
            EXPECT_NEAR(a.value[i], own[i], 1e-9) << "at " << T[i];
            moved = std::max(moved, std::fabs(b.value[i] - higher[i]));
        }
        EXPECT_GT(moved, 1e-3);
    }
}

// On an even grid, the classic filter: a quadratic or cubic over five
// points gives (-3, 12, 17, 12, -3) / 35 at the centre, whatever the
// readings (here scattered).
TEST(SavitzkyGolay, ClassicWeightsOnAnEvenGrid)
{
    std::vector<double> T, I;
    for (int i = 0; i < 25; ++i) {
        T.push_back(300 + 0.5 * i);
        I.push_back(100 + 37 * std::sin(1.3 * i * i));
    }
    for (int order : {2, 3}) {
        const TSmoothed s = SavitzkyGolay(T, I, 5, order);
        for (std::size_t i = 2; i + 2 < T.size(); ++i) {
            const double classic = (-3 * I[i - 2] + 12 * I[i - 1] + 17 * I[i] + 12 * I[i + 1] - 3 * I[i + 2]) / 35;
            EXPECT_NEAR(s.value[i], classic, 1e-10) << "order " << order << " at " << T[i];
        }
    }
}

// One first-order peak: its maximum within half a kelvin, its energy from
// Chen's relations within 3 %; a second, overlapped peak is seen as a
// shoulder.
TEST(FindPeaks, MaximaAndShouldersWithChensEnergies)
{
    const THeating heating{250, 1, 1};
    std::vector<double> T;
    for (int t = 250; t <= 500; ++t)
        T.push_back(t);
    const TTrapLevel level = *LevelFromPeak({1, 360, 1.0, 1}, heating);
    std::vector<double> I;
    LevelCurrents(level, heating, T, I);
    const std::vector<TPeakCandidate> one = FindPeaks(T, SavitzkyGolay(T, I, 7));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].Tm, 360, 0.5);
    EXPECT_NEAR(one[0].Et, 1.0, 0.03);
    EXPECT_FALSE(one[0].shoulder);

    const TTrapLevel shoulder = *LevelFromPeak({0.45, 380, 1.4, 1}, heating);
    std::vector<double> second;
    LevelCurrents(shoulder, heating, T, second);
    for (std::size_t i = 0; i < T.size(); ++i)
        I[i] += second[i];
    const std::vector<TPeakCandidate> two = FindPeaks(T, SavitzkyGolay(T, I, 7));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FALSE(two[0].shoulder);
    EXPECT_TRUE(two[1].shoulder);
    EXPECT_NEAR(two[1].Tm, 380, 6);
}

} // namespace
