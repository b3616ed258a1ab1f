// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CurveBatch.h"
#include "fit/GlobalFit.h"
#include "fit/HeatingRates.h"
#include "fit/MeasuredCurve.h"

namespace tsc {

// tsc-fit --heating-rates: the curves of one sample at several heating
// rates (TRateCurveEntry, fit/HeatingRates.h: named FILE, or FILE@N for a
// reader's record), each named on the command line as
//   FILE:B          a text file heated at B K/s;
//   FILE            a reader's BIN/BINX or XSYG file: the records --record
//                   chooses (default: every glow curve), each at the rate it
//                   records;
//   FILE@N[,M...]   the records N, M... of a reader's file.

// A bad entry, an unreadable file or a record without a rate: the message
// (without the program's name) and whether the usage follows it.
struct ERateCurves {
    std::string message;
    bool usage = false;
};

// The records of a reader's file that `choice` names (all: every glow
// curve), in file order; a number the file does not hold, or a record that
// holds no glow curve, is refused with the record's name (PATH@N).  Throws
// ERateCurves.
std::vector<const TCurveRecord*> ChosenGlowRecords(const std::string& path, const TCurveFile& file,
                                                   const TRecordChoice& choice);

// Every entry's curves in the command line's order, the temperatures
// lowered by B tau for a thermal lag tau (s; 0 for none).  Rates outside
// [slowest, fastest] K/s, fewer than two curves or fewer than two different
// rates are refused.  Throws ERateCurves.
std::vector<TRateCurveEntry> ReadRateCurves(const std::vector<std::string>& entries,
                                            const std::optional<TRecordChoice>& records, const TReadOptions& read,
                                            double tau, std::string_view separator, double slowest, double fastest);

// tsc-fit --consistent: curves of one sample (one aliquot at several doses,
// or several rates), each FILE a text curve heated at `rate` K/s (FILE:B for
// another rate) or a reader's file whose records carry their own rates
// (`rate` where one carries none).  Two curves or more; throws ERateCurves.
std::vector<TRateCurveEntry> ReadSampleCurves(const std::vector<std::string>& entries,
                                              const std::optional<TRecordChoice>& records, const TReadOptions& read,
                                              double rate, std::string_view separator, double slowest, double fastest);

// The global fit's 'name value unit' lines: global.peakN.Et, Et_stderr, Vt,
// lnVt_stderr (and b, b_stderr), global.chi2_reduced, global.FOM, and each
// curve's global.curveK.peakN.n0, n0_stderr and Im.
std::vector<std::string> GlobalFitLines(const TGlobalResult& fit);

} // namespace tsc
