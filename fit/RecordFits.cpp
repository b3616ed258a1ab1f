// SPDX-License-Identifier: MIT
#include "fit/RecordFits.h"

#include <algorithm>
#include <cmath>

#include "fit/CurveSubtraction.h"
#include "fit/ParallelFits.h"

namespace tsc {

const TCurveRecord* FindRecord(const TCurveFile& file, int number)
{
    const auto r = std::find_if(file.records.begin(), file.records.end(),
                                [number](const TCurveRecord& x) { return x.number == number; });
    return r == file.records.end() ? nullptr : &*r;
}

TMeasuredCurve LessBackground(const TCurveFile& file, const TCurveRecord& r, int background)
{
    const TCurveRecord* b = FindRecord(file, background);
    if (b == nullptr || b == &r)
        return r.Curve();
    return SubtractBackground(r.Curve(), b->Curve(), "record" + std::to_string(background));
}

std::optional<TGlobalResult> GlobalFitOfRecords(std::vector<TRateCurve> curves)
{
    if (curves.empty())
        return std::nullopt;
    const std::size_t peaks = curves.front().single.peaks.size();
    const TKineticModel* kinetics = curves.front().single.kinetics;
    std::erase_if(curves,
                  [&](const TRateCurve& c) { return c.single.peaks.size() != peaks || c.single.kinetics != kinetics; });
    const double rate = curves.front().rate;
    if (std::none_of(curves.begin(), curves.end(), [&](const TRateCurve& c) { return c.rate != rate; }))
        return std::nullopt;
    return FitGlobal(curves);
}

TRecordFitsOutcome FitRecords(const TDeconvolve& deconvolve, const std::string& name, const TCurveFile& file,
                              int background, double rate, const TDeconvolutionOptions& options,
                              const std::function<void(std::size_t, std::size_t)>& progress)
{
    TRecordFitsOutcome outcome;
    std::vector<const TCurveRecord*> glow;
    for (const TCurveRecord& r : file.records)
        if (r.glowCurve && r.number != background)
            glow.push_back(&r);
    // Each less the background first; one that shares no temperature with it
    // is not fitted, and its row says "failed".
    std::vector<TMeasuredCurve> curves;
    std::vector<bool> usable;
    for (const TCurveRecord* r : glow) {
        try {
            curves.push_back(LessBackground(file, *r, background));
            usable.push_back(true);
        } catch (const ECurveError&) {
            curves.push_back(r->Curve());
            usable.push_back(false);
        }
    }
    std::vector<const TMeasuredCurve*> fitted;
    std::vector<std::size_t> fittedAt(glow.size(), glow.size());
    for (std::size_t k = 0; k < glow.size(); ++k)
        if (usable[k]) {
            fittedAt[k] = fitted.size();
            fitted.push_back(&curves[k]);
        }
    const TFitOne fit = [&](const TMeasuredCurve& curve, int threads) {
        TDeconvolutionOptions one = options;
        one.threads = threads;
        return deconvolve(curve, one);
    };
    const std::vector<TCurveFitOutcome> outcomes = FitCurves(fitted, fit, 0, progress);
    // Stopped part way: the records fitted are kept, the others marked.
    outcome.cancelled =
        std::any_of(outcomes.begin(), outcomes.end(), [](const TCurveFitOutcome& o) { return o.interrupted; }) ||
        (options.cancel != nullptr && *options.cancel);
    std::vector<TRateCurve> rateCurves;
    for (std::size_t k = 0; k < glow.size(); ++k) {
        const TCurveRecord& r = *glow[k];
        const double recordRate = std::isfinite(r.rate) && r.rate > 0 ? r.rate : rate;
        const TCurveFitOutcome* o = fittedAt[k] < outcomes.size() ? &outcomes[fittedAt[k]] : nullptr;
        const TDeconvolution* result = o != nullptr && o->fitted ? &o->result : nullptr;
        const bool interrupted = o != nullptr && o->interrupted;
        if (result != nullptr) {
            TRecordMaxima maxima;
            maxima.rate = recordRate;
            for (const TFitPeak& p : result->fit.peaks)
                maxima.Tm.push_back(p.Tm);
            outcome.maxima.push_back(std::move(maxima));
            if (result->noise.sigma.size() == curves[k].T.size() && !result->fit.peaks.empty())
                rateCurves.push_back({curves[k], recordRate, result->noise, result->fit});
        }
        for (TTableRow& row :
             RecordTableRows(name, r, curves[k], recordRate, result, interrupted ? "interrupted" : "failed"))
            outcome.rows.push_back(std::move(row));
    }
    NumberSharedLevels(outcome.rows);
    if (!outcome.cancelled)
        outcome.global = GlobalFitOfRecords(rateCurves);
    return outcome;
}

} // namespace tsc
