// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "fit/KineticModel.h"
#include "fit/GlowModel.h"
#include "ui/analyzer/HandCorrection.h"
#include "ui/analyzer/SolutionHistory.h"

using namespace tsc;

namespace {

TFitPeak Peak(double Tm, double ratio, double b = 1)
{
    TFitPeak p;
    p.Im = 1;
    p.Tm = Tm;
    p.Et = ratio * kBoltzmannEv * Tm;
    p.b = b;
    return p;
}

TMeasuredCurve Curve(std::vector<double> T, std::vector<double> I)
{
    TMeasuredCurve curve;
    curve.T = std::move(T);
    curve.I = std::move(I);
    return curve;
}

// A flat reading of 2 from 250 K to 450 K and a flat fit of `fitted`.
TMeasuredCurve FlatCurve() { return Curve({250, 350, 450}, {2, 2, 2}); }
TFitResult FlatFit(double fitted, std::vector<TFitPeak> peaks, bool general = false)
{
    TFitResult fit;
    fit.peaks = std::move(peaks);
    fit.kinetics = general ? &GeneralOrder() : &FirstOrder();
    fit.fit = {fitted, fitted, fitted};
    fit.largest = 2;
    return fit;
}

// The added peak's E/kTm follows its nearest neighbours; b likewise in
// general order.
TEST(AddedPeak, WidthAndOrderFromTheNeighbours)
{
    struct TCase {
        const char* what;
        std::vector<TFitPeak> peaks;
        bool general;
        double Tm;
        double ratio;
        double b;
    } cases[] = {
        {"between two: their mean", {Peak(300, 24, 1.2), Peak(400, 36, 1.6)}, true, 350, 30, 1.4},
        {"the nearest on each side only",
         {Peak(260, 50, 2), Peak(300, 24, 1.2), Peak(400, 36, 1.6), Peak(440, 10, 1)},
         true,
         350,
         30,
         1.4},
        {"below the first: the first alone", {Peak(300, 24, 1.2), Peak(400, 36, 1.6)}, true, 270, 24, 1.2},
        {"above the last: the last alone", {Peak(300, 24, 1.2), Peak(400, 36, 1.6)}, true, 430, 36, 1.6},
        {"no peak yet", {}, true, 350, kHandPeak.ratioAlone, kHandPeak.orderAlone},
        {"first order keeps b at 1", {Peak(300, 24), Peak(400, 36)}, false, 350, 30, 1},
    };
    for (const TCase& c : cases) {
        const TFitStart start = AddedPeakStart(FlatCurve(), FlatFit(1, c.peaks, c.general), c.Tm);
        ASSERT_EQ(start.peaks.size(), c.peaks.size() + 1) << c.what;
        const TFitPeak& added = start.peaks.back();
        EXPECT_EQ(added.Tm, c.Tm) << c.what;
        EXPECT_NEAR(added.Et / (kBoltzmannEv * c.Tm), c.ratio, 1e-9) << c.what;
        EXPECT_NEAR(added.b, c.b, 1e-12) << c.what;
        EXPECT_FALSE(added.holdTm || added.holdEt || added.holdB) << c.what;
        EXPECT_EQ(start.kinetics, c.general ? &GeneralOrder() : &FirstOrder()) << c.what;
    }
}

// Its height: what the fit leaves of the reading, never below the floors.
TEST(AddedPeak, HeightIsWhatTheFitLeaves)
{
    struct TCase {
        const char* what;
        TMeasuredCurve curve;
        double fitted;
        double Im;
    } cases[] = {
        {"the fit below the reading", FlatCurve(), 0.5, 1.5},
        {"the fit above the reading: a share of the reading", FlatCurve(), 3, 2 * kHandPeak.leastShareOfReading},
        {"no reading: a share of the largest", Curve({250, 350, 450}, {0, 0, 0}), 0, 2 * kHandPeak.leastShareOfLargest},
    };
    for (const TCase& c : cases) {
        const TFitStart start = AddedPeakStart(c.curve, FlatFit(c.fitted, {Peak(300, 30)}), 320);
        EXPECT_NEAR(start.peaks.back().Im, c.Im, 1e-12) << c.what;
    }
    // Between readings the reading and the fit are taken linearly.
    const TMeasuredCurve ramp = Curve({300, 400}, {1, 3});
    TFitResult fit = FlatFit(0, {});
    fit.fit = {0, 1};
    EXPECT_NEAR(AddedPeakStart(ramp, fit, 350).peaks.back().Im, 1.5, 1e-12);
}

// Removing and holding keep everything else: the other peaks with their
// flags, and the background as the start of its refit.
TEST(HandEdits, KeepTheRestOfTheSolution)
{
    TFitResult fit = FlatFit(1, {Peak(300, 24), Peak(350, 30), Peak(400, 36)});
    fit.peaks[2].holdTm = true;
    fit.background = true;
    fit.backgroundA = 0.25;
    fit.backgroundTheta = 40;

    const TFitStart removed = RemovedPeakStart(fit, 1);
    ASSERT_EQ(removed.peaks.size(), 2u);
    EXPECT_EQ(removed.peaks[0].Tm, 300);
    EXPECT_EQ(removed.peaks[1].Tm, 400);
    EXPECT_TRUE(removed.peaks[1].holdTm);
    EXPECT_TRUE(removed.background);
    EXPECT_EQ(removed.backgroundA, 0.25);
    EXPECT_EQ(removed.backgroundTheta, 40);

    for (THeld what : {THeld::Tm, THeld::Et, THeld::b}) {
        const TFitStart held = ToggledHoldStart(fit, 0, what);
        EXPECT_TRUE(IsHeld(held.peaks[0], what));
        EXPECT_EQ(held.peaks[0].Et, fit.peaks[0].Et); // held where it is
        EXPECT_TRUE(held.peaks[2].holdTm);
        TFitResult again = fit;
        again.peaks = held.peaks;
        EXPECT_FALSE(IsHeld(ToggledHoldStart(again, 0, what).peaks[0], what)); // and freed again
    }

    // Without a background its start is left to the fit.
    fit.background = false;
    EXPECT_TRUE(std::isnan(StartFrom(fit).backgroundA));
}

TEST(SolutionHistory, UndoRedoAndANewBranch)
{
    const auto solution = [](double fom) {
        TDeconvolution d;
        d.fit.fom = fom;
        return d;
    };
    TSolutionHistory history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    history.Reset(solution(10));
    EXPECT_FALSE(history.CanUndo());
    history.Push(solution(5));
    history.Push(solution(3));
    EXPECT_EQ(history.Corrections(), 2u);
    EXPECT_EQ(history.Undo().fit.fom, 5);
    EXPECT_EQ(history.Undo().fit.fom, 10);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.Redo().fit.fom, 5);
    EXPECT_TRUE(history.CanRedo());
    // A correction after an undo drops what was undone.
    history.Push(solution(4));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Undo().fit.fom, 5);
    EXPECT_EQ(history.Undo().fit.fom, 10);
    // An automatic fit starts over.
    history.Reset(solution(7));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Corrections(), 0u);
}

} // namespace

// A refit after a correction that takes a peak far from where it started
// (a neighbour moving into a removed peak's place) is named with both
// temperatures; peaks settling by a few kelvin are not.
TEST(HandEdits, PeaksMovedFarByTheRefitAreNamed)
{
    const auto peaks = [](std::vector<double> Tm) {
        std::vector<TFitPeak> out;
        for (double T : Tm) {
            TFitPeak p;
            p.Tm = T;
            out.push_back(p);
        }
        return out;
    };
    const struct {
        const char* what;
        std::vector<double> start, result;
        std::vector<std::size_t> moved; // numbered as in the result
    } cases[] = {
        {"settled", {300, 400, 500}, {301, 396, 504}, {}},
        {"a neighbour took the removed peak's place", {471.5, 400, 300}, {300, 400, 533}, {2}},
        {"beyond a share of a hot peak's Tm", {700, 300}, {300, 715}, {1}},
        {"within a share of a hot peak's Tm", {700}, {713}, {}},
        {"another count: nothing paired", {300, 400}, {300, 400, 533}, {}},
    };
    for (const auto& c : cases) {
        TFitStart start;
        start.peaks = peaks(c.start);
        TFitResult result;
        result.peaks = peaks(c.result);
        std::vector<std::size_t> moved;
        for (const TMovedPeak& m : MovedPeaks(start, result)) {
            moved.push_back(m.peak);
            EXPECT_DOUBLE_EQ(m.to, result.peaks[m.peak].Tm) << c.what;
        }
        EXPECT_EQ(moved, c.moved) << c.what;
    }
}
