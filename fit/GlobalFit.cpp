// SPDX-License-Identifier: MIT
#include "fit/GlobalFit.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "fit/Covariance.h"
#include "fit/KineticModel.h"
#include "fit/Methods.h"
#include "fit/RateCost.h"

namespace tsc {

namespace {

// ln s from e^-10 (a level that barely empties on any ramp) to e^230
// (1e100 Hz): every glow peak's frequency lies well inside.
constexpr double kMinLnS = -10, kMaxLnS = 230;

// Solver settings, each with its reason.
ceres::Solver::Options SolverOptions()
{
    ceres::Solver::Options options;
    // A few dozen parameters against a few thousand readings: the normal
    // equations, as for one curve.
    options.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    // From the single fits the global fit converges in 5-30 iterations; Et
    // and ln s lie along one narrow valley, where 200 still leaves room.
    options.max_num_iterations = 200;
    // The cost is a chi-square of the order of every reading: below 1e-12
    // a relative change is rounding.
    options.function_tolerance = 1e-12;
    options.gradient_tolerance = 1e-14;
    options.parameter_tolerance = 1e-12;
    // As for one curve: plain trust-region steps, no line search after a
    // projected step.
    options.max_num_line_search_step_size_iterations = 0;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    return options;
}

// The solver's own log lines stay off standard error (see GlowFit.cpp).
void QuietSolverLog()
{
    static const bool quiet = [] {
        FLAGS_minloglevel = google::GLOG_FATAL;
        return true;
    }();
    (void)quiet;
}

// Where the shared values start: each peak's [Et, ln s(, b)].
using TShared = std::vector<std::vector<double>>;

// The rate s / B that puts the maximum of a level (energy Et, shape
// parameter `shape`) at Tm when F runs from To; where the model has no such
// level, the first-order rate (a / Tm^2) exp(a / Tm), a start the fit moves
// away from.
double RateForMaximum(const TKineticModel& kinetics, double Et, double shape, double Tm, double To)
{
    const double lnRate = kinetics.LnRate(Et, Tm, shape, To, 0);
    if (std::isfinite(lnRate))
        return std::exp(lnRate);
    const double a = Et * kEnergyToKelvin;
    return a / (Tm * Tm) * std::exp(a / Tm);
}

// Start 1: each peak's energy and order the mean of the single fits', s
// from each curve's maximum with that energy (the mean of ln s).
TShared StartFromSingleFits(const std::vector<TRateCurve>& curves, std::size_t K, const TKineticModel& kinetics)
{
    TShared shared(K);
    const double C = static_cast<double>(curves.size());
    for (std::size_t k = 0; k < K; ++k) {
        double Et = 0, b = 0;
        for (const TRateCurve& c : curves) {
            Et += c.single.peaks[k].Et / C;
            b += c.single.peaks[k].b / C;
        }
        const TShapeParameter* shape = kinetics.Shape();
        b = shape != nullptr ? std::clamp(b, shape->fittedLeast, shape->fittedMost) : 1.0;
        double lnS = 0;
        for (const TRateCurve& c : curves)
            lnS += std::log(c.rate * RateForMaximum(kinetics, Et, b, c.single.peaks[k].Tm, c.curve.T.front())) / C;
        shared[k] = {Et, lnS};
        if (shape != nullptr)
            shared[k].push_back(b);
    }
    return shared;
}

// Start 2: each peak's energy and s from the line ln(Tm^2 / B) against
// 1/kTm of the single fits' maxima; empty where a peak has no line.
std::optional<TShared> StartFromLine(const std::vector<TRateCurve>& curves, const TShared& first)
{
    TShared shared = first;
    for (std::size_t k = 0; k < first.size(); ++k) {
        std::vector<double> Tm, B;
        for (const TRateCurve& c : curves) {
            Tm.push_back(c.single.peaks[k].Tm);
            B.push_back(c.rate);
        }
        const std::optional<THeatingRates> line = HeatingRateLine(Tm, B);
        if (!line || !(line->Et > kMinEnergy && line->Et < kMaxEnergy) || !(line->Vt > 0))
            return std::nullopt;
        shared[k][0] = line->Et;
        shared[k][1] = std::log(line->Vt);
    }
    return shared;
}

// Each curve's amounts for given shared values: the single fit's height Im
// over the height the level would have with n0 = 1 at the single fit's Tm.
std::vector<double> AmountsFor(const TRateCurve& c, const TShared& shared, const TKineticModel& kinetics)
{
    std::vector<double> n0(shared.size(), 0.0);
    for (std::size_t k = 0; k < shared.size(); ++k) {
        const TGlobalPeak peak{shared[k][0], NAN, shared[k][1], NAN, shared[k].size() > 2 ? shared[k][2] : 1.0, 0};
        std::vector<double> T = c.curve.T;
        const double Tm = c.single.peaks[k].Tm;
        // The readings up to the maximum, then the maximum itself.
        T.erase(std::upper_bound(T.begin(), T.end(), Tm), T.end());
        if (T.empty() || T.back() < Tm)
            T.push_back(Tm);
        const double unit = RatePeakValues(peak, kinetics, 1.0, c.rate, T).back();
        n0[k] = unit > 0 && std::isfinite(unit) ? std::max(c.single.peaks[k].Im, 0.0) / unit : 0;
    }
    return n0;
}

// The weighted sum of squares of every curve at given values.
double CostAt(const std::vector<TRateCurve>& curves, const TShared& shared, const TKineticModel& kinetics)
{
    double chi2 = 0;
    for (const TRateCurve& c : curves) {
        const std::vector<double> n0 = AmountsFor(c, shared, kinetics);
        std::vector<double> model = BackgroundValues(c.single, c.curve.T.back(), c.curve.T);
        for (std::size_t k = 0; k < shared.size(); ++k) {
            const TGlobalPeak peak{shared[k][0], NAN, shared[k][1], NAN, shared[k].size() > 2 ? shared[k][2] : 1.0, 0};
            const std::vector<double> v = RatePeakValues(peak, kinetics, n0[k], c.rate, c.curve.T);
            for (std::size_t i = 0; i < model.size(); ++i)
                model[i] += v[i];
        }
        for (std::size_t i = 0; i < model.size(); ++i) {
            const double r = (model[i] - c.curve.I[i]) / c.noise.sigma[i];
            chi2 += r * r;
        }
    }
    return std::isfinite(chi2) ? chi2 : INFINITY;
}

// Every curve's model, its share of chi-square and FOM, and the totals.
void Statistics(const std::vector<TRateCurve>& curves, TGlobalResult& result)
{
    double deviation = 0, total = 0;
    result.chi2 = 0;
    result.points = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const TRateCurve& rc = curves[c];
        TGlobalCurve& g = result.curves[c];
        TFitResult background = rc.single;
        background.backgroundA = g.backgroundA;
        background.backgroundTheta = g.backgroundTheta;
        background.backgroundOffset = g.backgroundOffset;
        g.fit = BackgroundValues(background, rc.curve.T.back(), rc.curve.T);
        for (std::size_t k = 0; k < result.peaks.size(); ++k) {
            const std::vector<double> v =
                RatePeakValues(result.peaks[k], *result.kinetics, g.n0[k], rc.rate, rc.curve.T);
            g.Im.push_back(*std::max_element(v.begin(), v.end()));
            for (std::size_t i = 0; i < v.size(); ++i)
                g.fit[i] += v[i];
        }
        g.chi2 = 0;
        for (std::size_t i = 0; i < g.fit.size(); ++i) {
            const double r = (rc.curve.I[i] - g.fit[i]) / rc.noise.sigma[i];
            g.chi2 += r * r;
            deviation += std::fabs(rc.curve.I[i] - g.fit[i]);
            total += g.fit[i];
        }
        g.fom = FigureOfMerit(rc.curve.I, g.fit);
        result.chi2 += g.chi2;
        result.points += g.fit.size();
    }
    const double dof = static_cast<double>(result.points) - result.parameters;
    result.chi2Reduced = dof > 0 ? result.chi2 / dof : NAN;
    result.fom = 100 * deviation / total;
}

bool Near(double value, double bound, double scale) { return std::fabs(value - bound) <= 1e-6 * scale; }

// Converged, or why not: no finite cost or errors, the iteration limit, an
// energy or frequency at its bound.
void SetStatus(const ceres::Solver::Summary& summary, bool usable, bool atBound, TGlobalResult& result)
{
    bool finite = std::isfinite(result.chi2);
    for (const TGlobalPeak& p : result.peaks)
        finite = finite && std::isfinite(p.EtError) && std::isfinite(p.lnSError) && std::isfinite(p.bError);
    if (!usable || !finite) {
        result.status = TFitStatus::Failed;
        result.why = !usable ? "the solver found no finite cost"
                             : "no finite standard errors (the curves do not pin every energy and frequency)";
    } else if (summary.termination_type == ceres::NO_CONVERGENCE) {
        result.status = TFitStatus::IterationLimit;
        result.why = "no convergence in " + std::to_string(result.iterations) + " iterations";
    } else if (atBound) {
        result.status = TFitStatus::AtBound;
        result.why = "an energy or a frequency factor ended at its bound";
    } else {
        result.status = TFitStatus::Converged;
    }
}

} // namespace

std::vector<double> RatePeakValues(const TGlobalPeak& peak, const TKineticModel& kinetics, double n0, double rate,
                                   const std::vector<double>& T)
{
    std::vector<double> values(T.size(), 0.0);
    if (T.empty())
        return values;
    TEscapeCache cache;
    kinetics.AddRatePeak(peak.Et, peak.lnS, peak.b, n0, rate, T, cache, values.data());
    return values;
}

TCommonCount CommonCount(const std::vector<TFitResult>& alone)
{
    TCommonCount common;
    for (const TFitResult& f : alone) {
        const std::size_t K = f.peaks.size();
        const auto agreeing = static_cast<std::size_t>(
            std::count_if(alone.begin(), alone.end(), [K](const TFitResult& g) { return g.peaks.size() == K; }));
        if (agreeing > common.agreeing || (agreeing == common.agreeing && K < common.peaks)) {
            common.peaks = K;
            common.agreeing = agreeing;
        }
    }
    // The model most of them chose, the richer (the later one) where as many
    // chose each.
    std::size_t most = 0;
    for (const TKineticModel* model : KineticModels()) {
        const auto chose = static_cast<std::size_t>(std::count_if(alone.begin(), alone.end(), [&](const TFitResult& f) {
            return f.peaks.size() == common.peaks && f.kinetics == model;
        }));
        if (chose > 0 && chose >= most) {
            most = chose;
            common.kinetics = model;
        }
    }
    return common;
}

bool ThermalLagShift(TMeasuredCurve& curve, double rate, double tau)
{
    const double shift = rate * tau;
    if (curve.T.empty() || !(curve.T.front() - shift > 0))
        return false;
    for (double& T : curve.T)
        T -= shift;
    return true;
}

// One Ceres problem over every curve, from the better of two starts to the
// standard errors, read top to bottom.
namespace {

// The parameters the global fit adjusts: per peak (Et, ln s[, b]) shared by
// every curve, and per curve the amounts of its peaks and its background.
struct TGlobalParameters {
    TShared shared;
    std::vector<std::vector<double>> amounts, backgrounds;
};

// The start of the lower cost: the single fits' energies, or the line's.
TGlobalParameters StartingPoint(const std::vector<TRateCurve>& curves, std::size_t K, const TKineticModel& kinetics)
{
    TGlobalParameters g;
    g.shared = StartFromSingleFits(curves, K, kinetics);
    if (const std::optional<TShared> line = StartFromLine(curves, g.shared);
        line && CostAt(curves, *line, kinetics) < CostAt(curves, g.shared, kinetics))
        g.shared = *line;
    for (std::vector<double>& p : g.shared) {
        p[0] = std::clamp(p[0], kMinEnergy, kMaxEnergy);
        p[1] = std::clamp(p[1], kMinLnS, kMaxLnS);
    }
    for (const TRateCurve& c : curves) {
        g.amounts.push_back(AmountsFor(c, g.shared, kinetics));
        g.backgrounds.push_back(
            {c.single.backgroundA, std::max(c.single.backgroundTheta, 1.0), std::max(c.single.backgroundOffset, 0.0)});
    }
    return g;
}

// One residual block per curve, with the bounds of every parameter.
void BuildProblem(const std::vector<TRateCurve>& curves, std::size_t K, const TKineticModel& kinetics,
                  TGlobalParameters& g, ceres::Problem& problem)
{
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const TRateCurve& rc = curves[c];
        std::vector<double*> blocks;
        for (std::vector<double>& p : g.shared)
            blocks.push_back(p.data());
        blocks.push_back(g.amounts[c].data());
        if (rc.single.background)
            blocks.push_back(g.backgrounds[c].data());
        problem.AddResidualBlock(new TRateCost(rc.curve, rc.noise, rc.rate, K, kinetics, rc.single.background), nullptr,
                                 blocks);
        for (std::size_t k = 0; k < K; ++k)
            problem.SetParameterLowerBound(g.amounts[c].data(), static_cast<int>(k), 0);
        if (rc.single.background) {
            double* p = g.backgrounds[c].data();
            const double range = rc.curve.T.back() - rc.curve.T.front();
            problem.SetParameterLowerBound(p, 0, 0);
            problem.SetParameterLowerBound(p, 1, 1);
            problem.SetParameterUpperBound(p, 1, std::max(100 * range, 2.0));
            problem.SetParameterLowerBound(p, 2, 0);
        }
    }
    for (std::vector<double>& p : g.shared) {
        problem.SetParameterLowerBound(p.data(), 0, kMinEnergy);
        problem.SetParameterUpperBound(p.data(), 0, kMaxEnergy);
        problem.SetParameterLowerBound(p.data(), 1, kMinLnS);
        problem.SetParameterUpperBound(p.data(), 1, kMaxLnS);
        if (const TShapeParameter* shape = kinetics.Shape()) {
            problem.SetParameterLowerBound(p.data(), 2, shape->fittedLeast);
            problem.SetParameterUpperBound(p.data(), 2, shape->fittedMost);
        }
    }
}

// The solution with its standard errors (the covariance times the reduced
// chi-square) into the result; true when a shared parameter ended at a bound.
bool ReadSolution(const std::vector<TRateCurve>& curves, std::size_t K, const TKineticModel& kinetics,
                  TGlobalParameters& g, ceres::Problem& problem, double finalCost, bool usable, TGlobalResult& result)
{
    const std::size_t size = kinetics.Parameters() - 1; // Et, ln s[, shape]
    std::size_t points = 0;
    for (const TRateCurve& c : curves)
        points += c.curve.T.size();
    const double dof = static_cast<double>(points) - result.parameters;
    const double variance = dof > 0 ? 2 * finalCost / dof : NAN;
    // Every block in order: the shared ones, then each curve's amounts
    // (the backgrounds take part but are not reported).
    std::vector<double*> blocks;
    std::vector<std::size_t> offsets;
    std::size_t columns = 0;
    const auto add = [&](std::vector<double>& p) {
        blocks.push_back(p.data());
        offsets.push_back(columns);
        columns += p.size();
    };
    for (std::vector<double>& p : g.shared)
        add(p);
    for (std::vector<double>& n : g.amounts)
        add(n);
    for (std::size_t c = 0; c < curves.size(); ++c)
        if (curves[c].single.background)
            add(g.backgrounds[c]);
    const std::optional<Eigen::MatrixXd> covariance =
        usable && std::isfinite(variance) ? Covariance(problem, blocks, NAN) : std::nullopt;
    // The covariance block of block `b` (n parameters), scaled by the
    // reduced chi-square; NAN without one.
    const auto block = [&](std::size_t b, std::size_t n) {
        std::vector<double> c(n * n, NAN);
        if (covariance)
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j)
                    c[i * n + j] = variance * (*covariance)(static_cast<Eigen::Index>(offsets[b] + i),
                                                            static_cast<Eigen::Index>(offsets[b] + j));
        return c;
    };
    const auto sd = [](double v) { return v >= 0 ? std::sqrt(v) : NAN; };

    bool atBound = false;
    for (std::size_t k = 0; k < K; ++k) {
        const std::vector<double>& p = g.shared[k];
        const std::vector<double> c = block(k, size);
        TGlobalPeak peak;
        peak.Et = p[0];
        peak.EtError = sd(c[0]);
        peak.lnS = p[1];
        peak.lnSError = sd(c[size + 1]);
        if (kinetics.Shape() != nullptr) {
            peak.b = p[2];
            peak.bError = sd(c[2 * size + 2]);
        }
        atBound = atBound || Near(p[0], kMinEnergy, 1) || Near(p[0], kMaxEnergy, 1) || Near(p[1], kMinLnS, 1) ||
                  Near(p[1], kMaxLnS, 1);
        result.peaks.push_back(peak);
    }
    for (std::size_t c = 0; c < curves.size(); ++c) {
        TGlobalCurve curve;
        curve.n0 = g.amounts[c];
        const std::vector<double> cov = block(K + c, K);
        for (std::size_t k = 0; k < K; ++k)
            curve.n0Error.push_back(sd(cov[k * K + k]));
        curve.background = curves[c].single.background;
        if (curve.background) {
            curve.backgroundA = g.backgrounds[c][0];
            curve.backgroundTheta = g.backgrounds[c][1];
            curve.backgroundOffset = g.backgrounds[c][2];
        }
        result.curves.push_back(curve);
    }
    return atBound;
}

} // namespace

TGlobalResult FitGlobal(const std::vector<TRateCurve>& curves)
{
    TGlobalResult result;
    if (curves.size() < 2 || curves.front().single.peaks.empty()) {
        result.why = "two curves or more, each with its peaks, are needed";
        return result;
    }
    const std::size_t K = curves.front().single.peaks.size();
    const TKineticModel& kinetics = *curves.front().single.kinetics;
    for (const TRateCurve& c : curves) {
        if (c.single.peaks.size() != K || c.single.kinetics != &kinetics) {
            result.why = "the curves' own fits differ in their number of peaks or their kinetics";
            return result;
        }
        if (c.noise.sigma.size() != c.curve.T.size()) {
            result.why = "a curve's noise does not hold one value per reading";
            return result;
        }
    }
    result.kinetics = &kinetics;

    TGlobalParameters g = StartingPoint(curves, K, kinetics);
    ceres::Problem problem;
    BuildProblem(curves, K, kinetics, g, problem);
    int parameters = static_cast<int>(K * (kinetics.Parameters() - 1) + curves.size() * K);
    for (const TRateCurve& c : curves)
        parameters += c.single.background ? 3 : 0;
    result.parameters = parameters;

    QuietSolverLog();
    ceres::Solver::Summary summary;
    ceres::Solve(SolverOptions(), &problem, &summary);
    result.iterations = static_cast<int>(summary.iterations.size()) - 1;
    const bool usable = std::isfinite(summary.final_cost) && summary.termination_type != ceres::FAILURE &&
                        summary.termination_type != ceres::USER_FAILURE;
    const bool atBound = ReadSolution(curves, K, kinetics, g, problem, summary.final_cost, usable, result);
    Statistics(curves, result);
    SetStatus(summary, usable, atBound, result);
    return result;
}

} // namespace tsc
