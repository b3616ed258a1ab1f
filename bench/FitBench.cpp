// SPDX-License-Identifier: MIT
// What a deconvolution costs: one fit of K peaks from nearby starting values,
// a fit with the peak count given (starts found by the program), and the
// automatic choice, for 1-10 peaks and 200-2000 points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "fit/Deconvolution.h"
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
