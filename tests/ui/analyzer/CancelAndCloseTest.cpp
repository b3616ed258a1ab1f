// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ui/analyzer/AnalyzerFixture.h"

using namespace tsc;

namespace {

using namespace analyzer_fixture;

// Runs events until `done` says so, or a minute has passed.
bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return done();
}

QAction* Action(const TAnalyzerWindow& window, const char* name) { return window.findChild<QAction*>(name); }

// A fit that tells of 7 solver runs and 3 components tried, then runs until
// it is told to stop.  After a minute it gives up and returns, so that a
// window that never tells it fails the test instead of hanging it.
struct TEndlessFit {
    std::atomic<const std::atomic<bool>*> cancel = nullptr; // the flag the window gave it
    std::atomic<bool> told = false;
    std::atomic<bool> ended = false;

    TDeconvolution Run(const TDeconvolutionOptions& options)
    {
        cancel = options.cancel;
        options.progress({7, 3});
        for (int i = 0; i < 6000 && !options.cancel->load(); ++i)
            QThread::msleep(10);
        told = options.cancel->load();
        // A search thread may still report the run it was in.
        options.progress({8, 3});
        ended = true;
        if (told)
            throw EFitCancelled();
        return {};
    }
};

class EndlessFitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TFitters fitters;
        fitters.deconvolve = [fit = fit](const TMeasuredCurve&, const TDeconvolutionOptions& options) {
            return fit->Run(options);
        };
        window = std::make_unique<TAnalyzerWindow>(nullptr, fitters);
        window->show();
        window->OpenFile(WriteThreePeaks(folder));
        ASSERT_TRUE(WaitUntil([&] { return fit->cancel.load() != nullptr; }));
    }
    QTemporaryDir folder;
    std::shared_ptr<TEndlessFit> fit = std::make_shared<TEndlessFit>();
    std::unique_ptr<TAnalyzerWindow> window;
};

// The counts the search threads report reach the status bar; Esc stops
// the fit, says so, and leaves the window as it was: no solution, nothing
// busy.
TEST_F(EndlessFitTest, ProgressIsShownAndCancelStopsTheFit)
{
    QAction* cancel = Action(*window, "CancelAction");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(window->Controls().CancelButton->isVisible());
    const auto status = [&] { return window->statusBar()->currentMessage(); };
    EXPECT_TRUE(WaitUntil([&] { return status().contains(QStringLiteral("3 成分")); })) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("ソルバー 7 回"))) << status().toStdString();

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_TRUE(fit->told);
    EXPECT_TRUE(status().contains(QStringLiteral("中止しました"))) << status().toStdString();
    EXPECT_FALSE(window->Result().has_value());
    EXPECT_EQ(window->Controls().Table->rowCount(), 0);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(window->Controls().CancelButton->isVisible());
}

// Quit during a fit closes the window at once and tells the fit to stop;
// the window's end waits only for that stop.
TEST_F(EndlessFitTest, QuitDuringAFitTellsItToStopAndClosesAtOnce)
{
    Action(*window, "QuitAction")->trigger();
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(fit->cancel.load(), nullptr);
    EXPECT_TRUE(fit->cancel.load()->load());
    window.reset();
    EXPECT_TRUE(fit->ended);
    EXPECT_TRUE(fit->told);
}

// Cancel during a real fit leaves what was on screen: the solution, the
// curve, the undo list and the settings it was fitted with, whether the
// fit was started by a setting (or by a second one while the first was
// fitted), by the unit of the file or by a hand.
TEST_F(AnalyzerTest, CancelDuringAFitLeavesThePreviousState)
{
    const std::pair<const char*, std::function<void(TAnalyzerWindow&)>> cases[] = {
        {"the peak count changed", [](TAnalyzerWindow& w) { w.Controls().Peaks->setCurrentIndex(2); }},
        {"the kinetics changed", [](TAnalyzerWindow& w) { w.Controls().Kinetics->setCurrentIndex(1); }},
        {"the unit changed", [](TAnalyzerWindow& w) { w.Controls().TemperatureUnit->setCurrentIndex(1); }},
        {"two settings changed in a row",
         [](TAnalyzerWindow& w) {
             w.Controls().Peaks->setCurrentIndex(2);
             w.Controls().Kinetics->setCurrentIndex(1);
         }},
        {"a peak added by hand", [](TAnalyzerWindow& w) { w.AddPeakAt(440); }},
    };
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    const TDeconvolution before = *window->Result();
    const std::vector<double> temperatures = window->Curve().T;
    const QString table = window->TableText();
    const int kinetics = window->Controls().Kinetics->currentIndex();
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        change(*window);
        ASSERT_TRUE(window->Busy());
        Action(*window, "CancelAction")->trigger();
        ASSERT_TRUE(WaitForFit(*window));
        EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("中止しました")));
        ASSERT_TRUE(window->Result().has_value());
        EXPECT_EQ(window->Result()->fit.peaks.size(), before.fit.peaks.size());
        EXPECT_EQ(window->Result()->fit.chi2, before.fit.chi2);
        EXPECT_EQ(window->Curve().T, temperatures);
        EXPECT_EQ(window->TableText(), table);
        EXPECT_EQ(window->Controls().Peaks->currentIndex(), 0);
        EXPECT_EQ(window->Controls().Kinetics->currentIndex(), kinetics);
        EXPECT_EQ(window->Controls().TemperatureUnit->currentIndex(), 0);
        EXPECT_FALSE(Action(*window, "UndoAction")->isEnabled());
    }
    // The window fits again as before.
    window->Controls().Peaks->setCurrentIndex(2);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->Result()->fit.peaks.size(), 2u);
}

// A named pipe is read on a thread of its own: the window stays awake
// (busy, saying it reads) until the writer has written, then fits.  A
// window closed while it waits is never told of the pipe's text.
TEST_F(AnalyzerTest, APipeDoesNotFreezeTheWindow)
{
    QFile curve(WriteThreePeaks(folder));
    ASSERT_TRUE(curve.open(QIODevice::ReadOnly));
    const QByteArray text = curve.readAll();
    const QString pipe = folder.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto write = [&] {
        const int fd = open(QFile::encodeName(pipe).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.constData(), static_cast<std::size_t>(text.size())), text.size());
        close(fd);
    };

    window->OpenFile(pipe);
    EXPECT_TRUE(window->Busy());
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("読み込み中")));
    QApplication::processEvents();
    write();
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->Result()->fit.peaks.size(), 3u);

    // A read cancelled leaves the window as it was, whatever the pipe
    // brings later.
    const QString table = window->TableText();
    window->OpenFile(pipe);
    window->Cancel();
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("中止しました")));
    write();
    window->OpenFile(WriteCurve(folder, "one.csv", {{1.0, 350, 30}}));
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->Result()->fit.peaks.size(), 1u);

    window->OpenFile(pipe);
    window->close();
    window.reset();
    write(); // the reading thread wakes and finds no window to tell
}

} // namespace
