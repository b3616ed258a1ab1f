// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tsc {

// 0 °C in kelvin: temperatures logged in degrees Celsius are read with it
// added, and shown with it taken off.
inline constexpr double kCelsiusToKelvin = 273.15;

// A measured glow curve: rising temperatures (K) and the current or
// intensity at each, in the file's own unit.
struct TMeasuredCurve {
    std::vector<double> T{};
    std::vector<double> I{};
    // How many readings each point stands for: readings at one temperature
    // are merged into one point with their mean signal, whose variance is
    // then that of one reading over this count.  Empty: one reading each
    // (filled for every point once any two readings were merged).
    std::vector<int> readings{};
    // Every reading was a whole number >= 0 (photon or pulse counts): the
    // fit weights them by Poisson statistics.
    bool wholeCounts = false;
    // What the reader did to the file's points (reordered, merged, a hold
    // left out), one sentence each, for the user.
    std::vector<std::string> notes{};
    // The file's header name of the signal column ("I", "counts"); empty
    // without a header.
    std::string signalName{};
};

// Limits that end endless or absurd input with a clear message: a glow
// curve is at most tens of megabytes of short lines.
inline constexpr std::size_t kDefaultMaxPoints = 20'000'000;
inline constexpr std::uint64_t kDefaultMaxBytes = 2ULL << 30; // 2 GiB
inline constexpr std::size_t kMaxLineLength = 1 << 20;        // 1 MiB

struct TReadOptions {
    // 1-based columns of T and I; by default the first two numeric columns.
    std::optional<int> temperatureColumn;
    std::optional<int> currentColumn;
    bool celsius = false; // temperatures in degrees Celsius
    // Readings and bytes beyond which the input is refused.
    std::size_t maxPoints = kDefaultMaxPoints;
    std::uint64_t maxBytes = kDefaultMaxBytes;
    // Set from elsewhere (a signal, a closing window) to end a long read of
    // a reader file between its records.
    const std::atomic<bool>* cancel = nullptr;
};

// An unusable file: the line it was found on (0 for the file as a whole).
class ECurveError : public std::runtime_error {
public:
    ECurveError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

// Reads a curve as spreadsheets, R and pandas write them: fields separated by
// commas, semicolons, tabs or spaces (the first data line decides); with
// semicolons, tabs or spaces a decimal comma is read too; an optional header
// line (quoted or not) before the data; '#' comment lines and blank lines
// anywhere; quoted numbers.
//
// Temperatures as instruments log them: points that fall a little below the
// highest temperature before them (a thermocouple's jitter, the heater's
// overshoot at the start) are put in order; readings at one temperature (a
// whole-degree log) merged into one point; a hold at the end of the ramp
// (the temperature kept at its maximum while the signal decays) left out
// but for its first reading; the heater cooling after the ramp (a fall of
// more than 8 K below the highest temperature that never rises again) left
// out.  Each of these is said in `notes`.
//
// Dense ramps (more than 4000 points) are merged into bins of equal width,
// at least 2000 and each at most T/1120 wide, narrow against any peak: the
// mean temperature and signal of each, with the readings it stands for.
//
// Refuses, with the line, a field that is not a finite number (one too small
// for a double is 0), a rise of more than 8 K after such a fall (a second
// heating: not one ramp), a
// missing column, a NUL byte, a line over kMaxLineLength, more readings or
// bytes than the options allow, and a file without data.
TMeasuredCurve ReadMeasuredCurve(std::string_view text, const TReadOptions& options = {});
// The same read from an open file or pipe as the bytes arrive: the limits
// hold before more is read, so endless input ends with a message.  A read
// error is an ECurveError of line 0 with its cause.
// `alreadyRead` holds bytes taken from the file before (a peek at its
// format), read first.
TMeasuredCurve ReadMeasuredCurve(std::FILE* file, const TReadOptions& options = {}, std::string_view alreadyRead = {});

// A curve file opened for reading, or nullptr with the reason in `why`: only
// a regular file or a pipe is a curve (a directory or a device is not);
// "-" is standard input.  CloseCurveFile closes it (but standard input).
std::FILE* OpenCurveFile(const std::string& path, std::string& why);
void CloseCurveFile(std::FILE* file);
// Up to `count` bytes from the file (fewer at its end).
std::string ReadUpTo(std::FILE* file, std::size_t count);
// The rest of the file after `alreadyRead`; ECurveError (line 0) beyond
// maxBytes in all or on a read error, with its cause.
std::string ReadAllBytes(std::FILE* file, std::uint64_t maxBytes, std::string alreadyRead = {});
// The whole file at `path`, or nothing with the reason in `why`: only a
// regular file or a pipe (OpenCurveFile), at most `maxBytes` of it.
std::optional<std::string> ReadFileBytes(const std::string& path, std::uint64_t maxBytes, std::string& why);
// Enough of a file's start to tell its format.
inline constexpr std::size_t kFormatBytes = 4096;

} // namespace tsc
