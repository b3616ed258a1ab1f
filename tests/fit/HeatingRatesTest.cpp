// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fit/HeatingRates.h"
#include "fit/KineticModel.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

namespace {

// Two first-order levels whose maxima lie about 15 K apart.
struct TLevel {
    long double E, s;
    double amount;
};
const TLevel kLevels[] = {{1.0L, 1e12L, 6e4}, {1.1L, 1e13L, 4e4}};
const double kRates[] = {1, 3, 10};

// The levels' glow at rate B from the rate equation itself (RateEquation.h),
// kept where it reaches a hundredth of its largest.
TRateCurveEntry CurveAtRate(double B)
{
    TRateCurveEntry entry;
    entry.name = "rate" + std::to_string(B);
    entry.rate = B;
    for (const TLevel& level : kLevels) {
        const TReference r = RateEquation(level.E, level.s, 1, 1, B);
        entry.curve.T = r.T;
        entry.curve.I.resize(r.I.size(), 0.0);
        for (std::size_t i = 0; i < r.I.size(); ++i)
            entry.curve.I[i] += level.amount * r.I[i];
    }
    const double largest = *std::max_element(entry.curve.I.begin(), entry.curve.I.end());
    TMeasuredCurve kept;
    for (std::size_t i = 0; i < entry.curve.T.size(); ++i)
        if (entry.curve.I[i] >= 0.01 * largest) {
            kept.T.push_back(entry.curve.T[i]);
            kept.I.push_back(entry.curve.I[i]);
        }
    entry.curve = kept;
    return entry;
}

// Two first-order peaks, no background; the curves are the rate equation's
// own, so the model is exact.
TDeconvolution FitTwoPeaks(const TMeasuredCurve& curve, double)
{
    TDeconvolutionOptions options;
    options.peaks = 2;
    options.kinetics = &FirstOrder();
    options.background = TBackgroundChoice::None;
    options.errors = {0, 0};
    options.threads = 1;
    return Deconvolve(curve, options);
}

class HeatingRateAnalysis : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const double B : kRates)
            curves_.push_back(CurveAtRate(B));
        analysis_ = AnalyseHeatingRates(curves_, FitTwoPeaks, 0);
    }
    // The fit of the curve at `rate`, as the analysis above made it.
    static TDeconvolution FitAt(double rate)
    {
        return analysis_
            .fits[static_cast<std::size_t>(std::find(std::begin(kRates), std::end(kRates), rate) - std::begin(kRates))];
    }
    static std::vector<TRateCurveEntry> curves_;
    static THeatingRateAnalysis analysis_;
};
std::vector<TRateCurveEntry> HeatingRateAnalysis::curves_;
THeatingRateAnalysis HeatingRateAnalysis::analysis_;

} // namespace

// Each level's energy and frequency factor read back from the shift of its
// maximum with the rate (the line) and from all curves fitted together,
// against the energies the rate equation was integrated with.
TEST_F(HeatingRateAnalysis, OneLinePerPeakAndTheGlobalFit)
{
    const THeatingRateAnalysis& a = analysis_;
    ASSERT_EQ(a.failure, THeatingRateFailure::None) << a.error;
    ASSERT_EQ(a.fits.size(), 3u);
    ASSERT_EQ(a.lines.size(), 2u);
    ASSERT_TRUE(a.global);
    ASSERT_EQ(a.global->status, TFitStatus::Converged) << a.global->why;
    ASSERT_EQ(a.global->peaks.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("peak" + std::to_string(k + 1));
        const double E = static_cast<double>(kLevels[k].E), lnS = std::log(static_cast<double>(kLevels[k].s));
        ASSERT_TRUE(a.lines[k]);
        EXPECT_NEAR(a.lines[k]->Et, E, 1e-3 * E);
        EXPECT_NEAR(std::log(a.lines[k]->Vt), lnS, 0.03);
        EXPECT_EQ(a.lines[k]->rates, 3u);
        EXPECT_NEAR(a.global->peaks[k].Et, E, 1e-5 * E);
        EXPECT_NEAR(a.global->peaks[k].lnS, lnS, 1e-3);
    }
}

// What stops the analysis is said as data: the curve, and why; the fits
// up to it kept.  With an escape rate ~T^2 the lines come without the
// global fit; maxima that do not move give no line.
TEST_F(HeatingRateAnalysis, FailuresAndOmissionsAreData)
{
    const auto onePeakAt10 = [](const TMeasuredCurve&, double rate) {
        TDeconvolution d = FitAt(rate);
        if (rate == 10)
            d.fit.peaks.resize(1);
        return d;
    };
    const auto failsAt3 = [](const TMeasuredCurve&, double rate) {
        if (rate == 3)
            throw ECurveError(0, "the fit failed: no peak");
        return FitAt(rate);
    };
    const auto sameMaxima = [](const TMeasuredCurve&, double) { return FitAt(1); };
    struct TCase {
        const char* name;
        TFitAtRate fit;
        int escapePower;
        THeatingRateFailure failure;
        std::size_t failedCurve, fits, lines, linesGiven;
        bool global;
        std::string error;
    };
    const TCase cases[] = {
        {"the counts differ", onePeakAt10, 0, THeatingRateFailure::CountsDiffer, 2, 3, 0, 0, false, ""},
        {"a fit fails", failsAt3, 0, THeatingRateFailure::FitFailed, 1, 1, 0, 0, false, "the fit failed: no peak"},
        {"escape rate ~T^2", [](const TMeasuredCurve&, double rate) { return FitAt(rate); }, 2,
         THeatingRateFailure::None, 0, 3, 2, 2, false, ""},
        {"maxima that do not move", sameMaxima, 0, THeatingRateFailure::None, 0, 3, 2, 0, true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const THeatingRateAnalysis a = AnalyseHeatingRates(curves_, c.fit, c.escapePower);
        EXPECT_EQ(a.failure, c.failure);
        if (c.failure != THeatingRateFailure::None) {
            EXPECT_EQ(a.failedCurve, c.failedCurve);
        }
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(a.fits.size(), c.fits);
        EXPECT_EQ(a.lines.size(), c.lines);
        EXPECT_EQ(static_cast<std::size_t>(
                      std::count_if(a.lines.begin(), a.lines.end(), [](const auto& line) { return line.has_value(); })),
                  c.linesGiven);
        EXPECT_EQ(a.global.has_value(), c.global);
    }
}
