// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string>

#include "fit/KineticModel.h"
#include "fit/Deconvolution.h"
#include "fit/FitReport.h"
#include "model/TrapLevels.h"

using namespace tsc;

namespace {

constexpr double kBoltzmannEv = 8.617333262e-5;

struct TTruePeak {
    double Im, Tm, Et, b;
};

struct TSynthetic {
    TMeasuredCurve curve;
    std::vector<TTrapLevel> levels; // as generated, by rising Tm
};

// Readings every kelvin from 250 K (where heating starts) to 80 K past the
// last peak, from the trap-level model at 1 K/s, plus an optional
// black-body glow rising by Wien's law, exp(-eps / kT), with e-folding
// backgroundTheta at the last temperature.
TSynthetic Make(const std::vector<TTruePeak>& peaks, double backgroundA = 0, double backgroundTheta = 30)
{
    TSynthetic s;
    const THeating heating{250, 1, 1};
    for (double T = 250; T <= peaks.back().Tm + 80; T += 1)
        s.curve.T.push_back(T);
    for (const TTruePeak& p : peaks)
        s.levels.push_back(*LevelFromPeak({p.Im, p.Tm, p.Et, p.b}, heating));
    TscCurrents(s.levels, heating, s.curve.T, s.curve.I);
    for (std::size_t i = 0; i < s.curve.T.size(); ++i) {
        const double Tlast = s.curve.T.back(), epsOverK = Tlast * Tlast / backgroundTheta;
        s.curve.I[i] += backgroundA * std::exp(epsOverK / Tlast - epsOverK / s.curve.T[i]);
    }
    return s;
}

// Overlapping peaks with Et / kTm from 26 to 34: first-order peaks 22 K
// apart (about their width at half height), the broader general-order ones
// 32 K apart.
std::vector<TTruePeak> Overlapping(int count, double b)
{
    std::vector<TTruePeak> peaks;
    for (int k = 0; k < count; ++k) {
        const double Tm = 320 + (b == 1 ? 22 : 32) * k;
        peaks.push_back({0.6 + 0.4 * std::fabs(std::cos(1.3 * k)), Tm, (26 + 2 * k) * kBoltzmannEv * Tm, b});
    }
    return peaks;
}

struct TRecoveryCase {
    int peaks;
    bool general;
    double b;
    double background;
};

// Noise-free: the automatic choice finds every level, each Et within 0.1 %
// and Vt within 5 %, for 1 to 5 overlapping levels, first and general order,
// with and without a background.
TEST(Deconvolution, RecoversNoiseFreeLevels)
{
    const TRecoveryCase cases[] = {
        {1, false, 1, 0},   {2, false, 1, 0},  {3, false, 1, 0},  {4, false, 1, 0},  {5, false, 1, 0},
        {3, false, 1, 0.2}, {2, true, 1.5, 0}, {3, true, 1.8, 0}, {1, true, 2.0, 0}, {2, true, 1.3, 0.1},
    };
#ifdef TSC_SANITIZED
    // Unoptimised and instrumented, the first three show the paths.
    const std::size_t count = 3;
#else
    const std::size_t count = std::size(cases);
#endif
    for (const TRecoveryCase& c : std::span(cases, count)) {
        const TSynthetic s = Make(Overlapping(c.peaks, c.b), c.background);
        TDeconvolutionOptions options;
        options.kinetics = c.general ? &GeneralOrder() : &FirstOrder();
        const TDeconvolution d = Deconvolve(s.curve, options);
        const std::string name =
            std::to_string(c.peaks) + (c.general ? " general" : " first") + (c.background > 0 ? " +background" : "");
        ASSERT_EQ(d.fit.peaks.size(), s.levels.size()) << name;
        EXPECT_EQ(d.fit.background, c.background > 0) << name;
        for (std::size_t k = 0; k < s.levels.size(); ++k) {
            const TFitPeak& p = d.fit.peaks[k];
            const std::optional<TTrapLevel> level = LevelFromPeak({p.Im, p.Tm, p.Et, p.b}, {250, 1, 1});
            ASSERT_TRUE(level) << name;
            EXPECT_NEAR(p.Et / s.levels[k].Et, 1, 1e-3) << name << " peak " << k + 1;
            EXPECT_NEAR(level->Vt / s.levels[k].Vt, 1, 0.05) << name << " peak " << k + 1;
            if (c.general) {
                EXPECT_NEAR(p.b, c.b, 0.01) << name << " peak " << k + 1;
            }
        }
    }
}

// With Poisson noise (about 20,000 counts at the highest peak): how often
// each Et lies within one and two reported standard errors of the truth, and
// how often the automatic choice finds the right number of peaks.
TEST(Deconvolution, NoisyCurvesStayWithinTheirStandardErrors)
{
#ifdef TSC_SANITIZED
    GTEST_SKIP() << "a statistical measurement, run in the optimised build";
#endif
    std::mt19937_64 random(20261215);
    int curves = 0, rightCount = 0, compared = 0, withinOne = 0, withinTwo = 0;
    for (int peaks = 1; peaks <= 4; ++peaks) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            TSynthetic s = Make(Overlapping(peaks, 1), repeat % 2 == 1 ? 0.15 : 0);
            double largest = 0;
            for (double y : s.curve.I)
                largest = std::max(largest, y);
            const double counts = 20000 / largest;
            for (double& y : s.curve.I)
                y = static_cast<double>(std::poisson_distribution<long>(y * counts)(random)) / counts;
            const TDeconvolution d = Deconvolve(s.curve, {});
            ++curves;
            if (d.fit.peaks.size() != s.levels.size())
                continue;
            ++rightCount;
            for (std::size_t k = 0; k < s.levels.size(); ++k) {
                const double error = std::fabs(d.fit.peaks[k].Et - s.levels[k].Et);
                ++compared;
                withinOne += error <= d.fit.peaks[k].EtError;
                withinTwo += error <= 2 * d.fit.peaks[k].EtError;
            }
        }
    }
    std::printf("peak count right in %d of %d noisy curves; Et within 1 stderr %d of %d, within 2 stderr %d of %d\n",
                rightCount, curves, withinOne, compared, withinTwo, compared);
    EXPECT_GE(rightCount, curves * 8 / 10);
    EXPECT_GE(withinOne, compared / 2);
    EXPECT_GE(withinTwo, compared * 3 / 4);
}

// The same curve gives the same report, byte for byte.
TEST(Deconvolution, IsDeterministic)
{
    const TSynthetic s = Make(Overlapping(3, 1), 0.1);
    const std::vector<std::string> first = FitReportLines(s.curve, Deconvolve(s.curve, {}), 1);
    const std::vector<std::string> second = FitReportLines(s.curve, Deconvolve(s.curve, {}), 1);
    EXPECT_EQ(first, second);
}

// A given peak count is honoured, adding peaks where the curve shows fewer;
// a curve too short for the model is refused.
TEST(Deconvolution, PeakCountAndTooFewPoints)
{
    const TSynthetic s = Make(Overlapping(2, 1));
    TDeconvolutionOptions three;
    three.peaks = 3;
    three.background = TBackgroundChoice::None;
    EXPECT_EQ(Deconvolve(s.curve, three).fit.peaks.size(), 3u);

    TMeasuredCurve tiny;
    tiny.T = {300, 301, 302};
    tiny.I = {1, 2, 1};
    EXPECT_THROW(Deconvolve(tiny, {}), ECurveError);

    // Four readings of denormal size and mixed sign (a fuzzer's): the
    // automatic count without a background ends in a fit that holds every
    // value, with no uncertainty to compute.  It is refused or said to be
    // meaningless, and does not crash.
    TMeasuredCurve denormal;
    denormal.T = {303, 305.4, 306, 307.96};
    denormal.I = {7.811489408358734e-307, 2.0593e-320, -2.7162606708195918e-258, 3.1442961136520473e-301};
    TDeconvolutionOptions automatic;
    automatic.kinetics = nullptr;
    automatic.background = TBackgroundChoice::None;
    automatic.maxPeaks = 3;
    automatic.threads = 1;
    try {
        EXPECT_FALSE(Meaningless(Deconvolve(denormal, automatic), 1, denormal.T.front()).empty());
    } catch (const ECurveError&) {
    }
}

// The fit of c I is c times the fit of I, with the same energies, for every
// c that keeps the readings finite and normal; counts-like whole numbers of a
// scaled signal (every double beyond 2^53 is whole) are not taken for counts.
TEST(Deconvolution, IsFreeOfTheSignalsScale)
{
    TSynthetic clean = Make(Overlapping(2, 1), 0.1);
    TSynthetic noisy = clean;
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0, 1);
    for (double& y : noisy.curve.I)
        y += 0.01 * normal(random);
    for (const TSynthetic* s : {&clean, &noisy}) {
        const TDeconvolution reference = Deconvolve(s->curve, {});
        ASSERT_EQ(reference.fit.peaks.size(), 2u);
        for (const double c : {1e-300, 1e-180, 3e-13, 1e13, 1e14, 7.5e250, 1e300}) {
            SCOPED_TRACE(c);
            TMeasuredCurve scaled = s->curve;
            for (double& y : scaled.I)
                y *= c;
            const TDeconvolution d = Deconvolve(scaled, {});
            ASSERT_EQ(d.fit.peaks.size(), reference.fit.peaks.size());
            EXPECT_EQ(d.noise.kind, TNoiseKind::Estimated);
            for (std::size_t k = 0; k < d.fit.peaks.size(); ++k) {
                const TFitPeak &p = d.fit.peaks[k], &r = reference.fit.peaks[k];
                EXPECT_NEAR(p.Et, r.Et, 1e-9 * r.Et);
                EXPECT_NEAR(p.Tm, r.Tm, 1e-9 * r.Tm);
                EXPECT_NEAR(p.Im / c, r.Im, 1e-9 * r.Im);
            }
            // (The noise-free curve is fitted to rounding: FOM 1e-10 %.)
            EXPECT_NEAR(d.fit.fom, reference.fit.fom, 1e-6 * reference.fit.fom + 1e-9);
            EXPECT_TRUE(Meaningless(d, 1, s->curve.T.front()).empty()) << Meaningless(d, 1, s->curve.T.front());
        }
    }
}

// The searches share the threads they have (one lends its own to the other
// once done, the other models' trials run side by side): the choice must not
// depend on how many there are.  A counted curve of four overlapping peaks
// on a background, every model and both background choices searched.
TEST(Deconvolution, SameResultOnAnyNumberOfThreads)
{
    TSynthetic s = Make(Overlapping(4, 1.3), 0.1);
    std::mt19937_64 random(20261218);
    double largest = 0;
    for (const double y : s.curve.I)
        largest = std::max(largest, y);
    for (double& y : s.curve.I)
        y = static_cast<double>(std::poisson_distribution<long>(2e4 * y / largest)(random));
    s.curve.wholeCounts = true;
    TDeconvolutionOptions options;
    options.kinetics = nullptr;
    options.threads = 1;
    const TDeconvolution one = Deconvolve(s.curve, options);
    for (const int threads : {2, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        options.threads = threads;
        const TDeconvolution d = Deconvolve(s.curve, options);
        EXPECT_EQ(d.countDecision, one.countDecision);
        EXPECT_EQ(d.fit.fom, one.fit.fom);
        ASSERT_EQ(d.fit.peaks.size(), one.fit.peaks.size());
        for (std::size_t k = 0; k < d.fit.peaks.size(); ++k) {
            EXPECT_EQ(d.fit.peaks[k].Tm, one.fit.peaks[k].Tm);
            EXPECT_EQ(d.fit.peaks[k].Et, one.fit.peaks[k].Et);
        }
    }
}

// A cancel stops the search within one solver run of being set, from the
// progress function (as a window's cancel button would) or before the start;
// progress counts the solver runs and the components tried.
TEST(Deconvolution, CancelAndProgress)
{
    const TSynthetic s = Make(Overlapping(4, 1), 0.1);
    for (const int stopAfter : {0, 1, 5, 20}) {
        SCOPED_TRACE(stopAfter);
        std::atomic<bool> cancel = stopAfter == 0;
        std::atomic<int> fitsAfterCancel = 0;
        TSearchProgress last;
        TDeconvolutionOptions options;
        options.threads = 2;
        options.cancel = &cancel;
        options.progress = [&](const TSearchProgress& p) {
            if (cancel)
                ++fitsAfterCancel;
            if (p.fits >= stopAfter)
                cancel = true;
            last = p;
        };
        EXPECT_THROW(Deconvolve(s.curve, options), EFitCancelled);
        // Each of the two search threads may finish the run it was in.
        EXPECT_LE(last.fits, stopAfter + 2);
        EXPECT_LE(fitsAfterCancel.load(), 2);
    }

    TSearchProgress last;
    TDeconvolutionOptions options;
    options.progress = [&](const TSearchProgress& p) {
        EXPECT_GE(p.fits, last.fits);
        EXPECT_GE(p.components, last.components);
        last = p;
    };
    const TDeconvolution d = Deconvolve(s.curve, options);
    EXPECT_GT(last.fits, 10);
    EXPECT_GE(last.components, static_cast<int>(d.fit.peaks.size()));
}

TEST(FitReport, FigureOfMeritAndComponents)
{
    const TSynthetic s = Make(Overlapping(2, 1), 0.1);
    const TDeconvolution d = Deconvolve(s.curve, {});
    EXPECT_LT(d.fit.fom, 1e-6);
    EXPECT_NEAR(d.fit.r2, 1, 1e-12);
    const std::string csv = ComponentsCsv(s.curve, d.fit);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "T,measured,fit,peak1,peak2,background,residual");
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), s.curve.T.size() + 1);
    const std::vector<std::string> lines = FitReportLines(s.curve, d, 1);
    EXPECT_EQ(lines[0], "peaks 2 -");
    for (const char* name : {"FOM ", "R2 ", "chi2_reduced ", "peak1.Tm ", "peak1.Et_stderr ", "peak2.Vt ",
                             "peak2.charge ", "background.A ", "background.theta "})
        EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(name, 0) == 0; }),
                  lines.end())
            << name;
}

} // namespace
