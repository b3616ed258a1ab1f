// SPDX-License-Identifier: MIT
#include "fit/Deconvolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "fit/GlowModel.h"
#include "fit/KineticModel.h"
#include "fit/PeakFinding.h"
#include "fit/Smoothing.h"

namespace tsc {

namespace {

// The tuning numbers of the search, each with its reason.
struct TSearchSettings {
    // A component below this fraction of the largest reading explains
    // nothing a reading can show: the fit has one component too many.
    double emptyHeight = 1e-3;
    // Two components closer than this fraction of Chen's half-width describe
    // one peak.
    double samePeak = 0.1;
    // Excesses of the residual tried as the next peak at each step (the largest).
    std::size_t residualStarts = 2;
    // Unused candidates tried as the next peak at each step (the highest).
    int candidateStarts = 2;
    // The candidates are fitted all at once (AutomaticCount) only where
    // there are at most this many.  More are mostly a noisy curve's
    // wiggles: those fits (of up to 13 components) took 4-5 % of the
    // development and stress sets' time, and described the curve once, on
    // a stress curve of 8 peaks (12 candidates), from where shrinking took
    // 4.4 s to reach the 4 components that growth reaches in 1.7 s (FOM
    // 1.34 % there, 1.36 % by growth).
    std::size_t candidatesAtOnce = 9;
    // Placements of a new component fitted whole (the best ones; on the
    // noise-free stress curves two found the right count in 56 % of them,
    // three in 88 %).
    std::size_t wholeFits = 3;
    // ...the first of them (the best placement's) in full, the others given
    // up where, like a hopeless trial below, they stall this factor above it
    // after trialHopelessAfter iterations: falling by less than 1 % in five,
    // the 55 iterations a judged search fit has left would lower them by
    // about a tenth.  Every result of the development and stress sets is
    // the same with it (one noise-free curve's FOM moved at the 1e-14
    // level); the reference curves' automatic counts take 7 % less.
    double wholeHopeless = 1.2;
    // The automatic count stops after this many added peaks in a row that
    // do not lower the criterion: one where the residual is already noise,
    // more while it holds structure (a pair of overlapping peaks may need
    // both before either pays).
    int misses = 1;
    int missesWhileStructured = 3;
    // On a noise-free curve, whose residual is the model's last detail, two.
    int missesNoiseFree = 2;
    // A residual is noise-like when its sign runs are no fewer than this
    // many standard deviations below what independent noise gives.
    double runsZ = -3;
    // Below this reduced chi-square the residual is well inside the noise
    // and its runs do not count.
    double quietChi2 = 0.25;
    // There, one more component must cut the chi-square by this factor
    // (halve the residual) to be kept...
    double materialFactor = 4;
    // ...and the misfit must be more than rounding: a chi-square per point
    // above this (residuals above a thousandth of the noise floor).
    double roundingChi2 = 1e-6;
    // A fit is good enough to skip the slow growth when its reduced
    // chi-square is within this many of its standard deviations of 1.
    double chi2Sigmas = 3;
    // A fit with one component fewer is fitted whole only where its
    // placement (20 iterations from the others' values) reached within this
    // factor of the chi-square it needs to win; further off, the whole fit's
    // 150 iterations do not close the gap.  On the 4-peak bench curve the
    // 3-peak fits that could never win took 92 % of an automatic count.
    double hopelessPlacement = 10;
    // ...and its placement is given up after a few iterations
    // (TFitStart::kHopelessIterations) where it is still this factor off:
    // there the 3-peak placements of the 4-peak bench curve stood six orders
    // of magnitude above what they needed.
    double hopelessEarly = 1000;
    // Whole fits of a count judged against the error model stop after this
    // many iterations (the final polish keeps its own limit).  Their minima
    // need only tell counts apart at the error model's coarser resolution;
    // the fits that ran on to 150 were wandering between near-equal splits
    // of one peak.  On the development set 70 gave the same counts as 150
    // (40 did not) in 0.54-0.85 of the time.
    int judgedSearchIterations = 70;
    // A component whose energy is not determined is still kept where the
    // others cannot take up its glow: leaving it out would raise the FOM
    // by more than this many points (it holds about a percent of the glow).
    // On the development set's measured curves the components left out
    // raised it by 0.1-0.9, the flint's 530 K hump (a real, broad level)
    // by 1.2-1.7.
    double visibleGlow = 1.0;
    // The kinetic models beyond first and general order are tried with up
    // to this many components of an automatic count (OtherKinetics).
    std::size_t otherKineticsUpTo = 2;
    // ...first on every k-th reading, about this many of them, where a
    // distribution of depths costs a hundred first-order peaks.  On the
    // development set (250-1000 readings) the trials then take a tenth of a
    // second or two, where on every reading the distributions alone took up
    // to 4.8 s a curve; the models chosen differed from those of the trials
    // on every reading only where two lay within 3 of each other in BIC.
    std::size_t trialReadings = 100;
    // ...and the best of them again on every reading, from where it ended,
    // where its chi-square there came within this factor of what it needs
    // to win: the refit on every reading gains a little, not a factor.  On
    // kitis_03 and a flint curve, where no other model won, the trials
    // stood 5-30 times above it.
    double trialMargin = 2;
    // ...and a trial still this factor above that after this many
    // iterations, its chi-square fallen by less than this fraction over the
    // last five, is given up.  On the development set every trial had come
    // within a tenth of its end by its fifteenth iteration (after climbing
    // down from up to a million times it in the first five); those that
    // ended within the margin then crawled on for 20-50 iterations, and
    // those far outside it, up to 300 times what they needed, as long.  A
    // noise-free curve of a Gaussian distribution's one-component trial
    // still stood thousands of times above it at the tenth, falling fast,
    // and won.
    double trialHopeless = 3;
    int trialHopelessAfter = 15;
    double trialStall = 0.01;
    // ...and a trial on every k-th reading stops after this many iterations:
    // it only ranks the models, the best being refitted on every reading
    // from where it ended.  With 4 components given on kitis_16, an
    // exponential distribution's trial crawled down by 0.1 % every five
    // iterations to the solver's limit of 150, a third of the curve's time,
    // and lost to another model.  On the development set the limit moves no
    // count or model (values by at most 0.0015 standard errors).
    int trialIterations = 60;
    // A maximum of the smoothed curve counts as separate from its neighbour
    // (SeparateMaxima) above this fraction of the largest, where the curve
    // falls below this fraction of the lower between them: well clear of
    // the wiggles noise leaves in a smoothed tail, and of the dip between
    // a peak and a shoulder.
    double separateMaximum = 0.1, separatingDip = 0.5;
    // A search without the background gives up, and keeps no result, once
    // its best criterion trails by more than this what the searches with
    // the background reached with fewer components: 10 in BIC is very
    // strong evidence against it.  On a reader's TL record of 100 channels
    // over a dark count, the background-free searches, adding broad peaks
    // for the dark count up to seven of them, took 97 % of the fit.  With
    // it the development set's 44 decompositions are the same to the last
    // digit of their FOMs, and three of the stress set's 100 automatic
    // counts differ (one better, two a few thousandths of a point worse).
    // Compared at the same count instead, a search that trailed at one
    // count came back at the next on one of the stress set's curves.
    double rivalMargin = 10;
    // Components tried beyond the error model's count to see whether the
    // curve can be described to its readings' own noise (ExactWithMore).
    // On the stress set's noisy curves (exact model plus noise) the ones the
    // error model left short were short by one or two; but every
    // decomposition this replaced there had one more component.  Those
    // with two more that reached the noise (five on the stress set, two on
    // the development set) each held a component whose energy the curve
    // leaves open, and were not taken; trying them took 7 % of the
    // development set's time.
    int exactExtra = 1;
    // A new component's E/kTm is kept within these (Chen's relations on a
    // residual can give anything).
    double startRatioLow = 12, startRatioHigh = 80;
    // E/kTm of a trap level in a solid: frequency factors from about 1e3 to
    // 1e22 Hz at usual heating rates.  Outside, a component is flagged.
    double plausibleRatioLow = 10, plausibleRatioHigh = 60;
};
constexpr TSearchSettings kSettings;

double Largest(const std::vector<double>& v)
{
    double largest = 0;
    for (double x : v)
        largest = std::max(largest, x);
    return largest;
}

// How far a deconvolution got, told to the caller's progress function from
// whichever search thread made the step.
class TProgressSink {
public:
    explicit TProgressSink(const TDeconvolutionOptions& options) : options_(options) {}
    const std::atomic<bool>* Cancel() const { return options_.cancel; }
    void FitDone() { Tell(1, 0); }
    void Reached(int components) { Tell(0, components); }

private:
    void Tell(int fits, int components)
    {
        if (!options_.progress)
            return;
        const std::lock_guard<std::mutex> lock(mutex_);
        progress_.fits += fits;
        progress_.components = std::max(progress_.components, components);
        options_.progress(progress_);
    }

    const TDeconvolutionOptions& options_;
    std::mutex mutex_;
    TSearchProgress progress_;
};

// What one search saw of the criterion: the lowest BIC of a whole fit with
// each number of components (NAN where none was fitted), and whether the
// growth stopped at its limit rather than by the criterion.
struct TCountLog {
    std::vector<double> bic = std::vector<double>(kMaxPeaks + 2, NAN);
    bool atLimit = false;
    // The growth stopped where no fit with more components could lower the
    // criterion (BeyondReach), without fitting them.
    bool beyondReach = false;
    // The search's result, where it describes the curve within the error
    // model: its count and criterion (none: SIZE_MAX).
    std::size_t described = SIZE_MAX;
    double describedBic = NAN;
    void Saw(const TFitResult& fit)
    {
        const std::size_t k = fit.peaks.size();
        if (fit.usable && k < bic.size() && !(bic[k] <= fit.bic))
            bic[k] = fit.bic;
    }
    // The best criterion seen with at most k components (infinite: none).
    double BestUpTo(std::size_t k) const
    {
        double best = INFINITY;
        for (std::size_t j = 0; j <= k && j < bic.size(); ++j)
            if (bic[j] < best)
                best = bic[j];
        return best;
    }
};

struct TContext {
    const TMeasuredCurve& curve;
    const TNoise& noise;
    const TKineticModel* kinetics;
    bool background;
    int threads;
    std::vector<TPeakCandidate> candidates;
    double largest;
    TProgressSink* sink = nullptr;
    int escapePower = 0;
    TCountLog* log = nullptr; // the search's own, filled from its thread
    // The background may be chosen (with it or without, by the criterion).
    bool backgroundOffered = false;
    // The finished searches a search without the background must keep up
    // with (TSearchSettings::rivalMargin); empty: none.
    std::vector<const TCountLog*> rivals = {};
    // Threads a search run beside this one lends it once it has finished
    // (null: none).  Each fit is the same on any number of threads.
    const std::atomic<int>* lent = nullptr;
    // The whole curve's smoothing, where it is computed already (null: a
    // thinned copy, or not at hand).
    const TSmoothed* smooth = nullptr;
};

// The smoothing of `c`'s curve with SmoothingWindow: the one at hand, or
// computed into `own`.
const TSmoothed& SmoothingOf(const TContext& c, TSmoothed& own)
{
    if (c.smooth != nullptr && c.smooth->value.size() == c.curve.T.size())
        return *c.smooth;
    own = SavitzkyGolay(c.curve.T, c.curve.I, SmoothingWindow(c.curve.T.size()));
    return own;
}

bool NoiseLike(const TContext& c, const TFitResult& fit);
bool Valid(const TContext& c, const TFitResult& fit);

// Whether the fit of the candidates at once, `all`, stays far behind (by
// the margin) a rival that describes the curve within the error model with
// as many components, without doing so itself.  On a reader's record of two
// peaks over a dark count, the searches without the background then grew
// from one component up to the rival's count for nothing: 60 % of the
// record's fit.
bool FarBehindAtOnce(const TContext& c, const TFitResult& all)
{
    for (const TCountLog* log : c.rivals)
        if (all.peaks.size() == log->described && all.bic > log->describedBic + kSettings.rivalMargin &&
            Valid(c, all) && !NoiseLike(c, all))
            return true;
    return false;
}

// Whether the search in `c`, having grown to `count` components with
// `best` the best so far, trails by more than the margin what a rival
// reached with fewer components; or has grown to the count with which a
// rival's result describes the curve within the error model, and trails
// it without doing so itself.  None of its fits with more components could
// be chosen then (the fewest that describe the curve win), and those it
// has cannot win against that rival.
bool FarBehind(const TContext& c, const TFitResult& best, std::size_t count)
{
    if (count == 0)
        return false;
    double rival = INFINITY;
    for (const TCountLog* log : c.rivals) {
        rival = std::min(rival, log->BestUpTo(count - 1));
        if (count >= log->described && best.bic > log->describedBic && !NoiseLike(c, best))
            return true;
    }
    return best.bic > rival + kSettings.rivalMargin;
}

void Saw(const TContext& c, const TFitResult& fit)
{
    if (c.log != nullptr && Valid(c, fit))
        c.log->Saw(fit);
}

// One fit of the search: stopped when the caller cancels, counted for its
// progress.
TFitResult Fit(const TContext& c, TFitStart start)
{
    if (c.sink != nullptr)
        start.cancel = c.sink->Cancel();
    TFitResult fit = FitGlowCurve(c.curve, c.noise, start);
    if (c.sink != nullptr)
        c.sink->FitDone();
    return fit;
}

// Fits every start, on up to `threads` threads; results in the order of the starts.
std::vector<TFitResult> FitAll(const TContext& c, const std::vector<TFitStart>& starts)
{
    std::vector<TFitResult> results(starts.size());
    const int available = c.threads + (c.lent != nullptr ? c.lent->load() : 0);
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(available), starts.size()));
    if (threads == 1) {
        for (std::size_t s = 0; s < starts.size(); ++s)
            results[s] = Fit(c, starts[s]);
        return results;
    }
    std::vector<std::future<void>> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.push_back(std::async(std::launch::async, [&, t] {
            for (std::size_t s = t; s < starts.size(); s += threads)
                results[s] = Fit(c, starts[s]);
        }));
    for (std::future<void>& w : workers)
        w.get();
    return results;
}

// The Wald-Wolfowitz runs test on the residual's signs: how many standard
// deviations the number of runs lies from what independent noise gives
// (strongly negative: long runs, structure left in the residual).
double RunsZ(const TMeasuredCurve& curve, const TFitResult& fit)
{
    double positive = 0, negative = 0, runs = 0;
    int last = 0;
    for (std::size_t i = 0; i < curve.T.size(); ++i) {
        const double r = curve.I[i] - fit.fit[i];
        const int sign = r > 0 ? 1 : r < 0 ? -1 : 0;
        if (sign == 0)
            continue;
        (sign > 0 ? positive : negative) += 1;
        if (sign != last)
            runs += 1;
        last = sign;
    }
    const double n = positive + negative;
    if (positive == 0 || negative == 0 || n < 3)
        return 0;
    const double mean = 2 * positive * negative / n + 1;
    const double variance = (mean - 1) * (mean - 2) / (n - 1);
    return variance > 0 ? (runs - mean) / std::sqrt(variance) : 0;
}

// The residual is what noise leaves: the reduced chi-square near 1 (or
// below, as on a noise-free curve) and no long runs of one sign.
bool NoiseLike(const TContext& c, const TFitResult& fit)
{
    const double dof = static_cast<double>(fit.points) - fit.parameters;
    if (!(dof > 0))
        return true;
    const bool chi2Fine = fit.chi2Reduced <= 1 + kSettings.chi2Sigmas * std::sqrt(2 / dof);
    // Well inside the noise (a noise-free curve fitted to its floor) the
    // residual's runs are rounding and model detail, not peaks; and where
    // the error model counts the model's own inexactness, a residual within
    // it is expected to run in long smooth stretches.
    return chi2Fine &&
           (fit.chi2Reduced < kSettings.quietChi2 || c.noise.modelError > 0 || RunsZ(c.curve, fit) > kSettings.runsZ);
}

// Every component holds something, inside the measured range and apart from
// the others: a fit with K real components, not K - 1 and a ghost.
bool Valid(const TContext& c, const TFitResult& fit)
{
    if (!fit.usable)
        return false;
    if (fit.background && fit.backgroundAtBound && fit.peaks.empty())
        return false;
    const double range = c.curve.T.back() - c.curve.T.front();
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TFitPeak& p = fit.peaks[k];
        if (!(p.Im > kSettings.emptyHeight * c.largest))
            return false;
        if (p.Tm < c.curve.T.front() - 0.05 * range || p.Tm > c.curve.T.back() + 0.05 * range)
            return false;
        // Beyond the last reading a rising signal is the background's where
        // one may be fitted: a component there would stand for it (its
        // maximum unseen, its energy resting on one flank).
        if (c.backgroundOffered && c.noise.modelError > 0 && p.Tm > c.curve.T.back())
            return false;
        // A width at its bound: the component stands for something else
        // (a background, a step, a spike), not a trap level.
        const double ratio = p.Et / (kBoltzmannEv * p.Tm);
        if (!p.holdEt && (ratio <= kMinRatio * 1.001 || ratio >= kMaxRatio * 0.999))
            return false;
        for (std::size_t j = 0; j < k; ++j) {
            const TFitPeak& q = fit.peaks[j];
            if (std::fabs(p.Tm - q.Tm) <
                kSettings.samePeak * std::min(ChenHalfWidth(p.Tm, p.Et), ChenHalfWidth(q.Tm, q.Et)))
                return false;
        }
    }
    return true;
}

// A new component's shape parameter: its model's start (KineticModel.h);
// 1.3 without one (first order, where it is unused), as general order's.
double StartShape(const TContext& c)
{
    const TShapeParameter* shape = c.kinetics->Shape();
    return shape != nullptr ? shape->start : 1.3;
}

double StartEnergy(double Tm, double chen)
{
    const double kT = kBoltzmannEv * Tm;
    return std::clamp(chen, kSettings.startRatioLow * kT, kSettings.startRatioHigh * kT);
}

// New components where the curve most exceeds the fit, measured in noise
// standard deviations (so that a small excess on a quiet tail counts as much
// as a large one on a noisy top): the largest excesses, each a local maximum
// of the smoothed residual away from the others; none where the fit leaves
// no excess.
std::vector<TFitPeak> PeaksInResidual(const TContext& c, const std::vector<double>& fit, std::size_t count)
{
    const std::size_t n = c.curve.T.size();
    std::vector<double> residual(n);
    for (std::size_t i = 0; i < n; ++i)
        residual[i] = c.curve.I[i] - (fit.empty() ? 0 : fit[i]);
    const int window = SmoothingWindow(n);
    const TSmoothed s = SavitzkyGolay(c.curve.T, residual, window);
    std::vector<std::size_t> tops;
    for (std::size_t i = 0; i < n; ++i) {
        const double z = s.value[i] / c.noise.sigma[i];
        const bool left = i == 0 || z >= s.value[i - 1] / c.noise.sigma[i - 1];
        const bool right = i + 1 == n || z > s.value[i + 1] / c.noise.sigma[i + 1];
        if (z > 0 && left && right)
            tops.push_back(i);
    }
    std::stable_sort(tops.begin(), tops.end(), [&](std::size_t a, std::size_t b) {
        return s.value[a] / c.noise.sigma[a] > s.value[b] / c.noise.sigma[b];
    });
    std::vector<TFitPeak> peaks;
    std::vector<std::size_t> taken;
    for (std::size_t i : tops) {
        if (peaks.size() >= count)
            break;
        bool apart = true;
        for (std::size_t j : taken)
            apart = apart && (i > j ? i - j : j - i) > 2 * static_cast<std::size_t>(window);
        if (!apart)
            continue;
        taken.push_back(i);
        const double Tm = c.curve.T[i];
        peaks.push_back(
            TFitPeak{s.value[i], Tm, StartEnergy(Tm, ChenEnergy(c.curve.T, s.value, Tm, s.value[i])), StartShape(c)});
    }
    return peaks;
}

TFitPeak FromCandidate(const TContext& c, const TPeakCandidate& p)
{
    return TFitPeak{p.height, p.Tm, StartEnergy(p.Tm, p.Et), StartShape(c)};
}

// Whether a candidate is already described by a component of the fit.
bool Covered(const TPeakCandidate& candidate, const std::vector<TFitPeak>& peaks)
{
    for (const TFitPeak& p : peaks)
        if (std::fabs(candidate.Tm - p.Tm) < 0.5 * ChenHalfWidth(p.Tm, p.Et))
            return true;
    return false;
}

TFitStart StartWith(const TContext& c, std::vector<TFitPeak> peaks, const TFitResult* from,
                    TFitStart::TPrecision precision)
{
    TFitStart start{std::move(peaks), c.kinetics, c.background};
    start.escapePower = c.escapePower;
    if (from != nullptr && from->background && !from->backgroundAtBound) {
        start.backgroundA = from->backgroundA;
        start.backgroundTheta = from->backgroundTheta;
        start.backgroundOffset = from->backgroundOffset;
    }
    start.precision = precision;
    if (precision == TFitStart::TPrecision::Search && c.noise.modelError > 0)
        start.maxIterations = kSettings.judgedSearchIterations;
    return start;
}

// The widest component (lowest E/kTm) as two narrower ones either side.
std::optional<std::vector<TFitPeak>> SplitWidest(const std::vector<TFitPeak>& peaks)
{
    if (peaks.empty())
        return std::nullopt;
    const auto widest = std::min_element(
        peaks.begin(), peaks.end(), [](const TFitPeak& a, const TFitPeak& b) { return a.Et / a.Tm < b.Et / b.Tm; });
    std::vector<TFitPeak> split = peaks;
    TFitPeak& left = split[static_cast<std::size_t>(widest - peaks.begin())];
    TFitPeak right = left;
    const double shift = 0.5 * ChenHalfWidth(left.Tm, left.Et);
    left.Tm -= shift;
    right.Tm += shift;
    left.Et *= 1.4;
    right.Et *= 1.4;
    left.Im *= 0.6;
    right.Im *= 0.6;
    split.push_back(right);
    return split;
}

bool Better(const TContext& c, const TFitResult& a, const std::optional<TFitResult>& b)
{
    if (!b)
        return true;
    const bool va = Valid(c, a), vb = Valid(c, *b);
    if (va != vb)
        return va;
    // Well inside the noise (a noise-free curve near its floor) the
    // criterion's penalty outweighs any gain: there the model with more
    // parameters is preferred only where it cuts the chi-square by a
    // material factor, and the misfit it cuts is more than rounding.
    const bool quiet = c.noise.atFloor && std::min(a.chi2Reduced, b->chi2Reduced) < kSettings.quietChi2;
    if (quiet && a.parameters != b->parameters) {
        const TFitResult& more = a.parameters > b->parameters ? a : *b;
        const TFitResult& fewer = a.parameters > b->parameters ? *b : a;
        const bool moreWins = more.chi2 * kSettings.materialFactor < fewer.chi2 &&
                              fewer.chi2 > kSettings.roundingChi2 * static_cast<double>(fewer.points);
        return (&more == &a) == moreWins;
    }
    return a.bic < b->bic;
}

// The same components to a millionth of each value (in any order of
// search: placements keep the order they were given).
bool Same(const std::vector<TFitPeak>& a, const std::vector<TFitPeak>& b)
{
    if (a.size() != b.size())
        return false;
    const auto near = [](double x, double y) {
        return std::fabs(x - y) <= 1e-6 * std::max(std::fabs(x), std::fabs(y));
    };
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!near(a[k].Im, b[k].Im) || !near(a[k].Tm, b[k].Tm) || !near(a[k].Et, b[k].Et) || !near(a[k].b, b[k].b))
            return false;
    return true;
}

// Placements first: each start's new components fitted with the others
// held, which costs little; the best two placements are then fitted whole
// and the better kept.  Nothing when none is usable.  A placement whose
// chi-square is above `hopeless` is not fitted whole: it cannot win what
// the caller fits it for.
std::optional<TFitResult> BestOf(const TContext& c, const std::vector<TFitStart>& starts, double hopeless = INFINITY)
{
    const std::vector<TFitResult> placed = FitAll(c, starts);
    std::vector<std::size_t> order;
    for (std::size_t s = 0; s < placed.size(); ++s)
        if (placed[s].usable && !(placed[s].chi2 > hopeless))
            order.push_back(s);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return placed[a].chi2 < placed[b].chi2; });
    // Two placements that reached the same start would give the same whole
    // fit: the next one is fitted instead.
    std::vector<TFitStart> whole;
    for (std::size_t k = 0; k < order.size() && whole.size() < kSettings.wholeFits; ++k) {
        const std::vector<TFitPeak>& peaks = placed[order[k]].peaks;
        const bool seen =
            std::any_of(whole.begin(), whole.end(), [&](const TFitStart& w) { return Same(w.peaks, peaks); });
        if (!seen)
            whole.push_back(StartWith(c, peaks, &placed[order[k]], TFitStart::TPrecision::Search));
    }
    // The best placement's fit first; the others are given up where they
    // stall far above it.
    std::vector<TFitResult> fitted;
    if (!whole.empty()) {
        fitted.push_back(Fit(c, whole.front()));
        std::vector<TFitStart> rest(whole.begin() + 1, whole.end());
        if (Valid(c, fitted.front()))
            for (TFitStart& start : rest) {
                start.hopelessChi2 = kSettings.wholeHopeless * fitted.front().chi2;
                start.hopelessAfter = kSettings.trialHopelessAfter;
                start.hopelessStall = kSettings.trialStall;
            }
        for (TFitResult& r : FitAll(c, rest))
            fitted.push_back(std::move(r));
    }
    std::optional<TFitResult> best;
    for (const TFitResult& r : fitted) {
        Saw(c, r);
        if (r.usable && Better(c, r, best))
            best = r;
    }
    return best;
}

// The fit with one more component than `previous` (or the first one): the
// best of the residual's largest excess, the highest unused candidates, and
// the widest component split in two.
std::optional<TFitResult> Grow(const TContext& c, const TFitResult* previous)
{
    const std::vector<TFitPeak> base = previous != nullptr ? previous->peaks : std::vector<TFitPeak>{};
    const auto placement = [&](std::vector<TFitPeak> peaks, std::size_t frozen) {
        TFitStart start = StartWith(c, std::move(peaks), previous, TFitStart::TPrecision::Placement);
        start.frozenPeaks = frozen;
        return start;
    };
    std::vector<TFitStart> starts;
    for (const TFitPeak& extra :
         PeaksInResidual(c, previous != nullptr ? previous->fit : std::vector<double>{}, kSettings.residualStarts)) {
        std::vector<TFitPeak> peaks = base;
        peaks.push_back(extra);
        starts.push_back(placement(peaks, base.size()));
    }
    int tried = 0;
    for (const TPeakCandidate& candidate : c.candidates) {
        if (tried >= kSettings.candidateStarts)
            break;
        if (Covered(candidate, base))
            continue;
        std::vector<TFitPeak> peaks = base;
        peaks.push_back(FromCandidate(c, candidate));
        starts.push_back(placement(peaks, base.size()));
        ++tried;
    }
    if (const std::optional<std::vector<TFitPeak>> split = SplitWidest(base))
        starts.push_back(placement(*split, base.size() - 1));
    if (starts.empty())
        return std::nullopt;
    if (c.sink != nullptr)
        c.sink->Reached(static_cast<int>(base.size()) + 1);
    return BestOf(c, starts);
}

// The largest chi-square with which a fit of `parameters` parameters could
// still be Better than `rival`; infinite where any valid fit would be.
double ChiSquareToBeat(const TContext& c, const TFitResult& rival, int parameters)
{
    if (!Valid(c, rival))
        return INFINITY;
    const double N = static_cast<double>(rival.points);
    double bar = rival.bic - parameters * std::log(N);
    if (c.noise.atFloor) // Better's test well inside the noise
        bar = std::max({bar, kSettings.materialFactor * rival.chi2, kSettings.roundingChi2 * N});
    return bar;
}

// The best fit with one component fewer than `fit` (each left out in turn)
// that has a chance against `rival`.
std::optional<TFitResult> Shrink(const TContext& c, const TFitResult& fit, const TFitResult& rival)
{
    if (fit.peaks.size() < 2)
        return std::nullopt;
    std::vector<TFitStart> starts;
    for (std::size_t j = 0; j < fit.peaks.size(); ++j) {
        std::vector<TFitPeak> peaks = fit.peaks;
        peaks.erase(peaks.begin() + static_cast<std::ptrdiff_t>(j));
        starts.push_back(StartWith(c, peaks, &fit, TFitStart::TPrecision::Placement));
    }
    const int fewer = fit.parameters - static_cast<int>(c.kinetics->Parameters());
    const double bar = ChiSquareToBeat(c, rival, fewer);
    for (TFitStart& start : starts)
        start.hopelessChi2 = kSettings.hopelessEarly * bar;
    return BestOf(c, starts, kSettings.hopelessPlacement * bar);
}

// Whether no fit with more components can be Better than `best`: a
// chi-square is never negative, so one whose parameters' penalty alone
// (one more component's p ln N) exceeds best's chi-square cannot lower the
// criterion.  Well inside the noise Better weighs the chi-squares' ratio
// instead, and this does not hold.  Under the error model a curve that is
// the model's shape plus counting noise stands there (two first-order peaks
// of 1e4 counts on 130 readings: 3.9 against 3 ln 130 = 14.6); the
// development set's measured curves, whose misfit the error model takes
// up, do not.
bool BeyondReach(const TContext& c, const TFitResult& best)
{
    return !c.noise.atFloor && Valid(c, best) &&
           best.chi2 < static_cast<double>(c.kinetics->Parameters()) * std::log(static_cast<double>(best.points));
}

// The fit from the K highest candidates at once.
std::optional<TFitResult> FromCandidates(const TContext& c, std::size_t K)
{
    std::vector<TFitPeak> peaks;
    for (std::size_t k = 0; k < K && k < c.candidates.size(); ++k)
        peaks.push_back(FromCandidate(c, c.candidates[k]));
    if (peaks.size() < K)
        return std::nullopt;
    TFitResult fit = Fit(c, StartWith(c, peaks, nullptr, TFitStart::TPrecision::Search));
    if (!fit.usable)
        return std::nullopt;
    Saw(c, fit);
    return fit;
}

// Only the background, for a curve that may hold no peak.
std::optional<TFitResult> BackgroundOnly(const TContext& c)
{
    if (!c.background)
        return std::nullopt;
    TFitResult fit = Fit(c, StartWith(c, {}, nullptr, TFitStart::TPrecision::Search));
    if (!fit.usable || fit.backgroundAtBound)
        return std::nullopt;
    Saw(c, fit);
    return fit;
}

// K components: the candidates at once where that leaves only noise, else
// grown one at a time from the best fit with one fewer, the best of both.
std::optional<TFitResult> GivenCount(const TContext& c, int K)
{
    std::optional<TFitResult> best;
    if (static_cast<int>(c.candidates.size()) >= K) {
        best = FromCandidates(c, static_cast<std::size_t>(K));
        if (best && Valid(c, *best) && NoiseLike(c, *best))
            return best;
    }
    std::optional<TFitResult> grown;
    for (int k = 1; k <= K; ++k) {
        std::optional<TFitResult> next = Grow(c, grown ? &*grown : nullptr);
        if (!next)
            break;
        grown = next;
    }
    if (grown && (!best || Better(c, *grown, best)))
        best = grown;
    return best;
}

// The count chosen by the criterion: grown from one component while the
// criterion falls (and a little past, while the residual still holds
// structure).  The candidates fitted at once join the growth at their count;
// where they already leave only noise, the growth starts there instead and
// fewer components are tried too.
std::optional<TFitResult> AutomaticCount(const TContext& c, int limit)
{
    std::optional<TFitResult> best = BackgroundOnly(c);
    std::optional<TFitResult> all;
    if (!c.candidates.empty() && c.candidates.size() <= kSettings.candidatesAtOnce)
        all = FromCandidates(c, std::min<std::size_t>(c.candidates.size(), static_cast<std::size_t>(limit)));
    // Where a rival describes the curve with as many components as the
    // candidates, and the candidates' own fit here stays far behind it, this
    // search gives up at once and keeps no result (as FarBehind).
    if (all && FarBehindAtOnce(c, *all))
        return std::nullopt;
    std::optional<TFitResult> current;
    // The components of the best fit whose every shrink was already tried.
    std::optional<std::vector<TFitPeak>> shrunk;
    if (all && Valid(c, *all) && NoiseLike(c, *all)) {
        if (Better(c, *all, best))
            best = all;
        for (std::optional<TFitResult> fewer = Shrink(c, *all, *best);
             fewer && Valid(c, *fewer) && Better(c, *fewer, best); fewer = Shrink(c, *fewer, *best))
            best = fewer;
        shrunk = best->peaks;
        current = best;
    } else {
        current = Grow(c, nullptr);
        if (!current)
            return all && Valid(c, *all) && Better(c, *all, best) ? all : best;
    }
    // Added peaks in a row that may fail to lower the criterion.
    const auto allowed = [&] {
        const bool structured = best && !NoiseLike(c, *best);
        return structured        ? kSettings.missesWhileStructured
               : c.noise.atFloor ? kSettings.missesNoiseFree
                                 : kSettings.misses;
    };
    int misses = 0;
    while (true) {
        if (all && all->peaks.size() == current->peaks.size() && all->chi2 < current->chi2)
            current = all;
        if (Valid(c, *current) && Better(c, *current, best)) {
            best = current;
            misses = 0;
        } else if (++misses >= allowed()) {
            break;
        }
        // A fit exact to rounding leaves nothing for another component.
        if (best && best->chi2 < kSettings.roundingChi2 * static_cast<double>(best->points))
            break;
        // Far behind another search: none of its fits is kept, nor chosen
        // for having fewer components.
        if (best && FarBehind(c, *best, current->peaks.size()))
            return std::nullopt;
        if (static_cast<int>(current->peaks.size()) >= limit) {
            // Still falling at the limit: the count did not stop by itself.
            if (c.log != nullptr && best && best->peaks.size() == current->peaks.size())
                c.log->atLimit = true;
            break;
        }
        if (best && BeyondReach(c, *best)) {
            // Every fit still to come would be a miss: the misses left run
            // out without fitting them, with the same checks on the way.
            if (c.log != nullptr)
                c.log->beyondReach = true;
            for (std::size_t count = current->peaks.size() + 1; ++misses < allowed(); ++count) {
                if (FarBehind(c, *best, count))
                    return std::nullopt;
                if (static_cast<int>(count) >= limit)
                    break;
            }
            break;
        }
        std::optional<TFitResult> next = Grow(c, &*current);
        if (!next)
            break;
        current = next;
    }
    // A component added on the way up may have stood in for a better fit
    // with fewer: each left out in turn and the rest refitted.
    while (best && !best->peaks.empty() && !(shrunk && Same(*shrunk, best->peaks))) {
        std::optional<TFitResult> fewer = Shrink(c, *best, *best);
        if (!fewer || !Valid(c, *fewer) || !Better(c, *fewer, best))
            break;
        best = fewer;
    }
    return best;
}

// The user's starts: Tm given, Et and b from the curve where not.
std::vector<TFitPeak> UserStarts(const TContext& c, const std::vector<TFitPeak>& given)
{
    TSmoothed own;
    const TSmoothed& s = SmoothingOf(c, own);
    std::vector<TFitPeak> peaks;
    for (TFitPeak p : given) {
        const std::size_t n = c.curve.T.size();
        const std::size_t i = std::min<std::size_t>(
            static_cast<std::size_t>(std::lower_bound(c.curve.T.begin(), c.curve.T.end(), p.Tm) - c.curve.T.begin()),
            n - 1);
        const double height = std::max(s.value[i], 1e-3 * c.largest);
        if (!(p.Im > 0))
            p.Im = height;
        if (!(p.Et > 0))
            p.Et = StartEnergy(p.Tm, ChenEnergy(c.curve.T, s.value, p.Tm, height));
        const TShapeParameter* shape = c.kinetics->Shape();
        if (shape == nullptr ? !(p.b > 1) : !(p.b >= shape->fittedLeast && p.b <= shape->fittedMost))
            p.b = StartShape(c);
        peaks.push_back(p);
    }
    return peaks;
}

std::optional<TFitResult> Search(const TContext& c, const TDeconvolutionOptions& options, int limit)
{
    if (!options.start.empty()) {
        std::optional<TFitResult> fit =
            Fit(c, StartWith(c, UserStarts(c, options.start), nullptr, TFitStart::TPrecision::Search));
        while (fit && fit->usable && static_cast<int>(fit->peaks.size()) < options.peaks)
            fit = Grow(c, &*fit);
        return fit;
    }
    if (options.peaks > 0)
        return GivenCount(c, options.peaks);
    return AutomaticCount(c, limit);
}

TDeconvolution Finish(const TMeasuredCurve& curve, TNoise noise, TFitResult fit)
{
    std::sort(fit.peaks.begin(), fit.peaks.end(), [](const TFitPeak& a, const TFitPeak& b) { return a.Tm < b.Tm; });
    TDeconvolution d;
    d.bic = fit.bic;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const std::string why = Implausibility(fit.peaks[k]);
        if (!why.empty())
            d.warnings.emplace_back(k, why);
        const TFitPeak& p = fit.peaks[k];
        // Standard errors are honest under the error model: an energy
        // uncertain by more than a quarter of itself names no trap level.
        if (p.EtError > kUndeterminedEnergy * p.Et) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "its energy is not determined: Et %.3g +- %.2g eV (the curve holds no clear trace of it)",
                          p.Et, p.EtError);
            d.warnings.emplace_back(k, text);
        }
        if (p.Tm > curve.T.back())
            d.warnings.emplace_back(k, "its maximum lies beyond the last measured temperature: Tm and Et rest on "
                                       "the rising side alone");
        else if (p.Tm < curve.T.front())
            d.warnings.emplace_back(k, "its maximum lies below the first measured temperature");
    }
    if (fit.peaks.empty())
        d.notes.push_back("no peak: the curve is described by the rising background alone (a second readout, or "
                          "a black-body signal)");
    d.fit = std::move(fit);
    d.noise = std::move(noise);
    return d;
}

int Threads(int asked)
{
    if (asked > 0)
        return asked;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

std::string Implausibility(const TFitPeak& p)
{
    const double ratio = p.Et / (kBoltzmannEv * p.Tm);
    char text[200];
    if (ratio < kSettings.plausibleRatioLow) {
        std::snprintf(text, sizeof text,
                      "E/kTm = %.3g: wider than any single trap level (it may stand for several levels, a "
                      "distribution of energies, or a background)",
                      ratio);
        return text;
    }
    if (ratio > kSettings.plausibleRatioHigh) {
        std::snprintf(text, sizeof text,
                      "E/kTm = %.3g: narrower than a trap level can be (a frequency factor beyond 1e22 Hz; noise or "
                      "a spike?)",
                      ratio);
        return text;
    }
    return {};
}

namespace {

// The fit works on the signal divided by a power of two near its largest
// magnitude: readings of order one whatever the file's unit (1e-300 A or
// 1e300 arbitrary units), so that no square or sum overflows or underflows
// and every tolerance means the same.  A power of two only shifts exponents:
// the division is exact and c I fits as c times I.  Counts are weighted by
// their own values (Poisson) and stay as they are.
double SignalScale(const TMeasuredCurve& curve)
{
    if (CountedSignal(curve))
        return 1;
    double largest = 0;
    for (double y : curve.I)
        largest = std::max(largest, std::fabs(y));
    if (!(largest > 0) || !std::isfinite(largest))
        return 1;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return std::ldexp(1.0, exponent - 1);
}

TMeasuredCurve Scaled(const TMeasuredCurve& curve, double scale)
{
    TMeasuredCurve scaled = curve;
    for (double& y : scaled.I)
        y /= scale;
    // Only a signal too large to be counts is scaled; scaled, it is none.
    scaled.wholeCounts = scaled.wholeCounts && scale == 1;
    return scaled;
}

// Values in the signal's unit, multiplied by `scale`.
void Rescale(TFitResult& fit, double scale)
{
    for (TFitPeak& p : fit.peaks) {
        p.Im *= scale;
        p.ImError *= scale;
    }
    fit.backgroundA *= scale;
    fit.backgroundAError *= scale;
    fit.backgroundOffset *= scale;
    fit.backgroundOffsetError *= scale;
    fit.ssr *= scale * scale;
    fit.largest *= scale;
    for (double& y : fit.fit)
        y *= scale;
}

TDeconvolution ScaledBack(TDeconvolution d, double scale)
{
    Rescale(d.fit, scale);
    for (double& s : d.noise.sigma)
        s *= scale;
    return d;
}

// The noise a search judges by.  An automatic count judges every component
// against the error model, and where that adds a term the readings are no
// longer at the floor (the model's inexactness is then the curve's noise).
// A given count needs no judging: its search weighs by the readings' own
// noise, with the error model's rules off, as before there was one.
TNoise SearchNoise(const TNoise& noise, bool automatic)
{
    TNoise judged = noise;
    if (!automatic) {
        judged.modelError = 0;
        judged.temperatureError = 0;
    } else if (noise.modelError > 0 || noise.temperatureError > 0) {
        judged.sigma = noise.judging;
        judged.atFloor = false;
    }
    return judged;
}

// The search whose result is kept: a count the user asked for is kept
// whichever background wins.  Otherwise, where the error model counts the
// model's inexactness, a component is earned only where no richer shape does
// without it: among the choices that describe the curve within the error
// model, the fewest components win, and the criterion decides between
// equals (and against the background alone).  Throws where none will do.
std::size_t Choose(const TContext& judge, const std::vector<std::optional<TFitResult>>& found, std::size_t wanted)
{
    const auto hasAsked = [&](const std::optional<TFitResult>& f) {
        return f && (wanted == 0 || f->peaks.size() == wanted);
    };
    const bool anyAsked = std::any_of(found.begin(), found.end(), hasAsked);
    std::size_t fewest = kMaxPeaks + 1;
    if (wanted == 0 && judge.noise.modelError > 0)
        for (const std::optional<TFitResult>& f : found)
            if (f && !f->peaks.empty() && Valid(judge, *f) && NoiseLike(judge, *f))
                fewest = std::min(fewest, f->peaks.size());
    std::optional<TFitResult> best;
    std::size_t index = found.size();
    for (std::size_t k = 0; k < found.size(); ++k) {
        const std::optional<TFitResult>& f = found[k];
        if (!f)
            continue;
        const bool earned = fewest > kMaxPeaks || f->peaks.size() == fewest || f->peaks.empty();
        if ((!anyAsked || hasAsked(f)) && earned && Better(judge, *f, best)) {
            best = f;
            index = k;
        }
    }
    if (!best)
        throw ECurveError(0, "no peak could be fitted to this curve");
    if (wanted > 0 && best->peaks.size() != wanted)
        throw ECurveError(0, "no fit with " + std::to_string(wanted) + " peaks could be found (the best has " +
                                 std::to_string(best->peaks.size()) + ")");
    return index;
}

// Why the automatic count is what it is, in one line: the criterion with
// one component fewer, the chosen count and one more, as the search saw them.
std::string CountDecision(const TFitResult& best, const TCountLog& log)
{
    const std::size_t K = best.peaks.size();
    const auto bic = [&](std::size_t k) -> std::string {
        if (k >= log.bic.size() || !std::isfinite(log.bic[k]))
            return "not fitted";
        char text[40];
        std::snprintf(text, sizeof text, "%.1f", log.bic[k]);
        return text;
    };
    std::string line = std::to_string(K) + (K == 1 ? " peak" : " peaks") + " (" + std::string(best.kinetics->Words()) +
                       (best.background ? ", background" : "") + "): BIC against the error model ";
    if (K > 0)
        line += bic(K - 1) + " with " + std::to_string(K - 1) + ", ";
    line += bic(K) + " with " + std::to_string(K) + ", " + bic(K + 1) + " with " + std::to_string(K + 1);
    if (log.atLimit)
        line += ": stopped at the limit, not by the criterion";
    else if (K + 1 < log.bic.size() && log.bic[K + 1] < log.bic[K])
        line += ": one more lowers it, but these describe the curve within the error model";
    else if (log.beyondReach && !(K + 1 < log.bic.size() && std::isfinite(log.bic[K + 1])))
        line += ": one more cannot lower it, its parameters' penalty alone being above this chi-square";
    else
        line += ": one more does not lower it";
    return line;
}

// One search per kinetic model and background choice.
struct TSearchChoice {
    const TKineticModel* kinetics;
    bool background;
};

// The order the searches run in: for an automatic count those with the
// background first, then those without it, which keep up with them or stop
// (FarBehind); for a given count all in one wave.
std::vector<std::vector<std::size_t>> SearchWaves(const std::vector<TSearchChoice>& choices, bool automatic)
{
    std::vector<std::vector<std::size_t>> waves(automatic ? 2 : 1);
    for (std::size_t k = 0; k < choices.size(); ++k)
        waves[!automatic || choices[k].background ? 0 : 1].push_back(k);
    if (waves.back().empty())
        waves.pop_back();
    return waves;
}

// The logs of the searches `which`.
std::vector<const TCountLog*> LogsOf(const std::vector<std::size_t>& which, const std::vector<TCountLog>& logs)
{
    std::vector<const TCountLog*> these(which.size());
    for (std::size_t j = 0; j < which.size(); ++j)
        these[j] = &logs[which[j]];
    return these;
}

// search(k, threads, lent) for each choice, wave after wave, two at a time
// within a wave where there are two threads; the results in the choices'
// order.
template <class TSearch>
std::vector<std::optional<TFitResult>>
RunSearches(const TSearch& search, const std::vector<std::vector<std::size_t>>& waves, std::size_t count, int threads)
{
    std::vector<std::optional<TFitResult>> found(count);
    for (const std::vector<std::size_t>& wave : waves) {
        for (std::size_t w = 0; w < wave.size(); w += 2) {
            const std::size_t k = wave[w];
            if (w + 1 < wave.size() && threads > 1) {
                // Whichever finishes first lends its threads to the other.
                std::atomic<int> lent{0};
                const int mine = std::max(1, threads - threads / 2), theirs = std::max(1, threads / 2);
                auto other = std::async(std::launch::async, [&, next = wave[w + 1]] {
                    std::optional<TFitResult> result = search(next, theirs, &lent);
                    lent += theirs;
                    return result;
                });
                found[k] = search(k, mine, &lent);
                lent += mine;
                found[wave[w + 1]] = other.get();
            } else {
                found[k] = search(k, threads, nullptr);
                if (w + 1 < wave.size())
                    found[wave[w + 1]] = search(wave[w + 1], threads, nullptr);
            }
        }
    }
    return found;
}

// The chosen search's result fitted to its last digits, with its standard
// errors and (for an automatic count, `log` not null) what decided it.
TDeconvolution FinalFit(const TContext& chosen, TFitResult best, const TCountLog* log, bool holdPinned = false)
{
    const std::string decision = log != nullptr ? CountDecision(best, *log) : std::string();
    TFitStart start = StartWith(chosen, best.peaks, &best, TFitStart::TPrecision::Final);
    start.holdPinned = holdPinned;
    TFitResult final = Fit(chosen, start);
    if (final.usable)
        best = std::move(final);
    TDeconvolution d = Finish(chosen.curve, chosen.noise, best);
    d.countDecision = decision;
    d.countAtLimit = log != nullptr && log->atLimit;
    if (d.countAtLimit)
        d.notes.push_back("the count reached its limit of " + std::to_string(best.peaks.size()) +
                          " components with the criterion still falling: the curve holds more than that many "
                          "components describe within the error model (a distribution of energies, or a "
                          "background?)");
    return d;
}

// Every k-th reading of a curve (from the first) with its noise.
struct TThinned {
    TMeasuredCurve curve;
    TNoise noise;
};

TThinned Thinned(const TMeasuredCurve& curve, const TNoise& noise, std::size_t k)
{
    TThinned thin{{}, noise};
    thin.curve.wholeCounts = curve.wholeCounts;
    thin.noise.sigma.clear();
    thin.noise.judging.clear();
    for (std::size_t i = 0; i < curve.T.size(); i += k) {
        thin.curve.T.push_back(curve.T[i]);
        thin.curve.I.push_back(curve.I[i]);
        if (!curve.readings.empty())
            thin.curve.readings.push_back(curve.readings[i]);
        thin.noise.sigma.push_back(noise.sigma[i]);
        if (!noise.judging.empty())
            thin.noise.judging.push_back(noise.judging[i]);
    }
    return thin;
}

// The maxima of the smoothed curve that no one component can join: each
// above a tenth of the largest, and between two neighbouring ones the curve
// falls below half the lower.  Every kinetic model gives one maximum per
// component (a spread of depths widens it, retrapping skews it) and the
// background only rises, so a curve with M of them needs M components.
std::size_t SeparateMaxima(const TSmoothed& s)
{
    const std::size_t n = s.value.size();
    if (n < 3)
        return 0;
    const double largest = *std::max_element(s.value.begin(), s.value.end());
    std::size_t count = 0, last = 0;
    double lowest = INFINITY; // since the last maximum counted
    for (std::size_t i = 0; i + 1 < n; ++i) {
        lowest = std::min(lowest, s.value[i]);
        if (!(s.slope[i] > 0 && s.slope[i + 1] <= 0 && s.value[i] > kSettings.separateMaximum * largest))
            continue;
        if (count == 0 || lowest < kSettings.separatingDip * std::min(s.value[last], s.value[i])) {
            ++count;
            last = i;
            lowest = s.value[i];
        } else if (s.value[i] > s.value[last]) {
            last = i; // the same hump, higher here
            lowest = s.value[i];
        }
    }
    return count;
}

// The starts of the kinetic models of an automatic choice beyond those the
// count was searched with (AutomaticModels): each model with the count
// asked for or, for an automatic count, with one and with two components
// (the tallest of `base`, each at its model's start shape).
std::vector<TFitStart> OtherKineticsStarts(const TContext& judge, const TFitResult& base, std::size_t wanted)
{
    // Fewer components than the curve has separate maxima cannot describe
    // it.
    TSmoothed own;
    const std::size_t fewest = SeparateMaxima(SmoothingOf(judge, own));
    const std::vector<const TKineticModel*>& counting = CountingModels();
    std::vector<TFitStart> starts;
    for (const TKineticModel* model : AutomaticModels()) {
        if (std::find(counting.begin(), counting.end(), model) != counting.end() ||
            (judge.escapePower != 0 && !model->TakesEscapePower()))
            continue;
        TContext c = judge;
        c.kinetics = model;
        c.background = base.background;
        std::vector<std::size_t> counts;
        if (wanted > 0)
            counts.push_back(wanted);
        else
            for (std::size_t m = std::max<std::size_t>(fewest, 1);
                 m <= std::min(base.peaks.size(), kSettings.otherKineticsUpTo); ++m)
                counts.push_back(m);
        for (const std::size_t m : counts) {
            std::vector<TFitPeak> peaks = base.peaks;
            std::stable_sort(peaks.begin(), peaks.end(),
                             [](const TFitPeak& a, const TFitPeak& b) { return a.Im > b.Im; });
            peaks.resize(std::min(m, peaks.size()));
            std::sort(peaks.begin(), peaks.end(), [](const TFitPeak& a, const TFitPeak& b) { return a.Tm < b.Tm; });
            for (TFitPeak& p : peaks)
                p.b = StartShape(c);
            TFitStart start = StartWith(c, peaks, &base, TFitStart::TPrecision::Search);
            // Its criterion cannot fall below its parameters' penalty: where
            // that alone is above the base's, the trial cannot win.
            if (ChiSquareToBeat(judge, base, FreeParameters(start)) > 0)
                starts.push_back(std::move(start));
        }
    }
    return starts;
}

// The fit of another kinetic model (OtherKineticsStarts) the criterion
// prefers to `base` in `judge`'s context, or nothing.  What tells these
// models from first and general order is the shape of one peak or two.  A
// distribution of depths sums a hundred depths or more, so on a dense
// curve each model is fitted first on every k-th reading (about
// trialReadings of them), given up early where it stays far from what it
// needs there; only the best of those that come near it is fitted again on
// every reading, from where it ended.
std::optional<TFitResult> OtherKinetics(const TContext& judge, const TFitResult& base, std::size_t wanted)
{
    // A model is preferred only with components that each could be a trap
    // level: a distribution's extra component stretched flat under the
    // others (E/kTm of 7) stands for a background, not for traps.
    const auto levels = [](const TFitResult& fit) {
        return std::all_of(fit.peaks.begin(), fit.peaks.end(),
                           [](const TFitPeak& p) { return Implausibility(p).empty(); });
    };
    std::vector<TFitStart> starts = OtherKineticsStarts(judge, base, wanted);
    const std::size_t N = judge.curve.T.size();
    const std::size_t k = std::max<std::size_t>(1, (N + kSettings.trialReadings - 1) / kSettings.trialReadings);
    // Given up only late: from the tallest first-order components a
    // mixed-order curve's one peak stood a million times above what it
    // needed after four iterations, and came down to it.
    const std::size_t tried = (N + k - 1) / k; // every k-th reading
    const double share = static_cast<double>(tried) / static_cast<double>(N);
    for (TFitStart& start : starts) {
        start.hopelessChi2 = kSettings.trialHopeless * kSettings.trialMargin *
                             ChiSquareToBeat(judge, base, FreeParameters(start)) * share;
        start.hopelessAfter = kSettings.trialHopelessAfter;
        start.hopelessStall = kSettings.trialStall;
    }
    std::vector<TFitResult> fits;
    if (k == 1) {
        fits = FitAll(judge, starts);
    } else {
        const TThinned thin = Thinned(judge.curve, judge.noise, k);
        const TContext c{thin.curve,    thin.noise, judge.kinetics,    judge.background, judge.threads,          {},
                         judge.largest, judge.sink, judge.escapePower, nullptr,          judge.backgroundOffered};
        // On every k-th reading a trial only ranks the models: the best is
        // refitted on every reading with the solver's own limit.
        std::vector<TFitStart> trials = starts;
        for (TFitStart& trial : trials)
            trial.maxIterations = trial.maxIterations > 0 ? std::min(trial.maxIterations, kSettings.trialIterations)
                                                          : kSettings.trialIterations;
        const std::vector<TFitResult> rough = FitAll(c, trials);
        std::optional<std::size_t> chosen;
        for (std::size_t s = 0; s < starts.size(); ++s) {
            const TFitResult& r = rough[s];
            const double needed =
                ChiSquareToBeat(judge, base, r.parameters) * static_cast<double>(r.points) / static_cast<double>(N);
            if (r.usable && Valid(c, r) && levels(r) && r.chi2 <= kSettings.trialMargin * needed &&
                (!chosen || Better(c, r, rough[*chosen])))
                chosen = s;
        }
        if (!chosen)
            return std::nullopt;
        const TFitResult& r = rough[*chosen];
        TFitStart start = starts[*chosen];
        start.peaks = r.peaks;
        start.hopelessChi2 = INFINITY; // within reach: fitted to the end
        if (r.background && !r.backgroundAtBound) {
            start.backgroundA = r.backgroundA;
            start.backgroundTheta = r.backgroundTheta;
            start.backgroundOffset = r.backgroundOffset;
        }
        fits.push_back(Fit(judge, start));
    }
    std::optional<TFitResult> best;
    for (TFitResult& fit : fits)
        if (fit.usable && Valid(judge, fit) && levels(fit) &&
            Better(judge, fit, best ? best : std::optional<TFitResult>(base)))
            best = std::move(fit);
    return best;
}

// The chosen fit without its least determined component, where one's
// energy is uncertain by more than a quarter of itself and the rest, refitted,
// still describe the curve within the error model: such a component is not
// earned (it shares a flank with its neighbours, or sits in the model's own
// misfit).  Nothing where every energy is determined or the curve needs it.
// The caller keeps it all the same where the others cannot take up its glow
// (TSearchSettings::visibleGlow).
std::optional<TFitResult> WithoutUndetermined(const TContext& judge, const TFitResult& fit, std::string& why)
{
    std::size_t worst = fit.peaks.size();
    double share = kUndeterminedEnergy;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TFitPeak& p = fit.peaks[k];
        if (!p.holdEt && p.EtError > share * p.Et) {
            share = p.EtError / p.Et;
            worst = k;
        }
    }
    if (worst == fit.peaks.size() || fit.peaks.size() < 2)
        return std::nullopt;
    std::vector<TFitPeak> rest = fit.peaks;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(worst));
    TFitResult fewer = Fit(judge, StartWith(judge, rest, &fit, TFitStart::TPrecision::Search));
    if (!Valid(judge, fewer) || !NoiseLike(judge, fewer))
        return std::nullopt;
    const TFitPeak& p = fit.peaks[worst];
    char text[160];
    std::snprintf(text, sizeof text,
                  "a component near %.0f K left out: its energy was not determined (Et %.3g +- %.2g eV)", p.Tm, p.Et,
                  p.EtError);
    why = text;
    return fewer;
}

// The final fit `d` of an automatic count without the components that are
// not earned (WithoutUndetermined), each refitted to its last digits, as
// long as the FOM shows that the others take up their glow; the count's
// line names them.
TDeconvolution LeaveOutUndetermined(const TContext& judge, const TContext& chosen, TDeconvolution d,
                                    const TCountLog& log)
{
    std::string why;
    std::vector<std::string> leftOut;
    while (const std::optional<TFitResult> fewer = WithoutUndetermined(judge, d.fit, why)) {
        TDeconvolution without = FinalFit(chosen, *fewer, &log);
        if (!(without.fit.fom <= d.fit.fom + kSettings.visibleGlow))
            break;
        leftOut.push_back(why);
        d = std::move(without);
    }
    for (const std::string& line : leftOut)
        d.countDecision += "; " + line;
    return d;
}

// The error model's count grown by a component or more (exactExtra),
// judged by the readings' own noise alone: the first fit that leaves nothing
// but that noise, or nothing.  Where a curve can be described to its counting noise,
// it shows none of the inexactness the error model allows the model (a
// curve that is the model's shape plus noise): the model error is then nil
// for this curve.  A measured curve of many counts never gets there (its
// residual keeps the model's misfit at any count), so its count stands.
std::optional<TFitResult> ExactWithMore(const TContext& exact, const TFitResult& fit)
{
    if (NoiseLike(exact, fit))
        return std::nullopt;
    std::optional<TFitResult> current = fit;
    for (int k = 0; k < kSettings.exactExtra; ++k) {
        current = Grow(exact, &*current);
        if (!current)
            return std::nullopt;
        if (Valid(exact, *current) && NoiseLike(exact, *current))
            return current;
    }
    return std::nullopt;
}

// The error model's decomposition `d` replaced by one judged without the
// model's error, where a few more components describe the curve to its
// readings' own noise and every one of them names a trap level (no warning:
// each energy determined, each width a trap level's).  A measured curve's
// extra components, where they reach its noise at all, split a peak's flank
// or sit in its misfit with energies the curve leaves open; the count
// stands.  `exact`: the chosen search's context with the readings' noise.
std::optional<TDeconvolution> WithoutModelError(const TContext& exact, const TDeconvolution& d)
{
    const std::optional<TFitResult> more = ExactWithMore(exact, d.fit);
    if (!more)
        return std::nullopt;
    TDeconvolution e = FinalFit(exact, *more, nullptr);
    if (!e.warnings.empty())
        return std::nullopt;
    const std::string K = std::to_string(more->peaks.size());
    e.noise.modelErrorReason = "none shows: " + K + " components describe the curve to its readings' own noise";
    e.noise.temperatureErrorReason = e.noise.modelErrorReason;
    e.countDecision = d.countDecision + "; with " + K +
                      " the curve is described to its readings' own noise: the model's inexactness does not show";
    return e;
}

// An automatic count's final decomposition `d`, fitted in `chosen`'s
// context: where the user set no error model, the curve is asked whether it
// shows the model's inexactness at all (WithoutModelError); otherwise, or
// where it does, the components that are not earned are left out
// (LeaveOutUndetermined, judged in `judge`'s context).  Not asked of a
// distribution of depths: growing one by components took 1.5-1.8 s on the
// measured curves where it was chosen (Al2O3:C, quartz), ten times the
// rest of their fit, and reached their noise on none.
TDeconvolution SettleCount(const TContext& judge, const TContext& chosen, TDeconvolution d, const TCountLog& log,
                           const TErrorModel& given, int threads)
{
    if (std::isnan(given.modelError) && std::isnan(given.temperatureError) && !chosen.kinetics->SumsDepths()) {
        const TNoise exactNoise = SearchNoise(chosen.noise, false);
        const TContext exact{chosen.curve,      exactNoise,     chosen.kinetics, chosen.background, threads,
                             chosen.candidates, chosen.largest, chosen.sink,     chosen.escapePower};
        if (std::optional<TDeconvolution> e = WithoutModelError(exact, d))
            return std::move(*e);
    }
    TContext judgeChosen = judge;
    judgeChosen.kinetics = chosen.kinetics;
    judgeChosen.background = chosen.background;
    judgeChosen.sink = chosen.sink;
    return LeaveOutUndetermined(judgeChosen, chosen, std::move(d), log);
}

// The search's choice `base` or, where the kinetics are the criterion's
// choice, a model OtherKinetics prefers, fitted to its last digits in
// `chosen`'s context with that model; the count's line says which.
TDeconvolution FinalWithKinetics(const TContext& judge, TContext chosen, const TFitResult& base, const TCountLog& log,
                                 std::size_t wanted, bool kineticsChosen, int threads, bool last)
{
    std::optional<TFitResult> other;
    if (kineticsChosen) {
        TContext judgeOthers = judge;
        judgeOthers.sink = chosen.sink;
        judgeOthers.threads = threads; // the models side by side
        other = OtherKinetics(judgeOthers, base, wanted);
    }
    const TFitResult& picked = other ? *other : base;
    chosen.kinetics = picked.kinetics;
    chosen.background = picked.background;
    TDeconvolution d = FinalFit(chosen, picked, wanted == 0 && !other ? &log : nullptr, last);
    d.countGiven = wanted > 0;
    if (other) {
        char text[160];
        std::snprintf(text, sizeof text, " with %zu %s describes the curve better: BIC %.1f against %.1f",
                      other->peaks.size(), other->peaks.size() == 1 ? "component" : "components", other->bic, base.bic);
        d.countDecision = (wanted == 0 ? CountDecision(base, log) + "; " : std::string()) +
                          std::string(other->kinetics->Words()) + text;
    }
    return d;
}

// Whether a fit's shape parameter sits on one of its limits, where the
// solver's steps are cut back onto the bound and the final fit crawls.
bool ShapeOnLimit(const TFitResult& fit)
{
    const TShapeParameter* shape = fit.kinetics != nullptr ? fit.kinetics->Shape() : nullptr;
    return shape != nullptr && std::any_of(fit.peaks.begin(), fit.peaks.end(), [&](const TFitPeak& p) {
               return !p.holdB && (p.b <= shape->fittedLeast || p.b >= shape->fittedMost);
           });
}

// The decided fit taken to its minimum where a shape parameter sits on its
// limit: held there while the rest converge (TFitStart::holdPinned).  The
// fits that decided the count and the kinetics crawl along the bound and
// stop short (after 200 iterations on four of the development set's
// curves); their decisions stand, the report takes the better fit.
TDeconvolution Polished(const TContext& chosen, TDeconvolution d)
{
    if (!ShapeOnLimit(d.fit))
        return d;
    const TContext like{chosen.curve, d.noise,        d.fit.kinetics, d.fit.background,  1,
                        {},           chosen.largest, chosen.sink,    chosen.escapePower};
    TFitStart start = StartWith(like, d.fit.peaks, &d.fit, TFitStart::TPrecision::Final);
    start.holdPinned = true;
    TFitResult polished = Fit(like, start);
    if (!polished.usable || !Valid(like, polished) || !(polished.chi2 < d.fit.chi2))
        return d;
    TDeconvolution fresh = Finish(chosen.curve, d.noise, std::move(polished));
    d.fit = std::move(fresh.fit);
    d.bic = fresh.bic;
    d.warnings = std::move(fresh.warnings);
    return d;
}

// The parameters of the smallest model tried: the fewest a peak of the
// models takes, times the peaks asked for (at least one), with the
// background's where it must be fitted.
std::size_t SmallestModel(const std::vector<const TKineticModel*>& models, const TDeconvolutionOptions& options)
{
    std::size_t perPeak = models.front()->Parameters();
    for (const TKineticModel* model : models)
        perPeak = std::min(perPeak, model->Parameters());
    const int asked = std::max<int>({options.peaks, static_cast<int>(options.start.size()), 1});
    return perPeak * static_cast<std::size_t>(asked) + (options.background == TBackgroundChoice::Exponential ? 3 : 0);
}

// A search's result in its log where it describes the curve within the
// error model (the rivals a search without the background keeps up with).
void Described(const TContext& c, const std::optional<TFitResult>& result, TCountLog& log)
{
    if (result && c.noise.modelError > 0 && !result->peaks.empty() && Valid(c, *result) && NoiseLike(c, *result)) {
        log.described = result->peaks.size();
        log.describedBic = result->bic;
    }
}

TDeconvolution DeconvolveScaled(const TMeasuredCurve& curve, const TDeconvolutionOptions& options, double scale)
{
    const std::size_t N = curve.T.size();
    // The models searched: the one asked for, or those an automatic choice
    // counts with.
    const std::vector<const TKineticModel*> models =
        options.kinetics != nullptr ? std::vector<const TKineticModel*>{options.kinetics} : CountingModels();
    const std::size_t smallest = SmallestModel(models, options);
    if (N <= smallest)
        throw ECurveError(0, "the curve has " + std::to_string(N) + " points, too few for the " +
                                 std::to_string(smallest) + " parameters of the model");

    // The search judges components against the error model; the chosen
    // ones are then fitted to the readings as closely as their own noise
    // allows (their standard errors scaled by the reduced chi-square, which
    // then holds the model's misfit).
    const TSmoothed smooth = SavitzkyGolay(curve.T, curve.I, SmoothingWindow(N));
    const TNoise noise = EstimateNoise(curve, smooth, options.errors, scale);
    const TNoise judged = SearchNoise(noise, options.peaks == 0 && options.start.empty());
    const std::vector<TPeakCandidate> candidates = FindPeaks(curve.T, smooth);
    const int threads = Threads(options.threads);
    TProgressSink sink(options);

    std::vector<bool> backgrounds;
    if (options.background != TBackgroundChoice::Exponential)
        backgrounds.push_back(false);
    if (options.background != TBackgroundChoice::None && N > smallest + 3)
        backgrounds.push_back(true);
    if (backgrounds.empty())
        throw ECurveError(0, "the curve has " + std::to_string(N) +
                                 " points, too few for a peak and the "
                                 "background's 3 parameters");
    std::vector<TSearchChoice> choices;
    for (const TKineticModel* model : models)
        for (const bool background : backgrounds)
            choices.push_back({model, background});
    std::vector<TCountLog> logs(choices.size());
    const std::vector<std::vector<std::size_t>> waves =
        SearchWaves(choices, options.peaks == 0 && options.start.empty());
    // What a search without the background keeps up with.
    const std::vector<const TCountLog*> firstWave = LogsOf(waves.front(), logs);
    const auto search = [&](std::size_t k, int searchThreads, const std::atomic<int>* lent) {
        const TSearchChoice choice = choices[k];
        TContext c{curve,
                   judged,
                   choice.kinetics,
                   choice.background,
                   searchThreads,
                   candidates,
                   Largest(curve.I),
                   &sink,
                   options.escapePower,
                   &logs[k],
                   options.background != TBackgroundChoice::None};
        if (!choice.background && waves.size() > 1)
            c.rivals = firstWave;
        c.lent = lent;
        c.smooth = &smooth;
        const std::size_t extra = choice.background ? 3 : 0;
        const std::size_t perOrder = choice.kinetics->Parameters();
        const int affordable = static_cast<int>((N - 1 - extra) / perOrder);
        const int limit = std::min(options.maxPeaks, affordable);
        std::optional<TFitResult> result = Search(c, options, limit);
        Described(c, result, logs[k]);
        return result;
    };
    const std::vector<std::optional<TFitResult>> found = RunSearches(search, waves, choices.size(), threads);
    TContext judge{curve,
                   judged,
                   models.front(),
                   false,
                   1,
                   candidates,
                   Largest(curve.I),
                   nullptr,
                   options.escapePower,
                   nullptr,
                   options.background != TBackgroundChoice::None};
    judge.smooth = &smooth;
    const std::size_t wanted = options.peaks > 0 ? static_cast<std::size_t>(options.peaks) : options.start.size();
    const std::size_t index = Choose(judge, found, wanted);
    TContext chosen{curve,
                    noise,
                    found[index]->kinetics,
                    found[index]->background,
                    1,
                    candidates,
                    Largest(curve.I),
                    &sink,
                    options.escapePower};
    // Where no decision follows, the final fit holds a component's value on
    // its bound itself; else the decided fit is polished after the decisions.
    const bool last = wanted > 0 || !(judged.modelError > 0);
    TDeconvolution d = FinalWithKinetics(judge, chosen, *found[index], logs[index], wanted, options.kinetics == nullptr,
                                         threads, last);
    chosen.kinetics = d.fit.kinetics;
    chosen.background = d.fit.background;
    if (last)
        return d;
    return Polished(chosen, SettleCount(judge, chosen, std::move(d), logs[index], options.errors, threads));
}

} // namespace

TDeconvolution Deconvolve(const TMeasuredCurve& curve, const TDeconvolutionOptions& options)
{
    if (std::none_of(curve.I.begin(), curve.I.end(), [](double y) { return y > 0; }))
        throw ECurveError(0, "no reading is above 0: the curve holds no glow to fit (a signal of inverted sign, or "
                             "the background alone after a subtraction?)");
    const double scale = SignalScale(curve);
    if (scale == 1)
        return DeconvolveScaled(curve, options, 1);
    TDeconvolutionOptions scaled = options;
    for (TFitPeak& p : scaled.start)
        p.Im /= scale;
    return ScaledBack(DeconvolveScaled(Scaled(curve, scale), scaled, scale), scale);
}

TDeconvolution Refit(const TMeasuredCurve& curve, const TFitStart& start, const TErrorModel& errors)
{
    const double scale = SignalScale(curve);
    const TMeasuredCurve scaled = Scaled(curve, scale);
    TNoise noise = EstimateNoise(scaled, errors, scale);
    TFitStart full = start;
    for (TFitPeak& p : full.peaks)
        p.Im /= scale;
    full.backgroundA /= scale;
    full.backgroundOffset /= scale;
    full.precision = TFitStart::TPrecision::Final;
    full.frozenPeaks = 0;
    full.holdPinned = true;
    TFitResult fit = FitGlowCurve(scaled, noise, full);
    if (!fit.usable)
        throw ECurveError(0, "the refit failed: no finite solution from these values");
    return ScaledBack(Finish(scaled, std::move(noise), std::move(fit)), scale);
}

const char* CountWord(const TDeconvolution& d)
{
    if (d.countAtLimit)
        return "at-limit";
    return d.countGiven || d.countDecision.empty() ? "given" : "chosen";
}

} // namespace tsc
