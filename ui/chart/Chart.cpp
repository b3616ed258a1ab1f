#include "Chart.h"

#include <QPainter>
#include <QPainterPath>

#include "ChartScale.h"

TChart::TChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart() = default;

TFastLineSeries* TChart::AddSeries()
{
    series_.push_back(std::make_unique<TFastLineSeries>());
    return series_.back().get();
}

void TChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRectF plot = QRectF(rect()).adjusted(width() * 0.03 + 40, height() * 0.04, -width() * 0.03, -height() * 0.04 - 20);
    painter.setPen(Qt::black);
    painter.drawRect(plot);

    painter.setClipRect(plot);
    painter.setPen(QColor(128, 255, 255));
    for (const auto& series : series_) {
        const TDataRanges ranges = FiniteRanges(series->Points());
        for (const auto& line : DecimatedPolylines(series->Points(), ranges, plot.left(), plot.right(),
                                                   plot.bottom(), plot.top())) {
            QPolygonF polygon;
            polygon.reserve(static_cast<qsizetype>(line.size()));
            for (const TPixelPoint& p : line)
                polygon << QPointF(p.x, p.y);
            painter.drawPolyline(polygon);
        }
    }
}
