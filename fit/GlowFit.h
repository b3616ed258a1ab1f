// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "fit/MeasuredCurve.h"
#include "fit/NoiseModel.h"

namespace tsc {

class TKineticModel; // KineticModel.h
const TKineticModel& FirstOrder();

// One weighted least-squares fit of the glow-curve model (GlowModel.h) with a
// given number of peaks, by Ceres Solver (Levenberg-Marquardt with bounds,
// exact derivatives).  Residuals are (model - reading) / sigma with sigma
// from the noise model (NoiseModel.h).

struct TFitPeak {
    double Im = 0; // the curve's unit
    double Tm = 0; // K
    double Et = 0; // eV
    double b = 1;  // the model's shape parameter (KineticModel.h): the kinetic order b (1 for first order)
    // Standard errors (NAN where the covariance could not be formed, 0 for a
    // held value).
    double ImError = 0, TmError = 0, EtError = 0, bError = 0;
    // Values held at the start's value by the user.
    bool holdTm = false, holdEt = false, holdB = false;
    // The standard error of ln s, s the escape rate's factor that the peak
    // condition gives (Vt, or sigma gamma for an escape rate ~T^2): it does
    // not depend on the heating rate, as s / B does not.  NAN where the
    // covariance could not be formed.
    double lnRateError = NAN;
};

struct TFitStart {
    std::vector<TFitPeak> peaks;                   // Im, Tm, Et (and b) to start from
    const TKineticModel* kinetics = &FirstOrder(); // the peaks' model (b fitted with general order)
    bool background = false;                       // the exponential background
    // The background's start; NAN: half the last reading over a tenth of the
    // range, and an offset of the lowest smoothed reading.
    double backgroundA = NAN, backgroundTheta = NAN, backgroundOffset = NAN;
    // The peaks' escape rate s T^m exp(-E/kT): m = 0 (a constant frequency
    // factor) or 2 (a semiconductor's traps, s = sigma gamma).
    int escapePower = 0;
    // How far to take the fit: to its last digits with standard errors
    // (Final); near enough to compare numbers of peaks (Search); or only far
    // enough to rank starts (Placement).
    enum class TPrecision { Final, Search, Placement } precision = TPrecision::Final;
    // At most this many solver iterations; 0: the precision's own limit.
    int maxIterations = 0;
    // The first this many peaks, and the background, held as they are: a
    // quick placement of the components after them.
    std::size_t frozenPeaks = 0;
    // A fit whose chi-square is still above this after `hopelessAfter`
    // iterations is given up where it stands: its caller needs it only
    // below.
    double hopelessChi2 = INFINITY;
    static constexpr int kHopelessIterations = 4;
    int hopelessAfter = kHopelessIterations;
    // ...and, where above 0, only while stalled: its chi-square fell by less
    // than this fraction over the last kStallIterations.
    double hopelessStall = 0;
    static constexpr int kStallIterations = 5;
    // A component's value that comes to sit on its bound (a general order's
    // b at 1 or 2, a maximum at the edge the fit allows) is held there and
    // the rest fitted on, rather than crawled along the bound by projected
    // steps; released where the cost would draw it back inside.
    bool holdPinned = false;
    // Set from any thread to stop: the solver ends at its next iteration and
    // FitGlowCurve throws EFitCancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// A fit stopped by its caller (TFitStart::cancel).
class EFitCancelled : public std::runtime_error {
public:
    EFitCancelled() : std::runtime_error("the fit was cancelled") {}
};

enum class TFitStatus { Converged, IterationLimit, AtBound, Failed };
std::string StatusName(TFitStatus status); // converged, iteration-limit, at-bound, failed

struct TFitResult {
    std::vector<TFitPeak> peaks;
    const TKineticModel* kinetics = &FirstOrder();
    bool background = false;
    int escapePower = 0; // as fitted (TFitStart)
    // The background c + A exp((T - Tlast) / theta x Tlast / T): the
    // detector's dark signal c and the rising black-body glow (Wien's law),
    // A at the last temperature, theta its e-folding rise there.
    double backgroundA = 0;      // the curve's unit
    double backgroundTheta = 0;  // K
    double backgroundOffset = 0; // c, the curve's unit
    double backgroundAError = 0, backgroundThetaError = 0, backgroundOffsetError = 0;

    TFitStatus status = TFitStatus::Failed;
    int iterations = 0;
    std::size_t points = 0;
    int parameters = 0;             // fitted parameters (held ones not counted)
    double chi2 = 0;                // sum of squared weighted residuals
    double chi2Reduced = NAN;       // chi2 / (points - parameters)
    double ssr = 0;                 // sum of squared residuals, the curve's unit squared
    double fom = NAN;               // %: 100 sum|reading - fit| / sum fit
    double r2 = NAN;                // 1 - ssr / sum (reading - mean)^2
    double bic = NAN;               // chi2 + parameters ln(points)
    bool usable = false;            // the solver found a point with a finite cost
    bool atBound = false;           // a peak's Tm, Et or Im, or the background, ended at its bound
    bool backgroundAtBound = false; // the background vanished or bends at a bound
    double largest = 1;             // the largest reading (for relative sizes)
    std::vector<double> fit;        // the model at every measured temperature
};

// Bounds: Tm within the measured range widened by a tenth on each side; Im
// in [0, 10 x the largest reading]; b in [1, 2]; E/kTm in [kMinRatio,
// kMaxRatio] (a held Et in [kMinEnergy, kMaxEnergy] eV instead); theta in
// [1 K, 100 x the range]; the background's A and c in [0, 10 x the largest
// reading].
inline constexpr double kMinEnergy = 0.05; // eV
inline constexpr double kMaxEnergy = 5;    // eV
// E/kTm: at 5 a first-order peak is as wide as its own temperature (half a
// glow curve; frequency factors of a few Hz), at 150 a few kelvin at most
// (frequency factors beyond 1e60 Hz): every trap level lies well inside.
inline constexpr double kMinRatio = 5;
inline constexpr double kMaxRatio = 150;

TFitResult FitGlowCurve(const TMeasuredCurve& curve, const TNoise& noise, const TFitStart& start);
// The same with the curve's own noise model.
TFitResult FitGlowCurve(const TMeasuredCurve& curve, const TFitStart& start);

// The parameters a fit from `start` adjusts (TFitResult::parameters): each
// peak's less those held, and the background's.
int FreeParameters(const TFitStart& start);

// The figure of merit of the glow-curve intercomparisons, in %:
// 100 sum|measured - fit| / sum fit.
double FigureOfMerit(const std::vector<double>& measured, const std::vector<double>& fit);

// The model's pieces at the given temperatures: each peak, and the
// background (zero without one).
std::vector<double> PeakValues(const TFitResult& fit, std::size_t peak, double To, const std::vector<double>& T);
std::vector<double> BackgroundValues(const TFitResult& fit, double Tlast, const std::vector<double>& T);

} // namespace tsc
