// SPDX-License-Identifier: MIT
#include "fit/MethodChecks.h"

#include <algorithm>

#include "fit/GlowModel.h"

namespace tsc {

TMethodChecks CheckMethods(const TMeasuredCurve& curve, const TDeconvolution& result, std::size_t peak, double cut)
{
    TMethodChecks checks;
    checks.peak = peak;
    checks.cut = cut;
    const TFitPeak& p = result.fit.peaks[peak];
    checks.fitEt = p.Et;
    checks.fitEtError = p.holdEt ? 0 : p.EtError;

    const std::vector<double> signal = IsolatedComponent(curve, result.fit, peak);
    const std::vector<double>& sigma = result.noise.sigma;
    checks.rise = InitialRise(curve.T, signal, sigma, cut);
    const auto top = static_cast<std::size_t>(std::max_element(signal.begin(), signal.end()) - signal.begin());
    checks.risePoints.reserve(top + 1);
    for (std::size_t i = 0; i <= top && i < sigma.size(); ++i) {
        if (!(signal[i] > sigma[i]))
            continue;
        TRisePoint point;
        point.x = 1 / (kBoltzmannEv * curve.T[i]);
        point.lnI = std::log(signal[i]);
        point.used = checks.rise && i >= checks.rise->first && i <= checks.rise->last;
        checks.risePoints.push_back(point);
    }

    std::vector<double> T, I;
    ComponentOnFineGrid(curve, result.fit, peak, T, I);
    checks.shape = PeakShape(T, I);
    return checks;
}

TBucciFieschi BucciFieschiOnFit(const TMeasuredCurve& curve, const TDeconvolution& result,
                                std::optional<std::size_t> peak, double heatingRate,
                                std::optional<TTemperatureSpan> span)
{
    std::vector<double> signal = curve.I;
    if (peak) {
        signal = IsolatedComponent(curve, result.fit, *peak);
    } else if (!curve.T.empty()) {
        const std::vector<double> background = BackgroundValues(result.fit, curve.T.back(), curve.T);
        for (std::size_t i = 0; i < signal.size() && i < background.size(); ++i)
            signal[i] -= background[i];
    }
    return BucciFieschi(curve.T, signal, result.noise.sigma, heatingRate, span);
}

TDisagreement CompareEnergies(double Et, double EtError, double fitEt, double fitEtError)
{
    TDisagreement d;
    if (!std::isfinite(Et) || !std::isfinite(fitEt))
        return d;
    // A side without an error adds none: a held energy is exact as held.
    const double a = std::isfinite(EtError) ? EtError : 0, b = std::isfinite(fitEtError) ? fitEtError : 0;
    const double combined = std::hypot(a, b);
    if (std::isfinite(EtError) && combined > 0) {
        d.sigmas = std::fabs(Et - fitEt) / combined;
        d.flagged = d.sigmas > kFlagSigmas;
    } else if (fitEt != 0) {
        d.percent = 100 * std::fabs(Et - fitEt) / std::fabs(fitEt);
        d.flagged = d.percent > kFlagPercent;
    }
    return d;
}

TRateChecks CheckHeatingRates(const std::vector<TRecordMaxima>& records, double chosenTm)
{
    TRateChecks checks;
    std::vector<double> Tm, B;
    for (const TRecordMaxima& r : records) {
        double nearest = NAN;
        for (double t : r.Tm)
            if (t > 0 && (std::isnan(nearest) || std::fabs(t - chosenTm) < std::fabs(nearest - chosenTm)))
                nearest = t;
        if (std::fabs(nearest - chosenTm) <= kRateShift * chosenTm && r.rate > 0) {
            Tm.push_back(nearest);
            B.push_back(r.rate);
        }
    }
    checks.line = HeatingRateLine(Tm, B);
    const bool oneRate = !B.empty() && std::all_of(B.begin(), B.end(), [&](double b) { return b == B.front(); });
    if (checks.line)
        checks.intercept = std::log(checks.line->Et / (kBoltzmannEv * checks.line->Vt));
    else if (records.empty())
        checks.refusal = TRateRefusal::NoRecords;
    else if (Tm.size() < 2)
        checks.refusal = TRateRefusal::TooFewRecords;
    else if (oneRate) {
        checks.refusal = TRateRefusal::OneRate;
        checks.rate = B.front();
    } else {
        checks.refusal = TRateRefusal::NoRise;
    }
    checks.points.reserve(Tm.size());
    for (std::size_t k = 0; k < Tm.size(); ++k) {
        TRisePoint point;
        point.x = 1 / (kBoltzmannEv * Tm[k]);
        point.lnI = std::log(Tm[k] * Tm[k] / B[k]);
        point.used = checks.line.has_value();
        checks.points.push_back(point);
    }
    return checks;
}

} // namespace tsc
