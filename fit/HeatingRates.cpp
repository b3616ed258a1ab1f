// SPDX-License-Identifier: MIT
#include "fit/HeatingRates.h"

#include <exception>

namespace tsc {

THeatingRateAnalysis AnalyseHeatingRates(const std::vector<TRateCurveEntry>& curves, const TFitAtRate& fit,
                                         int escapePower)
{
    THeatingRateAnalysis a;
    std::vector<double> rates;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        try {
            a.fits.push_back(fit(curves[c].curve, curves[c].rate));
        } catch (const std::exception& e) {
            a.failure = THeatingRateFailure::FitFailed;
            a.failedCurve = c;
            a.error = e.what();
            return a;
        }
        if (a.fits.back().fit.peaks.size() != a.fits.front().fit.peaks.size()) {
            a.failure = THeatingRateFailure::CountsDiffer;
            a.failedCurve = c;
            return a;
        }
        rates.push_back(curves[c].rate);
    }
    if (a.fits.empty())
        return a;
    for (std::size_t k = 0; k < a.fits.front().fit.peaks.size(); ++k) {
        std::vector<double> Tm;
        Tm.reserve(a.fits.size());
        for (const TDeconvolution& d : a.fits)
            Tm.push_back(d.fit.peaks[k].Tm);
        a.lines.push_back(HeatingRateLine(Tm, rates, escapePower));
    }
    // The global fit's rate equation has a constant frequency factor: with
    // an escape rate ~T^power the lines alone are given.
    if (escapePower == 0) {
        std::vector<TRateCurve> set;
        set.reserve(curves.size());
        for (std::size_t c = 0; c < curves.size(); ++c)
            set.push_back({curves[c].curve, rates[c], a.fits[c].noise, a.fits[c].fit});
        a.global = FitGlobal(set);
    }
    return a;
}

} // namespace tsc
