// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "ui/analyzer/AnalyzerWindow.h"
#include "bench/SyntheticCurve.h"
#include "model/TrapLevels.h"

namespace tsc {

// Curves written for the window to read, and a window to drive, shared by
// the analyzer's window tests.
namespace analyzer_fixture {

// Three overlapping first-order levels, 1 K apart from 250 K, heated at 1 K/s.
const double kTrueTm[] = {330, 356, 384};

// First-order peaks, each given as Im, Tm (K) and E/kTm, heated at 1 K/s
// from 250 K and read every kelvin to 460 K.
struct TPeakShape {
    double Im, Tm, ratio;
};

inline QString WriteCurve(const QTemporaryDir& folder, const QString& name, const std::vector<TPeakShape>& peaks)
{
    std::vector<TPeakForm> forms;
    for (const TPeakShape& p : peaks)
        forms.push_back({p.Im, p.Tm, p.ratio * 8.617333262e-5 * p.Tm, 1});
    const std::vector<double> T = EvenTemperatures(250, 460, 1);
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(CurveCsv(T, PeaksCurrent(forms, {250, 1, 1}, T))));
    return path;
}

inline QString WriteThreePeaks(const QTemporaryDir& folder)
{
    return WriteCurve(folder, "three.csv", {{1.0, kTrueTm[0], 27}, {0.8, kTrueTm[1], 29}, {0.6, kTrueTm[2], 31}});
}

// Two peaks well apart, for corrections by hand.
const double kTwoTm[] = {330, 390};
inline QString WriteTwoPeaks(const QTemporaryDir& folder)
{
    return WriteCurve(folder, "two.csv", {{1.0, kTwoTm[0], 28}, {0.7, kTwoTm[1], 30}});
}

// Waits until the window has no fit running (or 60 s have passed; 300 s in
// a build with the sanitizers, which runs a fit about five times slower).
inline bool WaitForFit(TAnalyzerWindow& window)
{
#ifdef TSC_SANITIZED
    constexpr int kWaits = 30000;
#else
    constexpr int kWaits = 6000;
#endif
    for (int i = 0; i < kWaits && window.Busy(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QApplication::processEvents();
    return !window.Busy();
}

// Answers the next modal box with OK and returns its text.
inline QString AnswerBox(const std::function<void()>& action)
{
    QString text;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer.start();
    action();
    return text;
}

class AnalyzerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<TAnalyzerWindow>();
        window->show();
    }
    QTemporaryDir folder;
    std::unique_ptr<TAnalyzerWindow> window;
};
} // namespace analyzer_fixture

} // namespace tsc
