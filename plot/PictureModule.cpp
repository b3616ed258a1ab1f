// SPDX-License-Identifier: MIT
#include "plot/PictureModule.h"

#include <exception>
#include <memory>

#include "plot/FitPlot.h"

namespace {

std::unique_ptr<tsc::TLibraryLog> kept;

std::string FormatProblem(const std::string& path)
{
    try {
        return tsc::PlotFormatProblem(path);
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string Write(const std::string& path, const tsc::TMeasuredCurve& curve, const tsc::TFitResult& fit)
{
    try {
        return tsc::WriteFitPlot(path, curve, fit);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Each run of the command line keeps its own lines: the old log hands Qt
// back to the handler before it, the new one starts empty.
void KeepLibraryLog()
{
    kept.reset();
    kept = std::make_unique<tsc::TLibraryLog>();
}

std::vector<std::string> LibraryLog() { return kept ? kept->Lines() : std::vector<std::string>{}; }

void EndLibraryLog() { kept.reset(); }

} // namespace

extern "C" __attribute__((visibility("default"))) const tsc::TPictureModule* TscPictureModule()
{
    static const tsc::TPictureModule module{FormatProblem, Write, KeepLibraryLog, LibraryLog, EndLibraryLog};
    return &module;
}
