// SPDX-License-Identifier: MIT
// tsc-analyzer: from opening a 256-point curve of 4 first-order peaks to the
// drawn result (read, automatic fit off the interface thread, table, picture
// painted); and fitting every record of a reader file of 16 TL records of
// two peaks each (200 channels), automatic count, to the filled table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdlib>

#include "ui/analyzer/AnalyzerWindow.h"
#include "ui/analyzer/FitChart.h"
#include "bench/SyntheticCurve.h"
#include "model/TrapLevels.h"

using namespace tsc;

namespace {

QString WriteFourPeaks(const QTemporaryDir& folder)
{
    std::vector<TPeakForm> peaks;
    for (int k = 0; k < 4; ++k) {
        const double Tm = 300 + (k + 0.5) * 50;
        peaks.push_back({0.5 + 0.5 * std::fabs(std::sin(1.7 * k + 1)), Tm, (30 + k % 3) * 8.617333262e-5 * Tm, 1});
    }
    const std::vector<double> T = EvenTemperatures(250, 250 + 255 * 300.0 / 256, 300.0 / 256);
    const QString path = folder.filePath("four.csv");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(CurveCsv(T, PeaksCurrent(peaks, {250, 1, 1}, T))));
    return path;
}

void BM_OpenToDrawnResult(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = WriteFourPeaks(folder);
    TAnalyzerWindow window;
    window.resize(1180, 720);
    window.show();
    for (auto _ : state) {
        window.OpenFile(path);
        while (window.Busy()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.Controls().Chart->grab());
    }
}
BENCHMARK(BM_OpenToDrawnResult)->Unit(benchmark::kMillisecond)->UseRealTime();

void WaitWhileBusy(const TAnalyzerWindow& window)
{
    while (window.Busy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

// A reader's file of a usual sequence: sixteen TL records.
constexpr int kRecords = 16;

void BM_FitAllRecords(benchmark::State& state)
{
    QTemporaryDir folder;
    std::string bytes;
    const std::vector<double> T = EvenTemperatures(273.15 + 1, 273.15 + 399, 2);
    for (int k = 0; k < kRecords; ++k) {
        const double Tm = 380 + 5 * (k % 8);
        const std::vector<double> I = PeaksCurrent({{1, Tm, 1.1, 1}, {0.4, Tm + 90, 1.3, 1}}, {273.15, 5, 1}, T);
        bytes += BinTlRecord(3, WholeCounts(I, 5000, 10));
    }
    const QString path = folder.filePath("sixteen.binx");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    TAnalyzerWindow window;
    window.resize(1180, 720);
    window.show();
    window.OpenFile(path);
    WaitWhileBusy(window);
    for (auto _ : state) {
        window.FitAllRecords();
        WaitWhileBusy(window);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FitAllRecords)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", "/tmp/tsc-analyzer-bench", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
