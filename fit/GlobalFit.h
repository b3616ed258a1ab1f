// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "fit/GlowFit.h"
#include "fit/MeasuredCurve.h"
#include "fit/NoiseModel.h"

namespace tsc {

// Curves of one sample at several heating rates fitted together: each trap
// level's energy Et, frequency factor s (and order b) are the same in every
// curve, and only the amount of charge each level holds (and each curve's
// background) differs from curve to curve.  One weighted least-squares
// problem over every reading of every curve (Ceres Solver), whose model is
// the rate equation's closed form at the curve's own heating rate B:
//   first order:   I = n0 s exp(-a/T) exp(-(s/B) F(T))
//   general order: I = n0 s exp(-a/T) (1 + (b-1) (s/B) F(T))^(-b/(b-1))
// with a = Et q / k and F(T) the escape integral of exp(-a/t) from the
// curve's first reading (the traps taken as full there).  n0 is the level's
// charge in the curve's unit times seconds (the area under the peak over
// time).  For general order s is the effective frequency s' = s'' n0^(b-1)
// of the usual form, shared because every curve starts from the same dose.
// The shape at one rate ties Et and s together only loosely (a wider
// Et-s valley); the shift of the maxima between rates is what pins both.

// One curve: its readings (temperatures already those of the sample, see
// ThermalLagShift), heating rate, noise model and its own fit, the start.
struct TRateCurve {
    TMeasuredCurve curve;
    double rate = 1; // K/s
    TNoise noise;
    TFitResult single; // its peaks in rising Tm, the same number in every curve
};

struct TGlobalPeak {
    double Et = NAN, EtError = NAN;   // eV
    double lnS = NAN, lnSError = NAN; // ln of s in Hz
    double b = 1, bError = 0;         // kinetic order; 0 error for first order
};

struct TGlobalCurve {
    std::vector<double> n0, n0Error; // per peak, the curve's unit times s
    std::vector<double> Im;          // per peak, its largest value on the readings
    bool background = false;
    double backgroundA = 0, backgroundTheta = 0, backgroundOffset = 0; // as in TFitResult
    double chi2 = 0;                                                   // this curve's share
    double fom = NAN;                                                  // %
    std::vector<double> fit;                                           // the model at every reading
};

struct TGlobalResult {
    const TKineticModel* kinetics = &FirstOrder();
    std::vector<TGlobalPeak> peaks;
    std::vector<TGlobalCurve> curves;
    TFitStatus status = TFitStatus::Failed;
    std::string why; // for a status other than converged
    int iterations = 0;
    std::size_t points = 0; // readings of every curve
    int parameters = 0;
    double chi2 = 0, chi2Reduced = NAN;
    double fom = NAN; // %: over every reading of every curve
};

// The global fit from the curves' own fits (and, where it starts nearer,
// from the heating-rate line of their maxima).  Needs two curves or more,
// each fit with the same number of peaks and the same kinetics.  The
// standard errors are the covariance of the weighted fit times its reduced
// chi-square, as for one curve.
TGlobalResult FitGlobal(const std::vector<TRateCurve>& curves);

// The count and kinetic model that curves of one sample share: the count
// most of them chose by themselves (the smaller where two are as common),
// in the model most of those chose (the richer, later in KineticModels(),
// where as many chose each).
struct TCommonCount {
    std::size_t peaks = 0;
    const TKineticModel* kinetics = &FirstOrder();
    std::size_t agreeing = 0; // curves that chose this count by themselves
};
TCommonCount CommonCount(const std::vector<TFitResult>& alone);

// One level at rate B with amount n0 at the temperatures T (F from T[0]):
// the model the global fit adjusts, for reports and pictures.
std::vector<double> RatePeakValues(const TGlobalPeak& peak, const TKineticModel& kinetics, double n0, double rate,
                                   const std::vector<double>& T);

// The thermal lag: the sample, heated through its holder, follows the
// thermocouple as a first-order lag of time constant tau (s), so at a
// steady rate B it reads B tau kelvin colder once the start's transient
// (a few tau) has passed.  The readings' temperatures lowered by B tau;
// false (and nothing changed) where the first would fall to 0 K or below.
bool ThermalLagShift(TMeasuredCurve& curve, double rate, double tau);

} // namespace tsc
