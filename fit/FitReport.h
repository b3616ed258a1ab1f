// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fit/Deconvolution.h"
#include "fit/Methods.h"
#include "fit/TmTstop.h"
#include "model/TrapLevels.h"

namespace tsc {

// The fit as "name value unit" lines, peaks numbered by rising Tm:
//   peaks, status (converged, iteration-limit, at-bound), iterations, noise
//   (poisson or estimated), noise.model_error and noise.temperature_error
//   (the error model's eps and dT, K), count (chosen by the criterion,
//   given, or at-limit where the automatic count stopped at its limit), FOM (%: 100 sum|y - fit| / sum fit), R2,
//   chi2_reduced (weighted chi-square / (N - p), near 1 when the noise model
//   holds), BIC (chi-square + p ln N),
//   peakN.Tm (K), peakN.Im and its error, peakN.Et (eV) with peakN.Et_stderr,
//   peakN.Vt (Hz, from the peak condition at the heating rate; with the
//   charge left out for a component peaking before the first reading, which
//   has no level in this heating), peakN.b and
//   peakN.b_stderr (general order), peakN.charge (the whole component's
//   area / B: the curve's unit x s, nC for currents in nA),
//   background.A (at the last temperature), background.theta (K) and
//   background.offset (I) when
//   one was fitted; peakN.held names values held fixed; peakN.warning says
//   why a component is implausible as a trap level.  The curve's own unit is
//   written "I".
// With the escape rate sigma gamma T^2 exp(-E/kT) (fit.escapePower 2) the
// lines say so (prefactor T2, gamma in cm^-2 s^-1 K^-2) and each peak gives
// peakN.sigma (cm^2) and peakN.sigma_stderr in place of peakN.Vt, sigma
// being the peak condition's s over `gamma`.
std::vector<std::string> FitReportLines(const TMeasuredCurve& curve, const TDeconvolution& result, double heatingRate,
                                        double gamma = kSiliconElectronGamma);

// One component's values as the report gives them (NAN where it gives none):
// Vt with the constant prefactor, sigma and its error with T^2, b and its
// error with general order; Vt, sigma and the charge only for a component
// with a level in this heating.  `held`: "Tm,Et,b" as far as held.
struct TReportedPeak {
    double Tm = NAN, TmError = NAN, Im = NAN, ImError = NAN, Et = NAN, EtError = NAN;
    double Vt = NAN, sigma = NAN, sigmaError = NAN, b = NAN, bError = NAN, charge = NAN;
    std::string held;
    std::vector<std::string> warnings;
};
TReportedPeak ReportedPeak(const TMeasuredCurve& curve, const TDeconvolution& result, std::size_t peak,
                           double heatingRate, double gamma = kSiliconElectronGamma);

// The energies by a method that needs no kinetic model, as "name value unit"
// lines (Methods.h), on one fitted component (`peak`, 0-based: the others
// and the background subtracted for the initial rise; the component's own
// shape for the peak-shape method) or, without one, on the measured curve's
// largest peak (smoothed for the peak shape):
//   initial_rise.Et, .Et_stderr, .T_from, .T_to, .points;
//   peakN.Et_tau, .Et_delta, .Et_omega, .mu_g, .order_from_mu_g (peak_shape.*
//   on the measured curve).
// Throws ECurveError (line 0) saying why when the method finds no answer.
// The other two methods have lines of their own (below): Bucci and
// Fieschi's needs a heating rate, the Tm-Tstop method a series of curves.
enum class TMethod { InitialRise, PeakShape, BucciFieschi, TmTstop };
std::vector<std::string> MethodReportLines(const TMeasuredCurve& curve, const TDeconvolution& result, TMethod method,
                                           std::optional<std::size_t> peak, double cut);

// A method that cannot answer for what it was given (no heating rate, a
// range outside the readings, too few usable readings in it): the input's
// fault, where a fit that fails is the fit's.
class EMethodRefused : public ECurveError {
public:
    explicit EMethodRefused(const std::string& what) : ECurveError(0, what) {}
};

// Bucci and Fieschi's method (Methods.h) on the readings less the fit's
// background (none without one), or with `peak` (0-based) on that
// component's own readings (the readings less every other component and the
// background), heated at `heatingRate` K/s, within `span` (default: where
// the signal exceeds half its maximum):
//   bucci_fieschi.Et, .Et_stderr (eV), .tau0 (s), .lntau0_stderr (-),
//   .T_from, .T_to (K, the readings used), .points (-).
// Throws EMethodRefused saying why when the method refuses.
std::vector<std::string> BucciFieschiReportLines(const TMeasuredCurve& curve, const TDeconvolution& result,
                                                 std::optional<std::size_t> peak, double heatingRate,
                                                 std::optional<TTemperatureSpan> span);

// The Tm-Tstop series (TmTstop.h), each point by rising Tstop:
//   tm_tstop.pointN.source (sources[curve], one per curve given; -),
//   .Tstop, .Tm (K; no Tm where no maximum stands clear of the noise),
//   .Et, .Et_stderr (eV; where the initial rise has them);
//   tm_tstop.shape (staircase, continuous, mixed or undetermined),
//   tm_tstop.plateaus (-) and each plateau's tm_tstop.plateauN.Tstop_from,
//   .Tstop_to, .Tm (K), .Et and .Et_stderr (eV, where its points have them).
std::vector<std::string> TmTstopReportLines(const TTmTstop& series, const std::vector<std::string>& sources);

// Why the fit measures no trap levels (empty when it does): a value of the
// report that is not a finite number (standard errors too: NAN where the
// curve does not determine every parameter), a misfit larger than the whole fitted
// signal (FOM above kMeaninglessFom), or a component without signal (Im = 0:
// its energy and frequency say nothing).  Such a fit has failed, however the
// solver ended.
inline constexpr double kMeaninglessFom = 100; // %
std::string Meaningless(const TDeconvolution& result, double heatingRate, double To);

// T, measured, fit, each peak, background, residual: one row per measured
// temperature, shortest exact numbers, '.' as separator.
std::string ComponentsCsv(const TMeasuredCurve& curve, const TFitResult& fit);

// The charge a component releases: its level's q A N with A = 1 mm^2 and the
// curve's current taken as nA, i.e. the component's area / B in I x s (nC
// for a current in nA); NAN where the peak form has no level.
double PeakCharge(const TFitPeak& peak, const THeating& heating, int escapePower = 0);

} // namespace tsc
