// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <string_view>
#include <vector>

#include "fit/CurveRecord.h"

namespace tsc {

// A luminescence reader's XML file (XSYG): a <Sample> holds <Sequence>s
// (their `position` the carousel position), each holding <Record>s of a
// `recordType` (TL, OSL, irradiation, ...), each holding <Curve>s of
// "t,value;t,value;..." pairs: the detector's counts per channel against
// the channel's end time, and the stimulators' curves (for heating, the
// element's temperature in degrees Celsius against time), as measured
// (curveType "measured") or as programmed ("predefined", "simulated").
struct TXsygFile {
    std::vector<TCurveRecord> records;
    // Records that could not be read, with the line of their element.
    std::vector<TRecordProblem> problems;
};

// TL records become glow curves: each channel's counts at the heater's
// temperature at the channel's middle, interpolated linearly in the
// measured heater curve (the programmed one where none was measured, said in
// the notes); only the rising ramp, up to the heater's highest temperature,
// is kept (the hold and the cooling after it are no glow curve), and the
// points then go through ReadMeasuredCurve's ordering of jittering
// temperatures.  The heating rate is the ramp's mean slope between 10 % and
// 90 % of its rise.
//
// The document is walked tag by tag and each record read alone, so memory
// follows what is kept (the records), not the file's elements; `cancel`,
// where given, is looked at before each record.
//
// Throws ECurveError with the line for XML that is not well-formed, for a
// file without <Sample> or without <Sequence>, and (line 0, "reading
// interrupted") once `cancel` is set.
TXsygFile ReadXsygFile(std::string_view text, const std::atomic<bool>* cancel = nullptr);

// The text begins, after an optional byte-order mark and white space, with
// '<' (an XML declaration or element).
bool LooksLikeXml(std::string_view text);

} // namespace tsc
