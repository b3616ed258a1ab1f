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
#include "Unit1.h"

namespace {

// The folder of the last file saved, for the next dialog.
QString lastFolder;

QString AskForFile(TForm1& form, const QString& caption, const QString& name, const QString& filters,
                   QString* chosenFilter)
{
    const QString start = lastFolder.isEmpty() ? name : lastFolder + QLatin1Char('/') + name;
    QString path = QFileDialog::getSaveFileName(&form, caption, start, filters, chosenFilter);
    if (!path.isEmpty())
        lastFolder = QFileInfo(path).absolutePath();
    return path;
}

void ReportSaveFailure(TForm1& form, const QString& path, const QString& why)
{
    QMessageBox::critical(&form, QApplication::applicationName(),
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

std::string ChartDataCsv(const TForm1& form)
{
    std::vector<TTscSample> points;
    points.reserve(form.Series1->Count());
    for (const TChartPoint& p : form.Series1->Points())
        points.push_back({p.x, p.y});
    return ResultCsv(form.ChartRuns(), points, kTscVersion);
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

void SaveChartImageWithDialog(TForm1& form)
{
    const QString png = QStringLiteral("PNG 画像 (*.png)");
    const QString svg = QStringLiteral("SVG 画像 (*.svg)");
    QString filter = png;
    QString path = AskForFile(form, QStringLiteral("画像を保存"), QStringLiteral("tsc.png"), png + ";;" + svg, &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == svg ? QLatin1String(".svg") : QLatin1String(".png");
    const QString why = SaveChartImage(*form.Chart1, path);
    if (!why.isEmpty())
        ReportSaveFailure(form, path, why);
}

void SaveChartDataWithDialog(TForm1& form)
{
    QString filter;
    QString path = AskForFile(form, QStringLiteral("データを保存"), QStringLiteral("tsc.csv"),
                              QStringLiteral("CSV (*.csv)"), &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".csv");
    const QString why = SaveTextFile(path, ChartDataCsv(form));
    if (!why.isEmpty())
        ReportSaveFailure(form, path, why);
}
