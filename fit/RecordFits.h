// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit/CurveFile.h"
#include "fit/Deconvolution.h"
#include "fit/GlobalFit.h"
#include "fit/MeasuredCurve.h"
#include "fit/MethodChecks.h"
#include "fit/RecordTable.h"

namespace tsc {

// Every glow curve of a reader's file fitted, each less a measured
// background record, and the records at several heating rates fitted
// together.

// The search of one curve with the given options (Deconvolve, or a
// stand-in in tests).
using TDeconvolve = std::function<TDeconvolution(const TMeasuredCurve&, const TDeconvolutionOptions&)>;

// What fitting every glow curve of a file gives: the table's rows, in
// record order, and the records at several heating rates fitted together.
struct TRecordFitsOutcome {
    std::vector<TTableRow> rows;
    std::vector<TRecordMaxima> maxima; // each fitted record's rate and maxima
    std::optional<TGlobalResult> global;
    bool cancelled = false;
};

// The record numbered `number`; null where the file holds none.
const TCurveRecord* FindRecord(const TCurveFile& file, int number);

// A glow curve less the measured background of record `background` (0:
// none, and none for the background record itself).  Throws ECurveError
// where the two share no temperature range.
TMeasuredCurve LessBackground(const TCurveFile& file, const TCurveRecord& r, int background);

// The records at two heating rates or more fitted together, their energies
// and frequency factors shared; those whose own fit found another number of
// peaks or another kinetics than the first are left out.  Empty with fewer
// than two rates.
std::optional<TGlobalResult> GlobalFitOfRecords(std::vector<TRateCurve> curves);

// Every glow curve of `file` but the background record fitted by
// `deconvolve`, side by side on every core, each less that background and
// at its own heating rate (or `rate` where it has none); `progress(done,
// total)` after each.  Stops between fits and within one when
// `options.cancel` is set.  `name` is the file's in the table's rows.
TRecordFitsOutcome FitRecords(const TDeconvolve& deconvolve, const std::string& name, const TCurveFile& file,
                              int background, double rate, const TDeconvolutionOptions& options,
                              const std::function<void(std::size_t, std::size_t)>& progress);

} // namespace tsc
