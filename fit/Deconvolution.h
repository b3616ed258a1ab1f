// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "fit/GlowFit.h"
#include "fit/MeasuredCurve.h"
#include "fit/NoiseModel.h"

namespace tsc {

// Glow-curve deconvolution without clicks: the curve's noise is modelled
// (NoiseModel.h), its peaks found in the smoothed curve and its derivatives,
// and the model is grown one peak at a time where the weighted residual
// holds the most, with several starts per step (the candidates at once, the
// residual's excess, a too-wide component split), the best refitted in full.
// The number of peaks, the background and (on request) the kinetic order
// are chosen by the information criterion on the weighted residual,
//   BIC = chi2 + p ln N,
// growing while the residual still holds structure.

enum class TBackgroundChoice { None, Auto, Exponential };

// The most peaks a curve is given: beyond a dozen overlapping levels a glow
// curve no longer determines them.
inline constexpr int kMaxPeaks = 13;

// How far a deconvolution has got: the solver runs done and the most
// components tried so far.
struct TSearchProgress {
    int fits = 0;
    int components = 0;
};

struct TDeconvolutionOptions {
    int peaks = 0; // 0: chosen by the criterion
    int maxPeaks = kMaxPeaks;
    // The peaks' kinetic model (KineticModel.h); null: every model searched
    // and the one the criterion prefers kept (auto).
    const TKineticModel* kinetics = &FirstOrder();
    TBackgroundChoice background = TBackgroundChoice::Auto;
    // The peaks' escape rate s T^m exp(-E/kT), m = 0 or 2 (TFitStart).
    int escapePower = 0;
    // The user's starts: Tm (K), and Et (eV) and b where above 0; with hold
    // flags for values to keep.  Their count is the number of peaks unless
    // `peaks` says otherwise.
    std::vector<TFitPeak> start;
    // The model's and the temperature's inexactness (NoiseModel.h); NAN:
    // chosen from the curve.
    TErrorModel errors;
    // Threads for independent fits; 0: every core.
    int threads = 0;
    // Set from any thread to stop: Deconvolve throws EFitCancelled soon after
    // (within one solver iteration).
    const std::atomic<bool>* cancel = nullptr;
    // Called after every solver run, from the search threads one at a time.
    std::function<void(const TSearchProgress&)> progress;
};

struct TDeconvolution {
    TFitResult fit;
    double bic = 0;
    TNoise noise;
    // Components implausible as trap levels, one sentence each, by peak
    // (index into fit.peaks, which are numbered by rising Tm).
    std::vector<std::pair<std::size_t, std::string>> warnings;
    // Said of the curve as a whole (for example that it holds no peak).
    std::vector<std::string> notes;
    // Why an automatic count stopped where it did: the criterion with one
    // component fewer, the chosen count and one more; and where the
    // kinetics were chosen, the model that won (for a given count that
    // alone; empty where there was nothing to decide).
    std::string countDecision;
    // The count was given (--peaks K or starts), not searched.
    bool countGiven = false;
    // The automatic count stopped at its limit with the criterion still
    // falling: not an answer, a warning.
    bool countAtLimit = false;
};

// How the count came about, as the report says it: "given", "chosen" or
// "at-limit".
const char* CountWord(const TDeconvolution& d);

// A component whose energy's standard error exceeds this fraction of the
// energy is flagged as not determined.
inline constexpr double kUndeterminedEnergy = 0.25;

// Throws ECurveError (line 0) when the curve has fewer points than the
// smallest model has parameters, or nothing can be fitted.
TDeconvolution Deconvolve(const TMeasuredCurve& curve, const TDeconvolutionOptions& options);

// A refit of a given solution (the user's corrections): the peaks as they
// are, with their hold flags; warnings as for a deconvolution.
TDeconvolution Refit(const TMeasuredCurve& curve, const TFitStart& start, const TErrorModel& errors = {});

// Why a component is implausible as a trap level (empty when it is not):
// E/kTm far outside what solids show, or wider than any single level.
std::string Implausibility(const TFitPeak& peak);

} // namespace tsc
