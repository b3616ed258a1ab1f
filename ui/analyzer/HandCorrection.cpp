// SPDX-License-Identifier: MIT
#include "ui/analyzer/HandCorrection.h"

#include <algorithm>
#include <cmath>

#include "fit/GlowModel.h"
#include "fit/KineticModel.h"

namespace tsc {

namespace {

// A list's value at T, linear between the curve's temperatures and the end
// value beyond them.
double ValueAt(const std::vector<double>& T, const std::vector<double>& v, double t)
{
    if (t <= T.front())
        return v.front();
    if (t >= T.back())
        return v.back();
    const std::size_t i = static_cast<std::size_t>(std::lower_bound(T.begin(), T.end(), t) - T.begin());
    const double f = (t - T[i - 1]) / (T[i] - T[i - 1]);
    return v[i - 1] + f * (v[i] - v[i - 1]);
}

} // namespace

bool IsHeld(const TFitPeak& peak, THeld what)
{
    switch (what) {
    case THeld::Tm:
        return peak.holdTm;
    case THeld::Et:
        return peak.holdEt;
    case THeld::b:
        return peak.holdB;
    }
    return false;
}

TFitStart StartFrom(const TFitResult& fit)
{
    TFitStart start;
    start.peaks = fit.peaks;
    start.kinetics = fit.kinetics;
    start.background = fit.background;
    start.backgroundA = fit.background ? fit.backgroundA : NAN;
    start.backgroundTheta = fit.background ? fit.backgroundTheta : NAN;
    return start;
}

TFitStart AddedPeakStart(const TMeasuredCurve& curve, const TFitResult& fit, double Tm)
{
    TFitStart start = StartFrom(fit);
    TFitPeak added;
    added.Tm = Tm;

    const double reading = ValueAt(curve.T, curve.I, Tm);
    const double left = fit.fit.size() == curve.T.size() ? reading - ValueAt(curve.T, fit.fit, Tm) : reading;
    added.Im = std::max({left, kHandPeak.leastShareOfReading * reading, kHandPeak.leastShareOfLargest * fit.largest});

    // The nearest peaks on either side: a level's E/kTm (its width) and
    // order change slowly along one material's glow curve.
    const TFitPeak* below = nullptr;
    const TFitPeak* above = nullptr;
    for (const TFitPeak& p : fit.peaks) {
        if (p.Tm <= Tm && (below == nullptr || p.Tm > below->Tm))
            below = &p;
        if (p.Tm > Tm && (above == nullptr || p.Tm < above->Tm))
            above = &p;
    }
    double ratio = 0, order = 0;
    int neighbours = 0;
    for (const TFitPeak* p : {below, above})
        if (p != nullptr && p->Tm > 0) {
            ratio += p->Et / (kBoltzmannEv * p->Tm);
            order += p->b;
            ++neighbours;
        }
    ratio = neighbours > 0 ? ratio / neighbours : kHandPeak.ratioAlone;
    added.Et = ratio * kBoltzmannEv * Tm;
    added.b = fit.kinetics->Shape() == nullptr ? 1 : neighbours > 0 ? order / neighbours : kHandPeak.orderAlone;

    start.peaks.push_back(added);
    return start;
}

TFitStart RemovedPeakStart(const TFitResult& fit, std::size_t peak)
{
    TFitStart start = StartFrom(fit);
    if (peak < start.peaks.size())
        start.peaks.erase(start.peaks.begin() + static_cast<std::ptrdiff_t>(peak));
    return start;
}

TFitStart ToggledHoldStart(const TFitResult& fit, std::size_t peak, THeld what)
{
    TFitStart start = StartFrom(fit);
    if (peak >= start.peaks.size())
        return start;
    TFitPeak& p = start.peaks[peak];
    bool& flag = what == THeld::Tm ? p.holdTm : what == THeld::Et ? p.holdEt : p.holdB;
    flag = !flag;
    return start;
}

std::vector<TMovedPeak> MovedPeaks(const TFitStart& start, const TFitResult& result)
{
    std::vector<TMovedPeak> moved;
    if (start.peaks.size() != result.peaks.size())
        return moved;
    std::vector<double> from, to;
    for (const TFitPeak& p : start.peaks)
        from.push_back(p.Tm);
    for (const TFitPeak& p : result.peaks)
        to.push_back(p.Tm);
    std::vector<std::size_t> order(to.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return to[a] < to[b]; });
    std::sort(from.begin(), from.end());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const double T = to[order[k]];
        if (std::fabs(T - from[k]) > std::max(kMovedKelvin, kMovedShare * from[k]))
            moved.push_back({order[k], from[k], T});
    }
    return moved;
}

} // namespace tsc
