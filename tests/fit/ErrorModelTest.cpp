// SPDX-License-Identifier: MIT
// The error model (the kinetic model's and the temperature's inexactness
// beside the readings' noise) and what it decides: how many components a
// measured peak is worth, and what the fit says about that count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fit/Deconvolution.h"
#include "fit/FitReport.h"
#include "fit/KineticModel.h"
#include "fit/NoiseModel.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

namespace {

// A glow peak as real materials give it: first-order levels whose depths
// spread as a Gaussian (centre 1.0 eV, 0.02 eV wide, nine levels to 2.5
// standard deviations, s = 1e12 /s), each integrated from its rate equation,
// read at 1 K/s every kelvin from 300 K to 520 K and counted: `top` counts at
// the maximum, Poisson noise from a fixed seed.  No single discrete level
// describes it exactly.
TMeasuredCurve DistributedPeak(double top)
{
    std::vector<double> T, I;
    for (int j = -4; j <= 4; ++j) {
        const long double E = 1.0L + 0.02L * 0.625L * j;
        const double weight = std::exp(-0.5 * (0.625 * j) * (0.625 * j));
        const TReference r = RateEquation(E, 1e12L, 1);
        if (I.empty()) {
            T = r.T;
            I.assign(r.I.size(), 0.0);
        }
        for (std::size_t i = 0; i < I.size(); ++i)
            I[i] += weight * r.I[i];
    }
    double largest = 0;
    for (double y : I)
        largest = std::max(largest, y);
    std::mt19937_64 random(11);
    TMeasuredCurve curve;
    for (std::size_t i = 0; i < T.size(); ++i) {
        if (T[i] < 300 || T[i] > 520)
            continue;
        std::poisson_distribution<long> counts(std::max(I[i] / largest * top, 1e-9));
        curve.T.push_back(T[i]);
        curve.I.push_back(static_cast<double>(counts(random)));
    }
    curve.wholeCounts = true;
    return curve;
}

TDeconvolutionOptions Automatic(TErrorModel errors = {})
{
    TDeconvolutionOptions options;
    options.kinetics = nullptr; // auto
    options.threads = 1;
    options.errors = errors;
    return options;
}

} // namespace

// Where the temperature's uncertainty comes from the file: readings merged
// at whole kelvins spread over one step (1 / sqrt 12 K); a logged ramp that
// scatters about its straight line by its own scatter; an exact grid, or a
// computed one rounded to 12 digits, none.
TEST(ErrorModel, TemperatureErrorReadFromTheFile)
{
    struct TCase {
        const char* name;
        TMeasuredCurve curve;
        double dT, tolerance;
    };
    TMeasuredCurve exact, merged, jittered, accumulated;
    std::mt19937_64 random(5);
    std::normal_distribution<double> jitter(0, 0.4);
    for (int k = 0; k < 200; ++k) {
        exact.T.push_back(300 + 0.5 * k);
        merged.T.push_back(300 + k);
        merged.readings.push_back(3);
        jittered.T.push_back(300 + 2.0 * k + jitter(random));
        // A computed grid written to 12 digits carries that rounding (a
        // nanokelvin), no scatter a thermometer shows.
        accumulated.T.push_back(371.123 + k * (331.7 / 1040) + 1e-9 * jitter(random));
    }
    for (TMeasuredCurve* c : {&exact, &merged, &jittered, &accumulated})
        c->I.assign(c->T.size(), 1.0);
    const TCase cases[] = {
        {"exact grid", exact, 0, 1e-12},
        {"merged at whole kelvins", merged, 1 / std::sqrt(12.0), 1e-12},
        {"jittered by 0.4 K", jittered, 0.4, 0.08},
        {"a computed grid's rounding", accumulated, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_NEAR(TemperatureErrorOfFile(c.curve, reason), c.dT, c.tolerance);
        EXPECT_EQ(reason.empty(), c.dT == 0) << reason;
    }
}

// What each term is set to, and why: a measured curve gets the defaults, a
// computed one (smooth, full-precision readings) none, a user's values are
// kept; the variance the search judges by is never below the readings' own.
TEST(ErrorModel, TermsAndTheirReasons)
{
    TMeasuredCurve computed;
    for (double T = 300; T <= 500; T += 1) {
        computed.T.push_back(T);
        computed.I.push_back(std::exp(-0.5 * std::pow((T - 400) / 15.3, 2)) / 3);
    }
    const TMeasuredCurve counted = DistributedPeak(1e4);
    struct TCase {
        const char* name;
        const TMeasuredCurve& curve;
        TErrorModel given;
        double eps, dT;
        const char* reason;
    };
    const TCase cases[] = {
        {"measured", counted, {}, kDefaultModelError, kDefaultTemperatureError, "default"},
        {"computed", computed, {}, 0, 0, "a computed curve"},
        {"given", counted, {0.1, 2}, 0.1, 2, "as given"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TNoise noise = EstimateNoise(c.curve, c.given);
        EXPECT_EQ(noise.modelError, c.eps);
        EXPECT_EQ(noise.temperatureError, c.dT);
        EXPECT_NE(noise.modelErrorReason.find(c.reason), std::string::npos) << noise.modelErrorReason;
        ASSERT_EQ(noise.judging.size(), noise.sigma.size());
        for (std::size_t i = 0; i < noise.sigma.size(); ++i)
            ASSERT_GE(noise.judging[i], noise.sigma[i]) << i;
        // The readings' own noise is the same whatever the error model.
        EXPECT_EQ(noise.sigma, EstimateNoise(c.curve, {0, 0}).sigma);
    }
}

// One measured glow peak of a spread of trap depths, 1e5 counts: judged by
// its counting noise alone it comes apart into several discrete components
// (the model's inexactness read as peaks); judged with the error model it
// is one component, and the fit says why the count stopped there.
TEST(ErrorModel, ADistributedPeakIsOneComponent)
{
    const TMeasuredCurve curve = DistributedPeak(1e5);
    const TDeconvolution exact = Deconvolve(curve, Automatic({0, 0}));
    EXPECT_GT(exact.fit.peaks.size(), 1u);
    const TDeconvolution judged = Deconvolve(curve, Automatic());
    ASSERT_EQ(judged.fit.peaks.size(), 1u);
    EXPECT_NEAR(judged.fit.peaks[0].Et, 1.0, 0.15);
    EXPECT_NE(judged.countDecision.find("1 peak"), std::string::npos) << judged.countDecision;
    EXPECT_NE(judged.countDecision.find("with 2"), std::string::npos) << judged.countDecision;
    EXPECT_FALSE(judged.countAtLimit);
    const std::vector<std::string> lines = FitReportLines(curve, judged, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "noise.model_error 0.05 -"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "noise.temperature_error 0.3 K"), lines.end());
}

// The automatic count stopped by its limit is no answer: a note and the
// report's count line say so; a given count says it was given.
TEST(ErrorModel, CountAtItsLimitIsSaid)
{
    const TMeasuredCurve curve = DistributedPeak(1e5);
    TDeconvolutionOptions limited = Automatic({0, 0});
    limited.maxPeaks = 1;
    // General order needs more than one component for this spread of
    // depths (a Gaussian distribution of depths takes it as one).
    limited.kinetics = &GeneralOrder();
    const TDeconvolution atLimit = Deconvolve(curve, limited);
    EXPECT_TRUE(atLimit.countAtLimit);
    EXPECT_NE(atLimit.countDecision.find("stopped at the limit"), std::string::npos) << atLimit.countDecision;
    ASSERT_FALSE(atLimit.notes.empty());
    EXPECT_NE(atLimit.notes.back().find("limit of 1"), std::string::npos) << atLimit.notes.back();

    TDeconvolutionOptions given = Automatic();
    given.peaks = 1;
    const TDeconvolution one = Deconvolve(curve, given);
    // (its decision may name the kinetic model chosen: the count stays given)
    EXPECT_TRUE(one.countGiven);
    const std::vector<std::string> lines = FitReportLines(curve, one, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "count given -"), lines.end());
    const std::vector<std::string> limitLines = FitReportLines(curve, atLimit, 1);
    EXPECT_NE(std::find(limitLines.begin(), limitLines.end(), "count at-limit -"), limitLines.end());
}

// A component the curve holds no trace of (a hundredth of the peak, held
// far out on its tail) has an energy uncertain by more than a quarter of
// itself: flagged, beside the well-determined one.
TEST(ErrorModel, UndeterminedEnergyIsFlagged)
{
    const TMeasuredCurve curve = DistributedPeak(1e4);
    TFitStart start;
    start.peaks = {{1e4, 413, 1.0, 1}, {30, 505, 1.2, 1}};
    start.peaks[1].holdTm = true;
    const TDeconvolution d = Refit(curve, start);
    bool firstFlagged = false, secondFlagged = false;
    for (const auto& [peak, why] : d.warnings) {
        const bool undetermined = why.find("not determined") != std::string::npos;
        (peak == 0 ? firstFlagged : secondFlagged) |= undetermined;
    }
    EXPECT_FALSE(firstFlagged);
    EXPECT_TRUE(secondFlagged) << d.fit.peaks[1].Et << " +- " << d.fit.peaks[1].EtError;
}

// A glow peak on a rising glow that the ramp ends in (a steep rise from
// 440 K to twice the peak's height, as a hot holder's glow seen through a
// filter may rise, not quite the background's Wien form): with the background offered, the rise is the
// background's, not a component whose maximum lies beyond the last reading.
TEST(ErrorModel, ARisingEndIsTheBackground)
{
    TMeasuredCurve curve = DistributedPeak(1e4);
    const double Tlast = curve.T.back();
    std::mt19937_64 random(3);
    for (std::size_t i = 0; i < curve.T.size(); ++i) {
        const double x = std::max(curve.T[i] - 440, 0.0) / (Tlast - 440);
        const double rise = 2e4 * std::pow(x, 6) + 1e-9;
        std::poisson_distribution<long> counts(rise);
        curve.I[i] += static_cast<double>(counts(random));
    }
    const TDeconvolution d = Deconvolve(curve, Automatic());
    EXPECT_TRUE(d.fit.background);
    for (const TFitPeak& p : d.fit.peaks)
        EXPECT_LE(p.Tm, Tlast) << "a component at " << p.Tm << " K";
}

// A glow peak of first-order levels whose depths spread as a Gaussian about
// `centre` (nine levels to 2.5 standard deviations of `width`, s = 1e12 /s),
// each from the rate equation at 1 K/s, scaled to 1 at its maximum.
std::vector<double> Spread(double centre, double width)
{
    std::vector<double> I;
    for (int j = -4; j <= 4; ++j) {
        const long double E = centre + width * 0.625 * j;
        const double weight = std::exp(-0.5 * (0.625 * j) * (0.625 * j));
        const TReference r = RateEquation(E, 1e12L, 1);
        if (I.empty())
            I.assign(r.I.size(), 0.0);
        for (std::size_t i = 0; i < I.size(); ++i)
            I[i] += weight * r.I[i];
    }
    const double top = *std::max_element(I.begin(), I.end());
    for (double& y : I)
        y /= top;
    return I;
}

// Four levels as a measured curve holds them: a tall peak near 383 K, one a
// tenth as high near 456 K, one a hundredth near 532 K and a trace (0.6 %)
// near 565 K on its tail, over a dark count of 17, counted (15,000 at the
// top).  The trace's energy is not determined (about 2 +- 2 eV where it is
// fitted) and the others take up its glow: it is left out, and the count's
// line says so; every component reported has a determined energy.
TEST(ErrorModel, AnUndeterminedComponentIsLeftOut)
{
    const TReference grid = RateEquation(1.0L, 1e12L, 1);
    const std::vector<double> tall = Spread(1.0, 0.02), second = Spread(1.2, 0.03), small = Spread(1.4, 0.005),
                              trace = Spread(1.5, 0.01);
    std::mt19937_64 random(5);
    TMeasuredCurve curve;
    for (std::size_t i = 0; i < grid.T.size(); ++i) {
        if (grid.T[i] < 320 || grid.T[i] > 620)
            continue;
        const double y = 1.5e4 * (tall[i] + 0.1 * second[i] + 0.01 * small[i] + 0.006 * trace[i]) + 17;
        std::poisson_distribution<long> counts(y);
        curve.T.push_back(grid.T[i]);
        curve.I.push_back(static_cast<double>(counts(random)));
    }
    curve.wholeCounts = true;

    const TDeconvolution d = Deconvolve(curve, Automatic());
    ASSERT_GE(d.fit.peaks.size(), 2u);
    for (const TFitPeak& p : d.fit.peaks) {
        EXPECT_LE(p.EtError, kUndeterminedEnergy * p.Et) << "Tm " << p.Tm << " K, Et " << p.Et << " +- " << p.EtError;
        EXPECT_LT(p.Tm, 550) << "the trace's component is still there";
    }
    EXPECT_NE(d.countDecision.find("left out: its energy was not determined"), std::string::npos) << d.countDecision;
}

// A curve that is exactly two discrete first-order levels plus counting
// noise: a tall one (1.0 eV, 1e5 counts at its top) and, on its high side,
// one `share` as high (1.05 eV, 17 K higher).  The error model alone does not earn a
// component that small beside the tall one; but two components describe the
// curve to its counting noise, each energy determined, so the model shows
// no inexactness here and the small level is found.  Where the small level
// is too faint to stand out of the noise, one component stays.
TEST(ErrorModel, ACurveTheModelDescribesToItsNoiseKeepsItsLevels)
{
    const TReference tall = RateEquation(1.0L, 1e12L, 1), small = RateEquation(1.05L, 1e12L, 1);
    const double top = *std::max_element(tall.I.begin(), tall.I.end());
    struct TCase {
        double share;
        std::size_t peaks;
    };
    for (const TCase& c : {TCase{0.03, 2}, TCase{3e-4, 1}}) {
        std::mt19937_64 random(7);
        TMeasuredCurve curve;
        for (std::size_t i = 0; i < tall.T.size(); ++i) {
            if (tall.T[i] < 320 || tall.T[i] > 480)
                continue;
            std::poisson_distribution<long> counts(1e5 * (tall.I[i] + c.share * small.I[i]) / top);
            curve.T.push_back(tall.T[i]);
            curve.I.push_back(static_cast<double>(counts(random)));
        }
        curve.wholeCounts = true;
        const TDeconvolution d = Deconvolve(curve, Automatic());
        ASSERT_EQ(d.fit.peaks.size(), c.peaks) << "share " << c.share << ": " << d.countDecision;
        EXPECT_NEAR(d.fit.peaks[0].Et, 1.0, 0.02);
        if (c.peaks == 2) {
            EXPECT_NEAR(d.fit.peaks[1].Et, 1.05, 0.1);
            EXPECT_EQ(d.noise.modelError, 0);
            EXPECT_NE(d.countDecision.find("readings' own noise"), std::string::npos) << d.countDecision;
        }
    }
}

// Two first-order levels from the rate equation, counted (1e4 at the
// taller maximum, Poisson noise from a fixed seed), over a dark count of
// `dark` counts a channel or none.  The background is chosen where the
// curve holds one and only there, whichever search finishes first.  Where
// the fit's chi-square lies below another component's penalty (without the
// dark count: 3.9 against 3 ln 130 = 14.6), the count's line says that one
// more cannot lower the criterion.
TEST(ErrorModel, ADarkCountIsTheBackgroundAndOnlyThere)
{
    const TReference low = RateEquation(0.9L, 1e12L, 1), high = RateEquation(1.2L, 1e12L, 1);
    for (const double dark : {0.0, 40.0}) {
        SCOPED_TRACE(dark);
        double largest = 0;
        for (std::size_t i = 0; i < low.I.size(); ++i)
            largest = std::max(largest, low.I[i] + 0.7 * high.I[i]);
        std::mt19937_64 random(5);
        TMeasuredCurve curve;
        curve.wholeCounts = true;
        for (std::size_t i = 0; i < low.T.size(); i += 2) {
            if (low.T[i] < 300 || low.T[i] > 560)
                continue;
            std::poisson_distribution<long> counts((low.I[i] + 0.7 * high.I[i]) / largest * 1e4 + dark + 1e-9);
            curve.T.push_back(low.T[i]);
            curve.I.push_back(static_cast<double>(counts(random)));
        }
        const TDeconvolution d = Deconvolve(curve, Automatic());
        EXPECT_EQ(d.fit.background, dark > 0);
        ASSERT_EQ(d.fit.peaks.size(), 2u) << d.countDecision;
        EXPECT_NEAR(d.fit.peaks[0].Et, 0.9, 0.05);
        EXPECT_NEAR(d.fit.peaks[1].Et, 1.2, 0.06);
        EXPECT_EQ(d.countDecision.find("one more cannot lower it") != std::string::npos, dark == 0) << d.countDecision;
    }
}
