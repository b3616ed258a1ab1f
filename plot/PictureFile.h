// SPDX-License-Identifier: MIT
#pragma once

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace tsc {

// Pictures written in the format their file name's extension names: SVG
// (vectors), PDF (one page of the picture's size, a pixel a point) and every
// raster format this Qt writes (PNG, JPEG, BMP, the Netpbm family, ...).
// Needs a QGuiApplication.

// The extensions accepted, lower case: png, svg and pdf first, then the
// raster formats Qt's image writers offer here.
QStringList PictureFormats();

// Why `path` cannot be written as a picture (its extension names no format
// accepted, and the message lists those that are), or an empty text.
QString PictureFormatProblem(const QString& path);

// A save dialog's filters, one per format ("PNG (*.png)"), PNG first.
QString PictureFilters();

// Draws a picture of `size` pixels with `draw` and writes it to `path` whole
// (by WriteFileWhole: a failed write leaves an older file as it was, a pipe
// or device is written into, never replaced).  Returns an empty text, or why it failed in the system's
// words ("Permission denied", "No such file or directory").
QString WritePicture(const QString& path, QSize size, const std::function<void(QPainter&, const QRectF&)>& draw);

} // namespace tsc
