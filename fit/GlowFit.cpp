// SPDX-License-Identifier: MIT
#include "fit/GlowFit.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "fit/Covariance.h"
#include "fit/DepthDistributions.h"
#include "fit/GlowCost.h"
#include "fit/GlowModel.h"
#include "fit/KineticModel.h"
#include "model/TrapLevels.h"

namespace tsc {

namespace {

// Solver settings, each with its reason.
ceres::Solver::Options SolverOptions(TFitStart::TPrecision precision)
{
    const bool final = precision == TFitStart::TPrecision::Final;
    const bool placement = precision == TFitStart::TPrecision::Placement;
    ceres::Solver::Options options;
    // A few dozen parameters against up to thousands of readings: the normal
    // equations (Jacobi-scaled and damped by Levenberg-Marquardt) cost a
    // third of a QR factorisation, which took a third of all the time.
    options.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    // A full fit from sound starts converges in 10-40 iterations; 200 leaves
    // room for hard overlaps and marks a fit that wanders as iteration-limit.
    // A placement only ranks starts: 20 iterations and a relative change of
    // 1e-6 in the cost tell a good basin from a bad one (on measured curves
    // the same choices as 40, at half the cost).  Search fits keep 150: 50 or
    // 80 took the development set's 23 curves from 19.3 s to 14 s with the
    // same counts but one, but left a two-peak stress curve's given-count fit
    // in a basin ten times worse than the best random start's.
    options.max_num_iterations = final ? 200 : placement ? 20 : 150;
    // The cost is a chi-square of order N: a relative change below 1e-12 is
    // rounding; 1e-8 leaves it within 1e-5 of its minimum, far below the
    // few units by which numbers of peaks are told apart; 1e-6 is all a
    // ranking of starts needs.
    options.function_tolerance = final ? 1e-12 : placement ? 1e-6 : 1e-8;
    options.gradient_tolerance = final ? 1e-14 : 1e-10;
    options.parameter_tolerance = final ? 1e-12 : placement ? 1e-8 : 1e-10;
    // On bounded problems Ceres follows a rejected or projected step with a
    // line search whose every trial evaluates the whole Jacobian; plain
    // trust-region steps reach the same minima in less time here.
    options.max_num_line_search_step_size_iterations = 0;
    // Independent fits run on their own threads instead (the cost function
    // keeps caches per fit, not per thread).
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    return options;
}

double LargestMagnitude(const std::vector<double>& v)
{
    double largest = 0;
    for (double x : v)
        largest = std::max(largest, std::fabs(x));
    return largest > 0 ? largest : 1;
}

// The solver's own log lines (glog: warnings about evaluations that failed,
// rank-deficient Jacobians) would reach the user raw on standard error; what
// they mean reaches them as the fit's status and messages instead.
void QuietSolverLog()
{
    static const bool quiet = [] {
        FLAGS_minloglevel = google::GLOG_FATAL;
        return true;
    }();
    (void)quiet;
}

// Ends the solver at its next iteration once the caller's flag is set.
class TCancelCheck : public ceres::IterationCallback {
public:
    explicit TCancelCheck(const std::atomic<bool>& cancel) : cancel_(cancel) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override
    {
        return cancel_.load(std::memory_order_relaxed) ? ceres::SOLVER_ABORT : ceres::SOLVER_CONTINUE;
    }

private:
    const std::atomic<bool>& cancel_;
};

// Ends the solver, as converged, once its chi-square (twice Ceres' cost)
// is still above the start's hopelessChi2 after its hopelessAfter
// iterations (and, where asked, has stalled).
class THopelessCheck : public ceres::IterationCallback {
public:
    explicit THopelessCheck(const TFitStart& start) : start_(start) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& s) override
    {
        // Where a stall is asked about, the lowest cost so far: the solver
        // may try a point far above it on its way down.
        const double lowest = costs_.empty() ? s.cost : std::min(costs_.back(), s.cost);
        costs_.push_back(lowest);
        const double cost = start_.hopelessStall > 0 ? lowest : s.cost;
        if (s.iteration < start_.hopelessAfter || !(2 * cost > start_.hopelessChi2))
            return ceres::SOLVER_CONTINUE;
        if (start_.hopelessStall > 0) {
            const std::size_t n = costs_.size();
            const std::size_t back = TFitStart::kStallIterations;
            if (n <= back || lowest < (1 - start_.hopelessStall) * costs_[n - 1 - back])
                return ceres::SOLVER_CONTINUE;
        }
        return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    }

private:
    const TFitStart& start_;
    std::vector<double> costs_;
};

bool Cancelled(const TFitStart& start) { return start.cancel != nullptr && start.cancel->load(); }

bool Near(double value, double bound, double scale) { return std::fabs(value - bound) <= 1e-6 * scale; }

// The model at every reading and every statistic of the fit, in one place.
void Statistics(const TMeasuredCurve& curve, const TNoise& noise, TFitResult& result)
{
    const std::vector<double>& T = curve.T;
    const std::size_t N = T.size();
    result.points = N;
    result.fit.assign(N, 0.0);
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        const std::vector<double> v = PeakValues(result, k, T.front(), T);
        for (std::size_t i = 0; i < N; ++i)
            result.fit[i] += v[i];
    }
    const std::vector<double> bg = BackgroundValues(result, T.back(), T);
    double mean = 0;
    for (std::size_t i = 0; i < N; ++i) {
        result.fit[i] += bg[i];
        mean += curve.I[i];
    }
    mean /= static_cast<double>(N);
    double chi2 = 0, ssr = 0, spread = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const double r = curve.I[i] - result.fit[i];
        chi2 += (r / noise.sigma[i]) * (r / noise.sigma[i]);
        ssr += r * r;
        spread += (curve.I[i] - mean) * (curve.I[i] - mean);
    }
    result.chi2 = chi2;
    result.ssr = ssr;
    const double dof = static_cast<double>(N) - result.parameters;
    result.chi2Reduced = dof > 0 ? chi2 / dof : NAN;
    result.fom = FigureOfMerit(curve.I, result.fit);
    result.r2 = 1 - ssr / spread;
    result.bic = chi2 + result.parameters * std::log(static_cast<double>(N));
}

// ln s of a peak's level (s / B at B = 1 K/s: the peak condition's r) from
// its parameter block (Im, Tm, E/kTm or Et[, shape]); NAN without a level.
double LnRate(const double* p, bool byRatio, const TKineticModel& kinetics, int escapePower, double To)
{
    const double Et = byRatio ? p[2] * kBoltzmannEv * p[1] : p[2];
    return kinetics.LnRate(Et, p[1], kinetics.Shape() != nullptr ? p[3] : 1, To, escapePower);
}

// The standard error of ln s from the block's covariance `c` (size x size),
// its gradient by central differences of a millionth of each value
// (truncation error near 1e-12 of the derivative, far below what a standard
// error needs).
double LnRateError(const std::vector<double>& block, const std::vector<double>& c, bool byRatio,
                   const TKineticModel& kinetics, int escapePower, double To)
{
    const std::size_t size = block.size();
    std::vector<double> gradient(size, 0.0);
    for (std::size_t j = 1; j < size; ++j) {
        std::vector<double> up = block, down = block;
        const double h = 1e-6 * std::fabs(block[j]);
        up[j] += h;
        down[j] -= h;
        gradient[j] = (LnRate(up.data(), byRatio, kinetics, escapePower, To) -
                       LnRate(down.data(), byRatio, kinetics, escapePower, To)) /
                      (up[j] - down[j]);
    }
    double variance = 0;
    for (std::size_t i = 1; i < size; ++i)
        for (std::size_t j = 1; j < size; ++j)
            variance += gradient[i] * gradient[j] * c[i * size + j];
    return std::sqrt(std::max(variance, 0.0));
}

} // namespace

double FigureOfMerit(const std::vector<double>& measured, const std::vector<double>& fit)
{
    double deviation = 0, total = 0;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        deviation += std::fabs(measured[i] - fit[i]);
        total += fit[i];
    }
    return 100 * deviation / total;
}

std::string StatusName(TFitStatus status)
{
    switch (status) {
    case TFitStatus::Converged:
        return "converged";
    case TFitStatus::IterationLimit:
        return "iteration-limit";
    case TFitStatus::AtBound:
        return "at-bound";
    case TFitStatus::Failed:
        break;
    }
    return "failed";
}

TFitResult FitGlowCurve(const TMeasuredCurve& curve, const TFitStart& start)
{
    return FitGlowCurve(curve, EstimateNoise(curve), start);
}

namespace {

// Where the parameters may go, from the readings: Tm a tenth of the range
// beyond either end, Im and the background up to ten times the largest
// reading, the background's rise from 1 K to a hundred ranges.
struct TGlowBounds {
    double largest, range, TmLow, TmHigh, thetaHigh;
};

TGlowBounds BoundsOf(const TMeasuredCurve& curve)
{
    const std::vector<double>& T = curve.T;
    const double range = T.back() - T.front();
    return {LargestMagnitude(curve.I), range, std::max(T.front() - 0.1 * range, 0.5 * T.front()),
            T.back() + 0.1 * range, std::max(100 * range, 2.0)};
}

// A held value is the user's: one beyond what the fit allows it would be
// moved to the bound and reported as held, so it is refused instead.
void CheckHeld(const TFitStart& start, const TGlowBounds& g)
{
    for (std::size_t k = 0; k < start.peaks.size(); ++k) {
        const TFitPeak& p = start.peaks[k];
        const auto refuse = [&](const char* what, double value, double low, double high, const char* unit) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "peak%zu's held %s of %.6g%s lies outside %.6g-%.6g%s, where the fit can hold it", k + 1,
                          what, value, unit, low, high, unit);
            throw ECurveError(0, text);
        };
        if (p.holdTm && !(p.Tm >= g.TmLow && p.Tm <= g.TmHigh))
            refuse("Tm", p.Tm, g.TmLow, g.TmHigh, " K");
        if (p.holdEt && !(p.Et >= kMinEnergy && p.Et <= kMaxEnergy))
            refuse("Et", p.Et, kMinEnergy, kMaxEnergy, " eV");
        const TShapeParameter* shape = start.kinetics->Shape();
        if (p.holdB && shape != nullptr && !(p.b >= shape->least && p.b <= shape->most))
            refuse(shape->name.data(), p.b, shape->least, shape->most, "");
    }
}

// The parameter blocks at the start, within their bounds: (Im, Tm, E/kTm or
// Et held[, b]) per peak, then (A, theta, c) of the background.
std::vector<std::vector<double>> StartingBlocks(const TMeasuredCurve& curve, const TFitStart& start,
                                                const TGlowBounds& g)
{
    std::vector<std::vector<double>> blocks;
    for (const TFitPeak& p : start.peaks) {
        const double Tm = std::clamp(p.Tm, g.TmLow, g.TmHigh);
        const double Et = std::clamp(p.Et, kMinEnergy, kMaxEnergy);
        std::vector<double> block{std::clamp(p.Im, 0.0, 10 * g.largest), Tm,
                                  p.holdEt ? Et : std::clamp(Et / (kBoltzmannEv * Tm), kMinRatio, kMaxRatio)};
        if (const TShapeParameter* shape = start.kinetics->Shape())
            block.push_back(std::clamp(p.b, shape->fittedLeast, shape->fittedMost));
        blocks.push_back(block);
    }
    if (start.background) {
        const double largest = g.largest;
        double lowest = largest;
        for (double y : curve.I)
            lowest = std::min(lowest, y);
        const double A =
            std::isfinite(start.backgroundA) ? start.backgroundA : std::max(0.5 * curve.I.back(), 1e-3 * largest);
        const double theta =
            std::isfinite(start.backgroundTheta) ? start.backgroundTheta : std::max(0.1 * g.range, 1.0);
        const double c = std::isfinite(start.backgroundOffset) ? start.backgroundOffset : std::max(lowest, 0.0);
        blocks.push_back(
            {std::clamp(A, 0.0, 10 * largest), std::clamp(theta, 1.0, g.thetaHigh), std::clamp(c, 0.0, 10 * largest)});
    }
    return blocks;
}

// Which values of each block (the peaks', then the background's) are held:
// the user's, or those a fit holds on their bounds.
using THeld = std::vector<std::vector<bool>>;

THeld UserHeld(const TFitStart& start, const std::vector<std::vector<double>>& blocks)
{
    const bool shaped = start.kinetics->Shape() != nullptr;
    THeld held(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        held[b].assign(blocks[b].size(), false);
        if (b < start.peaks.size()) {
            const TFitPeak& s = start.peaks[b];
            held[b][1] = s.holdTm;
            held[b][2] = s.holdEt;
            if (shaped)
                held[b][3] = s.holdB;
        }
    }
    return held;
}

// Every parameter's bounds; the user's held values, and those `pinned` on
// their bounds, kept constant.
void BoundParameters(ceres::Problem& problem, const std::vector<double*>& pointers, const TFitStart& start,
                     const std::vector<TEnergyBy>& by, const TGlowBounds& g, const THeld& pinned = {})
{
    const std::size_t K = start.peaks.size();
    const TShapeParameter* shape = start.kinetics->Shape();
    const int size = static_cast<int>(start.kinetics->Parameters());
    for (std::size_t k = 0; k < K; ++k) {
        double* p = pointers[k];
        problem.SetParameterLowerBound(p, 0, 0);
        problem.SetParameterUpperBound(p, 0, 10 * g.largest);
        problem.SetParameterLowerBound(p, 1, g.TmLow);
        problem.SetParameterUpperBound(p, 1, g.TmHigh);
        problem.SetParameterLowerBound(p, 2, by[k] == TEnergyBy::Ratio ? kMinRatio : kMinEnergy);
        problem.SetParameterUpperBound(p, 2, by[k] == TEnergyBy::Ratio ? kMaxRatio : kMaxEnergy);
        if (shape != nullptr) {
            problem.SetParameterLowerBound(p, 3, shape->fittedLeast);
            problem.SetParameterUpperBound(p, 3, shape->fittedMost);
        }
        const TFitPeak& s = start.peaks[k];
        std::vector<int> constant;
        for (int i = 0; i < size; ++i)
            if ((i == 1 && s.holdTm) || (i == 2 && s.holdEt) || (i == 3 && s.holdB && shape != nullptr) ||
                (k < pinned.size() && pinned[k][static_cast<std::size_t>(i)]))
                constant.push_back(i);
        if (static_cast<int>(constant.size()) == size)
            problem.SetParameterBlockConstant(p);
        else if (!constant.empty())
            problem.SetManifold(p, new ceres::SubsetManifold(size, constant));
    }
    if (start.background) {
        double* p = pointers[K];
        problem.SetParameterLowerBound(p, 0, 0);
        problem.SetParameterUpperBound(p, 0, 10 * g.largest);
        problem.SetParameterLowerBound(p, 1, 1);
        problem.SetParameterUpperBound(p, 1, g.thetaHigh);
        problem.SetParameterLowerBound(p, 2, 0);
        problem.SetParameterUpperBound(p, 2, 10 * g.largest);
    }
    for (std::size_t k = 0; k < std::min(start.frozenPeaks, K); ++k)
        problem.SetParameterBlockConstant(pointers[k]);
    if (start.frozenPeaks > 0 && start.background)
        problem.SetParameterBlockConstant(pointers[K]);
}

// Whether a value is held where it sits on a bound: a component's (its
// shape parameter on a limit of its model, b at 1 or 2; its maximum at the
// edge of what the fit allows; an emptied one), not the background's.
// Held at an empty background, kitis_03's final fit took 28 iterations
// instead of 20 to the same minimum.
bool Holdable(std::size_t block, std::size_t peaks) { return block < peaks; }

// The free values that sit exactly on such a limit, where the solver's
// projection of a step leaves them.
THeld OnBounds(const ceres::Problem& problem, const std::vector<double*>& pointers,
               const std::vector<std::vector<double>>& blocks, const THeld& held, std::size_t peaks)
{
    THeld on(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        on[b].assign(blocks[b].size(), false);
        if (problem.IsParameterBlockConstant(pointers[b]))
            continue;
        for (std::size_t j = 0; j < blocks[b].size(); ++j) {
            const int i = static_cast<int>(j);
            const double v = blocks[b][j];
            on[b][j] = !held[b][j] && Holdable(b, peaks) &&
                       (v == problem.GetParameterLowerBound(pointers[b], i) ||
                        v == problem.GetParameterUpperBound(pointers[b], i));
        }
    }
    return on;
}

bool Any(const THeld& values)
{
    return std::any_of(values.begin(), values.end(),
                       [](const std::vector<bool>& b) { return std::find(b.begin(), b.end(), true) != b.end(); });
}

// Ends the solver once the same free values have sat on their bounds for
// kPinnedSteps successful steps in a row.  Its steps are found without the
// bounds and then cut back onto them, so that the linear model overstates
// what a step gains: the trust region shrinks and the fit crawls along the
// bound for a hundred iterations or more (on the development set, the
// general order's b at 1 or 2 and an empty background held four of every
// five iterations of the search's whole fits).  Held there, the rest
// converge in a few.
class TPinWatch : public ceres::IterationCallback {
public:
    static constexpr int kPinnedSteps = 3;
    TPinWatch(const ceres::Problem& problem, const std::vector<double*>& pointers,
              const std::vector<std::vector<double>>& blocks, const THeld& held, std::size_t peaks)
        : problem_(problem), pointers_(pointers), blocks_(blocks), held_(held), peaks_(peaks)
    {
    }
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& s) override
    {
        if (!s.step_is_successful)
            return ceres::SOLVER_CONTINUE;
        THeld on = OnBounds(problem_, pointers_, blocks_, held_, peaks_);
        if (!Any(on)) {
            steps_ = 0;
            return ceres::SOLVER_CONTINUE;
        }
        steps_ = on == pinned_ ? steps_ + 1 : 1;
        pinned_ = std::move(on);
        if (steps_ < kPinnedSteps)
            return ceres::SOLVER_CONTINUE;
        triggered_ = true;
        return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    }
    bool Triggered() const { return triggered_; }
    const THeld& Pinned() const { return pinned_; }

private:
    const ceres::Problem& problem_;
    const std::vector<double*>& pointers_;
    const std::vector<std::vector<double>>& blocks_;
    const THeld& held_;
    std::size_t peaks_;
    THeld pinned_;
    int steps_ = 0;
    bool triggered_ = false;
};

// What a problem over the fit's values is made of: each solve with other
// values held on their bounds takes a problem of its own over the same
// values.
struct TProblemParts {
    const TMeasuredCurve& curve;
    const TNoise& noise;
    const std::vector<TEnergyBy>& by;
    const TFitStart& start;
    const TGlowBounds& bounds;
    const std::vector<double*>& pointers;
    double depthFineness;

    std::unique_ptr<ceres::Problem> Make(const THeld& pinned, bool bounded = true) const
    {
        auto problem = std::make_unique<ceres::Problem>();
        problem->AddResidualBlock(
            new TGlowCost(curve, noise, by, *start.kinetics, start.background, start.escapePower, depthFineness),
            nullptr, pointers);
        if (bounded)
            BoundParameters(*problem, pointers, start, by, bounds, pinned);
        return problem;
    }
};

// The solves that may end by holding more values on their bounds; a fit
// that slid from bound to bound beyond them runs its last solve to the end
// without the watch.
constexpr int kPinRounds = 3;

THeld Union(const THeld& a, const THeld& b)
{
    if (a.empty())
        return b;
    THeld u = a;
    for (std::size_t k = 0; k < u.size() && k < b.size(); ++k)
        for (std::size_t j = 0; j < u[k].size() && j < b[k].size(); ++j)
            u[k][j] = u[k][j] || b[k][j];
    return u;
}

// Whether the cost would draw any value held on its bound back inside: its
// gradient there points into the allowed range.
bool DrawnInside(const TProblemParts& parts, const ceres::Problem& bounded, const THeld& pinned,
                 const std::vector<std::vector<double>>& blocks)
{
    const std::unique_ptr<ceres::Problem> plain = parts.Make({}, false);
    double cost = 0;
    std::vector<double> gradient;
    if (!plain->Evaluate(ceres::Problem::EvaluateOptions(), &cost, nullptr, &gradient, nullptr))
        return false;
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t j = 0; j < blocks[b].size(); ++j, ++at) {
            if (b >= pinned.size() || !pinned[b][j] || at >= gradient.size())
                continue;
            const bool low = blocks[b][j] == bounded.GetParameterLowerBound(parts.pointers[b], static_cast<int>(j));
            if (low ? gradient[at] < 0 : gradient[at] > 0)
                return true;
        }
    return false;
}

// Solves `problem`.  Where values come to sit on their bounds (TPinWatch),
// solves on with them held there; at the end, where the cost would draw one
// back inside, once more with every value free.  The summary of the last
// solve; the iterations of all.
int SolveHoldingPinned(const TProblemParts& parts, ceres::Problem& problem, ceres::Solver::Options options,
                       const std::vector<std::vector<double>>& blocks, bool watch, ceres::Solver::Summary& summary)
{
    if (!watch) {
        ceres::Solve(options, &problem, &summary);
        return static_cast<int>(summary.iterations.size()) - 1;
    }
    const int budget = options.max_num_iterations;
    const std::vector<ceres::IterationCallback*> callbacks = options.callbacks;
    const THeld user = UserHeld(parts.start, blocks);
    THeld pinned;
    int used = 0;
    std::unique_ptr<ceres::Problem> narrowed;
    ceres::Problem* current = &problem;
    for (int round = 0;; ++round) {
        const THeld held = Union(user, pinned);
        TPinWatch pinWatch(*current, parts.pointers, blocks, held, parts.start.peaks.size());
        const bool watching = round < kPinRounds;
        options.callbacks = callbacks;
        if (watching)
            options.callbacks.push_back(&pinWatch);
        options.update_state_every_iteration = watching;
        options.max_num_iterations = budget - used;
        ceres::Solve(options, current, &summary);
        used += static_cast<int>(summary.iterations.size()) - 1;
        if (!pinWatch.Triggered() || used >= budget || Cancelled(parts.start))
            break;
        pinned = Union(pinned, pinWatch.Pinned());
        narrowed = parts.Make(pinned);
        current = narrowed.get();
    }
    if (Any(pinned) && used < budget && !Cancelled(parts.start) && DrawnInside(parts, problem, pinned, blocks)) {
        options.callbacks = callbacks;
        options.update_state_every_iteration = false;
        options.max_num_iterations = budget - used;
        ceres::Solve(options, &problem, &summary);
        used += static_cast<int>(summary.iterations.size()) - 1;
    }
    return used;
}

// The solution into the result's peaks and background, with standard
// errors: the covariance of the weighted fit times its reduced chi-square
// (so that they hold whether or not the noise model's scale is right),
// where the Jacobian allows it.  Final fits only.
void ReadSolution(const TMeasuredCurve& curve, const TFitStart& start, const std::vector<TEnergyBy>& by,
                  const TGlowBounds& g, const std::vector<std::vector<double>>& blocks,
                  const std::vector<double*>& pointers, ceres::Problem& problem, double finalCost, TFitResult& result)
{
    const std::vector<double>& T = curve.T;
    const std::size_t K = start.peaks.size();
    const bool shaped = start.kinetics->Shape() != nullptr;
    const int size = static_cast<int>(start.kinetics->Parameters());
    const int N = static_cast<int>(T.size());
    const double variance = N > result.parameters ? 2 * finalCost / (N - result.parameters) : NAN;
    // The held values of each block: no column of the Jacobian.
    const THeld held = UserHeld(start, blocks);
    std::optional<Eigen::MatrixXd> covariance;
    if (start.precision == TFitStart::TPrecision::Final && start.frozenPeaks == 0 && result.usable &&
        std::isfinite(variance))
        covariance = Covariance(problem, pointers, 0);
    // The covariance of block b (n x n, row-major), scaled; 0 for a held
    // value, NAN without a covariance.
    const auto block = [&](std::size_t b, int n) {
        std::vector<double> c(static_cast<std::size_t>(n * n), NAN);
        if (!covariance)
            return c;
        Eigen::Index column = 0;
        for (std::size_t before = 0; before < b; ++before)
            column += static_cast<Eigen::Index>(std::count(held[before].begin(), held[before].end(), false));
        std::vector<Eigen::Index> at(static_cast<std::size_t>(n), -1);
        for (std::size_t i = 0; i < at.size(); ++i)
            if (!held[b][i])
                at[i] = column++;
        for (std::size_t i = 0; i < at.size(); ++i)
            for (std::size_t j = 0; j < at.size(); ++j)
                c[i * at.size() + j] = at[i] < 0 || at[j] < 0 ? 0 : (*covariance)(at[i], at[j]) * variance;
        return c;
    };
    const auto sd = [](double v) { return std::sqrt(std::max(v, 0.0)); };
    const double largest = g.largest;

    for (std::size_t k = 0; k < K; ++k) {
        const std::vector<double>& p = blocks[k];
        const std::vector<double> c = block(k, size);
        const auto cov = [&](int i, int j) {
            return c[static_cast<std::size_t>(i) * static_cast<std::size_t>(size) + static_cast<std::size_t>(j)];
        };
        const TFitPeak& s = start.peaks[k];
        const bool byRatio = by[k] == TEnergyBy::Ratio;
        const double Et = byRatio ? p[2] * kBoltzmannEv * p[1] : p[2];
        // Et = k u Tm: var Et = k^2 (Tm^2 var u + u^2 var Tm + 2 u Tm cov(u, Tm)).
        const double EtError =
            byRatio ? kBoltzmannEv * sd(p[1] * p[1] * cov(2, 2) + p[2] * p[2] * cov(1, 1) + 2 * p[2] * p[1] * cov(1, 2))
                    : 0;
        TFitPeak peak{p[0],
                      p[1],
                      Et,
                      shaped ? p[3] : 1,
                      sd(cov(0, 0)),
                      s.holdTm ? 0 : sd(cov(1, 1)),
                      EtError,
                      shaped && !s.holdB ? sd(cov(3, 3)) : 0,
                      s.holdTm,
                      s.holdEt,
                      s.holdB};
        peak.lnRateError = LnRateError(p, c, byRatio, *start.kinetics, start.escapePower, T.front());
        const bool widthAtBound = byRatio && (Near(p[2], kMinRatio, 1) || Near(p[2], kMaxRatio, 1));
        result.atBound = result.atBound ||
                         (!s.holdTm && (Near(peak.Tm, g.TmLow, g.range) || Near(peak.Tm, g.TmHigh, g.range))) ||
                         widthAtBound || Near(peak.Im, 10 * largest, largest);
        result.peaks.push_back(peak);
    }
    if (start.background) {
        const std::vector<double> c = block(K, 3);
        result.backgroundA = blocks[K][0];
        result.backgroundTheta = blocks[K][1];
        result.backgroundOffset = blocks[K][2];
        result.backgroundAError = sd(c[0]);
        result.backgroundThetaError = sd(c[4]);
        result.backgroundOffsetError = sd(c[8]);
        // An empty background is not there.
        result.backgroundAtBound = result.backgroundA < 1e-4 * largest && result.backgroundOffset < 1e-4 * largest;
        result.atBound = result.atBound || result.backgroundAtBound;
    }
}

} // namespace

int FreeParameters(const TFitStart& start)
{
    const bool shape = start.kinetics->Shape() != nullptr;
    int parameters = static_cast<int>(start.peaks.size() * start.kinetics->Parameters()) + (start.background ? 3 : 0);
    for (const TFitPeak& p : start.peaks)
        parameters -= (p.holdTm ? 1 : 0) + (p.holdEt ? 1 : 0) + (p.holdB && shape ? 1 : 0);
    return parameters;
}

TFitResult FitGlowCurve(const TMeasuredCurve& curve, const TNoise& noise, const TFitStart& start)
{
    const TGlowBounds bounds = BoundsOf(curve);
    CheckHeld(start, bounds);
    const std::size_t K = start.peaks.size();
    // A held energy is fitted as itself, every other one through E/kTm.
    std::vector<TEnergyBy> by;
    by.reserve(K);
    for (const TFitPeak& p : start.peaks)
        by.push_back(p.holdEt ? TEnergyBy::Energy : TEnergyBy::Ratio);
    std::vector<std::vector<double>> blocks = StartingBlocks(curve, start, bounds);
    std::vector<double*> pointers(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b)
        pointers[b] = blocks[b].data();

    const double depthFineness = start.precision == TFitStart::TPrecision::Final ? 1.0 : kSearchDepthFineness;
    const TProblemParts parts{curve, noise, by, start, bounds, pointers, depthFineness};
    const std::unique_ptr<ceres::Problem> bounded = parts.Make({});
    ceres::Problem& problem = *bounded;

    ceres::Solver::Summary summary;
    if (Cancelled(start))
        throw EFitCancelled();
    QuietSolverLog();
    ceres::Solver::Options options = SolverOptions(start.precision);
    if (start.maxIterations > 0)
        options.max_num_iterations = std::min(options.max_num_iterations, start.maxIterations);
    std::optional<TCancelCheck> cancelCheck;
    if (start.cancel != nullptr) {
        cancelCheck.emplace(*start.cancel);
        options.callbacks.push_back(&*cancelCheck);
    }
    std::optional<THopelessCheck> hopelessCheck;
    if (start.hopelessChi2 < INFINITY) {
        hopelessCheck.emplace(start);
        options.callbacks.push_back(&*hopelessCheck);
    }
    // A fit given up by its chi-square counts its iterations from its start.
    const bool watch = start.holdPinned && !hopelessCheck && start.frozenPeaks == 0;
    const int iterations = SolveHoldingPinned(parts, problem, options, blocks, watch, summary);
    if (Cancelled(start))
        throw EFitCancelled();

    TFitResult result;
    result.kinetics = start.kinetics;
    result.escapePower = start.escapePower;
    result.largest = bounds.largest;
    result.background = start.background;
    result.usable = std::isfinite(summary.final_cost) && summary.termination_type != ceres::FAILURE &&
                    summary.termination_type != ceres::USER_FAILURE;
    result.iterations = iterations;
    result.parameters = FreeParameters(start);
    ReadSolution(curve, start, by, bounds, blocks, pointers, problem, summary.final_cost, result);
    Statistics(curve, noise, result);
    if (!result.usable)
        result.status = TFitStatus::Failed;
    else if (summary.termination_type == ceres::NO_CONVERGENCE)
        result.status = TFitStatus::IterationLimit;
    else if (result.atBound)
        result.status = TFitStatus::AtBound;
    else
        result.status = TFitStatus::Converged;
    return result;
}

std::vector<double> PeakValues(const TFitResult& fit, std::size_t peak, double To, const std::vector<double>& T)
{
    const TFitPeak& p = fit.peaks[peak];
    const double parameters[4] = {p.Im, p.Tm, p.Et, p.b};
    std::vector<double> values(T.size(), 0.0);
    TEscapeCache cache;
    if (!fit.kinetics->AddPeak(parameters, TEnergyBy::Energy, To, T, cache, values.data(), fit.escapePower))
        std::fill(values.begin(), values.end(), NAN);
    return values;
}

std::vector<double> BackgroundValues(const TFitResult& fit, double Tlast, const std::vector<double>& T)
{
    std::vector<double> values(T.size(), 0.0);
    for (std::size_t i = 0; i < T.size(); ++i)
        if (fit.background)
            values[i] =
                fit.backgroundOffset + fit.backgroundA * std::exp((T[i] - Tlast) * Tlast / T[i] / fit.backgroundTheta);
    return values;
}

} // namespace tsc
