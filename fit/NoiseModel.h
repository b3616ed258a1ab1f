// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "fit/MeasuredCurve.h"
#include "fit/Smoothing.h"

namespace tsc {

// The standard deviation of every reading, by which the fit weights its
// residuals and the number of peaks is chosen.
//   Poisson:   whole counts: sigma^2 = (smoothed count, at least 1) / readings
//              merged into the point.
//   estimated: sigma^2 = c0 + c1 s + c2 s^2 with s the smoothed signal and
//              every c >= 0, fitted to the scatter of the readings about a
//              local cubic (seven readings) in bands of signal level; so a
//              noise that grows with the signal (as shot noise or as a
//              fluctuating gain) is followed.
// Either way sigma is at least kNoiseFloor times the largest reading: no
// instrument reads a glow curve better than that, and a noise-free curve then
// gains peaks only while they change it by more than that.
inline constexpr double kNoiseFloor = 3e-4;
// Whole numbers beyond this are weighted as any signal, not as counts: at
// 1 / kNoiseFloor^2 counts the Poisson deviation sqrt(n) falls below the
// floor everywhere, and larger whole numbers are rather a scaled signal (or
// a float printed to a few digits) than photons counted one by one.
inline constexpr double kLargestCount = 1 / (kNoiseFloor * kNoiseFloor);

// Whether the readings are weighted as Poisson counts.
bool CountedSignal(const TMeasuredCurve& curve);

enum class TNoiseKind { Poisson, Estimated };

// What the readings' own noise leaves out.  A measured glow peak is never
// exactly a first- or general-order peak (a spread of trap depths, thermal
// lag, a little retrapping), and the sample's temperature is known only to
// a fraction of a kelvin along the ramp.  On a curve of 1e5 counts the
// counting noise resolves differences far below both, and a fit weighted by
// it alone reads the model's inexactness as extra peaks.  So a component is
// judged against the variance
//   sigma^2 = sigma_noise^2 + (eps h)^2 + (dT dI/dT)^2
// with h the height of the glow the reading belongs to (the largest smoothed
// reading within 5 % of its temperature) and dI/dT the smoothed slope: eps
// the model's relative inexactness, dT the temperature's uncertainty from
// one reading to the next.  NAN: chosen from the curve (EstimateNoise).
struct TErrorModel {
    double modelError = NAN;       // eps, a fraction of the peak's height
    double temperatureError = NAN; // dT, K
};

// eps where the user gives none.  Single general-order peaks miss isolated
// measured peaks by 1-5 % of their height (the development set's flint,
// Al2O3:C and literature curves), and at 5 % the glow curves of one flint
// aliquot all come apart into the same four peaks a specialist names, with
// the literature curves' figures of merit within a quarter of a peer's at
// the specialist's count.  A curve computed by the model itself gets none.
inline constexpr double kDefaultModelError = 0.05;
// dT where the file shows no larger one: the sample lags the heater and the
// thermocouple's reading by an amount that drifts along the ramp; 0.3 K is
// the scatter of a well-kept reader's log about its straight ramp.
inline constexpr double kDefaultTemperatureError = 0.3; // K
// What a user may set: a model wrong by half the signal describes nothing,
// and a sample whose temperature is unknown by 20 K has no trap depth.
inline constexpr double kMaxModelError = 0.5;
inline constexpr double kMaxTemperatureError = 20; // K

struct TNoise {
    TNoiseKind kind = TNoiseKind::Estimated;
    // Per point, the curve's unit: the readings' own noise, by which a fit
    // weighs its residuals.
    std::vector<double> sigma;
    // Per point, with the model's and the temperature's terms too: what the
    // search judges a component against (empty: sigma).
    std::vector<double> judging;
    // The readings scatter less than the floor: a noise-free (computed or
    // heavily averaged) curve, where only the floor limits the fit.
    bool atFloor = false;
    // The error model's terms as used, each with the reason for its value.
    double modelError = 0;       // eps
    double temperatureError = 0; // K
    std::string modelErrorReason;
    std::string temperatureErrorReason;

    // 1 / sigma per reading: what a residual is multiplied by.
    std::vector<double> Weights() const
    {
        std::vector<double> w(sigma.size());
        for (std::size_t i = 0; i < sigma.size(); ++i)
            w[i] = 1 / sigma[i];
        return w;
    }
};

// `scale`: the power of two the readings were divided by (the fit's own
// scaling), so that the digits they were written with can be read.
TNoise EstimateNoise(const TMeasuredCurve& curve, const TErrorModel& errors = {}, double scale = 1);
// The same from the curve's smoothing with SmoothingWindow, where the
// caller has it already.
TNoise EstimateNoise(const TMeasuredCurve& curve, const TSmoothed& smooth, const TErrorModel& errors = {},
                     double scale = 1);

// The temperature's uncertainty that the file itself shows (K, 0 where it
// shows none), with its reason: the logging step q of readings merged at
// one temperature (q / sqrt 12), or the scatter of the logged temperatures
// about a straight ramp.
double TemperatureErrorOfFile(const TMeasuredCurve& curve, std::string& reason);

// The smoothing window for a curve of this many points: about a 25th of
// them, odd, 5 to 41 (wide enough to tame the noise, narrow against a peak).
int SmoothingWindow(std::size_t points);

} // namespace tsc
