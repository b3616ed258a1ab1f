// SPDX-License-Identifier: MIT
#include "FitPlot.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <memory>

#include "AxisLabels.h"
#include "ChartScale.h"

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 560;

// Colours of the components, distinct on white.
const QColor kComponentColours[] = {QColor(31, 119, 180),  QColor(255, 127, 14),  QColor(44, 160, 44),
                                    QColor(214, 39, 40),   QColor(148, 103, 189), QColor(140, 86, 75),
                                    QColor(227, 119, 194), QColor(23, 190, 207),  QColor(188, 189, 34)};

void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes while it starts (a missing runtime folder, say) are not the
    // user's concern here.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int argc = 1;
    static char name[] = "tsc-fit";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previous);
}

void Draw(QPainter& painter, const TMeasuredCurve& curve, const TFitResult& fit)
{
    painter.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    std::vector<std::vector<double>> components;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k)
        components.push_back(PeakValues(fit, k, curve.T.front(), curve.T));
    const std::vector<double> background = BackgroundValues(fit, curve.T.back(), curve.T);

    double ymin = 0, ymax = 0;
    for (std::size_t i = 0; i < curve.T.size(); ++i)
        for (double y : {curve.I[i], fit.fit[i]})
            if (std::isfinite(y)) {
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
            }
    if (ymax == ymin)
        ymax = ymin + 1;
    const TAxisRange x{curve.T.front(), curve.T.back(), false};
    const TAxisRange y{ymin, ymax + 0.05 * (ymax - ymin), false};

    const QRectF plot(90, 30, kWidth - 90 - 190, kHeight - 30 - 60);
    const auto px = [&](double v) { return x.Map(v, plot.left(), plot.right()); };
    const auto py = [&](double v) { return y.Map(v, plot.bottom(), plot.top()); };

    // Axes, ticks, grid and labels.
    const TAxisLabels xLabels = AxisLabelValues(x, plot.width(), [&](double v) {
        return metrics.horizontalAdvance(QString::fromStdString(FormatGroupedLabel(v, ".", ""))) + 8;
    });
    const TAxisLabels yLabels = AxisLabelValues(y, plot.height(), [&](double) { return 2.0 * metrics.height(); });
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    for (double v : xLabels.values)
        painter.drawLine(QPointF(px(v), plot.top()), QPointF(px(v), plot.bottom()));
    for (double v : yLabels.values)
        painter.drawLine(QPointF(plot.left(), py(v)), QPointF(plot.right(), py(v)));
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.drawRect(plot);
    for (double v : xLabels.values) {
        painter.drawLine(QPointF(px(v), plot.bottom()), QPointF(px(v), plot.bottom() + 5));
        painter.drawText(QRectF(px(v) - 60, plot.bottom() + 7, 120, metrics.height()), Qt::AlignHCenter,
                         QString::fromStdString(FormatGroupedLabel(v, ".", "")));
    }
    for (double v : yLabels.values) {
        painter.drawLine(QPointF(plot.left() - 5, py(v)), QPointF(plot.left(), py(v)));
        painter.drawText(QRectF(0, py(v) - metrics.height() / 2, plot.left() - 8, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(FormatScientificLabel(v, ".")));
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + 30, plot.width(), metrics.height()), Qt::AlignHCenter,
                     QStringLiteral("T (K)"));
    painter.save();
    painter.translate(18, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-100, -metrics.height() / 2, 200, metrics.height()), Qt::AlignCenter, QStringLiteral("I"));
    painter.restore();

    // The curves, clipped to the plot.
    painter.setClipRect(plot);
    const auto line = [&](const std::vector<double>& values, const QPen& pen) {
        QPainterPath path;
        bool started = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!std::isfinite(values[i])) {
                started = false;
                continue;
            }
            const QPointF p(px(curve.T[i]), py(values[i]));
            if (started)
                path.lineTo(p);
            else
                path.moveTo(p);
            started = true;
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    if (fit.background)
        line(background, QPen(QColor(120, 120, 120), 1.5, Qt::DashLine));
    for (std::size_t k = 0; k < components.size(); ++k)
        line(components[k], QPen(kComponentColours[k % std::size(kComponentColours)], 1.5));
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < curve.T.size(); ++i)
        painter.drawEllipse(QPointF(px(curve.T[i]), py(curve.I[i])), 2.2, 2.2);
    line(fit.fit, QPen(Qt::black, 2));
    painter.setClipping(false);

    // The legend.
    double top = plot.top();
    const auto entry = [&](const QString& text, const QPen& pen, bool point) {
        painter.setPen(pen);
        if (point)
            painter.drawEllipse(QPointF(plot.right() + 27, top + 8), 2.2, 2.2);
        else
            painter.drawLine(QPointF(plot.right() + 15, top + 8), QPointF(plot.right() + 40, top + 8));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.right() + 46, top, 150, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        top += metrics.height() + 6;
    };
    entry(QStringLiteral("measured"), QPen(QColor(60, 60, 60), 1), true);
    entry(QStringLiteral("fit"), QPen(Qt::black, 2), false);
    for (std::size_t k = 0; k < fit.peaks.size(); ++k)
        entry(QStringLiteral("peak %1 (%2 K)").arg(k + 1).arg(fit.peaks[k].Tm, 0, 'f', 1),
              QPen(kComponentColours[k % std::size(kComponentColours)], 1.5), false);
    if (fit.background)
        entry(QStringLiteral("background"), QPen(QColor(120, 120, 120), 1.5, Qt::DashLine), false);
}

} // namespace

std::string WriteFitPlot(const std::string& path, const TMeasuredCurve& curve, const TFitResult& fit)
{
    EnsureGuiApplication();
    const QString file = QString::fromLocal8Bit(path.c_str());
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(file);
        svg.setSize(QSize(kWidth, kHeight));
        svg.setViewBox(QRect(0, 0, kWidth, kHeight));
        QPainter painter;
        if (!painter.begin(&svg))
            return "the SVG file cannot be written";
        Draw(painter, curve, fit);
        return painter.end() ? std::string() : "the SVG file cannot be written";
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    Draw(painter, curve, fit);
    painter.end();
    return image.save(file, "PNG") ? std::string() : "the PNG file cannot be written";
}
