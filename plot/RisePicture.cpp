// SPDX-License-Identifier: MIT
#include "plot/RisePicture.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "plot/AxisLabels.h"
#include "plot/SmallPicture.h"

namespace tsc {

namespace {

const QColor kAxisColour(40, 40, 40);
const QColor kGridColour(228, 228, 228);
const QColor kFaintColour(175, 175, 175);
const QColor kUsedColour(31, 119, 180);
const QColor kLineColour(214, 39, 40);

// A one-line legend ending at `topRight`: used readings, the others (where
// some were left out), the line.
void DrawLegend(QPainter& painter, QPointF topRight, const QFontMetricsF& metrics, const TRisePlot& data, bool others)
{
    enum class TMark { Used, Other, Line };
    std::vector<std::pair<TMark, QString>> entries = {{TMark::Used, data.used}};
    if (others)
        entries.emplace_back(TMark::Other, data.others);
    entries.emplace_back(TMark::Line, data.line);
    constexpr double kMark = 14, kGap = 12;
    double width = 0;
    for (const auto& entry : entries)
        width += kMark + 4 + metrics.horizontalAdvance(entry.second) + kGap;
    double x = topRight.x() - width + kGap;
    const double y = topRight.y() + metrics.height() / 2;
    for (const auto& [mark, name] : entries) {
        if (mark == TMark::Used) {
            painter.setPen(QPen(kUsedColour, 1));
            painter.setBrush(kUsedColour);
            painter.drawEllipse(QPointF(x + kMark / 2, y), 3, 3);
        } else if (mark == TMark::Other) {
            painter.setPen(QPen(kFaintColour, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(x + kMark / 2, y), 2, 2);
        } else {
            painter.setPen(QPen(kLineColour, 2));
            painter.drawLine(QPointF(x, y), QPointF(x + kMark, y));
        }
        x += kMark + 4;
        painter.setPen(kAxisColour);
        painter.drawText(QRectF(x, topRight.y(), metrics.horizontalAdvance(name) + 2, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        x += metrics.horizontalAdvance(name) + kGap;
    }
}

} // namespace

namespace {

// The used points' range of x, where the line is drawn.
void SpanOfUsed(TRisePlot& data)
{
    for (const TRisePoint& p : data.points)
        if (p.used) {
            data.xFrom = std::isnan(data.xFrom) ? p.x : std::min(data.xFrom, p.x);
            data.xTo = std::isnan(data.xTo) ? p.x : std::max(data.xTo, p.x);
        }
}

} // namespace

TRisePlot RisePlotOf(const TMethodChecks& checks)
{
    TRisePlot data;
    data.points = checks.risePoints;
    if (!checks.rise)
        return data;
    data.slope = -checks.rise->Et;
    data.intercept = checks.rise->lnI0;
    SpanOfUsed(data);
    return data;
}

TRisePlot RatePlotOf(const TRateChecks& checks)
{
    TRisePlot data;
    data.points = checks.points;
    data.xTitle = QStringLiteral("1/kTm (eV⁻¹)");
    data.yTitle = QStringLiteral("ln (Tm² / B)  (K s)");
    if (!checks.line)
        return data;
    data.slope = checks.line->Et;
    data.intercept = checks.intercept;
    SpanOfUsed(data);
    return data;
}

TRisePictureLayout RisePictureLayout(const QRectF& area, const TRisePlot& data)
{
    TRisePictureLayout layout;
    const QFontMetricsF metrics(SmallPictureFont());
    double xlo = HUGE_VAL, xhi = -HUGE_VAL, ylo = HUGE_VAL, yhi = -HUGE_VAL;
    for (const TRisePoint& p : data.points) {
        xlo = std::min(xlo, p.x);
        xhi = std::max(xhi, p.x);
        ylo = std::min(ylo, p.lnI);
        yhi = std::max(yhi, p.lnI);
    }
    layout.x = PaddedRange(xlo, xhi);
    layout.y = PaddedRange(ylo, yhi);
    // Room on the left for the ln I labels (a sign and a few digits) and the
    // axis's title above them; below for the 1/kT labels and their title.
    const double labels = metrics.horizontalAdvance(QStringLiteral("-00.0")) + 10;
    layout.plot = {area.left() + labels, area.top() + metrics.height() + 8, area.right() - 12,
                   area.bottom() - 2 * metrics.height() - 14};
    return layout;
}

void DrawRisePicture(QPainter& painter, const QRectF& area, const TRisePlot& data, const QString& empty)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = SmallPictureFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const TRisePictureLayout layout = RisePictureLayout(area, data);
    const TRectF& m = layout.plot;
    const auto px = [&](double v) { return layout.x.Map(v, m.left, m.right); };
    const auto py = [&](double v) { return layout.y.Map(v, m.bottom, m.top); };

    painter.setPen(QPen(kAxisColour, 1));
    painter.drawText(QRectF(area.left() + 4, area.top() + 2, area.width() - 8, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, data.yTitle);
    painter.drawText(QRectF(m.left, m.bottom + 6 + metrics.height(), m.Width(), metrics.height() + 4), Qt::AlignHCenter,
                     data.xTitle);
    if (data.points.empty()) {
        painter.drawRect(QRectF(m.left, m.top, m.Width(), m.Height()));
        painter.drawText(QRectF(m.left, m.top, m.Width(), m.Height()), Qt::AlignCenter | Qt::TextWordWrap, empty);
        painter.restore();
        return;
    }

    const TAxisLabels xLabels = AxisLabelValues(
        layout.x, m.Width(), [&](double v) { return metrics.horizontalAdvance(SmallPictureLabel(v)) + 10; });
    const TAxisLabels yLabels = AxisLabelValues(layout.y, m.Height(), [&](double) { return 2.0 * metrics.height(); });
    painter.setPen(QPen(kGridColour, 1));
    for (double v : xLabels.values)
        painter.drawLine(QPointF(px(v), m.top), QPointF(px(v), m.bottom));
    for (double v : yLabels.values)
        painter.drawLine(QPointF(m.left, py(v)), QPointF(m.right, py(v)));
    painter.setPen(QPen(kAxisColour, 1));
    painter.drawRect(QRectF(m.left, m.top, m.Width(), m.Height()));
    for (double v : yLabels.values) {
        painter.drawLine(QPointF(m.left - 4, py(v)), QPointF(m.left, py(v)));
        painter.drawText(QRectF(area.left(), py(v) - metrics.height() / 2, m.left - area.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, SmallPictureLabel(v));
    }
    for (double v : xLabels.values) {
        painter.drawLine(QPointF(px(v), m.bottom), QPointF(px(v), m.bottom + 4));
        painter.drawText(QRectF(px(v) - 40, m.bottom + 5, 80, metrics.height()), Qt::AlignHCenter,
                         SmallPictureLabel(v));
    }

    painter.save();
    painter.setClipRect(QRectF(m.left, m.top, m.Width(), m.Height()));
    // The readings left out faint and open, the used ones filled on top.
    painter.setPen(QPen(kFaintColour, 1));
    painter.setBrush(Qt::NoBrush);
    for (const TRisePoint& p : data.points)
        if (!p.used)
            painter.drawEllipse(QPointF(px(p.x), py(p.lnI)), 2, 2);
    painter.setPen(QPen(kUsedColour, 1));
    painter.setBrush(kUsedColour);
    for (const TRisePoint& p : data.points)
        if (p.used)
            painter.drawEllipse(QPointF(px(p.x), py(p.lnI)), 2.5, 2.5);
    if (std::isfinite(data.slope) && std::isfinite(data.xFrom)) {
        // A little beyond the used readings, so its ends show past them.
        const double reach = 0.08 * (data.xTo - data.xFrom);
        const double x0 = data.xFrom - reach, x1 = data.xTo + reach;
        painter.setPen(QPen(kLineColour, 2));
        painter.drawLine(QPointF(px(x0), py(data.intercept + data.slope * x0)),
                         QPointF(px(x1), py(data.intercept + data.slope * x1)));
    }
    painter.restore();
    if (!empty.isEmpty()) { // readings, but no line through them: why, on white over them
        const QRectF room(m.left + 8, m.top + 8, m.Width() - 16, m.Height() - 16);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF box = painter.boundingRect(room, flags, empty).adjusted(-4, -2, 4, 2);
        painter.fillRect(box, QColor(255, 255, 255, 225));
        painter.setPen(kAxisColour);
        painter.drawText(room, flags, empty);
    }
    const bool others =
        std::any_of(data.points.begin(), data.points.end(), [](const TRisePoint& p) { return !p.used; });
    DrawLegend(painter, QPointF(m.right, area.top() + 2), metrics, data, others);
    painter.restore();
}

} // namespace tsc
