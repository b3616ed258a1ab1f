// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "GlowFit.h"
#include "MeasuredCurve.h"

// The measured points, the fit, each component and the background, drawn
// offscreen in a plain scientific look (white, dark axes) with the chart's
// own scaling and labels, and saved as PNG (or SVG for a .svg path).
// Returns an empty text, or why it failed.  Needs no display.
std::string WriteFitPlot(const std::string& path, const TMeasuredCurve& curve, const TFitResult& fit);
