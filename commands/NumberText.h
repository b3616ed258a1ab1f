// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "model/SettingRange.h"
#include "model/TscErrors.h"

namespace tsc {

// A field's text that is not a number; the message quotes the whole text.
class EConvertError : public Exception {
public:
    explicit EConvertError(std::string_view text);
};

// Number text: 15 significant digits, a 16th digit of 5 or more rounding the
// magnitude up (on the exact binary value); fixed notation for rounded
// magnitudes in [1e-4, 1e15), else scientific (1.5E-11, 1E20); 0, INF, -INF,
// NAN.  `separator` is the decimal separator, one UTF-8 character.
std::string FormatNumber(double value, std::string_view separator);

// Number reading: spaces, sign, digits, separator, digits, exponent, spaces.
// Throws EConvertError for anything else and EOverflow beyond the double
// range; a value below the range reads as 0.
double ReadNumber(std::string_view text, std::string_view separator);

// A number on a command line, as scripts write it ('.') or as people do (the
// locale's separator): number reading with '.', then with `separator`.
// Throws what the last reading threw.
double ReadCommandLineNumber(std::string_view text, std::string_view separator);

// The shortest text that reads back to the same double (std::to_chars), with
// '.' as separator whatever the locale: 9000000000000001, 1.5e-11, 400; inf,
// -inf and nan as C's strtod and most data tools read them.  For files that
// programs read.
std::string FormatShortest(double value);

// "a rate from 1e-06 to 1000000 K/s": what a setting takes, for messages.
std::string RangeWords(const TSettingRange& range);

} // namespace tsc
