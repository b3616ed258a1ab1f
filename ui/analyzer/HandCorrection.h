// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include "fit/GlowFit.h"
#include "fit/MeasuredCurve.h"

namespace tsc {

// Corrections by hand of a fitted glow curve.  Each turns the solution on
// screen into the start of a refit (Refit in Deconvolution.h): its peaks as
// they are, their hold flags and its background, with one peak added,
// removed, or a value held or freed.

// The start values a peak added at a clicked temperature is given.
struct THandPeakSettings {
    // The added peak's height is what the fit leaves of the reading there,
    // but at least this share of the reading: where the fit already passes
    // above the reading the solver still starts from a peak it can grow.
    double leastShareOfReading = 0.1;
    // ... and at least this share of the largest reading, for a click where
    // the reading is zero or below.
    double leastShareOfLargest = 1e-3;
    // E/kTm where the peak has no neighbour to copy it from: the middle of
    // what single trap levels show (about 20 to 40).
    double ratioAlone = 30;
    // b of a general-order peak without a neighbour: nearer first than
    // second order, as most measured peaks are.
    double orderAlone = 1.3;
};
inline constexpr THandPeakSettings kHandPeak;

enum class THeld { Tm, Et, b };

bool IsHeld(const TFitPeak& peak, THeld what);

// The solution unchanged, as a start.
TFitStart StartFrom(const TFitResult& fit);

// The solution with a peak added at Tm (K): Im the reading minus the fit at
// Tm (linearly between readings; see the floors above), Et from the E/kTm
// of the nearest peaks below and above Tm (their mean where there are two),
// b likewise in general order.
TFitStart AddedPeakStart(const TMeasuredCurve& curve, const TFitResult& fit, double Tm);

// The solution without peak `peak` (numbered as in fit.peaks).
TFitStart RemovedPeakStart(const TFitResult& fit, std::size_t peak);

// The solution with one value of one peak held at its current value, or
// freed again when it was held.
TFitStart ToggledHoldStart(const TFitResult& fit, std::size_t peak, THeld what);

// A peak that a refit took far from where the correction put it (the
// solver moving a neighbour into a removed peak's place, say): its number
// in the result and where it started and ended, K.
struct TMovedPeak {
    std::size_t peak = 0;
    double from = 0, to = 0;
};
// Farther than this from its start, a peak has moved rather than settled:
// a few times the few kelvin by which a neighbour's change shifts a peak.
inline constexpr double kMovedKelvin = 5;
inline constexpr double kMovedShare = 0.02; // ... or this share of Tm, where more

// The peaks of `result` that ended far from their start: start and result
// are paired in the order of their maxima where their counts agree.
std::vector<TMovedPeak> MovedPeaks(const TFitStart& start, const TFitResult& result);

} // namespace tsc
