// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fit/GlowFit.h"
#include "fit/MeasuredCurve.h"
#include "fit/NoiseModel.h"

namespace tsc {

// Activation energies by the field's methods that need no kinetic model,
// as checks of a fit's energy.

// The initial rise (Garlick and Gibson): on the low-temperature side of a
// peak, while the traps are still nearly full, I ~ exp(-E / kT) whatever
// the order, so ln I against 1/kT is a line of slope -E.  The readings used
// lie below `cut` times the peak's maximum and clearly above the noise
// (more than 3 sigma), down to where they first fail that; ln I is weighted
// by (I / sigma)^2, its inverse variance.  A high cut reads low: the traps
// have begun to empty (first order, cut 0.1: about 1 % low; 0.5: 6 %).
struct TInitialRise {
    double Et = NAN; // eV
    // eV: the line's statistical error (from its residual scatter) and the
    // bias of emptying traps, in quadrature.  The bias is twice the change
    // of the slope when ln I is replaced by ln (I / n), n the fraction of
    // the signal's area still to come (exact for first order: the line of
    // traps that stayed full; twice that bounds second order).
    double EtError = NAN;
    // eV: the line's statistical error alone.  The bias is the same for
    // every curve of one peak shape (a first-order level read after any
    // preheat), so two such curves' energies differ by their scatter only.
    double EtScatter = NAN;
    double Tfrom = NAN; // K, the readings used
    double Tto = NAN;   // K
    std::size_t points = 0;
    // The line ln I = lnI0 - Et x, x = 1/kT in eV^-1: ln I where 1/kT
    // reaches 0 (ln of the prefactor, in the signal's unit), for drawing it.
    double lnI0 = NAN;
    // The readings used are first..last (indices into T, Tfrom at first).
    std::size_t first = 0, last = 0;
};

inline constexpr double kDefaultRiseCut = 0.1;

// The rise of the peak whose maximum is the largest of `signal` (the
// measured curve, or one component left by subtracting the others), with
// the noise of each reading; empty when fewer than 3 readings qualify.
std::optional<TInitialRise> InitialRise(const std::vector<double>& T, const std::vector<double>& signal,
                                        const std::vector<double>& sigma, double cut = kDefaultRiseCut);

// Where the readings y (at T) peak around their largest, y[top]: the vertex
// of the parabola through the three readings there; T[top] at either end or
// where the three do not bend down.
double MaximumBetweenReadings(const std::vector<double>& T, const std::vector<double>& y, std::size_t top);

// The peak-shape method (Chen): from the maximum Tm and the half-intensity
// temperatures T1 < Tm < T2, the symmetry factor mu_g = (T2 - Tm) / (T2 - T1)
// and the three energies of Chen's formulas (fit/ChenShape.h) by the
// widths tau, delta and omega.  The order is read from mu_g between 0.42
// (first order) and 0.52 (second), clamped to 1..2.
struct TPeakShape {
    double Tm = NAN, T1 = NAN, T2 = NAN;              // K
    double EtTau = NAN, EtDelta = NAN, EtOmega = NAN; // eV
    double muG = NAN;
    double order = NAN;
};

// The shape of the largest peak of `signal`, its half-intensity points
// interpolated linearly between readings; empty where the peak does not
// fall to half its height on both sides within the readings.
std::optional<TPeakShape> PeakShape(const std::vector<double>& T, const std::vector<double>& signal);

// Temperatures from `from` to `to` (K), both included.
struct TTemperatureSpan {
    double from = NAN, to = NAN;
};

// Bucci and Fieschi's method for a thermally stimulated depolarisation
// current: a polarisation relaxing by Debye's law dP/dt = -P / tau(T) under
// heating at B K/s gives the current I = -dP/dt = P / tau, and P is the
// charge still to flow, the current's area from T to the end over B.  So
// every reading gives its own relaxation time,
//   tau(T) = (area of I from T to the end of the curve) / (B I(T)),
// and a thermally activated tau = tau0 exp(E / kT) makes ln tau against
// 1/kT a line of slope E and intercept ln tau0.  It holds on the whole peak,
// not only where the traps are nearly full, and needs no kinetic order; a
// first-order glow peak is the same curve with s = 1/tau0.
//
// The areas are trapezoid sums over the readings less each step's
// curvature term h^3/24 (I'' at both ends): exact for a cubic, so a Debye
// peak 27 K wide read every kelvin gives E to 2e-6 (the plain trapezoid
// rule: 6e-4).  The readings are the current itself: a dark current or a
// conduction background left in them adds its own area, so take it off
// first.  Used are the readings within `span` (default: where the current
// exceeds half its maximum around the largest reading) that stand more than
// 3 sigma clear of the noise and whose area still to come is known to
// kAreaPrecision: its noise (the readings' sigma summed in quadrature with
// their trapezoid weights) plus an allowance for the area beyond the last
// reading, that reading's current times the peak's half-width on its high
// side.  ln tau is weighted by the inverse of its variance,
// (sigma/I)^2 + (dA/A)^2.
inline constexpr double kAreaPrecision = 0.05;
struct TBucciFieschi {
    // eV: the line's slope and its error.  The points share their readings
    // (each area holds every reading after it), so their scatter about the
    // line understates the noise: the error carries each reading's sigma
    // through every area and current it enters, or is the scatter where that
    // is larger (a current that is no single relaxation), with the allowance
    // for the area beyond the last reading added as a bias.
    double Et = NAN, EtError = NAN;
    double tau0 = NAN; // s
    // The error of ln tau0, as E's; tau0 itself is uncertain by a factor
    // (ln tau0 moves with E times the mean 1/kT, some 35 per eV).
    double lnTau0Error = NAN;
    double Tfrom = NAN, Tto = NAN; // K, the first and last reading used
    std::size_t points = 0;
    // Why there is no line, in words for a message; empty when there is one.
    std::string refused;
};

// The method on readings T (K, rising), I and their noise sigma, heated at
// B K/s.  Refused (with the reason) without a heating rate in
// kHeatingRateRange, for a span that does not overlap the readings or does
// not rise, a curve that does not fall to half its maximum after it, and
// fewer than 3 usable readings.
TBucciFieschi BucciFieschi(const std::vector<double>& T, const std::vector<double>& I, const std::vector<double>& sigma,
                           double B, std::optional<TTemperatureSpan> span = std::nullopt);

// Why `span` cannot be used on readings T (a span that does not rise, or
// lies wholly outside them); empty when it can.
std::string SpanProblem(const std::vector<double>& T, const TTemperatureSpan& span);

// One fitted component on a grid fine enough for its shape (a tenth of a
// kelvin, or the readings' own spacing where finer) across the readings'
// range: for the peak-shape method on a component.
void ComponentOnFineGrid(const TMeasuredCurve& curve, const TFitResult& fit, std::size_t peak, std::vector<double>& T,
                         std::vector<double>& I);

// The readings less every fitted component but `peak` and the background:
// one peak's own readings for the initial rise.
std::vector<double> IsolatedComponent(const TMeasuredCurve& curve, const TFitResult& fit, std::size_t peak);

// Several heating rates (Booth, Bohun, Hoogenstraaten): the maximum of a
// first-order peak obeys B E / (k Tm^2) = s exp(-E / (k Tm)) exactly, so
// ln(Tm^2 / B) against 1/(k Tm) is a line of slope E and intercept
// ln(E / (k s)).  For other orders it holds nearly (s then stands for the
// order's effective frequency).  Needs two rates; the errors, from the
// line's scatter, three.
// With an escape rate s T^m exp(-E/kT) (m = 2 for a semiconductor's traps)
// the first-order maximum obeys B (E/(k Tm^2) + m/Tm) = s Tm^m exp(-E/(k Tm)),
// so ln(Tm^(2+m) / B) - ln(1 + m k Tm / E) against 1/(k Tm) is the line of
// slope E and intercept ln(E / (k s)); the small second term (about m / 30)
// is taken with E from the line itself, repeated until E settles.  Vt is
// then s (Hz/K^m).
struct THeatingRates {
    double Et = NAN, EtError = NAN; // eV
    double Vt = NAN;                // Hz
    double lnVtError = NAN;         // the error of ln Vt
    std::size_t rates = 0;
};

// From each curve's maximum Tm (K) and heating rate B (K/s); empty with
// fewer than two distinct maxima.
std::optional<THeatingRates> HeatingRateLine(const std::vector<double>& Tm, const std::vector<double>& B,
                                             int escapePower = 0);

} // namespace tsc
