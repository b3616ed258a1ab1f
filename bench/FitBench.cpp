// SPDX-License-Identifier: MIT
// What a deconvolution costs: one fit of K peaks from nearby starting values,
// a fit with the peak count given (starts found by the program), and the
// automatic choice, for 1-10 peaks and 200-2000 points; and one fit of two
// distributions of depths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "fit/Deconvolution.h"
#include "fit/DepthDistributions.h"
#include "fit/GlowFit.h"
#include "fit/NoiseModel.h"
#include "model/TrapLevels.h"

using namespace tsc;

namespace {

constexpr double kBoltzmannEv = 8.617333262e-5;

// K first-order peaks spread over N readings 1 K apart from 250 K, Et / kTm
// near 30, heights between 0.5 and 1.
struct TSynthetic {
    TMeasuredCurve curve;
    std::vector<TFitPeak> truth;
};

TSynthetic Synthetic(int K, int N)
{
    TSynthetic s;
    const THeating heating{250, 1, 1};
    for (int i = 0; i < N; ++i)
        s.curve.T.push_back(250 + i * 300.0 / N);
    std::vector<TTrapLevel> levels;
    for (int k = 0; k < K; ++k) {
        const double Tm = 300 + (k + 0.5) * 200.0 / K;
        const TFitPeak peak{0.5 + 0.5 * std::fabs(std::sin(1.7 * k + 1)), Tm, (30 + k % 3) * kBoltzmannEv * Tm, 1};
        s.truth.push_back(peak);
        levels.push_back(*LevelFromPeak({peak.Im, peak.Tm, peak.Et, 1}, heating));
    }
    TscCurrents(levels, heating, s.curve.T, s.curve.I);
    return s;
}

void BM_FitFromNearbyStarts(benchmark::State& state)
{
    const TSynthetic s = Synthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TFitStart start;
    for (const TFitPeak& p : s.truth)
        start.peaks.push_back({p.Im * 0.8, p.Tm + 3, p.Et * 0.9, 1});
    // The noise is estimated once per curve, as the deconvolution does: the
    // fit alone is timed.
    const TNoise noise = EstimateNoise(s.curve);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitGlowCurve(s.curve, noise, start));
}
BENCHMARK(BM_FitFromNearbyStarts)->Args({4, 256})->Args({1, 256})->Args({10, 256})->Unit(benchmark::kMillisecond);

// One fit of K Gaussian (0) or exponential (1) distributions of depths
// from nearby starts, to its last digits, on N readings of a curve the
// model itself computed (Et 0.9-1.3 eV, widths 0.03-0.06 eV): each
// evaluation sums a hundred depths or more per component.
void BM_FitDistributionFromNearbyStarts(benchmark::State& state)
{
    const TKineticModel& model = state.range(0) == 0 ? GaussianDepths() : ExponentialDepths();
    const int K = static_cast<int>(state.range(1)), N = static_cast<int>(state.range(2));
    TMeasuredCurve curve;
    for (int i = 0; i < N; ++i)
        curve.T.push_back(300 + i * 300.0 / N);
    curve.I.assign(curve.T.size(), 0.0);
    TFitStart start;
    start.kinetics = &model;
    for (int k = 0; k < K; ++k) {
        const double Tm = 360 + (k + 0.5) * 180.0 / K, Et = 0.9 + 0.4 * k / std::max(1, K - 1);
        const double width = 0.03 + 0.03 * k / std::max(1, K - 1);
        const double p[4] = {1 - 0.2 * k / K, Tm, Et, width};
        TEscapeCache cache;
        model.AddPeak(p, TEnergyBy::Energy, curve.T.front(), curve.T, cache, curve.I.data(), 0);
        start.peaks.push_back({p[0] * 0.9, Tm + 2, Et * 0.95, width * 1.2});
    }
    const TNoise noise = EstimateNoise(curve);
    TFitResult fit;
    for (auto _ : state)
        benchmark::DoNotOptimize(fit = FitGlowCurve(curve, noise, start));
    state.counters["iterations"] = fit.iterations;
    state.counters["Et error %"] = 100 * std::fabs(fit.peaks.front().Et / 0.9 - 1);
}
BENCHMARK(BM_FitDistributionFromNearbyStarts)->Args({0, 2, 300})->Args({1, 2, 300})->Unit(benchmark::kMillisecond);

void BM_DeconvolveWithPeakCount(benchmark::State& state)
{
    const TSynthetic s = Synthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TDeconvolutionOptions options;
    options.threads = 1; // one core
    options.peaks = static_cast<int>(state.range(0));
    options.background = TBackgroundChoice::None;
    for (auto _ : state)
        benchmark::DoNotOptimize(Deconvolve(s.curve, options));
}
BENCHMARK(BM_DeconvolveWithPeakCount)
    ->Args({1, 256})
    ->Args({2, 256})
    ->Args({4, 256})
    ->Args({7, 256})
    ->Args({10, 256})
    ->Args({4, 200})
    ->Args({4, 500})
    ->Args({4, 1000})
    ->Args({4, 2000})
    ->Unit(benchmark::kMillisecond);

void BM_DeconvolveAutomatic(benchmark::State& state)
{
    const TSynthetic s = Synthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TDeconvolutionOptions options;
    options.threads = 1; // one core
    for (auto _ : state)
        benchmark::DoNotOptimize(Deconvolve(s.curve, options));
}
BENCHMARK(BM_DeconvolveAutomatic)->Args({4, 256})->Args({1, 256})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
