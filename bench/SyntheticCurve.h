// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/TrapLevels.h"

namespace tsc {

// Glow curves with known trap levels, for the tests and the benchmarks: the
// levels are given by their peaks (Im, Tm, Et, b) and summed by the model's
// own currents, so a fit of such a curve has an exact answer.

// Readings every `step` kelvin from `from` to `to` (both included when the
// step divides the range).
std::vector<double> EvenTemperatures(double from, double to, double step);

// The summed current of the peaks at the temperatures T (which start at or
// above heating.To).  Throws std::invalid_argument for a peak no level has.
std::vector<double> PeaksCurrent(const std::vector<TPeakForm>& peaks, const THeating& heating,
                                 const std::vector<double>& T);

// The current as whole counts: `offset` plus the current scaled so that its
// largest value is `height`, rounded.
std::vector<std::uint32_t> WholeCounts(const std::vector<double>& I, double height, double offset = 0);

// A two-column text file, "T,I" then one line per reading, each number in
// its shortest exact form with a '.' whatever the locale.
std::string CurveCsv(const std::vector<double>& T, const std::vector<double>& I);

// A TL record of a BIN file, version 3 (272-byte header) or 8 (507 bytes,
// RECTYPE after NPOINTS): 0 to 400 degC at 5 degC/s, these counts, the
// other fields zero.
std::string BinTlRecord(int version, const std::vector<std::uint32_t>& counts);

} // namespace tsc
