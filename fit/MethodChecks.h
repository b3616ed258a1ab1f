// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "fit/Deconvolution.h"
#include "fit/Methods.h"

namespace tsc {

// One fitted component checked by the methods that need no kinetic model
// (Methods.h), as the analyzer's methods panel shows it: the initial rise
// on the component's own readings (the readings less the other components
// and the background), the peak shape on the component drawn finely.

// A reading of the component's rising side in the Arrhenius plane.
struct TRisePoint {
    double x = 0;      // 1/kT, eV^-1
    double lnI = 0;    // ln of the component's signal
    bool used = false; // one of the readings the initial rise fitted
};

struct TMethodChecks {
    std::size_t peak = 0;
    double fitEt = NAN, fitEtError = NAN; // eV; the error 0 for a held energy
    double cut = kDefaultRiseCut;
    std::optional<TInitialRise> rise; // empty: too few rising readings
    // Every reading from the start of the curve to the component's maximum
    // that stands above its noise (one sigma: below it the logarithm is
    // noise), the used ones marked.
    std::vector<TRisePoint> risePoints;
    std::optional<TPeakShape> shape; // empty: no half height on both sides
};

// `peak` must be one of result.fit.peaks.
TMethodChecks CheckMethods(const TMeasuredCurve& curve, const TDeconvolution& result, std::size_t peak, double cut);

// Bucci and Fieschi's relaxation times (Methods.h) on what a fit leaves of
// a depolarisation current: with `peak` (one of result.fit.peaks) that
// component's own readings, the readings less every other component and the
// background; without one the readings less the background (none without
// one).  Each reading keeps the fit's noise.  Refused (with the reason) as
// BucciFieschi refuses.
TBucciFieschi BucciFieschiOnFit(const TMeasuredCurve& curve, const TDeconvolution& result,
                                std::optional<std::size_t> peak, double heatingRate,
                                std::optional<TTemperatureSpan> span);

// How far a method's energy lies from the fit's.  With errors: in combined
// standard errors, sqrt(err^2 + fitErr^2), flagged beyond two (about one
// chance in twenty by chance alone).  Without a usable error (the peak
// shape's, or where neither side has one): in per cent of the fit's energy,
// flagged beyond 5 %, the peak-shape formulas' own accuracy.
struct TDisagreement {
    double sigmas = NAN;  // set when the errors were usable
    double percent = NAN; // set otherwise
    bool flagged = false;
};
inline constexpr double kFlagSigmas = 2;
inline constexpr double kFlagPercent = 5;
TDisagreement CompareEnergies(double Et, double EtError, double fitEt, double fitEtError);

// The heating-rate method on one peak across several fitted records: each
// record's heating rate (K/s) and its fit's maxima (K, by rising Tm).  The
// peak is the record's maximum nearest the chosen one's Tm, where it lies
// within kRateShift of it: a tenfold heating rate moves a glow peak by
// about k Tm^2 / E ln 10, 6-9 % of Tm for trap levels at E/kTm of 25-40, so
// a record's maximum beyond that belongs to another level (a record's peak
// number depends on what else it holds).
inline constexpr double kRateShift = 0.1;
struct TRecordMaxima {
    double rate = NAN;
    std::vector<double> Tm;
};
// Why there is no line.
enum class TRateRefusal { None, NoRecords, TooFewRecords, OneRate, NoRise };
struct TRateChecks {
    std::optional<THeatingRates> line; // empty: refused, for `refusal`
    TRateRefusal refusal = TRateRefusal::None;
    double rate = NAN;              // the one heating rate of every record (OneRate)
    double intercept = NAN;         // ln(Tm^2/B) where 1/kTm reaches 0: ln(E / (k s))
    std::vector<TRisePoint> points; // x = 1/kTm, y = ln(Tm^2 / B); used where there is a line
};
TRateChecks CheckHeatingRates(const std::vector<TRecordMaxima>& records, double Tm);

} // namespace tsc
