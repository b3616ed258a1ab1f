// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fit/Deconvolution.h"
#include "fit/MeasuredCurve.h"

namespace tsc {

// Many curves fitted side by side, one per core: the records of a reader
// file, the curves of a batch.

// Fits one curve with the given number of solver threads (1 when curves are
// fitted side by side); throws ECurveError where it cannot.
using TFitOne = std::function<TDeconvolution(const TMeasuredCurve& curve, int threads)>;

struct TCurveFitOutcome {
    bool fitted = false;
    TDeconvolution result{};
    std::string error{};      // why not, when not fitted
    bool interrupted = false; // not fitted because the run was stopped
};

// Every curve fitted on `threads` threads (0: every core), each with one
// solver thread when several run side by side; `progress(done, total)` after
// each, from one thread at a time.  Outcomes in the curves' order.
std::vector<TCurveFitOutcome> FitCurves(const std::vector<const TMeasuredCurve*>& curves, const TFitOne& fit,
                                        int threads, const std::function<void(std::size_t, std::size_t)>& progress);

} // namespace tsc
