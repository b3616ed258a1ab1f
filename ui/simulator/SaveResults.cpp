// SPDX-License-Identifier: MIT
#include "ui/simulator/SaveResults.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>

#include "ui/chart/Chart.h"
#include "plot/PictureFile.h"
#include "commands/OutputFile.h"
#include "commands/ResultCsv.h"
#include "TscVersion.h"

namespace tsc {

namespace {

// The folder of the last file saved, for the next dialog.
QString lastFolder;

QString AskForFile(QWidget& parent, const QString& caption, const QString& name, const QString& filters,
                   QString* chosenFilter)
{
    const QString start = lastFolder.isEmpty() ? name : lastFolder + QLatin1Char('/') + name;
    QString path = QFileDialog::getSaveFileName(&parent, caption, start, filters, chosenFilter);
    if (!path.isEmpty())
        lastFolder = QFileInfo(path).absolutePath();
    return path;
}

void ReportSaveFailure(QWidget& parent, const QString& path, const QString& why)
{
    QMessageBox::critical(&parent, QApplication::applicationName(),
                          QStringLiteral("保存できませんでした: %1\n%2").arg(path, why));
}

} // namespace

QString SaveChartImage(TChart& chart, const QString& path)
{
    return WritePicture(path, chart.size(), [&chart](QPainter& painter, const QRectF&) { chart.Draw(painter); });
}

std::string ChartDataCsv(const TFastLineSeries& series, const std::vector<TTscParameters>& runs)
{
    std::vector<TTscSample> points;
    points.reserve(series.Count());
    for (const TChartPoint& p : series.Points())
        points.push_back({p.x, p.y});
    return ResultCsv(runs, points, kTscVersion);
}

QString SaveTextFile(const QString& path, const std::string& text)
{
    return QString::fromStdString(WriteFileWhole(QFile::encodeName(path).toStdString(), text));
}

void SaveChartImageWithDialog(QWidget& parent, TChart& chart)
{
    QString filter;
    QString path =
        AskForFile(parent, QStringLiteral("画像を保存"), QStringLiteral("tsc.png"), PictureFilters(), &filter);
    if (path.isEmpty())
        return;
    // The format follows the extension: a name without one takes the filter's ("PNG (*.png)").
    if (QFileInfo(path).suffix().isEmpty() && filter.contains(QLatin1String("(*.")))
        path += filter.mid(filter.indexOf(QLatin1String("(*.")) + 2).chopped(1);
    const QString why = SaveChartImage(chart, path);
    if (!why.isEmpty())
        ReportSaveFailure(parent, path, why);
}

void SaveChartDataWithDialog(QWidget& parent, const TFastLineSeries& series, const std::vector<TTscParameters>& runs)
{
    QString filter;
    QString path = AskForFile(parent, QStringLiteral("データを保存"), QStringLiteral("tsc.csv"),
                              QStringLiteral("CSV (*.csv)"), &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".csv");
    const QString why = SaveTextFile(path, ChartDataCsv(series, runs));
    if (!why.isEmpty())
        ReportSaveFailure(parent, path, why);
}

} // namespace tsc
