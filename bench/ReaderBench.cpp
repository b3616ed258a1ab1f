// SPDX-License-Identifier: MIT
// Reading reader files and fitting their records: listing a BIN/BINX file of
// 600 records (about 0.8 MB, versions 3 and 8 alternating, 250 channels
// each); listing 5,000 and 20,000 records of one position, run and ramp
// (each one a candidate duplicate of every other); and fitting 100 TL
// records side by side on 1 and 2 threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CurveBatch.h"
#include "fit/CurveFile.h"
#include "bench/SyntheticCurve.h"
#include "model/TrapLevels.h"

using namespace tsc;

namespace {

// One first-order peak near Tm, up to 5000 counts, in `channels` channels.
std::vector<std::uint32_t> Peak(double Tm, int channels)
{
    const double width = 400.0 / channels;
    const std::vector<double> T = EvenTemperatures(273.15 + width / 2, 273.15 + 400 - width / 2, width);
    return WholeCounts(PeaksCurrent({{1, Tm, 1.1, 1}}, {273.15, 5, 1}, T), 5000, 10);
}

std::string File(int records, int channels)
{
    std::string bytes;
    for (int k = 0; k < records; ++k)
        bytes += BinTlRecord(k % 2 == 0 ? 3 : 8, Peak(420 + k % 50, channels));
    return bytes;
}

void BM_ListBinFile(benchmark::State& state)
{
    const std::string bytes = File(600, 250);
    for (auto _ : state) {
        const TCurveFile file = ReadCurveFile("bench.binx", bytes);
        std::string lines;
        for (const TCurveRecord& r : file.records)
            lines += ListLine(r) + '\n';
        benchmark::DoNotOptimize(lines);
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ListBinFile)->Unit(benchmark::kMillisecond);

// Records alike but for their last channel: no two the same measurement.
void BM_ListOneRun(benchmark::State& state)
{
    std::string bytes;
    std::vector<std::uint32_t> counts(50, 100);
    for (std::int64_t k = 0; k < state.range(0); ++k) {
        counts.back() = static_cast<std::uint32_t>(k);
        bytes += BinTlRecord(8, counts);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadCurveFile("bench.binx", bytes));
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ListOneRun)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FitRecords(benchmark::State& state)
{
    const TCurveFile file = ReadCurveFile("bench.binx", File(100, 100));
    std::vector<const TMeasuredCurve*> curves;
    for (const TCurveRecord& r : file.records)
        curves.push_back(&r.Curve());
    const TFitOne fit = [](const TMeasuredCurve& curve, int threads) {
        TDeconvolutionOptions options;
        options.threads = threads;
        return Deconvolve(curve, options);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(FitCurves(curves, fit, static_cast<int>(state.range(0)), {}));
    state.counters["curves/s"] =
        benchmark::Counter(static_cast<double>(curves.size() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FitRecords)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
