// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "Deconvolution.h"

// The fit as "name value unit" lines, peaks numbered by rising Tm:
//   peaks, FOM (%: 100 sum|y - fit| / sum fit), R2, chi2_reduced (SSR / (N - p)),
//   peakN.Tm (K), peakN.Im and its error, peakN.Et (eV) with peakN.Et_stderr,
//   peakN.Vt (Hz, from the peak condition at the heating rate), peakN.b and
//   peakN.b_stderr (general order), peakN.charge (the whole component's
//   area / B: the curve's unit x s, nC for currents in nA),
//   background.A (at the last temperature) and background.theta (K) when
//   one was fitted.  The curve's own unit is written "I".
std::vector<std::string> FitReportLines(const TMeasuredCurve& curve, const TDeconvolution& result, double heatingRate);

// T, measured, fit, each peak, background, residual: one row per measured
// temperature, shortest exact numbers, '.' as separator.
std::string ComponentsCsv(const TMeasuredCurve& curve, const TFitResult& fit);

// Goodness of fit.
double FigureOfMerit(const TMeasuredCurve& curve, const TFitResult& fit); // %
double CoefficientOfDetermination(const TMeasuredCurve& curve, const TFitResult& fit);
