// SPDX-License-Identifier: MIT
#pragma once

namespace tsc {

// The values a user's setting may take, and what to call them when one is
// refused: "a rate from 1e-06 to 1000000 K/s" (RangeWords in
// commands/NumberText.h).  The command lines, the library and the windows
// check a setting against the same range.
struct TSettingRange {
    double least;
    double most;
    const char* what; // "a rate", "a fraction", ...
    const char* unit; // "K/s"; "" for none
    // NAN and infinities lie outside every range.
    constexpr bool Holds(double value) const { return value >= least && value <= most; }
};

} // namespace tsc
