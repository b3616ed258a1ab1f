// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "fit/NoiseModel.h"

using namespace tsc;

namespace {

// Standard normal deviates by Box-Muller from the generator's raw 64-bit
// output, so that a seed gives the same stream with every standard library
// (std::normal_distribution is free to differ).
class TNormal {
public:
    explicit TNormal(std::uint64_t seed) : random_(seed) {}
    double operator()()
    {
        // 53-bit uniforms, u1 in (0, 1] so that its logarithm is finite.
        const double u1 = static_cast<double>((random_() >> 11) + 1) * 0x1p-53;
        const double u2 = static_cast<double>(random_() >> 11) * 0x1p-53;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
    }

private:
    std::mt19937_64 random_;
};

// A smooth glow curve: a Gaussian peak of height `top` at 350 K, 15 K wide,
// on a flat `base`, read every `step` kelvin from 250 K to 450 K.
TMeasuredCurve Smooth(double top, double base, double step)
{
    TMeasuredCurve curve;
    for (double T = 250; T <= 450 + 1e-9; T += step) {
        curve.T.push_back(T);
        curve.I.push_back(base + top * std::exp(-0.5 * std::pow((T - 350) / 15, 2)));
    }
    return curve;
}

// The readings' own noise alone, without the model's and the temperature's
// terms.
const TErrorModel kCountingOnly{0, 0};

std::size_t Highest(const std::vector<double>& I) { return std::max_element(I.begin(), I.end()) - I.begin(); }

// Whole counts on a flat curve: sigma = sqrt(count / readings merged), a
// count of 0 taken as 1.
TEST(NoiseModel, WholeCountsArePoisson)
{
    struct TCase {
        double count;
        int readings;
        double sigma;
    };
    const TCase cases[] = {{400, 1, 20}, {400, 4, 10}, {9, 1, 3}, {10000, 25, 20}, {0, 1, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " counts, " + std::to_string(c.readings) + " readings");
        TMeasuredCurve curve = Smooth(0, c.count, 1);
        curve.wholeCounts = true;
        curve.readings.assign(curve.T.size(), c.readings);
        const TNoise noise = EstimateNoise(curve, kCountingOnly);
        EXPECT_EQ(noise.kind, TNoiseKind::Poisson);
        ASSERT_EQ(noise.sigma.size(), curve.T.size());
        for (double s : noise.sigma)
            EXPECT_NEAR(s, c.sigma, 1e-9 * c.sigma);
    }
}

struct TScatterCase {
    std::string name;
    double top, base; // the smooth curve
    // The added noise, independent parts adding in variance:
    // sigma^2 = absolute^2 + (relative x signal)^2.
    double absolute;
    double relative;
};

// Normal noise of known sigma added to a smooth curve (every 0.2 K): the
// estimate at the curve's top and in its flat tail within 15 % of the truth
// (the medians of 8 bands of 125 readings each scatter by about 10 % in
// variance), and their ratio within 25 % of the truth's.
void ExpectScatterFollowed(const TScatterCase& c, TNormal& normal)
{
    SCOPED_TRACE(c.name);
    const auto sigma = [&](double signal) { return std::hypot(c.absolute, c.relative * signal); };
    TMeasuredCurve curve = Smooth(c.top, c.base, 0.2);
    for (double& y : curve.I)
        y += sigma(y) * normal();
    const TNoise noise = EstimateNoise(curve, kCountingOnly);
    EXPECT_EQ(noise.kind, TNoiseKind::Estimated);
    const std::size_t top = Highest(curve.I);
    const double trueTop = sigma(c.top + c.base), trueTail = sigma(c.base);
    EXPECT_NEAR(noise.sigma[top] / trueTop, 1, 0.15) << noise.sigma[top];
    EXPECT_NEAR(noise.sigma.front() / trueTail, 1, 0.15) << noise.sigma.front();
    EXPECT_NEAR(noise.sigma.back() / trueTail, 1, 0.15) << noise.sigma.back();
    const double ratio = noise.sigma[top] / noise.sigma.front();
    EXPECT_NEAR(ratio / (trueTop / trueTail), 1, 0.25) << ratio;
}

TEST(NoiseModel, EstimatesTheScatterOfRealReadings)
{
    const TScatterCase cases[] = {
        {"constant sigma 1", 100, 10, 1, 0},
        {"constant sigma 0.02", 3, 0.5, 0.02, 0},
        {"sigma 2 % of the signal", 1000, 50, 0, 0.02},
        {"sigma 5 % of the signal", 40, 2, 0, 0.05},
    };
    TNormal normal(20261215);
    for (const TScatterCase& c : cases)
        ExpectScatterFollowed(c, normal);
}

// Fault: alpha is unstable when beta s^2 dominates at the top: tail sigma 0.22 to 0.74 (truth 0.54) by seed.
TEST(NoiseModel, KeepsAConstantPartUnderAProportionalOne)
{
    const TScatterCase cases[] = {
        {"sigma 0.3 and 1 % of the signal", 100, 20, 0.3, 0.01},
        {"sigma 0.5 and 1 % of the signal", 500, 20, 0.5, 0.01},
    };
    TNormal normal(20261215);
    for (const TScatterCase& c : cases)
        ExpectScatterFollowed(c, normal);
}

// A short curve gives few bands of few readings each, whose variances
// scatter by a third of themselves: the law through them must still be
// unbiased.  Averaged over 200 curves of constant sigma, the median estimate
// lies within 5 % of the truth (the average's own scatter is about 1 %; at
// 2 K a reading the local cubic follows the 15 K peak's top a little
// loosely, +4.6 %).  Fault: weighting each band by its own estimate put it
// 6-10 % low here, and 15-25 % low on some curves of the stress set, where a
// fit of the very model that made the curve then did not look like noise.
TEST(NoiseModel, ShortCurvesAreNotEstimatedLow)
{
    TNormal normal(20261218);
    for (const double step : {2.0, 1.0, 0.8}) { // 101, 201 and 251 readings
        SCOPED_TRACE("every " + std::to_string(step) + " K");
        double sum = 0;
        const int curves = 200;
        for (int k = 0; k < curves; ++k) {
            TMeasuredCurve curve = Smooth(100, 10, step);
            for (double& y : curve.I)
                y += normal();
            std::vector<double> sigma = EstimateNoise(curve, kCountingOnly).sigma;
            std::nth_element(sigma.begin(), sigma.begin() + sigma.size() / 2, sigma.end());
            sum += sigma[sigma.size() / 2];
        }
        EXPECT_NEAR(sum / curves, 1, 0.05);
    }
}

// Without noise the scatter about a local cubic is far below any
// instrument's: every sigma sits at the floor, kNoiseFloor x the largest
// reading.
TEST(NoiseModel, NoiseFreeCurvesSitAtTheFloor)
{
    for (const double step : {0.2, 1.0}) {
        const TMeasuredCurve curve = Smooth(80, 5, step);
        const TNoise noise = EstimateNoise(curve, kCountingOnly);
        const double floor = kNoiseFloor * curve.I[Highest(curve.I)];
        for (double s : noise.sigma)
            EXPECT_DOUBLE_EQ(s, floor) << "step " << step;
    }
}

} // namespace
