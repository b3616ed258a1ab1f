// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "ui/analyzer/AnalyzerWindow.h"
#include "ui/analyzer/FitChart.h"
#include "ui/analyzer/MethodsPanel.h"
#include "model/TrapLevels.h"
#include "tests/fit/BinBytes.h"

#include "tests/ui/analyzer/AnalyzerFixture.h"

using namespace tsc;

namespace {

using namespace analyzer_fixture;

// A glow peak in counts per 1 s channel: the heater from 20 degC at
// `rate` degC/s for 150 channels, the peak at channel `peak`.
TBinRecordBytes GlowRecord(int run, float rate, double peak)
{
    TBinRecordBytes r;
    r.run = run;
    r.low = 20;
    r.high = 20 + 150 * rate;
    r.rate = rate;
    for (int k = 0; k < 150; ++k)
        r.counts.push_back(static_cast<std::uint32_t>(20 + 5000 * std::exp(-0.5 * std::pow((k - peak) / 12, 2))));
    return r;
}

// A stand-in for the search: two peaks for any curve, at once.
TDeconvolution TwoPeaks(const TMeasuredCurve& curve, const TDeconvolutionOptions&)
{
    TDeconvolution d;
    const double middle = (curve.T.front() + curve.T.back()) / 2;
    d.fit.peaks = {{100, middle - 20, 1.0}, {50, middle + 20, 1.2}};
    d.fit.fom = 1.5;
    d.fit.status = TFitStatus::Converged;
    d.fit.fit = curve.I; // drawn as a perfect fit
    return d;
}

class RecordFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TFitters fitters;
        fitters.deconvolve = TwoPeaks;
        window = std::make_unique<TAnalyzerWindow>(nullptr, fitters);
        window->show();
    }
    // Two TL records around one OSL record, written as a BINX file.
    QString WriteBinx()
    {
        TBinRecordBytes osl = GlowRecord(2, 0, 50);
        osl.lumType = 1;
        const std::string bytes = BinRecord(GlowRecord(1, 2, 60)) + BinRecord(osl) + BinRecord(GlowRecord(3, 5, 80));
        const QString path = folder.filePath("three records.binx");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    QTemporaryDir folder;
    std::unique_ptr<TAnalyzerWindow> window;
};

TEST_F(RecordFileTest, ListsEveryRecordAndOnlyTheGlowCurvesCanBeChosen)
{
    window->OpenFile(WriteBinx());
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_TRUE(window->Controls().Records->isVisible());
    const QAbstractItemModel& model = *window->Controls().Records->model();
    ASSERT_EQ(model.rowCount(), 3);
    const auto cell = [&model](int row, int column) { return model.index(row, column).data().toString(); };
    struct TRow {
        QString type, run, rate;
        bool enabled;
    };
    const TRow rows[] = {{"TL", "1", "2", true}, {"OSL", "2", "0", false}, {"TL", "3", "5", true}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(row, 0), QString::number(row + 1));
        EXPECT_EQ(cell(row, 1), rows[row].type) << row;
        EXPECT_EQ(cell(row, 3), rows[row].run) << row;
        EXPECT_EQ(cell(row, 4), "150") << row;
        EXPECT_EQ(cell(row, 5).startsWith(rows[row].rate), rows[row].enabled) << row;
        EXPECT_EQ(model.flags(model.index(row, 0)).testFlag(Qt::ItemIsEnabled), rows[row].enabled) << row;
        EXPECT_EQ(model.flags(model.index(row, 0)).testFlag(Qt::ItemIsSelectable), rows[row].enabled) << row;
    }
    // The file opens on its first glow curve, at its rate, from the
    // heater's start (within one 2 K channel).
    ASSERT_TRUE(window->Result());
    EXPECT_EQ(window->Controls().HeatingRate->text(), "2");
    EXPECT_NEAR(window->Curve().T.front(), 293.15, 2.01);

    // The OSL record cannot be chosen; the second TL record is loaded,
    // heated at 5 K/s, and fitted.
    EXPECT_FALSE(window->ChooseRecord(2));
    EXPECT_FALSE(window->ChooseRecord(4));
    window->Controls().Records->selectRow(2);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->Controls().HeatingRate->text(), "5");
    EXPECT_EQ(window->Curve().T.size(), 150u);
    EXPECT_NEAR(window->Curve().T.back() - window->Curve().T.front(), 149 * 5, 6);
    ASSERT_TRUE(window->Result());
    EXPECT_EQ(window->Controls().Table->rowCount(), 2);
}

TEST_F(RecordFileTest, FitsEveryGlowCurveIntoTheTableAndExportsItAsCsv)
{
    window->OpenFile(WriteBinx());
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_NE(window->ExportRecordFits(folder.filePath("early.csv")), QString()); // nothing fitted yet
    window->FitAllRecords();
    ASSERT_TRUE(WaitForFit(*window));
    // One row per curve and peak: records 1 and 3, two peaks each.
    ASSERT_EQ(window->Controls().RecordFits->rowCount(), 4);
    const QString records[] = {"1", "1", "3", "3"}, peaks[] = {"1", "2", "1", "2"}, rates[] = {"2", "2", "5", "5"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(window->Controls().RecordFits->item(row, 1)->text(), records[row]) << row;
        EXPECT_EQ(window->Controls().RecordFits->item(row, 4)->text(), rates[row]) << row;
        EXPECT_EQ(window->Controls().RecordFits->item(row, 8)->text(), peaks[row]) << row;
    }

    // Sorted by Tm, highest first, the numbers sort as numbers; a double
    // click on a row opens its record.
    QTableWidget& table = *window->Controls().RecordFits;
    EXPECT_EQ(table.horizontalHeaderItem(9)->text(), "Tm (K)");
    // On this tab the copy takes this table, not the peaks', headed as shown.
    window->findChild<QAction*>("CopyTableAction")->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(table.horizontalHeaderItem(0)->text() + '\t' +
                                                             table.horizontalHeaderItem(1)->text() + '\t' +
                                                             table.horizontalHeaderItem(2)->text() + '\t'))
        << QApplication::clipboard()->text().left(80).toStdString();
    table.sortItems(9, Qt::DescendingOrder);
    for (int row = 1; row < 4; ++row)
        EXPECT_GE(table.item(row - 1, 9)->data(Qt::DisplayRole).toDouble(),
                  table.item(row, 9)->data(Qt::DisplayRole).toDouble())
            << row;
    const int row3 = table.item(0, 1)->text() == "3" ? 0 : 3;
    ASSERT_EQ(table.item(row3, 1)->text(), "3");
    emit table.cellDoubleClicked(row3, 9);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->Controls().HeatingRate->text(), "5");

    // The export keeps the records' order and every digit.
    const QString csv = folder.filePath("records.csv");
    ASSERT_EQ(window->ExportRecordFits(csv), QString());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "file,record,position,run,heating_rate,peaks,FOM,status,peak,Tm,Tm_stderr,Im,Et,Et_stderr,"
                        "Vt,b,charge,level");
    for (int row = 1; row < 5; ++row) {
        EXPECT_TRUE(lines[row].startsWith("three records.binx,")) << lines[row].toStdString();
        EXPECT_EQ(lines[row].count(','), 17) << lines[row].toStdString();
    }
}

// Record 1 (heated to 320 degC) as the background of record 3 (to 770
// degC): record 3 keeps only the temperatures both share, the status bar
// says what was subtracted, and fitting every record leaves the background
// out.  Choosing it again takes it back.
TEST_F(RecordFileTest, ARecordUsedAsTheBackgroundOfTheOthers)
{
    window->OpenFile(WriteBinx());
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_TRUE(window->ChooseRecord(3));
    ASSERT_TRUE(WaitForFit(*window));
    const TMeasuredCurve own = window->Curve();

    window->UseAsBackground(1);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->BackgroundRecord(), 1);
    const TMeasuredCurve less = window->Curve();
    ASSERT_FALSE(less.T.empty());
    EXPECT_LT(less.T.size(), own.T.size());
    EXPECT_LE(less.T.back(), 320 + 273.15 + 2);
    EXPECT_LT(less.I.front(), own.I.front()); // the first channels' dark counts taken away
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QString::fromUtf8("バックグラウンド record1 を")))
        << window->statusBar()->currentMessage().toStdString();

    window->FitAllRecords();
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_EQ(window->Controls().RecordFits->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(window->Controls().RecordFits->item(row, 1)->text(), "3") << row;

    // An OSL record is no background; the same record again takes it back.
    window->UseAsBackground(2);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->BackgroundRecord(), 0);
    window->UseAsBackground(1);
    window->UseAsBackground(1);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->BackgroundRecord(), 0);
    EXPECT_EQ(window->Curve().T.size(), own.T.size());
}

// A plain text file is one curve: no record list, nothing to fit all.
// Stopped while record 3 is still being fitted: record 1's rows stay, and
// record 3's row says it was interrupted, not failed.
TEST_F(RecordFileTest, AStoppedFitOfEveryRecordKeepsWhatWasFitted)
{
    std::atomic<bool> oneDone{false};
    TFitters fitters;
    fitters.deconvolve = [&oneDone](const TMeasuredCurve& curve, const TDeconvolutionOptions& options) {
        if (curve.T.back() < 800) { // record 1, heated to 320 degC
            oneDone = true;
            return TwoPeaks(curve, options);
        }
        while (options.cancel != nullptr && !*options.cancel)
            QThread::msleep(5);
        throw EFitCancelled();
    };
    window = std::make_unique<TAnalyzerWindow>(nullptr, fitters);
    window->show();
    window->OpenFile(WriteBinx());
    ASSERT_TRUE(WaitForFit(*window));
    oneDone = false;
    window->FitAllRecords();
    for (int i = 0; i < 1000 && !oneDone; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    window->Cancel();
    ASSERT_TRUE(WaitForFit(*window));
    const QTableWidget& table = *window->Controls().RecordFits;
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.item(0, 1)->text(), "1");
    EXPECT_EQ(table.item(1, 1)->text(), "1");
    EXPECT_EQ(table.item(2, 1)->text(), "3");
    EXPECT_EQ(table.item(2, 7)->text(), "interrupted");
}

// A fit that ended at its iteration limit, with an energy it did not
// determine: the count in the status bar and the quality lines say the one,
// the peak's energy and error in the table the other, with its reason.
TEST_F(RecordFileTest, WarningsOfAFitAreOnScreen)
{
    TFitters fitters;
    fitters.deconvolve = [](const TMeasuredCurve& curve, const TDeconvolutionOptions& options) {
        TDeconvolution d = TwoPeaks(curve, options);
        d.fit.status = TFitStatus::IterationLimit;
        d.fit.peaks[1].EtError = 24;
        d.warnings = {{1, "its energy is not determined (Et 1.2 +- 24 eV)"}};
        return d;
    };
    window = std::make_unique<TAnalyzerWindow>(nullptr, fitters);
    window->show();
    window->OpenFile(WriteBinx());
    ASSERT_TRUE(WaitForFit(*window));
    const QString limit = QString::fromUtf8("反復回数の上限"); // iteration-limit
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(limit))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(window->Controls().Quality->text().contains(limit));
    // The chart says both: the fit's status over the plot, the peak's number in red.
    EXPECT_TRUE(window->Controls().Chart->Caution().contains(limit));
    EXPECT_EQ(window->Controls().Chart->Doubtful(), std::vector<bool>({false, true}));
    const QTableWidget& table = *window->Controls().Table;
    for (int column : {2, 3}) {
        EXPECT_TRUE(table.item(1, column)->toolTip().contains("not determined")) << column;
        EXPECT_NE(table.item(1, column)->foreground(), table.item(0, column)->foreground()) << column;
        EXPECT_TRUE(table.item(0, column)->toolTip().isEmpty()) << column;
    }
    EXPECT_TRUE(table.item(1, 0)->toolTip().isEmpty());
}

TEST_F(RecordFileTest, ATextFileShowsNoRecordList)
{
    window->OpenFile(WriteBinx());
    ASSERT_TRUE(WaitForFit(*window));
    window->OpenFile(WriteThreePeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_FALSE(window->Controls().Records->isVisible());
    EXPECT_EQ(window->Controls().Records->model()->rowCount(), 0);
    EXPECT_EQ(window->Curve().T.size(), 211u);
    window->FitAllRecords();
    EXPECT_FALSE(window->Busy());
}

// A reader's file as measured, where the shared set of sample files is at hand.
TEST_F(AnalyzerTest, OpensAMeasuredBinxFile)
{
    const QString path = "/work/shared/glow-dev/files/bin/BINfile_V8.binx";
    if (!QFile::exists(path))
        GTEST_SKIP() << "no sample files at " << path.toStdString();
    window->resize(1280, 720);
    window->OpenFile(path);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_TRUE(window->Controls().Records->isVisible());
    EXPECT_GT(window->Controls().Records->model()->rowCount(), 0);
}
} // namespace

// Three TL records of one first-order level (1.0 eV, 1e12 Hz) heated at 1, 2
// and 5 degC/s, fitted by the real search: fitting every record fills the
// methods panel's heating-rate line and its global fit, each with the
// level's energy.
TEST(RecordFileGlobalFit, RecordsAtThreeRatesGiveTheLevelsEnergy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TTrapLevel level{1.0, 1e12, 1e10, 1};
    std::string bytes;
    int run = 1;
    for (float rate : {1.0F, 2.0F, 5.0F}) {
        TBinRecordBytes r;
        r.run = run++;
        r.low = 20;
        r.high = 220;
        r.rate = rate;
        std::vector<double> T;
        for (int k = 0; k < 200; ++k)
            T.push_back(273.15 + 20 + k + 0.5);
        std::vector<double> I;
        TscCurrents({level}, {273.15 + 20, rate, 1}, T, I);
        const double largest = *std::max_element(I.begin(), I.end());
        for (double y : I)
            r.counts.push_back(static_cast<std::uint32_t>(std::lround(20 + 5000 * y / largest)));
        bytes += BinRecord(r);
    }
    const QString path = folder.filePath("rates.binx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    TAnalyzerWindow window;
    window.show();
    window.OpenFile(path);
    ASSERT_TRUE(analyzer_fixture::WaitForFit(window));
    window.FitAllRecords();
    ASSERT_TRUE(analyzer_fixture::WaitForFit(window));
    const TMethodsPanel& panel = *window.Controls().Methods;
    for (const QLabel* cell : {panel.RateEnergy, panel.GlobalEnergy}) {
        const double Et = cell->text().section(' ', 0, 0).toDouble();
        EXPECT_NEAR(Et, 1.0, 0.02) << cell->text().toStdString();
    }
    EXPECT_TRUE(panel.GlobalNote->text().startsWith(QStringLiteral("3 "))) << panel.GlobalNote->text().toStdString();
}
