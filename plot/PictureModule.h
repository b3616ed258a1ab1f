// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "fit/GlowFit.h"
#include "fit/MeasuredCurve.h"

namespace tsc {

// tsc-fit's pictures live in a module of their own (tsc-fit-picture.so),
// loaded only when a picture is asked for: the fit itself then starts
// without mapping Qt's libraries, in a few milliseconds instead of 30.
// The module's one entry point returns these functions (FitPlot.h's, whose
// loading stand-ins call them); nothing thrown crosses them.
struct TPictureModule {
    std::string (*formatProblem)(const std::string& path);
    std::string (*writeFitPlot)(const std::string& path, const TMeasuredCurve& curve, const TFitResult& fit);
    // Qt's log lines kept from now on (TLibraryLog), those kept so far, and
    // Qt's handler before given back.
    void (*keepLibraryLog)();
    std::vector<std::string> (*libraryLog)();
    void (*endLibraryLog)();
};

} // namespace tsc

// The module's entry point, by this name.
extern "C" const tsc::TPictureModule* TscPictureModule();
inline constexpr const char* kPictureModuleEntry = "TscPictureModule";
inline constexpr const char* kPictureModuleFile = "tsc-fit-picture.so";
