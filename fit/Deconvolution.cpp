// SPDX-License-Identifier: MIT
#include "Deconvolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "PeakFinding.h"
#include "Smoothing.h"

namespace {

constexpr double kBoltzmannEv = 8.617333262e-5; // eV/K

// The smoothing window: about a 25th of the points, odd, 5 to 41.
int SmoothingWindow(std::size_t points) { return std::clamp(static_cast<int>(points / 25) | 1, 5, 41); }

double Largest(const std::vector<double>& v)
{
    double largest = 0;
    for (double x : v)
        largest = std::max(largest, x);
    return largest;
}

// The high-temperature half-width of a first-order peak (Chen's delta).
double HalfWidth(const TFitPeak& p) { return 0.976 * kBoltzmannEv * p.Tm * p.Tm / p.Et; }

// A new peak where the curve most exceeds the fit so far.
std::optional<TFitPeak> PeakInResidual(const TMeasuredCurve& curve, const std::vector<double>& fit)
{
    std::vector<double> residual(curve.T.size());
    for (std::size_t i = 0; i < residual.size(); ++i)
        residual[i] = curve.I[i] - (fit.empty() ? 0 : fit[i]);
    const int window = SmoothingWindow(curve.T.size());
    const TSmoothed s = SavitzkyGolay(curve.T, residual, window);
    const auto top = std::max_element(s.value.begin(), s.value.end());
    // An excess worth a peak: above 0.2 % of the curve and well above what
    // the smoothed noise of the readings (their scatter about the smoothed
    // residual) reaches by chance.
    double scatter = 0;
    for (std::size_t i = 0; i < residual.size(); ++i)
        scatter += (residual[i] - s.value[i]) * (residual[i] - s.value[i]);
    const double noise = std::sqrt(scatter / static_cast<double>(residual.size())) / std::sqrt(double(window));
    if (!(*top > 0.002 * Largest(curve.I)) || !(*top > 4 * noise))
        return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(top - s.value.begin());
    const double Tm = curve.T[i];
    return TFitPeak{*top, Tm, ChenEnergy(curve.T, s.value, Tm, *top), 1.5};
}

TFitPeak StartFromCandidate(const TPeakCandidate& c) { return TFitPeak{c.height, c.Tm, c.Et, 1.5}; }

struct TSearch {
    const TMeasuredCurve& curve;
    const TDeconvolutionOptions& options;
    bool background;
    std::vector<TPeakCandidate> candidates;
};

// The fit with one more peak than `previous`: from the next unused candidate
// and from the largest excess of the curve over the previous fit, the better
// sound one (or the better one when neither is sound).
std::optional<TFitResult> AddPeak(const TSearch& search, const TFitResult* previous, std::size_t& usedCandidates)
{
    std::vector<TFitPeak> base = previous != nullptr ? previous->peaks : std::vector<TFitPeak>{};
    std::vector<TFitStart> starts;
    std::vector<bool> fromCandidate;
    if (usedCandidates < search.candidates.size()) {
        TFitStart start{base, search.options.general, search.background};
        start.peaks.push_back(StartFromCandidate(search.candidates[usedCandidates]));
        starts.push_back(start);
        fromCandidate.push_back(true);
    }
    const std::optional<TFitPeak> extra =
        PeakInResidual(search.curve, previous != nullptr ? previous->fit : std::vector<double>{});
    if (extra) {
        TFitStart start{base, search.options.general, search.background};
        start.peaks.push_back(*extra);
        starts.push_back(start);
        fromCandidate.push_back(false);
    }
    std::optional<TFitResult> best;
    bool bestSound = false, bestFromCandidate = false;
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const TFitResult fit = FitGlowCurve(search.curve, starts[s]);
        if (!fit.usable)
            continue;
        const bool sound = Unsoundness(fit, search.curve).empty();
        if (!best || (sound && !bestSound) || (sound == bestSound && fit.ssr < best->ssr)) {
            best = fit;
            bestSound = sound;
            bestFromCandidate = fromCandidate[s];
        }
    }
    if (best && bestFromCandidate)
        ++usedCandidates;
    return best;
}

bool Sound(const TFitResult& fit, const TMeasuredCurve& curve) { return fit.usable && Unsoundness(fit, curve).empty(); }

// The fit from the K highest candidates at once.
TFitResult FitCandidates(const TSearch& search, std::size_t K)
{
    TFitStart start{{}, search.options.general, search.background};
    for (std::size_t k = 0; k < K; ++k)
        start.peaks.push_back(StartFromCandidate(search.candidates[k]));
    return FitGlowCurve(search.curve, start);
}

// The fit without its smallest component (by Im), refitted.
TFitResult DropSmallest(const TSearch& search, const TFitResult& fit)
{
    TFitStart start{fit.peaks, search.options.general, search.background};
    const auto smallest = std::min_element(start.peaks.begin(), start.peaks.end(),
                                           [](const TFitPeak& a, const TFitPeak& b) { return a.Im < b.Im; });
    start.peaks.erase(smallest);
    return FitGlowCurve(search.curve, start);
}

TDeconvolution Search(const TSearch& search)
{
    const std::size_t N = search.curve.T.size();
    const int perPeak = search.options.general ? 4 : 3;
    const int extra = search.background ? 2 : 0;
    const int affordable =
        static_cast<int>((N - 1 - static_cast<std::size_t>(extra)) / static_cast<std::size_t>(perPeak));
    const int target = search.options.peaks;
    const int limit = std::min(target > 0 ? target : search.options.maxPeaks, affordable);
    if (limit < 1)
        throw ECurveError(0, "too few points for a peak");

    // First the peaks the curve shows, all at once; where that fit is not
    // sound, peak by peak from the highest.
    std::size_t used = std::min<std::size_t>(search.candidates.size(), static_cast<std::size_t>(limit));
    std::optional<TFitResult> current;
    if (used > 0) {
        current = FitCandidates(search, used);
        // A background the curve does not have: no search around it.
        if (search.background && current->backgroundAtBound)
            return {*current, InformationCriterion(*current, N)};
        if (!Sound(*current, search.curve) && used > 1)
            current.reset();
    }
    if (!current) {
        used = 0;
        std::optional<TFitResult> built;
        const int upTo = std::max<int>(
            1, static_cast<int>(std::min<std::size_t>(search.candidates.size(), static_cast<std::size_t>(limit))));
        std::optional<TFitResult> lastSound;
        for (int K = 1; K <= upTo; ++K) {
            std::optional<TFitResult> next = AddPeak(search, built ? &*built : nullptr, used);
            if (!next)
                break;
            built = next;
            if (!Sound(*built, search.curve))
                break;
            lastSound = built;
        }
        current = lastSound ? lastSound : built;
    }
    if (!current)
        throw ECurveError(0, "no peak could be fitted to this curve");

    if (target > 0) {
        // Fewer candidates than asked for: add peaks where the curve exceeds the fit.
        while (static_cast<int>(current->peaks.size()) < target) {
            std::optional<TFitResult> next = AddPeak(search, &*current, used);
            if (!next) {
                // Nothing left unexplained: the largest component split in two.
                TFitStart start{current->peaks, search.options.general, search.background};
                const auto largest = std::max_element(start.peaks.begin(), start.peaks.end(),
                                                      [](const TFitPeak& a, const TFitPeak& b) { return a.Im < b.Im; });
                TFitPeak other = *largest;
                largest->Tm -= 0.3 * HalfWidth(*largest);
                other.Tm += 0.3 * HalfWidth(other);
                largest->Im *= 0.5;
                other.Im *= 0.5;
                start.peaks.push_back(other);
                next = FitGlowCurve(search.curve, start);
            }
            current = next;
        }
        return {*current, InformationCriterion(*current, N)};
    }

    // The automatic choice: drop components while that improves the
    // criterion, then add them while it does (two misses in a row end it).
    std::optional<TDeconvolution> best;
    if (Sound(*current, search.curve))
        best = TDeconvolution{*current, InformationCriterion(*current, N)};
    std::optional<TFitResult> fewer = current;
    while (fewer->peaks.size() > 1) {
        const TFitResult dropped = DropSmallest(search, *fewer);
        if (!Sound(dropped, search.curve))
            break;
        const double bic = InformationCriterion(dropped, N);
        if (best && bic >= best->bic)
            break;
        best = TDeconvolution{dropped, bic};
        fewer = dropped;
    }
    int misses = 0;
    std::optional<TFitResult> more = best ? best->fit : *current;
    while (static_cast<int>(more->peaks.size()) < limit) {
        std::optional<TFitResult> next = AddPeak(search, &*more, used);
        if (!next)
            break;
        more = next;
        const double bic = InformationCriterion(*more, N);
        if (Sound(*more, search.curve) && (!best || bic < best->bic - 1e-9)) {
            best = TDeconvolution{*more, bic};
            misses = 0;
        } else if (++misses >= 2) {
            break;
        }
    }
    if (best)
        return *best;
    return {*current, InformationCriterion(*current, N)};
}

} // namespace

double InformationCriterion(const TFitResult& fit, std::size_t points)
{
    const double n = static_cast<double>(points);
    // Below a part in 1e10 of the largest reading per point the residuals are
    // rounding, not misfit: fits that good count as equal.
    const double floor = n * (1e-10 * fit.largest) * (1e-10 * fit.largest);
    const double ssr = std::max(fit.ssr, floor);
    return n * std::log(ssr / n) + fit.parameters * std::log(n);
}

std::string Unsoundness(const TFitResult& fit, const TMeasuredCurve& curve)
{
    if (fit.atBound)
        return "a component is stuck at a bound";
    const double largest = Largest(curve.I);
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TFitPeak& p = fit.peaks[k];
        if (!(p.Im > 5e-3 * largest))
            return "a component is empty";
        if (p.Tm < curve.T.front() || p.Tm > curve.T.back())
            return "a component peaks outside the measured range";
        // Trap levels have E / kTm between about 10 and 45 (escape
        // frequencies up to about 1e16 Hz at 1 K/s); far outside, a
        // component is following noise or a background, not a level.
        const double ratio = p.Et / (kBoltzmannEv * p.Tm);
        if (ratio < 8 || ratio > 50)
            return "a component is too narrow or too wide for a trap level";
        for (std::size_t j = 0; j < k; ++j) {
            const TFitPeak& q = fit.peaks[j];
            if (std::fabs(p.Tm - q.Tm) < 0.25 * std::min(HalfWidth(p), HalfWidth(q)))
                return "two components describe one peak";
        }
    }
    return {};
}

TDeconvolution Deconvolve(const TMeasuredCurve& curve, const TDeconvolutionOptions& options)
{
    const std::size_t N = curve.T.size();
    const std::size_t smallest = static_cast<std::size_t>((options.general ? 4 : 3) * std::max(options.peaks, 1)) +
                                 (options.background == TBackgroundChoice::Exponential ? 2 : 0);
    if (N <= smallest)
        throw ECurveError(0, "the curve has " + std::to_string(N) + " points, too few for the " +
                                 std::to_string(smallest) + " parameters of the model");

    std::vector<TPeakCandidate> candidates;
    const TSmoothed smoothed = SavitzkyGolay(curve.T, curve.I, SmoothingWindow(N));
    if (options.startTm.empty()) {
        candidates = FindPeaks(curve.T, smoothed);
    } else {
        for (double Tm : options.startTm) {
            const std::size_t i = std::min<std::size_t>(
                static_cast<std::size_t>(std::lower_bound(curve.T.begin(), curve.T.end(), Tm) - curve.T.begin()),
                N - 1);
            const double height = std::max(smoothed.value[i], 1e-3 * Largest(curve.I));
            candidates.push_back({Tm, height, ChenEnergy(curve.T, smoothed.value, Tm, height), false});
        }
    }

    std::vector<bool> backgrounds;
    if (options.background != TBackgroundChoice::Exponential)
        backgrounds.push_back(false);
    if (options.background != TBackgroundChoice::None)
        backgrounds.push_back(true);
    std::optional<TDeconvolution> best;
    for (bool background : backgrounds) {
        if (background && N <= smallest + 2)
            continue;
        const TDeconvolution d = Search({curve, options, background, candidates});
        const bool sound = Unsoundness(d.fit, curve).empty();
        const bool bestSound = best && Unsoundness(best->fit, curve).empty();
        if (!best || (sound && !bestSound) || (sound == bestSound && d.bic < best->bic))
            best = d;
    }
    // Peaks numbered by rising Tm.
    std::sort(best->fit.peaks.begin(), best->fit.peaks.end(),
              [](const TFitPeak& a, const TFitPeak& b) { return a.Tm < b.Tm; });
    return *best;
}
