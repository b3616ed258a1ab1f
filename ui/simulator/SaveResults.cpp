// SPDX-License-Identifier: MIT
#include "SaveResults.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "Chart.h"
#include "ResultCsv.h"
#include "TscVersion.h"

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
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(chart.size());
        svg.setViewBox(QRect(QPoint(0, 0), chart.size()));
        svg.setTitle(QStringLiteral("T-I特性"));
        QPainter painter;
        if (!painter.begin(&svg))
            return QStringLiteral("SVG ファイルを書けません");
        chart.Draw(painter);
        if (!painter.end())
            return QStringLiteral("SVG ファイルを書けません");
        return QFileInfo(path).size() > 0 ? QString() : QStringLiteral("SVG ファイルを書けません");
    }
    QImage image(chart.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    chart.Draw(painter);
    painter.end();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!image.save(&file, "PNG"))
        return QStringLiteral("PNG を書けません");
    if (!file.commit())
        return file.errorString();
    return {};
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

void SaveChartImageWithDialog(QWidget& parent, TChart& chart)
{
    const QString png = QStringLiteral("PNG 画像 (*.png)");
    const QString svg = QStringLiteral("SVG 画像 (*.svg)");
    QString filter = png;
    QString path =
        AskForFile(parent, QStringLiteral("画像を保存"), QStringLiteral("tsc.png"), png + ";;" + svg, &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == svg ? QLatin1String(".svg") : QLatin1String(".png");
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
