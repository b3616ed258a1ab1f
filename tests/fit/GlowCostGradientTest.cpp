// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ceres/gradient_checker.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/KineticModel.h"
#include "fit/GlowCost.h"

using namespace tsc;

namespace {

struct TGradientCase {
    std::string name;
    bool general;
    bool background;
    TEnergyBy by;
    double firstTm; // K; the readings start at 300 K
    int power = 0;  // the escape rate's T^power
};

// The analytic Jacobian of every parameter block against Ceres' own finite
// differences (Ridders' extrapolation), two peaks a case so that each block
// lands in its own columns.  The readings are the model at the true
// parameters; the cost is probed a few per cent away from them, so that the
// residuals are not zero, with sigma growing with the signal so that the
// weights show in every derivative.
TEST(GlowCost, DerivativesAgreeWithFiniteDifferences)
{
    const TGradientCase cases[] = {
        {"first order", false, false, TEnergyBy::Energy, 320},
        {"first order, ratio", false, false, TEnergyBy::Ratio, 320},
        {"first order, background", false, true, TEnergyBy::Energy, 320},
        {"first order, ratio, background", false, true, TEnergyBy::Ratio, 320},
        {"general order", true, false, TEnergyBy::Energy, 320},
        {"general order, ratio", true, false, TEnergyBy::Ratio, 320},
        {"general order, background", true, true, TEnergyBy::Energy, 320},
        {"general order, ratio, background", true, true, TEnergyBy::Ratio, 320},
        {"first order, Tm 1.5 K above To", false, false, TEnergyBy::Energy, 301.5},
        {"first order, ratio, Tm 1.5 K above To", false, true, TEnergyBy::Ratio, 301.5},
        {"general order, Tm 1.5 K above To", true, false, TEnergyBy::Energy, 301.5},
        {"general order, ratio, Tm 1.5 K above To", true, true, TEnergyBy::Ratio, 301.5},
        {"T^2 rate, first order", false, false, TEnergyBy::Energy, 320, 2},
        {"T^2 rate, first order, ratio, background", false, true, TEnergyBy::Ratio, 320, 2},
        {"T^2 rate, general order", true, false, TEnergyBy::Energy, 320, 2},
        {"T^2 rate, general order, ratio", true, false, TEnergyBy::Ratio, 320, 2},
        {"T^2 rate, general order, ratio, Tm 1.5 K above To", true, true, TEnergyBy::Ratio, 301.5, 2},
    };
    constexpr double kRatio = 30; // E / kTm of both peaks
    // The derivatives are exact; Ridders' differences agree with them to
    // better than 1e-10 of a column's scale.
    constexpr double kPrecision = 1e-8;
    for (const TGradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasuredCurve curve;
        for (int i = 0; i < 60; ++i)
            curve.T.push_back(300 + i);
        // [Im, Tm, Et or E/kTm, b] of each peak: the truth, then where probed.
        const double truePeaks[2][4] = {{1.0, c.firstTm, 0, 1.5}, {0.6, 342, 0, 1.5}};
        std::vector<std::vector<double>> blocks;
        std::vector<double> truth(curve.T.size(), 0.0);
        for (const auto& peak : truePeaks) {
            std::vector<double> p(peak, peak + (c.general ? 4 : 3));
            p[2] = c.by == TEnergyBy::Ratio ? kRatio : kRatio * kBoltzmannEv * peak[1];
            TEscapeCache cache;
            ASSERT_TRUE(AddPeak(p.data(), c.general, c.by, curve.T.front(), curve.T, cache, truth.data(), c.power));
            p[0] *= 1.03;
            p[1] += 0.7;
            p[2] *= 0.98;
            if (c.general)
                p[3] = 1.45;
            blocks.push_back(p);
        }
        if (c.background) {
            // A = 0.2 at the last temperature, theta = 25 K, offset 0.05.
            for (std::size_t i = 0; i < curve.T.size(); ++i) {
                const double d = (curve.T[i] - curve.T.back()) * curve.T.back() / curve.T[i];
                truth[i] += 0.05 + 0.2 * std::exp(d / 25);
            }
            blocks.push_back({0.21, 27, 0.045});
        }
        curve.I = truth;
        TNoise noise;
        for (double y : truth)
            noise.sigma.push_back(0.01 + 0.02 * y);
        const TGlowCost cost(curve, noise, {c.by, c.by}, c.general ? GeneralOrder() : FirstOrder(), c.background,
                             c.power);

        std::vector<const double*> parameters;
        parameters.reserve(blocks.size());
        for (const std::vector<double>& block : blocks)
            parameters.push_back(block.data());
        // Ridders' first step is this times the parameter times 2^5 (a
        // third of the parameter by default, a hundred kelvin of Tm, where
        // the extrapolation loses the derivative): here a few tenths of a
        // kelvin, so that Tm stays above To.
        ceres::NumericDiffOptions options;
        options.ridders_relative_initial_step_size = 2e-5;
        const ceres::GradientChecker checker(&cost, static_cast<const std::vector<const ceres::Manifold*>*>(nullptr),
                                             options);
        ceres::GradientChecker::ProbeResults results;
        checker.Probe(parameters.data(), kPrecision, &results);
        ASSERT_TRUE(results.return_value);
        // Entry by entry, as the checker itself compares, but relative to the
        // column's largest entry: far in a peak's tails an entry falls to
        // 1e-13 of its column while the residual it is differenced from
        // stays near 1, and rounding (1e-16 x residual / step) swamps it.
        ASSERT_EQ(results.jacobians.size(), blocks.size());
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            const auto& exact = results.jacobians[k];
            const auto& numeric = results.numeric_jacobians[k];
            for (Eigen::Index j = 0; j < exact.cols(); ++j) {
                const double scale = exact.col(j).cwiseAbs().maxCoeff();
                ASSERT_GT(scale, 0) << "block " << k << " column " << j;
                const double worst = (exact.col(j) - numeric.col(j)).cwiseAbs().maxCoeff() / scale;
                EXPECT_LT(worst, kPrecision) << "block " << k << " column " << j;
            }
        }
    }
}

} // namespace
