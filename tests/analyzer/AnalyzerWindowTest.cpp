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
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>

#include "AnalyzerWindow.h"
#include "ChartScale.h"
#include "FitPicture.h"
#include "FitChart.h"
#include "TrapLevels.h"

namespace {

// Three overlapping first-order levels, 1 K apart from 250 K, heated at 1 K/s.
const double kTrueTm[] = {330, 356, 384};

QString WriteThreePeaks(const QTemporaryDir& folder)
{
    const THeating heating{250, 1, 1};
    std::vector<TTrapLevel> levels;
    const double ratios[] = {27, 29, 31};
    for (int k = 0; k < 3; ++k)
        levels.push_back(
            *LevelFromPeak({1.0 - 0.2 * k, kTrueTm[k], ratios[k] * 8.617333262e-5 * kTrueTm[k], 1}, heating));
    std::vector<double> T, I;
    for (double t = 250; t <= 460; t += 1)
        T.push_back(t);
    TscCurrents(levels, heating, T, I);
    QString text = "T,I\n";
    for (std::size_t i = 0; i < T.size(); ++i)
        text += QString::number(T[i], 'g', 17) + ',' + QString::number(I[i], 'g', 17) + '\n';
    const QString path = folder.filePath("three.csv");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return path;
}

// Waits until the window has no fit running (or 60 s have passed).
bool WaitForFit(TAnalyzerWindow& window)
{
    for (int i = 0; i < 6000 && window.Busy(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QApplication::processEvents();
    return !window.Busy();
}

// Answers the next modal box with OK and returns its text.
QString AnswerBox(const std::function<void()>& action)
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

TEST_F(AnalyzerTest, OpensAFileFitsItAtOnceAndTabulatesThePeaks)
{
    ASSERT_TRUE(window->OpenFile(WriteThreePeaks(folder)));
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_EQ(window->Table->rowCount(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(window->Table->item(k, 0)->text().toDouble(), kTrueTm[k], 0.5) << k;
    EXPECT_TRUE(window->Quality->text().contains("FOM"));

    // A changed peak count refits.
    window->Peaks->setCurrentIndex(2);
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_EQ(window->Table->rowCount(), 2);
    EXPECT_EQ(window->Result()->fit.peaks.size(), 2u);

    // The table copies as tab-separated text.
    const QString table = window->TableText();
    EXPECT_TRUE(table.startsWith("Tm (K)\tIm\tEt (eV)"));
    EXPECT_EQ(table.count('\n'), 3);
}

TEST_F(AnalyzerTest, AnUnusableFileIsReportedWithItsLineAndChangesNothing)
{
    ASSERT_TRUE(window->OpenFile(WriteThreePeaks(folder)));
    ASSERT_TRUE(WaitForFit(*window));
    const std::size_t before = window->Curve().T.size();
    const QString bad = folder.filePath("bad.csv");
    QFile file(bad);
    file.open(QIODevice::WriteOnly);
    file.write("T,I\n300,1\n340,2\n299,2\n"); // a second ramp, not jitter
    file.close();
    bool opened = true;
    const QString message = AnswerBox([&] { opened = window->OpenFile(bad); });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(message.contains(bad + ":4")) << message.toStdString();
    EXPECT_EQ(window->Curve().T.size(), before);
    EXPECT_EQ(window->Table->rowCount(), 3);
}

// A heating rate that is not a number above 0 K/s is refused with a
// message, as the command line refuses it; the rate in use and the table
// stay.
TEST_F(AnalyzerTest, AnUnreadableHeatingRateIsRefusedAndTheTableStays)
{
    ASSERT_TRUE(window->OpenFile(WriteThreePeaks(folder)));
    ASSERT_TRUE(WaitForFit(*window));
    const QString vt = window->Table->item(0, 4)->text();
    const auto enter = [&](const QString& text) {
        return AnswerBox([&] {
            window->HeatingRate->setText(text);
            emit window->HeatingRate->editingFinished();
        });
    };
    for (const char* bad : {"abc", "0", "-2", "", "inf", "1e400"}) {
        const QString message = enter(QString::fromUtf8(bad));
        EXPECT_TRUE(message.contains(QStringLiteral("'%1'").arg(bad))) << bad << ": " << message.toStdString();
        EXPECT_EQ(window->HeatingRate->text(), QStringLiteral("1")) << bad;
        EXPECT_EQ(window->Table->item(0, 4)->text(), vt) << bad;
    }
    // A rate twice as fast moves Vt; no message.
    EXPECT_EQ(enter(QStringLiteral("2")), QString());
    EXPECT_NE(window->Table->item(0, 4)->text(), vt);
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
    ASSERT_TRUE(window->OpenFile(path));
    ASSERT_TRUE(WaitForFit(*window));
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("readings at repeated temperatures merged"))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(window->Curve().readings, std::vector<int>(window->Curve().T.size(), 2));
}

// Every export written and read back.
TEST_F(AnalyzerTest, ExportsReadBack)
{
    ASSERT_TRUE(window->OpenFile(WriteThreePeaks(folder)));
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
    for (QWidget* w :
         std::initializer_list<QWidget*>{window->Peaks, window->Kinetics, window->Background, window->HeatingRate,
                                         window->TemperatureUnit, window->Table, window->Chart})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

// Japanese captions, English ones from the built-in translation.
TEST(AnalyzerLanguage, JapaneseCaptionsAndTheEnglishTranslation)
{
    {
        TAnalyzerWindow japanese;
        EXPECT_EQ(japanese.windowTitle(), QStringLiteral("TSC アナライザ"));
        EXPECT_EQ(japanese.Peaks->itemText(0), QStringLiteral("自動"));
    }
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/tsc-analyzer_en.qm")));
    QApplication::installTranslator(&english);
    {
        TAnalyzerWindow translated;
        EXPECT_EQ(translated.windowTitle(), QStringLiteral("TSC Analyzer"));
        EXPECT_EQ(translated.Peaks->itemText(0), QStringLiteral("Auto"));
        EXPECT_EQ(translated.Kinetics->itemText(1), QStringLiteral("General order"));
    }
    QApplication::removeTranslator(&english);
}

// Hovering names the component under the mouse: a point on the second
// peak's curve near its top, and none far from every curve.
TEST_F(AnalyzerTest, HoverFindsTheComponentUnderTheMouse)
{
    ASSERT_TRUE(window->OpenFile(WriteThreePeaks(folder)));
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

TEST(AnalyzerProgram, VersionWithoutADisplay)
{
    std::FILE* pipe = popen(
        ("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(TSC_ANALYZER_BINARY) + " --version")
            .c_str(),
        "r");
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
    EXPECT_EQ(std::string(buffer, n).rfind("tsc-analyzer ", 0), 0u);
}

} // namespace
