// SPDX-License-Identifier: MIT
// A small curve of any scale and sign through reading and deconvolution:
// either ECurveError, or a fit that is refused with a reason, or a report
// whose every number is finite; nothing else, and quickly.
//
// Input: one byte of choices (kinetics, background, peaks), then up to 48
// readings of 10 bytes each: a temperature step in hundredths of a kelvin
// (int16, so the temperature may fall) and the reading's own 8 bytes (any
// double: tiny, huge, negative, not finite).
#include <cstdint>
#include <cstring>
#include <string>

#include "fit/KineticModel.h"
#include "fit/Deconvolution.h"
#include "fit/FitReport.h"
#include "fuzz/FuzzCheck.h"
#include "commands/NumberText.h"

using namespace tsc;

namespace {

constexpr std::size_t kReadingBytes = 10;
constexpr std::size_t kMostReadings = 48;

std::string CurveText(const std::uint8_t* data, std::size_t size)
{
    std::string text = "T,I\n";
    double T = 300;
    for (std::size_t at = 0; at + kReadingBytes <= size; at += kReadingBytes) {
        std::int16_t step = 0;
        double reading = 0;
        std::memcpy(&step, data + at, sizeof step);
        std::memcpy(&reading, data + at + sizeof step, sizeof reading);
        T += step / 100.0;
        text += FormatShortest(T) + "," + FormatShortest(reading) + "\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 + kReadingBytes || size > 1 + kMostReadings * kReadingBytes)
        return 0;
    const std::uint8_t choices = data[0];
    TDeconvolutionOptions options;
    options.kinetics = choices % 3 == 0 ? &FirstOrder() : choices % 3 == 1 ? &GeneralOrder() : nullptr;
    options.background = (choices >> 2) % 3 == 0   ? TBackgroundChoice::Auto
                         : (choices >> 2) % 3 == 1 ? TBackgroundChoice::None
                                                   : TBackgroundChoice::Exponential;
    options.peaks = (choices >> 4) % 4; // 0: chosen by the criterion
    options.maxPeaks = 3;
    options.threads = 1;

    TMeasuredCurve curve;
    try {
        curve = ReadMeasuredCurve(CurveText(data + 1, size - 1));
    } catch (const ECurveError&) {
        return 0;
    }
    try {
        const TDeconvolution result = Deconvolve(curve, options);
        if (!Meaningless(result, 1, curve.T.front()).empty())
            return 0; // a failed fit, with its reason
        for (const std::string& line : FitReportLines(curve, result, 1))
            if (line.find("NAN") != std::string::npos || line.find("INF") != std::string::npos)
                Fail("a non-finite value in a successful report:", line);
        if (result.fit.fit.size() != curve.T.size())
            Fail("the fit's length");
    } catch (const ECurveError& e) {
        if (e.Line() != 0)
            Fail("a fit error with a line");
    }
    return 0;
}
