// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ceres/gradient_checker.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/KineticModel.h"
#include "fit/Deconvolution.h"
#include "fit/GlobalFit.h"
#include "fit/RateCost.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

namespace {

struct TTrueLevel {
    long double E, s, b;
    double amount; // the level's share of the charge
};

// The sum of the levels' glows at rate B, readings every kelvin, scaled so
// that the sum of the amounts is `counts` counts a second, kept where it
// reaches `cut` of its maximum; with Poisson noise where `noise` is given.
TMeasuredCurve LevelsAtRate(const std::vector<TTrueLevel>& levels, double B, double counts,
                            std::mt19937* noise = nullptr, double cut = 0)
{
    TMeasuredCurve curve;
    for (const TTrueLevel& level : levels) {
        const TReference r = RateEquation(level.E, level.s, level.b, 1, B);
        curve.T = r.T;
        curve.I.resize(r.I.size(), 0.0);
        for (std::size_t i = 0; i < r.I.size(); ++i)
            curve.I[i] += level.amount * counts * r.I[i];
    }
    // The glow as measured: from where it first reaches `cut` of its
    // largest to where it last does.
    const double largest = *std::max_element(curve.I.begin(), curve.I.end());
    std::size_t first = 0, last = curve.I.size();
    while (curve.I[first] < cut * largest)
        ++first;
    while (curve.I[last - 1] < cut * largest)
        --last;
    curve.T =
        std::vector<double>(curve.T.begin() + static_cast<long>(first), curve.T.begin() + static_cast<long>(last));
    curve.I =
        std::vector<double>(curve.I.begin() + static_cast<long>(first), curve.I.begin() + static_cast<long>(last));
    if (noise != nullptr)
        for (double& y : curve.I)
            y = static_cast<double>(std::poisson_distribution<long>(y)(*noise));
    return curve;
}

// Each curve fitted on its own with the levels' number of peaks (and a
// background where asked), then the whole set together.
TGlobalResult FitAtRates(const std::vector<TMeasuredCurve>& curves, const std::vector<double>& rates, std::size_t K,
                         bool general, bool background = false)
{
    std::vector<TRateCurve> set;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        TRateCurve rc;
        rc.curve = curves[c];
        rc.rate = rates[c];
        TDeconvolutionOptions options;
        options.peaks = static_cast<int>(K);
        options.kinetics = general ? &GeneralOrder() : &FirstOrder();
        options.background = background ? TBackgroundChoice::Exponential : TBackgroundChoice::None;
        options.threads = 1;
        // The curves come from the rate equation itself: the model is exact.
        options.errors = {0, 0};
        const TDeconvolution single = Deconvolve(rc.curve, options);
        rc.noise = single.noise;
        rc.single = single.fit;
        set.push_back(rc);
    }
    return FitGlobal(set);
}

struct TGlobalCase {
    std::string name;
    std::vector<TTrueLevel> levels;
    std::vector<double> rates;
    bool general;
    bool noisy;
    double energyTolerance;      // relative
    double lnFrequencyTolerance; // absolute
};

} // namespace

// Curves from the rate equation itself at 3 to 5 heating rates: one level
// and two overlapping ones (maxima about 15 K apart), first and general
// order, noise-free and with Poisson noise (10^6 counts in all, one seed).
// Noise-free, the global fit reads E and ln s back to a few parts in 1e13
// (the closed form is the rate equation's exact solution; asked: 1e-8 and
// 1e-6); with noise, E within 7e-4 and ln s within 0.02 as measured
// (asked: 3e-3 and 0.1), a few times its own standard error at most.
TEST(GlobalFit, EnergyAndFrequencyFromTheRateEquation)
{
    const TTrueLevel first{1.0L, 1e12L, 1, 1.0};
    const TTrueLevel second{1.0L, 1e12L, 2, 1.0};
    const std::vector<TTrueLevel> firstPair{{1.0L, 1e12L, 1, 0.6}, {1.1L, 1e13L, 1, 0.4}};
    const std::vector<TTrueLevel> secondPair{{1.0L, 1e12L, 1.5L, 0.6}, {1.1L, 1e13L, 1.5L, 0.4}};
    const TGlobalCase cases[] = {
        {"one level, first order", {first}, {1, 3, 10}, false, false, 1e-8, 1e-6},
        {"one level, second order", {second}, {0.5, 1, 2, 5, 10}, true, false, 1e-8, 1e-6},
        {"two levels, first order", firstPair, {1, 2, 4, 8}, false, false, 1e-8, 1e-6},
        {"two levels, order 1.5", secondPair, {1, 2, 4, 8}, true, false, 1e-8, 1e-6},
        {"one level, first order, noisy", {first}, {1, 3, 10}, false, true, 3e-3, 0.1},
        {"two levels, first order, noisy", firstPair, {1, 2, 4, 8, 16}, false, true, 3e-3, 0.1},
    };
    for (const TGlobalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        std::vector<TMeasuredCurve> curves;
        for (double B : c.rates)
            curves.push_back(LevelsAtRate(c.levels, B, 1e6, c.noisy ? &random : nullptr));
        const TGlobalResult g = FitAtRates(curves, c.rates, c.levels.size(), c.general);
        ASSERT_EQ(g.status, TFitStatus::Converged) << g.why;
        ASSERT_EQ(g.peaks.size(), c.levels.size());
        ASSERT_EQ(g.curves.size(), c.rates.size());
        for (std::size_t k = 0; k < c.levels.size(); ++k) {
            const double E = static_cast<double>(c.levels[k].E);
            EXPECT_NEAR(g.peaks[k].Et, E, c.energyTolerance * E) << "peak " << k + 1;
            EXPECT_NEAR(g.peaks[k].lnS, std::log(static_cast<double>(c.levels[k].s)), c.lnFrequencyTolerance)
                << "peak " << k + 1;
            if (c.general && !c.noisy) {
                EXPECT_NEAR(g.peaks[k].b, static_cast<double>(c.levels[k].b), 1e-6);
            }
            // The amount is the level's whole charge: its share of 1e6.
            for (const TGlobalCurve& curve : g.curves)
                EXPECT_NEAR(curve.n0[k], c.levels[k].amount * 1e6, (c.noisy ? 0.02 : 1e-6) * 1e6);
        }
        EXPECT_LT(g.fom, c.noisy ? 1.0 : 1e-3);
    }
}

// Over a few dozen seeds the standard errors cover the truth as they
// should: within 2 sigma in 29 of 30 sets measured (asked: 80 %).  The
// curves are kept where they reach 1 % of their maximum: hundreds of
// kelvin of zero counts, weighted as one count each, would pull the
// reduced chi-square to 0.4 and the errors (scaled by it, as for one
// curve) to 60 % of the scatter; then 22 of 30.
TEST(GlobalFit, StandardErrorsCoverTheTruth)
{
    const std::vector<TTrueLevel> levels{{1.0L, 1e12L, 1, 1.0}};
    const std::vector<double> rates{1, 3, 10};
    constexpr int kSeeds = 30;
    int energyWithin = 0, frequencyWithin = 0;
    std::vector<std::vector<double>> amounts(rates.size()), amountErrors(rates.size());
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        std::vector<TMeasuredCurve> curves;
        curves.reserve(rates.size());
        for (double B : rates)
            curves.push_back(LevelsAtRate(levels, B, 2e5, &random, 0.01));
        const TGlobalResult g = FitAtRates(curves, rates, 1, false);
        ASSERT_EQ(g.status, TFitStatus::Converged) << g.why;
        energyWithin += std::fabs(g.peaks[0].Et - 1.0) <= 2 * g.peaks[0].EtError ? 1 : 0;
        frequencyWithin += std::fabs(g.peaks[0].lnS - std::log(1e12)) <= 2 * g.peaks[0].lnSError ? 1 : 0;
        for (std::size_t c = 0; c < rates.size(); ++c) {
            amounts[c].push_back(g.curves[c].n0[0]);
            amountErrors[c].push_back(g.curves[c].n0Error[0]);
        }
    }
    EXPECT_GE(energyWithin, kSeeds * 8 / 10);
    EXPECT_GE(frequencyWithin, kSeeds * 8 / 10);
    // Each curve's charge n0 scatters from seed to seed as its standard
    // error says (measured: 1.1-1.25 times; asked: 0.6-1.6).  Its mean lies
    // 0.2 % below the truth, the weighted fit's known pull towards the
    // readings' own noise, so the errors are held to the scatter, not to
    // the truth.
    for (std::size_t c = 0; c < rates.size(); ++c) {
        double mean = 0, spread = 0, error = 0;
        for (int k = 0; k < kSeeds; ++k) {
            mean += amounts[c][static_cast<std::size_t>(k)] / kSeeds;
            error += amountErrors[c][static_cast<std::size_t>(k)] / kSeeds;
        }
        for (double n0 : amounts[c])
            spread += (n0 - mean) * (n0 - mean) / (kSeeds - 1);
        spread = std::sqrt(spread);
        EXPECT_GT(error, 0.6 * spread) << "at " << rates[c] << " K/s";
        EXPECT_LT(error, 1.6 * spread) << "at " << rates[c] << " K/s";
    }
}

// Each curve keeps its own background (a dark signal and a rising glow, a
// different one per curve) beside the shared level: the level is read back
// as without one (one noisy set measured: E within 1.5e-4, ln s within
// 5e-3; asked: 3e-3 and 0.1).
TEST(GlobalFit, EachCurveWithItsOwnBackground)
{
    const std::vector<TTrueLevel> levels{{1.0L, 1e12L, 1, 1.0}};
    const std::vector<double> rates{1, 3, 10};
    std::mt19937 random(3);
    std::vector<TMeasuredCurve> curves;
    curves.reserve(rates.size());
    for (std::size_t c = 0; c < rates.size(); ++c) {
        TMeasuredCurve curve = LevelsAtRate(levels, rates[c], 1e6, nullptr, 0.002);
        const double largest = *std::max_element(curve.I.begin(), curve.I.end());
        const double Tlast = curve.T.back();
        for (std::size_t i = 0; i < curve.T.size(); ++i) {
            const double glow = std::exp((curve.T[i] - Tlast) * Tlast / curve.T[i] / 15);
            curve.I[i] += largest * (0.01 * static_cast<double>(c + 1) + 0.1 * glow);
            curve.I[i] = static_cast<double>(std::poisson_distribution<long>(curve.I[i])(random));
        }
        curves.push_back(curve);
    }
    const TGlobalResult g = FitAtRates(curves, rates, 1, false, true);
    ASSERT_EQ(g.status, TFitStatus::Converged) << g.why;
    for (const TGlobalCurve& curve : g.curves)
        EXPECT_TRUE(curve.background);
    EXPECT_NEAR(g.peaks[0].Et, 1.0, 3e-3);
    EXPECT_NEAR(g.peaks[0].lnS, std::log(1e12), 0.1);
    EXPECT_LT(g.fom, 1.0);
}

// A sample that lags its thermocouple by tau = 2 s reads each curve B tau
// too hot: uncorrected, the maxima spread too far between rates and the
// energy reads far too low; lowered by B tau, every curve fits back to the
// truth.
TEST(GlobalFit, ThermalLagCorrection)
{
    const std::vector<TTrueLevel> levels{{1.0L, 1e12L, 1, 1.0}};
    const std::vector<double> rates{1, 3, 10};
    constexpr double kTau = 2; // s
    std::vector<TMeasuredCurve> lagging, corrected;
    for (double B : rates) {
        TMeasuredCurve curve = LevelsAtRate(levels, B, 1e6);
        for (double& T : curve.T)
            T += B * kTau; // what the thermocouple reads
        lagging.push_back(curve);
        ASSERT_TRUE(ThermalLagShift(curve, B, kTau));
        corrected.push_back(curve);
    }
    const TGlobalResult right = FitAtRates(corrected, rates, 1, false);
    ASSERT_EQ(right.status, TFitStatus::Converged) << right.why;
    EXPECT_NEAR(right.peaks[0].Et, 1.0, 1e-4);
    EXPECT_NEAR(right.peaks[0].lnS, std::log(1e12), 0.01);
    const TGlobalResult wrong = FitAtRates(lagging, rates, 1, false);
    EXPECT_TRUE(wrong.status != TFitStatus::Converged || std::fabs(wrong.peaks[0].Et - 1.0) > 0.1) << wrong.peaks[0].Et;

    // A lag that would take the first reading to 0 K or below is refused
    // and leaves the curve as it was.
    TMeasuredCurve curve = lagging.front();
    const double firstT = curve.T.front();
    EXPECT_FALSE(ThermalLagShift(curve, 1, firstT));
    EXPECT_EQ(curve.T.front(), firstT);
}

// A set the global fit cannot take is a failure with its reason, never a
// result: one curve; curves whose own fits hold different numbers of peaks;
// a curve whose noise does not match its readings.
TEST(GlobalFit, RefusesWhatItCannotFit)
{
    const std::vector<TTrueLevel> one{{1.0L, 1e12L, 1, 1.0}};
    const std::vector<TTrueLevel> two{{1.0L, 1e12L, 1, 0.6}, {1.1L, 1e13L, 1, 0.4}};
    const TGlobalResult single = FitAtRates({LevelsAtRate(one, 1, 1e6)}, {1}, 1, false);
    EXPECT_EQ(single.status, TFitStatus::Failed);
    EXPECT_FALSE(single.why.empty());

    std::vector<TRateCurve> mixed(2);
    const std::vector<std::vector<TTrueLevel>> levels{one, two};
    for (std::size_t c = 0; c < 2; ++c) {
        mixed[c].curve = LevelsAtRate(levels[c], 1.0 + static_cast<double>(c), 1e6);
        mixed[c].rate = 1.0 + static_cast<double>(c);
        TDeconvolutionOptions options;
        options.peaks = static_cast<int>(c + 1);
        options.background = TBackgroundChoice::None;
        const TDeconvolution d = Deconvolve(mixed[c].curve, options);
        mixed[c].noise = d.noise;
        mixed[c].single = d.fit;
    }
    const TGlobalResult differ = FitGlobal(mixed);
    EXPECT_EQ(differ.status, TFitStatus::Failed);
    EXPECT_NE(differ.why.find("number of peaks"), std::string::npos) << differ.why;

    // A curve given with another curve's noise (one value short of its
    // readings): refused, not read beyond the noise's end.
    std::vector<TRateCurve> noise(2, mixed[0]);
    noise[1].rate = 2;
    noise[1].noise.sigma.pop_back();
    const TGlobalResult shorter = FitGlobal(noise);
    EXPECT_EQ(shorter.status, TFitStatus::Failed);
    EXPECT_NE(shorter.why.find("noise"), std::string::npos) << shorter.why;
}

// The rate cost's Jacobian, block by block (two peaks' shared values, the
// amounts, the background), against Ceres' finite differences (Ridders'
// extrapolation), first and general order, probed a few per cent from the
// parameters that made the readings.
TEST(GlobalFit, DerivativesAgreeWithFiniteDifferences)
{
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general ? "general order" : "first order");
        TMeasuredCurve curve;
        for (int i = 0; i < 80; ++i)
            curve.T.push_back(330 + i);
        constexpr double kRate = 2;
        std::vector<std::vector<double>> blocks{{1.0, std::log(1e12), 1.5}, {1.1, std::log(1e13), 1.5}, {3.0, 2.0}};
        if (!general) {
            blocks[0].pop_back();
            blocks[1].pop_back();
        }
        curve.I.assign(curve.T.size(), 0.0);
        for (std::size_t k = 0; k < 2; ++k) {
            const TGlobalPeak peak{blocks[k][0], NAN, blocks[k][1], NAN, general ? blocks[k][2] : 1.0, 0};
            const std::vector<double> v =
                RatePeakValues(peak, general ? GeneralOrder() : FirstOrder(), blocks[2][k], kRate, curve.T);
            for (std::size_t i = 0; i < v.size(); ++i)
                curve.I[i] += v[i];
        }
        for (std::size_t i = 0; i < curve.T.size(); ++i)
            curve.I[i] += 0.05 + 0.2 * std::exp((curve.T[i] - curve.T.back()) * curve.T.back() / curve.T[i] / 25);
        TNoise noise;
        for (double y : curve.I)
            noise.sigma.push_back(0.01 + 0.02 * y);
        blocks[0][0] *= 1.01;
        blocks[1][1] -= 0.3;
        blocks[2][0] *= 1.05;
        if (general)
            blocks[1][2] = 1.45;
        blocks.push_back({0.21, 27, 0.045});
        const TRateCost cost(curve, noise, kRate, 2, general ? GeneralOrder() : FirstOrder(), true);
        std::vector<const double*> parameters;
        parameters.reserve(blocks.size());
        for (const std::vector<double>& block : blocks)
            parameters.push_back(block.data());
        ceres::NumericDiffOptions options;
        options.ridders_relative_initial_step_size = 2e-5;
        const ceres::GradientChecker checker(&cost, static_cast<const std::vector<const ceres::Manifold*>*>(nullptr),
                                             options);
        ceres::GradientChecker::ProbeResults results;
        checker.Probe(parameters.data(), 1e-8, &results);
        ASSERT_TRUE(results.return_value);
        ASSERT_EQ(results.jacobians.size(), blocks.size());
        // Relative to each column's largest entry, as GlowCostGradientTest
        // compares: far in the tails rounding swamps the tiny entries.
        for (std::size_t k = 0; k < blocks.size(); ++k)
            for (Eigen::Index j = 0; j < results.jacobians[k].cols(); ++j) {
                const double scale = results.jacobians[k].col(j).cwiseAbs().maxCoeff();
                ASSERT_GT(scale, 0) << "block " << k << " column " << j;
                const double worst =
                    (results.jacobians[k].col(j) - results.numeric_jacobians[k].col(j)).cwiseAbs().maxCoeff() / scale;
                EXPECT_LT(worst, 1e-8) << "block " << k << " column " << j;
            }
    }
}
