// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTranslator>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "ui/analyzer/AnalyzerWindow.h"
#include "plot/ChartScale.h"
#include "plot/FitPicture.h"
#include "ui/analyzer/FitChart.h"
#include "model/TrapLevels.h"

#include "tests/ui/analyzer/AnalyzerFixture.h"

using namespace tsc;

namespace {

using namespace analyzer_fixture;

TEST_F(AnalyzerTest, OpensAFileFitsItAtOnceAndTabulatesThePeaks)
{
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_EQ(window->Controls().Table->rowCount(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(window->Controls().Table->item(k, 0)->text().toDouble(), kTrueTm[k], 0.5) << k;
    EXPECT_TRUE(window->Controls().Quality->text().contains("FOM"));

    // A changed peak count refits.
    window->Controls().Peaks->setCurrentIndex(2);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->Controls().Table->rowCount(), 2);
    EXPECT_EQ(window->Result()->fit.peaks.size(), 2u);

    // The table copies as tab-separated text.
    const QString table = window->TableText();
    EXPECT_TRUE(table.startsWith("Tm (K)\tIm\tEt (eV)"));
    EXPECT_EQ(table.count('\n'), 3);
}

// Files are read on a thread of their own; what went wrong there is still
// reported in a message box, and the curve and the table on screen stay.
TEST_F(AnalyzerTest, AnUnusableFileIsReportedWithItsCauseAndChangesNothing)
{
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    const std::size_t before = window->Curve().T.size();
    const QString bad = folder.filePath("bad.csv");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("T,I\n300,1\n340,2\n299,2\n320,1\n"); // a second ramp, not jitter
    file.close();
    const std::pair<QString, QString> cases[] = {
        {bad, bad + ":5: the temperature rises again by 21 K"},
        {folder.filePath("none.csv"), "No such file or directory"},
        {folder.path(), "it is a directory, not a curve file"},
        {"/dev/zero", "it is a device or a socket, not a curve file"},
    };
    for (const auto& c : cases) {
        const QString message = AnswerBox([&] {
            window->OpenFile(c.first);
            EXPECT_TRUE(window->Busy());
            EXPECT_TRUE(WaitForFit(*window));
        });
        EXPECT_TRUE(message.contains(c.second)) << message.toStdString();
        EXPECT_EQ(window->Curve().T.size(), before);
        EXPECT_EQ(window->Controls().Table->rowCount(), 3);
    }
}

// A heating rate that is not a number within the command line's range
// (1e-6 to 1e6 K/s) is refused with a message, as the command line refuses
// it; the rate in use and the table stay.
TEST_F(AnalyzerTest, AnUnreadableHeatingRateIsRefusedAndTheTableStays)
{
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    const QString vt = window->Controls().Table->item(0, 4)->text();
    const auto enter = [&](const QString& text) {
        return AnswerBox([&] {
            window->Controls().HeatingRate->setText(text);
            emit window->Controls().HeatingRate->editingFinished();
        });
    };
    for (const char* bad : {"abc", "0", "-2", "", "inf", "1e400", "1e-9", "5e6"}) {
        const QString message = enter(QString::fromUtf8(bad));
        EXPECT_TRUE(message.contains(QStringLiteral("'%1'").arg(bad))) << bad << ": " << message.toStdString();
        EXPECT_EQ(window->Controls().HeatingRate->text(), QStringLiteral("1")) << bad;
        EXPECT_EQ(window->Controls().Table->item(0, 4)->text(), vt) << bad;
    }
    // A rate twice as fast moves Vt; no message.
    EXPECT_EQ(enter(QStringLiteral("2")), QString());
    EXPECT_NE(window->Controls().Table->item(0, 4)->text(), vt);
}

// What the reader did to the file's points is shown with the fit's outcome.
TEST_F(AnalyzerTest, ReadingNotesShowInTheStatusBar)
{
    QFile three(WriteThreePeaks(folder));
    ASSERT_TRUE(three.open(QIODevice::ReadOnly));
    QByteArray twice = three.readLine();
    while (!three.atEnd()) {
        const QByteArray line = three.readLine();
        twice += line + line; // every reading logged twice at its temperature
    }
    const QString path = folder.filePath("twice.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(twice);
    file.close();
    window->OpenFile(path);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QString::fromUtf8("同じ温度の読み")))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(window->Curve().readings, std::vector<int>(window->Curve().T.size(), 2));
}

// Every export written and read back.
TEST_F(AnalyzerTest, ExportsReadBack)
{
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    const auto read = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    EXPECT_EQ(window->SaveComponents(folder.filePath("c.csv")), QString());
    const QByteArray csv = read(folder.filePath("c.csv"));
    EXPECT_TRUE(csv.startsWith("T,measured,fit,peak1,peak2,peak3,background,residual\n"));
    EXPECT_EQ(csv.count('\n'), static_cast<qsizetype>(window->Curve().T.size()) + 1);

    EXPECT_EQ(window->SavePicture(folder.filePath("p.png")), QString());
    EXPECT_EQ(QImage(folder.filePath("p.png")).size(), QSize(1000, 640));
    EXPECT_EQ(window->SavePicture(folder.filePath("p.svg")), QString());
    EXPECT_TRUE(read(folder.filePath("p.svg")).contains("<svg"));
    // Every other format by its extension, told by its first bytes.
    for (const auto& [name, magic] : {std::pair{"p.pdf", "%PDF-"}, {"p.jpg", "\xff\xd8\xff"}, {"p.bmp", "BM"}}) {
        EXPECT_EQ(window->SavePicture(folder.filePath(name)), QString()) << name;
        EXPECT_TRUE(read(folder.filePath(name)).startsWith(magic)) << name;
    }
    EXPECT_TRUE(window->SavePicture(folder.filePath("p.xyz")).contains("png, svg, pdf"));
    EXPECT_FALSE(QFile::exists(folder.filePath("p.xyz")));
    EXPECT_EQ(window->SavePicture(folder.filePath("none/p.png")), QStringLiteral("No such file or directory"));

    EXPECT_EQ(window->SaveReport(folder.filePath("r.txt")), QString());
    const QByteArray report = read(folder.filePath("r.txt"));
    EXPECT_TRUE(report.startsWith("tsc-analyzer "));
    EXPECT_TRUE(report.contains("three.csv"));
    EXPECT_TRUE(report.contains("peaks 3 -"));
    EXPECT_TRUE(report.contains("Tm (K)\tIm"));

    EXPECT_NE(window->SaveReport("/nonexistent-folder/r.txt"), QString());
}

// The controls a user changes have names a screen reader can say.
TEST_F(AnalyzerTest, ControlsHaveAccessibleNames)
{
    for (QWidget* w : std::initializer_list<QWidget*>{window->Controls().Peaks, window->Controls().Kinetics,
                                                      window->Controls().Background, window->Controls().HeatingRate,
                                                      window->Controls().TemperatureUnit, window->Controls().Table,
                                                      window->Controls().Chart})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

// Every setting and every column says what it is when the mouse rests on it.
TEST_F(AnalyzerTest, EveryControlAndColumnHasATooltip)
{
    const TAnalyzerWindow::TControls& c = window->Controls();
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.Peaks, c.Kinetics, c.Background, c.HeatingRate, c.TemperatureUnit})
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    for (const QAbstractItemView* view :
         std::initializer_list<const QAbstractItemView*>{c.Table, c.Records, c.RecordFits})
        for (int column = 0; column < view->model()->columnCount(); ++column)
            EXPECT_FALSE(view->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty())
                << view->objectName().toStdString() << " column " << column;
}

// The window keeps the size it was given, on a laptop's 1280 x 720, across
// fits and whatever the notes under the table say: a note of hundreds of
// words, or one long unbroken path, wraps or scrolls within its box rather
// than widening the panel, and the chart stays the widest part.
TEST_F(AnalyzerTest, TheLayoutHoldsOnASmallScreenWhateverTheNotes)
{
    window->resize(1280, 720);
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    const QSize given = window->size();
    for (int fit = 0; fit < 20; ++fit) {
        window->Controls().Peaks->setCurrentIndex(2 + fit % 2); // 2 and 3 peaks, each a new fit
        ASSERT_TRUE(WaitForFit(*window)) << fit;
        EXPECT_EQ(window->size(), given) << "after fit " << fit + 1;
    }
    QString words;
    for (int k = 0; k < 300; ++k)
        words += QStringLiteral("the readings from 412 K on were merged ");
    const QStringList notes = {words, QStringLiteral("/data/") + QString(400, 'x') + QStringLiteral(".binx")};
    for (const QString& note : notes) {
        window->Controls().Quality->setText(note);
        QApplication::processEvents();
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(least.width(), 1280) << note.size();
        EXPECT_LE(least.height(), 720) << note.size();
        EXPECT_EQ(window->size(), given);
        const int chart = window->Controls().Chart->width();
        EXPECT_GT(chart, window->Controls().Table->width());
        EXPECT_GT(chart, window->Controls().Records->width());
    }
}

// Japanese captions, English ones from the built-in translation.
TEST(AnalyzerLanguage, JapaneseCaptionsAndTheEnglishTranslation)
{
    {
        TAnalyzerWindow japanese;
        EXPECT_EQ(japanese.windowTitle(), QStringLiteral("TSC アナライザ"));
        EXPECT_EQ(japanese.Controls().Peaks->itemText(0), QStringLiteral("自動"));
    }
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/tsc-analyzer_en.qm")));
    QApplication::installTranslator(&english);
    {
        TAnalyzerWindow translated;
        EXPECT_EQ(translated.windowTitle(), QStringLiteral("TSC Analyzer"));
        EXPECT_EQ(translated.Controls().Peaks->itemText(0), QStringLiteral("Auto"));
        EXPECT_EQ(translated.Controls().Kinetics->itemText(1), QStringLiteral("General order"));
    }
    QApplication::removeTranslator(&english);
}

// Hovering names the component under the mouse: a point on the second
// peak's curve near its top, and none far from every curve.
TEST_F(AnalyzerTest, HoverFindsTheComponentUnderTheMouse)
{
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    const TFitResult& fit = window->Result()->fit;
    const QRectF area(0, 0, 900, 600);
    const TFitPictureLayout layout = FitPictureLayout(area, window->Curve(), &fit);
    const TFitPeak& second = fit.peaks[1];
    const TAxisRange x{layout.automatic.xmin, layout.automatic.xmax, false};
    const TAxisRange y{layout.automatic.ymin, layout.automatic.ymax, false};
    const QPointF top(x.Map(second.Tm, layout.main.left, layout.main.right),
                      y.Map(second.Im, layout.main.bottom, layout.main.top));
    EXPECT_EQ(ComponentAt(area, window->Curve(), fit, {}, top), 1);
    EXPECT_EQ(ComponentName(fit, 1).left(6), QStringLiteral("peak 2"));
    EXPECT_EQ(ComponentAt(area, window->Curve(), fit, {}, QPointF(layout.main.left + 5, layout.main.top + 5)), -1);
}

// The chart's pixel at temperature T (K) and value I in the main panel, not
// zoomed.
QPoint ChartPixel(const TAnalyzerWindow& window, double T, double I)
{
    const TFitPictureLayout layout = FitPictureLayout(window.Controls().Chart->rect(), window.Curve(),
                                                      window.Result() ? &window.Result()->fit : nullptr);
    const TAxisRange x{layout.automatic.xmin, layout.automatic.xmax, false};
    const TAxisRange y{layout.automatic.ymin, layout.automatic.ymax, false};
    return QPointF(x.Map(T, layout.main.left, layout.main.right), y.Map(I, layout.main.bottom, layout.main.top))
        .toPoint();
}

// An action of the popup menu open now, by its name; null without one.
QAction* MenuAction(const QString& name)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Clicks an item of the open popup menu, as a hand would.
bool Choose(QAction* action)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || action == nullptr)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return true;
}

void ExpectSameSolution(const TDeconvolution& a, const TDeconvolution& b)
{
    ASSERT_EQ(a.fit.peaks.size(), b.fit.peaks.size());
    for (std::size_t k = 0; k < a.fit.peaks.size(); ++k) {
        const TFitPeak &p = a.fit.peaks[k], &q = b.fit.peaks[k];
        EXPECT_EQ(p.Im, q.Im) << k;
        EXPECT_EQ(p.Tm, q.Tm) << k;
        EXPECT_EQ(p.Et, q.Et) << k;
        EXPECT_EQ(p.b, q.b) << k;
        EXPECT_EQ(p.holdEt, q.holdEt) << k;
    }
    EXPECT_EQ(a.fit.fom, b.fit.fom);
    EXPECT_EQ(a.fit.chi2, b.fit.chi2);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Corrections by hand on a curve of two peaks at 330 K and 390 K, without a
// background (so that the automatic fit does not take a peak for one).
class HandCorrectionTest : public AnalyzerTest {
protected:
    void Open(int peaks)
    {
        window->Controls().Background->setCurrentIndex(0);
        window->Controls().Peaks->setCurrentIndex(peaks);
        window->OpenFile(WriteTwoPeaks(folder));
        ASSERT_TRUE(WaitForFit(*window));
        ASSERT_EQ(window->Result()->fit.peaks.size(), static_cast<std::size_t>(peaks));
    }
    // A left click in the middle height of the main panel at T.
    void ClickAt(double T)
    {
        const TFitPictureLayout layout = FitPictureLayout(window->Controls().Chart->rect(), window->Curve(), nullptr);
        QPoint at = ChartPixel(*window, T, 0);
        at.setY(static_cast<int>((layout.main.top + layout.main.bottom) / 2));
        QTest::mouseClick(window->Controls().Chart, Qt::LeftButton, {}, at);
    }
    // A right click on the top of a component's curve.
    void RightClickComponent(std::size_t k)
    {
        const TFitPeak& p = window->Result()->fit.peaks.at(k);
        QTest::mouseClick(window->Controls().Chart, Qt::RightButton, {}, ChartPixel(*window, p.Tm, p.Im));
    }
    // The context menu of a row of the table.
    void RightClickRow(int row)
    {
        const QPoint at = window->Controls().Table->visualItemRect(window->Controls().Table->item(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->Controls().Table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(window->Controls().Table->viewport(), &event);
    }
    QAction* Undo() const { return window->findChild<QAction*>("UndoAction"); }
    QAction* Redo() const { return window->findChild<QAction*>("RedoAction"); }
};

// Fitted with one peak, a click at the second one's maximum adds it: both
// found where they are, and the figure of merit falls.  A drag adds nothing.
TEST_F(HandCorrectionTest, AClickAddsAPeakWhereItIsAndADragDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(Open(1));
    const double before = window->Result()->fit.fom;

    const QPoint from = ChartPixel(*window, kTwoTm[1], 0.5);
    QTest::mousePress(window->Controls().Chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(window->Controls().Chart, from - QPoint(40, 40));
    QTest::mouseRelease(window->Controls().Chart, Qt::LeftButton, {}, from - QPoint(40, 40));
    EXPECT_FALSE(window->Busy());
    EXPECT_FALSE(Undo()->isEnabled());

    ClickAt(kTwoTm[1]);
    ASSERT_TRUE(WaitForFit(*window));
    const TFitResult& fit = window->Result()->fit;
    ASSERT_EQ(fit.peaks.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(fit.peaks[k].Tm, kTwoTm[k], 1) << k;
    EXPECT_LT(fit.fom, before / 10);
    EXPECT_EQ(window->Controls().Table->rowCount(), 2);
    EXPECT_TRUE(Undo()->isEnabled());
    EXPECT_TRUE(window->Controls().Quality->text().contains(QStringLiteral("手で修正")));
}

// The component's menu removes it; undo brings the solution back as it was,
// at once and without a refit, and redo takes it away again.
TEST_F(HandCorrectionTest, RemovingAPeakAndUndoingIt)
{
    ASSERT_NO_FATAL_FAILURE(Open(2));
    const TDeconvolution two = *window->Result();

    RightClickComponent(1);
    ASSERT_TRUE(Choose(MenuAction("RemovePeakAction")));
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_EQ(window->Result()->fit.peaks.size(), 1u);
    EXPECT_EQ(window->Controls().Table->rowCount(), 1);
    const TDeconvolution one = *window->Result();

    // The last peak cannot be removed.
    RightClickComponent(0);
    ASSERT_NE(MenuAction("RemovePeakAction"), nullptr);
    EXPECT_FALSE(MenuAction("RemovePeakAction")->isEnabled());
    QApplication::activePopupWidget()->close();

    ASSERT_TRUE(Undo()->isEnabled());
    EXPECT_FALSE(Redo()->isEnabled());
    Undo()->trigger();
    EXPECT_FALSE(window->Busy());
    ExpectSameSolution(*window->Result(), two);
    EXPECT_EQ(window->Controls().Table->rowCount(), 2);
    // The status bar names the count now on screen.
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("2"))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(Undo()->isEnabled());
    ASSERT_TRUE(Redo()->isEnabled());
    Redo()->trigger();
    EXPECT_FALSE(window->Busy());
    ExpectSameSolution(*window->Result(), one);
    EXPECT_EQ(window->Controls().Table->rowCount(), 1);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("1"))
        << window->statusBar()->currentMessage().toStdString();

    // Where no component is, the menu saves the picture.
    QTest::mouseClick(window->Controls().Chart, Qt::RightButton, {}, ChartPixel(*window, kTwoTm[1] + 40, 0.9));
    EXPECT_EQ(MenuAction("RemovePeakAction"), nullptr);
    EXPECT_NE(MenuAction("SavePictureAction"), nullptr);
    QApplication::activePopupWidget()->close();
}

// Et held from the table's menu stays exactly where it was, and the table,
// the report and the components file say so; the same item frees it.
TEST_F(HandCorrectionTest, HoldingEtKeepsItAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(Open(2));
    const double Et = window->Result()->fit.peaks[1].Et;

    RightClickRow(1);
    QAction* hold = MenuAction("HoldEtAction");
    ASSERT_NE(hold, nullptr);
    EXPECT_FALSE(hold->isChecked());
    EXPECT_NE(MenuAction("CopyTableAction"), nullptr);
    ASSERT_TRUE(Choose(hold));
    ASSERT_TRUE(WaitForFit(*window));
    const TFitPeak& held = window->Result()->fit.peaks[1];
    EXPECT_TRUE(held.holdEt);
    EXPECT_EQ(held.Et, Et);
    EXPECT_EQ(held.EtError, 0);
    EXPECT_TRUE(window->Controls().Table->item(1, 2)->text().contains(QStringLiteral("(固定)")));
    EXPECT_FALSE(window->Controls().Table->item(0, 2)->text().contains(QStringLiteral("(固定)")));
    EXPECT_FALSE(window->Controls().Table->item(1, 0)->text().contains(QStringLiteral("(固定)")));

    EXPECT_EQ(window->SaveReport(folder.filePath("r.txt")), QString());
    const QByteArray report = ReadAll(folder.filePath("r.txt"));
    EXPECT_TRUE(report.contains("\npeak2.held Et -\n"));
    EXPECT_FALSE(report.contains("peak1.held"));
    EXPECT_TRUE(report.contains("solution corrected by hand (1 edits)\n"));
    EXPECT_EQ(window->SaveComponents(folder.filePath("c.csv")), QString());
    EXPECT_TRUE(ReadAll(folder.filePath("c.csv")).startsWith("# peak2.held Et\nT,measured,fit,peak1,peak2,"));

    RightClickRow(1);
    hold = MenuAction("HoldEtAction");
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(hold->isChecked());
    ASSERT_TRUE(Choose(hold));
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_FALSE(window->Result()->fit.peaks[1].holdEt);
    EXPECT_FALSE(window->Controls().Table->item(1, 2)->text().contains(QStringLiteral("(固定)")));
}

// A new file or a changed setting starts over from an automatic fit, and
// the corrections' undo list is emptied at once.
TEST_F(HandCorrectionTest, ANewFitEmptiesTheUndoList)
{
    const std::pair<const char*, std::function<void(TAnalyzerWindow&, const QString&)>> cases[] = {
        {"a file opened", [](TAnalyzerWindow& w, const QString& path) { w.OpenFile(path); }},
        {"the kinetics changed", [](TAnalyzerWindow& w, const QString&) { w.Controls().Kinetics->setCurrentIndex(1); }},
    };
    for (const auto& [what, change] : cases) {
        window = std::make_unique<TAnalyzerWindow>();
        window->show();
        ASSERT_NO_FATAL_FAILURE(Open(1));
        ClickAt(kTwoTm[1]);
        ASSERT_TRUE(WaitForFit(*window));
        ASSERT_TRUE(Undo()->isEnabled()) << what;
        change(*window, WriteTwoPeaks(folder));
        EXPECT_FALSE(Undo()->isEnabled()) << what;
        ASSERT_TRUE(WaitForFit(*window));
        EXPECT_FALSE(Undo()->isEnabled()) << what;
        EXPECT_FALSE(Redo()->isEnabled()) << what;
        EXPECT_EQ(window->SaveReport(folder.filePath("r.txt")), QString());
        EXPECT_TRUE(ReadAll(folder.filePath("r.txt")).contains("solution automatic fit\n")) << what;
    }
}

// --version and --help answer without a display; an unknown option is
// refused (exit 2) before any window, its name on standard error.
TEST(AnalyzerProgram, OptionsWithoutADisplay)
{
    struct TCase {
        const char* option;
        int status;
        const char* begins; // standard output, then error (2>&1)
    };
    const TCase cases[] = {
        {"--version", 0, "tsc-analyzer "},
        {"--help", 0, "usage: tsc-analyzer [FILE]"},
        {"--fit-all", 2, "tsc-analyzer: unknown option '--fit-all'"},
    };
    for (const TCase& c : cases) {
        std::FILE* pipe = popen(("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                 std::string(TSC_ANALYZER_BINARY) + " " + c.option + " 2>&1")
                                    .c_str(),
                                "r");
        char buffer[1024] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), c.status) << c.option;
        EXPECT_EQ(std::string(buffer, n).rfind(c.begins, 0), 0u) << c.option << ": " << buffer;
    }
}

} // namespace
