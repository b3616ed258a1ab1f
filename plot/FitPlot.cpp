// SPDX-License-Identifier: MIT
#include "FitPlot.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <memory>

#include "FitPicture.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;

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
    DrawFitPicture(painter, QRectF(0, 0, kWidth, kHeight), curve, &fit, {});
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
