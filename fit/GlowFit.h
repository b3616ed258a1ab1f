// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "MeasuredCurve.h"

// One least-squares fit of the glow-curve model (GlowModel.h) with a given
// number of peaks, by Ceres Solver (Levenberg-Marquardt with bounds, exact
// derivatives).

struct TFitPeak {
    double Im = 0; // the curve's unit
    double Tm = 0; // K
    double Et = 0; // eV
    double b = 1;  // kinetic order (1 for first order)
    // Standard errors (NAN where the covariance could not be formed).
    double ImError = 0, TmError = 0, EtError = 0, bError = 0;
};

struct TFitStart {
    std::vector<TFitPeak> peaks; // Im, Tm, Et (and b) to start from
    bool general = false;        // b fitted in [1, 2]
    bool background = false;     // the exponential background
};

struct TFitResult {
    std::vector<TFitPeak> peaks;
    bool general = false;
    bool background = false;
    double backgroundA = 0;     // at the last temperature, the curve's unit
    double backgroundTheta = 0; // K
    double backgroundAError = 0, backgroundThetaError = 0;
    double ssr = 0;                 // sum of squared residuals
    int parameters = 0;             // fitted parameters
    bool usable = false;            // the solver found a point with a finite cost
    bool atBound = false;           // a peak's Tm, Et or Im, or the background, ended at its bound
    bool backgroundAtBound = false; // the background vanished or bends at a bound
    double largest = 1;             // the largest reading (for relative sizes)
    std::vector<double> fit;        // the model at every measured temperature
};

// Bounds: Tm within the measured range widened by a tenth on each side, Et in
// [0.05, 5] eV, Im in [0, 10 x the largest reading], b in [1, 2], theta in
// [1 K, 100 x the range].
TFitResult FitGlowCurve(const TMeasuredCurve& curve, const TFitStart& start);

// The model's pieces at the given temperatures: each peak, and the
// background (zero without one).
std::vector<double> PeakValues(const TFitResult& fit, std::size_t peak, double To, const std::vector<double>& T);
std::vector<double> BackgroundValues(const TFitResult& fit, double Tlast, const std::vector<double>& T);
