// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "fit/CurveRecord.h"
#include "fit/Deconvolution.h"

namespace tsc {

// The table of many fitted curves, one row per curve and peak: file,
// record, position, run, heating_rate, peaks, FOM, status, peak, Tm,
// Tm_stderr, Im, Et, Et_stderr, Vt, b, charge, level.  Shortest exact
// numbers, '.' as separator; an empty cell for what a record or a fit does
// not have.

using TTableRow = std::vector<std::string>;

// The column names, as the CSV's header says them.
TTableRow RecordTableHeader();

// The rows of one curve of `file`'s `record` (`curve` is the record's own,
// or it less a background) fitted at `rate` K/s: one per peak, one without
// peak columns for a fit without peaks, or one whose status is `unfitted`
// ("failed", or "interrupted" where the run was stopped first) where
// `result` is null.
std::vector<TTableRow> RecordTableRows(const std::string& file, const TCurveRecord& record, const TMeasuredCurve& curve,
                                       double rate, const TDeconvolution* result, const char* unfitted = "failed");

// The `level` column of the rows of many curves: the peaks that stand for
// one trap level across the curves (the same sample at other doses, or
// other aliquots) get one number, 1, 2, ... by rising Tm, where a peak's
// number within its own curve depends on what else that curve holds.  Two
// maxima more than kLevelGap of their temperature apart belong to two
// levels; within that, two components of one curve are two levels, split
// where their maxima lie farthest apart.  Maxima shift with the heating
// rate: curves heated at other rates may get levels of their own.
inline constexpr double kLevelGap = 0.05;
void NumberSharedLevels(std::vector<TTableRow>& rows);

// One CSV line with its newline, a field quoted where it holds a comma, a
// quote or a line break.
std::string CsvLine(const TTableRow& row);

} // namespace tsc
