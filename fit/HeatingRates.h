// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit/Deconvolution.h"
#include "fit/GlobalFit.h"
#include "fit/MeasuredCurve.h"
#include "fit/Methods.h"

namespace tsc {

// Curves of one sample at several heating rates: each fitted by itself, its
// peaks matched by rising Tm, for each peak the line ln(Tm^2 / B) against
// 1/kTm (HeatingRateLine), then every curve fitted together (FitGlobal).

// One curve and the rate it was heated at, with the name it is reported by
// (a file, or a reader's record).
struct TRateCurveEntry {
    std::string name;
    TMeasuredCurve curve;
    double rate = NAN; // K/s
};

// Fits one curve heated at `rate` K/s; throws (ECurveError, EFitCancelled,
// ...) where it cannot.
using TFitAtRate = std::function<TDeconvolution(const TMeasuredCurve& curve, double rate)>;

// Why the analysis stopped before its lines: a curve's fit failed, or a
// curve's fit holds another number of peaks than the first curve's.
enum class THeatingRateFailure { None, FitFailed, CountsDiffer };

struct THeatingRateAnalysis {
    // Each curve's fit in order; where one failed, those before it (and,
    // where the counts differ, the differing one too).
    std::vector<TDeconvolution> fits;
    // Per peak: its line; empty where its maximum does not move to higher
    // temperatures with the rate.
    std::vector<std::optional<THeatingRates>> lines;
    // The fit of every curve together; none with an escape rate ~T^power
    // (power != 0), whose frequency factor the global fit's rate equation
    // does not hold constant.  A failed one says why in its status and why.
    std::optional<TGlobalResult> global;
    THeatingRateFailure failure = THeatingRateFailure::None;
    std::size_t failedCurve = 0; // the curve that failed or whose count differs
    std::string error;           // the failed fit's message
};

// The curves (two or more, each at its rate) fitted by `fit` one after the
// other, stopping at the first that fails or whose count differs from the
// first curve's; then the lines and the global fit.  `escapePower`: the
// escape rate's power of T (0: constant frequency factor, 2: sigma gamma
// T^2), for the lines' form.
THeatingRateAnalysis AnalyseHeatingRates(const std::vector<TRateCurveEntry>& curves, const TFitAtRate& fit,
                                         int escapePower);

} // namespace tsc
