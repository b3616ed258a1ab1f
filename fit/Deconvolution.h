// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "GlowFit.h"
#include "MeasuredCurve.h"

// Glow-curve deconvolution without clicks: smooth the curve, find its peaks,
// take starting values from their shape, fit, and choose the number of peaks
// (and the background) by the Bayesian information criterion
//   BIC = N ln(SSR / N) + p ln N,
// refusing fits with an empty component, two components on one peak, or a
// component stuck at a bound.

enum class TBackgroundChoice { None, Auto, Exponential };

struct TDeconvolutionOptions {
    int peaks = 0; // 0: chosen by BIC
    int maxPeaks = 13;
    bool general = false; // kinetic order b fitted in [1, 2]
    TBackgroundChoice background = TBackgroundChoice::Auto;
    std::vector<double> startTm; // optional hints for the peak temperatures, K
};

struct TDeconvolution {
    TFitResult fit;
    double bic = 0;
};

// Throws ECurveError (line 0) when the curve has fewer points than the
// smallest model has parameters, or no peak can be fitted.
TDeconvolution Deconvolve(const TMeasuredCurve& curve, const TDeconvolutionOptions& options);

double InformationCriterion(const TFitResult& fit, std::size_t points);

// Why a fit is not sound, or empty: an empty component, a duplicate, a
// component at a bound.
std::string Unsoundness(const TFitResult& fit, const TMeasuredCurve& curve);
