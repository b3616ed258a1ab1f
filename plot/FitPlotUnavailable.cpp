// SPDX-License-Identifier: MIT
// tsc-fit built without Qt: --plot says so.
#include "FitPlot.h"

std::string WriteFitPlot(const std::string&, const TMeasuredCurve&, const TFitResult&)
{
    return "this tsc-fit was built without Qt (TSC_BUILD_UI=OFF), so it cannot draw";
}
