// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/ui/analyzer/AnalyzerFixture.h"
#include "tests/fit/BinBytes.h"
#include "tests/fit/RateEquation.h"
#include "ui/analyzer/TstopDialog.h"
#include "ui/analyzer/TstopPanel.h"

using namespace tsc;

namespace {

using namespace analyzer_fixture;

const double kTstops[] = {300, 330, 360, 390, 420, 450};

// One sample holding two first-order levels (0.9 eV near 370 K and 1.3 eV
// near 480 K at 1 K/s) read out six times, each after a preheat to the next
// Tstop, integrated in the test through preheat and read-out: TL records of
// whole counts (the largest reading 5e4) on channels one kelvin wide from
// 250 to 600 K at 1 K/s.
std::string SixReadOuts()
{
    const std::vector<TTrapShare> levels = {{0.9L, 1.37e11L, 1}, {1.3L, 2.89e12L, 1}};
    std::vector<TReference> glows;
    double largest = 0;
    for (double Tstop : kTstops) {
        glows.push_back(PreheatedGlow(levels, Tstop));
        largest = std::max(largest, *std::max_element(glows.back().I.begin(), glows.back().I.end()));
    }
    std::string bytes;
    for (std::size_t k = 0; k < glows.size(); ++k) {
        TBinRecordBytes r;
        r.run = static_cast<int>(k) + 1;
        r.rate = 1;
        // Channel centres at 250, 251, ... 600 K.
        r.low = static_cast<float>(249.5 - 273.15);
        r.high = r.low + static_cast<float>(glows[k].T.size());
        for (double I : glows[k].I)
            r.counts.push_back(static_cast<std::uint32_t>(std::lround(5e4 * I / largest)));
        bytes += BinRecord(r);
    }
    return bytes;
}

// A stand-in for the search: one peak at the largest reading, at once.
TDeconvolution OnePeakAtTop(const TMeasuredCurve& curve, const TDeconvolutionOptions&)
{
    TDeconvolution d;
    const auto top = std::max_element(curve.I.begin(), curve.I.end()) - curve.I.begin();
    d.fit.peaks = {{curve.I[static_cast<std::size_t>(top)], curve.T[static_cast<std::size_t>(top)], 1.0}};
    d.fit.status = TFitStatus::Converged;
    d.fit.fit = curve.I;
    for (double y : curve.I)
        d.noise.sigma.push_back(std::sqrt(std::max(y, 1.0)));
    return d;
}

// Triggers `action` and hands the dialog it opens to `answer`, which closes it.
void WithDialog(QAction* action, const std::function<void(TTstopDialog&)>& answer)
{
    bool answered = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TTstopDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && !answered) {
            answered = true;
            answer(*dialog);
        }
    });
    timer.start();
    action->trigger();
    EXPECT_TRUE(answered);
}

void Press(TTstopDialog& dialog, const QString& text, QDialogButtonBox::StandardButton button)
{
    dialog.Tstops->setText(text);
    dialog.Buttons->button(button)->click();
}

class TmTstopWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TFitters fitters;
        fitters.deconvolve = OnePeakAtTop;
        window = std::make_unique<TAnalyzerWindow>(nullptr, fitters);
        window->show();
        action = window->findChild<QAction*>(QStringLiteral("TmTstopAction"));
        ASSERT_NE(action, nullptr);
    }
    QString Write(const std::string& bytes, const QString& name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    QTemporaryDir folder;
    std::unique_ptr<TAnalyzerWindow> window;
    QAction* action = nullptr;
};

} // namespace

// The six read-outs with their preheats: a count of Tstops short of the
// records is refused in the dialog, which stays open with the text as
// typed; the right count gives the staircase of two plateaus, at the
// levels' maxima, in a tab of its own with a row per record.  The text is
// offered again the next time.
TEST_F(TmTstopWindowTest, SixReadOutsOfTwoLevelsMakeAStaircase)
{
    window->OpenFile(Write(SixReadOuts(), "preheats.binx"));
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_TRUE(action->isEnabled());
    const QString all = QStringLiteral("300, 330, 360, 390, 420, 450");
    WithDialog(action, [&](TTstopDialog& dialog) {
        EXPECT_TRUE(dialog.Tstops->text().isEmpty());
        Press(dialog, QStringLiteral("300, 330, 360, 390, 420"), QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.Problem->isVisible());
        EXPECT_TRUE(dialog.Problem->text().contains(QStringLiteral("5")) &&
                    dialog.Problem->text().contains(QStringLiteral("6")))
            << dialog.Problem->text().toStdString();
        EXPECT_EQ(dialog.Tstops->text(), QStringLiteral("300, 330, 360, 390, 420"));
        Press(dialog, all, QDialogButtonBox::Ok);
    });

    const TTstopPanel& panel = *window->Controls().Tstop;
    ASSERT_TRUE(panel.Series());
    const TTmTstop& series = *panel.Series();
    ASSERT_TRUE(series.refused.empty()) << series.refused;
    EXPECT_EQ(series.shape, TTmTstopShape::Staircase);
    ASSERT_EQ(series.plateaus.size(), 2U);
    EXPECT_NEAR(series.plateaus[0].Tm, 370, 3);
    EXPECT_NEAR(series.plateaus[1].Tm, 480, 3);
    EXPECT_TRUE(panel.Verdict->text().contains(QStringLiteral("階段状"))) << panel.Verdict->text().toStdString();
    EXPECT_EQ(panel.Plateaus->text().count(QStringLiteral("平坦部")), 2);
    const auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("Tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex()));
    EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(&panel));
    ASSERT_EQ(panel.Points->rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(panel.Points->item(row, 0)->text(), QString::number(row + 1));
        EXPECT_EQ(panel.Points->item(row, 1)->text().toDouble(), kTstops[row]);
    }

    // Cancelled with the text as it was: nothing changes.
    WithDialog(action, [&](TTstopDialog& dialog) {
        EXPECT_EQ(dialog.Tstops->text(), all);
        Press(dialog, all, QDialogButtonBox::Cancel);
    });
    ASSERT_TRUE(panel.Series());
    EXPECT_EQ(panel.Series()->shape, TTmTstopShape::Staircase);

    // A Tstop given twice: the series says why it has no verdict.
    WithDialog(action, [&](TTstopDialog& dialog) {
        Press(dialog, QStringLiteral("300 330 330 390 420 450"), QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(panel.Series());
    EXPECT_FALSE(panel.Series()->refused.empty());
    EXPECT_TRUE(panel.Verdict->text().contains(QStringLiteral("330 K"))) << panel.Verdict->text().toStdString();
    EXPECT_FALSE(panel.Verdict->text().contains(QStringLiteral("階段状")));

    // Another file: the tab goes with the series.
    window->OpenFile(WriteTwoPeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_FALSE(panel.Series());
    EXPECT_FALSE(tabs->isTabVisible(tabs->count() - 1)); // the last tab, Tm-Tstop's
    EXPECT_FALSE(action->isEnabled());
}

// Two glow records are too few for the method: said before anything is asked.
TEST_F(TmTstopWindowTest, TooFewGlowRecordsAreSaidAtOnce)
{
    TBinRecordBytes r;
    r.counts.assign(100, 10);
    r.counts[50] = 1000;
    window->OpenFile(Write(BinRecord(r) + BinRecord(r), "two.binx"));
    ASSERT_TRUE(WaitForFit(*window));
    const QString said = AnswerBox([&] { action->trigger(); });
    EXPECT_TRUE(said.contains(QStringLiteral("3 件以上"))) << said.toStdString();
    EXPECT_FALSE(window->Controls().Tstop->Series());
}

// The preheats as typed: kelvins apart by commas, semicolons or spaces, one
// per record; anything else says what is wrong.
TEST(ReadTstops, OnePerRecordInKelvin)
{
    struct TCase {
        const char* text;
        std::size_t records;
        std::vector<double> values; // empty: refused
        const char* words;          // the problem holds these
    };
    const TCase cases[] = {
        {"300, 330;360  390.5", 4, {300, 330, 360, 390.5}, ""},
        {" 300,330,360, ", 3, {300, 330, 360}, ""},
        {"300, 330", 3, {}, "2"},
        {"", 3, {}, "0"},
        {"300, 330, 60 degC", 4, {}, "degC"},
        {"300, 0, 330", 3, {}, "0 K"},
        {"300, 330, 1e5", 3, {}, "1e5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TTypedTstops typed = ReadTstops(QString::fromUtf8(c.text), c.records);
        EXPECT_EQ(typed.problem.isEmpty(), !c.values.empty()) << typed.problem.toStdString();
        if (!c.values.empty())
            EXPECT_EQ(typed.values, c.values);
        else
            EXPECT_TRUE(typed.problem.contains(QString::fromUtf8(c.words))) << typed.problem.toStdString();
    }
}
