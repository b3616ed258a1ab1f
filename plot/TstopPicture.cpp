// SPDX-License-Identifier: MIT
#include "plot/TstopPicture.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <utility>

#include "plot/AxisLabels.h"
#include "plot/SmallPicture.h"

namespace tsc {

namespace {

const QColor kAxisColour(40, 40, 40);
const QColor kGridColour(228, 228, 228);
const QColor kFaintColour(150, 150, 150);
const QColor kPointColour(31, 119, 180);
const QColor kPlateauFill(255, 200, 120, 140);
const QColor kPlateauLine(220, 110, 0);
const QColor kDiagonalColour(120, 120, 120);

// Room round a band's end points, so a point at its edge sits inside it.
constexpr double kBandRoom = 6;

struct TSpan {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    void Take(double v)
    {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
};

enum class TMark { Reached, Short, Plateau, Diagonal };

void DrawMark(QPainter& painter, TMark mark, QPointF centre, double size)
{
    switch (mark) {
    case TMark::Reached:
        painter.setPen(QPen(kPointColour, 1));
        painter.setBrush(kPointColour);
        painter.drawEllipse(centre, 3, 3);
        break;
    case TMark::Short:
        painter.setPen(QPen(kFaintColour, 1.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 3, 3);
        break;
    case TMark::Plateau:
        painter.fillRect(QRectF(centre.x() - size / 2, centre.y() - 4, size, 8), kPlateauFill);
        painter.setPen(QPen(kPlateauLine, 2));
        painter.drawLine(QPointF(centre.x() - size / 2, centre.y()), QPointF(centre.x() + size / 2, centre.y()));
        break;
    case TMark::Diagonal:
        painter.setPen(QPen(kDiagonalColour, 1, Qt::DashLine));
        painter.drawLine(QPointF(centre.x() - size / 2, centre.y()), QPointF(centre.x() + size / 2, centre.y()));
        break;
    }
}

using TLegend = std::vector<std::pair<TMark, QString>>;

// The marks the picture shows: open points only where a preheat fell short,
// the band only where there is a plateau.
TLegend LegendOf(const TTstopPlot& data)
{
    TLegend legend = {{TMark::Reached, data.reached}};
    if (std::any_of(data.points.begin(), data.points.end(),
                    [](const TTstopPlotPoint& p) { return !p.reached && std::isfinite(p.Tm); }))
        legend.emplace_back(TMark::Short, data.shortOf);
    if (!data.plateaus.empty())
        legend.emplace_back(TMark::Plateau, data.plateau);
    legend.emplace_back(TMark::Diagonal, data.diagonal);
    return legend;
}

constexpr double kLegendMark = 16, kLegendGap = 12;

// Where each entry of the legend starts, in rows `width` wide from 0 (an
// entry wider than a row has a row of its own); the rows used.
std::vector<QPointF> LegendPlaces(const TLegend& legend, const QFontMetricsF& metrics, double width, int& rows)
{
    std::vector<QPointF> places;
    double x = 0;
    int row = 0;
    for (const auto& entry : legend) {
        const double wide = kLegendMark + 4 + metrics.horizontalAdvance(entry.second);
        if (x > 0 && x + wide > width) {
            x = 0;
            ++row;
        }
        places.emplace_back(x, row * metrics.height());
        x += wide + kLegendGap;
    }
    rows = row + 1;
    return places;
}

// The legend in rows from `topLeft`, as wide as `width`.
void DrawLegend(QPainter& painter, QPointF topLeft, double width, const QFontMetricsF& metrics, const TLegend& legend)
{
    int rows = 0;
    const std::vector<QPointF> places = LegendPlaces(legend, metrics, width, rows);
    for (std::size_t k = 0; k < legend.size(); ++k) {
        const QPointF at = topLeft + places[k];
        DrawMark(painter, legend[k].first, QPointF(at.x() + kLegendMark / 2, at.y() + metrics.height() / 2),
                 kLegendMark);
        painter.setPen(kAxisColour);
        painter.drawText(
            QRectF(at.x() + kLegendMark + 4, at.y(), metrics.horizontalAdvance(legend[k].second) + 2, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, legend[k].second);
    }
}

QRectF Rect(const TRectF& r) { return {r.left, r.top, r.Width(), r.Height()}; }

} // namespace

TTstopPlot TstopPlotOf(const TTmTstop& series)
{
    TTstopPlot data;
    for (const TTmTstopPoint& p : series.points) {
        TTstopPlotPoint point;
        point.Tstop = p.Tstop;
        point.Tm = p.Tm;
        if (p.rise) {
            point.Et = p.rise->Et;
            point.EtError = p.rise->EtError;
        }
        point.reached = p.reached;
        data.points.push_back(point);
    }
    for (const TTmTstopPlateau& p : series.plateaus)
        data.plateaus.push_back({p.TstopFrom, p.TstopTo, p.Tm, p.Et});
    return data;
}

TTstopPictureLayout TstopPictureLayout(const QRectF& area, const TTstopPlot& data)
{
    TTstopPictureLayout layout;
    TSpan x, tm, energy;
    for (const TTstopPlotPoint& p : data.points) {
        x.Take(p.Tstop);
        tm.Take(p.Tm);
        if (std::isfinite(p.Tm))
            tm.Take(p.Tstop); // the line Tm = Tstop across the points
        energy.Take(p.Et - (std::isfinite(p.EtError) ? p.EtError : 0));
        energy.Take(p.Et + (std::isfinite(p.EtError) ? p.EtError : 0));
    }
    for (const TTstopPlotPlateau& p : data.plateaus) {
        tm.Take(p.Tm);
        energy.Take(p.Et);
    }
    layout.x = PaddedRange(x.lo, x.hi);
    layout.tmAxis = PaddedRange(tm.lo, tm.hi);
    layout.energyAxis = PaddedRange(energy.lo, energy.hi);

    // Room on the left for the labels (four digits and a decimal), above
    // each plot for its title, below the lower one for the Tstop labels,
    // their title and the legend (a row of its own: beside a title it would
    // cover it in a narrow tab); the two plots share what is left.
    const QFontMetricsF metrics(SmallPictureFont());
    const double h = metrics.height();
    const double left = area.left() + metrics.horizontalAdvance(QStringLiteral("0000.0")) + 10;
    const double right = area.right() - 12;
    const double top = area.top() + h + 8;
    int rows = 0;
    LegendPlaces(LegendOf(data), metrics, right - area.left() - 4, rows);
    const double bottom = area.bottom() - (2 + rows) * h - 20;
    const double gap = h + 12;
    const double each = std::max(0.0, (bottom - top - gap) / 2);
    layout.tm = {left, top, right, top + each};
    layout.energy = {left, bottom - each, right, bottom};
    return layout;
}

namespace {

// Values to pixels on the layout's axes.
struct TPixels {
    const TTstopPictureLayout& layout;
    double X(double Tstop) const { return layout.x.Map(Tstop, layout.tm.left, layout.tm.right); }
    double Tm(double T) const { return layout.tmAxis.Map(T, layout.tm.bottom, layout.tm.top); }
    double E(double Et) const { return layout.energyAxis.Map(Et, layout.energy.bottom, layout.energy.top); }
};

// Both frames with the grid at the labels, each value axis's labels at its
// left, Tstop's under the lower plot.
void DrawAxes(QPainter& painter, const QRectF& area, const TTstopPictureLayout& layout, const QFontMetricsF& metrics)
{
    const TPixels at{layout};
    const double h = metrics.height();
    const TAxisLabels xLabels = AxisLabelValues(
        layout.x, layout.tm.Width(), [&](double v) { return metrics.horizontalAdvance(SmallPictureLabel(v)) + 10; });
    const auto height = [&](double) { return 2.0 * h; };
    for (const bool upper : {true, false}) {
        const TRectF& m = upper ? layout.tm : layout.energy;
        const TAxisRange& axis = upper ? layout.tmAxis : layout.energyAxis;
        const TAxisLabels labels = AxisLabelValues(axis, m.Height(), height);
        const auto py = [&](double v) { return upper ? at.Tm(v) : at.E(v); };
        painter.setPen(QPen(kGridColour, 1));
        for (double v : xLabels.values)
            painter.drawLine(QPointF(at.X(v), m.top), QPointF(at.X(v), m.bottom));
        if (!axis.empty)
            for (double v : labels.values)
                painter.drawLine(QPointF(m.left, py(v)), QPointF(m.right, py(v)));
        painter.setPen(QPen(kAxisColour, 1));
        painter.drawRect(Rect(m));
        if (!axis.empty)
            for (double v : labels.values) {
                painter.drawLine(QPointF(m.left - 4, py(v)), QPointF(m.left, py(v)));
                painter.drawText(QRectF(area.left(), py(v) - h / 2, m.left - area.left() - 6, h),
                                 Qt::AlignRight | Qt::AlignVCenter, SmallPictureLabel(v));
            }
    }
    const TRectF& b = layout.energy;
    for (double v : xLabels.values) {
        painter.drawLine(QPointF(at.X(v), b.bottom), QPointF(at.X(v), b.bottom + 4));
        painter.drawText(QRectF(at.X(v) - 40, b.bottom + 5, 80, h), Qt::AlignHCenter, SmallPictureLabel(v));
    }
}

// The plateaus under the points: a band across their Tstops in each plot,
// their mean Tm and E across it.
void DrawPlateaus(QPainter& painter, const TTstopPictureLayout& layout, const TTstopPlot& data)
{
    const TPixels at{layout};
    const TRectF& a = layout.tm;
    const TRectF& b = layout.energy;
    for (const TTstopPlotPlateau& p : data.plateaus) {
        const double from = at.X(p.from) - kBandRoom, to = at.X(p.to) + kBandRoom;
        for (const TRectF* m : {&a, &b}) {
            const double l = std::max(from, m->left), r = std::min(to, m->right);
            painter.fillRect(QRectF(l, m->top + 1, r - l, m->Height() - 2), kPlateauFill);
        }
        painter.setPen(QPen(kPlateauLine, 2));
        if (std::isfinite(p.Tm))
            painter.drawLine(QPointF(std::max(from, a.left), at.Tm(p.Tm)), QPointF(std::min(to, a.right), at.Tm(p.Tm)));
        if (std::isfinite(p.Et) && !layout.energyAxis.empty)
            painter.drawLine(QPointF(std::max(from, b.left), at.E(p.Et)), QPointF(std::min(to, b.right), at.E(p.Et)));
    }
}

// The line Tm = Tstop and the maxima above; the energies with their error
// bars below; each inside its plot.
void DrawPoints(QPainter& painter, const TTstopPictureLayout& layout, const TTstopPlot& data)
{
    const TPixels at{layout};
    painter.save();
    painter.setClipRect(Rect(layout.tm), Qt::IntersectClip);
    painter.setPen(QPen(kDiagonalColour, 1, Qt::DashLine));
    painter.drawLine(QPointF(at.X(layout.x.min), at.Tm(layout.x.min)),
                     QPointF(at.X(layout.x.max), at.Tm(layout.x.max)));
    for (const TTstopPlotPoint& p : data.points)
        if (std::isfinite(p.Tm))
            DrawMark(painter, p.reached ? TMark::Reached : TMark::Short, QPointF(at.X(p.Tstop), at.Tm(p.Tm)), 0);
    painter.restore();
    if (layout.energyAxis.empty)
        return;
    painter.save();
    painter.setClipRect(Rect(layout.energy), Qt::IntersectClip);
    for (const TTstopPlotPoint& p : data.points) {
        if (!std::isfinite(p.Et))
            continue;
        const double x = at.X(p.Tstop);
        if (std::isfinite(p.EtError) && p.EtError > 0) {
            painter.setPen(QPen(p.reached ? kPointColour : kFaintColour, 1));
            const double lo = at.E(p.Et - p.EtError), hi = at.E(p.Et + p.EtError);
            painter.drawLine(QPointF(x, lo), QPointF(x, hi));
            painter.drawLine(QPointF(x - 3, lo), QPointF(x + 3, lo));
            painter.drawLine(QPointF(x - 3, hi), QPointF(x + 3, hi));
        }
        DrawMark(painter, p.reached ? TMark::Reached : TMark::Short, QPointF(x, at.E(p.Et)), 0);
    }
    painter.restore();
}

} // namespace

void DrawTstopPicture(QPainter& painter, const QRectF& area, const TTstopPlot& data, const QString& empty)
{
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = SmallPictureFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const TTstopPictureLayout layout = TstopPictureLayout(area, data);
    const TRectF& a = layout.tm;
    const TRectF& b = layout.energy;

    painter.setPen(QPen(kAxisColour, 1));
    const double h = metrics.height();
    painter.drawText(QRectF(area.left() + 4, area.top() + 2, area.width() - 8, h), Qt::AlignLeft | Qt::AlignVCenter,
                     data.tmTitle);
    painter.drawText(QRectF(area.left() + 4, b.top - h - 4, area.width() - 8, h), Qt::AlignLeft | Qt::AlignVCenter,
                     data.energyTitle);
    painter.drawText(QRectF(b.left, b.bottom + 6 + h, b.Width(), h + 4), Qt::AlignHCenter, data.xTitle);
    if (data.points.empty()) {
        painter.drawRect(Rect(a));
        painter.drawRect(Rect(b));
        painter.drawText(Rect(a), Qt::AlignCenter | Qt::TextWordWrap, empty);
        painter.restore();
        return;
    }
    DrawAxes(painter, area, layout, metrics);
    DrawPlateaus(painter, layout, data);
    DrawPoints(painter, layout, data);
    if (!empty.isEmpty()) { // points, but no verdict: why, on white over the upper plot
        const QRectF room(a.left + 8, a.top + 8, a.Width() - 16, a.Height() - 16);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF box = painter.boundingRect(room, flags, empty).adjusted(-4, -2, 4, 2);
        painter.fillRect(box, QColor(255, 255, 255, 225));
        painter.setPen(kAxisColour);
        painter.drawText(room, flags, empty);
    }
    // Under the Tstop axis's title, from the left of the labels.
    DrawLegend(painter, QPointF(area.left() + 4, b.bottom + 2 * h + 14), a.right - area.left() - 4, metrics,
               LegendOf(data));
    painter.restore();
}

} // namespace tsc
