// SPDX-License-Identifier: MIT
#include "plot/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "commands/OutputFile.h"

namespace tsc {

namespace {

QString Extension(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// The picture painted on a vector device (SVG, PDF); empty or why not.
QString Paint(QPaintDevice& device, const QString& format, QSize size,
              const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("the %1 painter could not start").arg(format.toUpper());
    draw(painter, QRectF(QPointF(0, 0), size));
    if (!painter.end())
        return QStringLiteral("the %1 painter could not finish").arg(format.toUpper());
    return {};
}

// The picture as pixels, encoded by Qt's writer for the format; empty or why not.
QString Encode(QBuffer& file, const QString& format, QSize size,
               const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter, QRectF(QPointF(0, 0), size));
    painter.end();
    QImageWriter writer(&file, format.toLatin1());
    if (writer.write(image))
        return {};
    return writer.errorString();
}

} // namespace

QStringList PictureFormats()
{
    QStringList formats{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("pdf")};
    for (const QByteArray& written : QImageWriter::supportedImageFormats()) {
        const QString name = QString::fromLatin1(written).toLower();
        // Icons hold at most 256 x 256 pixels, smaller than any picture here.
        if (name == QLatin1String("ico") || name == QLatin1String("cur"))
            continue;
        if (!formats.contains(name))
            formats << name;
    }
    return formats;
}

QString PictureFormatProblem(const QString& path)
{
    const QString extension = Extension(path);
    if (PictureFormats().contains(extension))
        return {};
    const QString accepted = PictureFormats().join(QStringLiteral(", "));
    if (extension.isEmpty())
        return QStringLiteral("'%1' has no extension to name its picture format (one of %2)").arg(path, accepted);
    return QStringLiteral("'.%1' is not a picture format written here (one of %2)").arg(extension, accepted);
}

QString PictureFilters()
{
    QStringList filters;
    for (const QString& format : PictureFormats())
        filters << QStringLiteral("%1 (*.%2)").arg(format.toUpper(), format);
    return filters.join(QStringLiteral(";;"));
}

QString WritePicture(const QString& path, QSize size, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QString problem = PictureFormatProblem(path);
    if (!problem.isEmpty())
        return problem;
    const QString format = Extension(path);
    // Drawn in memory first (a picture is small): the file on disk is then
    // written whole or left as it was.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    QString failure;
    if (format == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        failure = Paint(svg, format, size, draw);
    } else if (format == QLatin1String("pdf")) {
        QPdfWriter pdf(&file);
        // 72 dots an inch: one pixel of the picture is one point of the page.
        pdf.setResolution(72);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
        failure = Paint(pdf, format, size, draw);
    } else {
        failure = Encode(file, format, size, draw);
    }
    if (!failure.isEmpty())
        return failure;
    file.close();
    return QString::fromStdString(
        WriteFileWhole(QFile::encodeName(path).toStdString(),
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

} // namespace tsc
