// SPDX-License-Identifier: MIT
#include "plot/FitPicture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/AxisLabels.h"
#include "plot/ChartScale.h"

namespace tsc {

namespace {

// Colours of the components, distinct on white: more than the automatic
// count allows (13); the last five are darker kin of the first five.
const QColor kComponentColours[] = {
    QColor(31, 119, 180), QColor(255, 127, 14),  QColor(44, 160, 44),  QColor(214, 39, 40),  QColor(148, 103, 189),
    QColor(140, 86, 75),  QColor(227, 119, 194), QColor(23, 190, 207), QColor(188, 189, 34), QColor(0, 50, 110),
    QColor(160, 70, 0),   QColor(0, 100, 50),    QColor(120, 0, 50),   QColor(70, 40, 120)};
const QColor kBackgroundColour(120, 120, 120);
const QColor kAxisColour(40, 40, 40);
const QColor kCautionColour(176, 0, 32); // as the table marks a doubtful value

constexpr double kLegendWidth = 170;
// Below this width a legend beside the panels would take more than a fifth
// of the picture (a chart beside the analyzer's panel on a 1280-pixel
// screen is about 520 pixels wide): it goes inside the main panel instead,
// when it fills no more than this part of the panel's height.
constexpr double kNarrowPicture = 800;
constexpr double kMostInsideLegend = 0.6;

QFont PictureFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QColor ComponentColour(std::size_t k) { return kComponentColours[k % std::size(kComponentColours)]; }

struct TCurves {
    std::vector<std::vector<double>> components;
    std::vector<double> background;
    std::vector<double> residual;
};

std::vector<double> Residual(const TMeasuredCurve& curve, const TFitResult& fit)
{
    std::vector<double> residual(curve.T.size());
    for (std::size_t i = 0; i < curve.T.size(); ++i)
        residual[i] = curve.I[i] - fit.fit[i];
    return residual;
}

TCurves CurvesOf(const TMeasuredCurve& curve, const TFitResult* fit)
{
    TCurves c;
    if (fit == nullptr)
        return c;
    for (std::size_t k = 0; k < fit->peaks.size(); ++k)
        c.components.push_back(PeakValues(*fit, k, curve.T.front(), curve.T));
    if (fit->background)
        c.background = BackgroundValues(*fit, curve.T.back(), curve.T);
    c.residual = Residual(curve, *fit);
    return c;
}

// The residual panel's half-height: the largest residual and a tenth more.
double ResidualExtent(const std::vector<double>& residual)
{
    double extent = 0;
    for (double v : residual)
        if (std::isfinite(v))
            extent = std::max(extent, std::fabs(v));
    return 1.1 * (extent == 0 ? 1 : extent);
}

// The residual panel's half-height to three significant digits ("±42").
QString ResidualScaleText(double extent)
{
    if (extent >= 0.1 && extent < 1e5)
        return QStringLiteral("±") +
               QString::number(extent, 'f', std::max(0, 2 - static_cast<int>(std::floor(std::log10(extent)))));
    return QStringLiteral("±") + QString::fromStdString(FormatScientificLabel(extent, "."));
}

// A logarithmic signal axis reaches this many decades below its largest
// value at most: a glow curve's dark counts and tails, not the rounding of
// a fitted component far from its peak.
constexpr double kLogDecades = 6;

// Room between a label and the tick or frame it names, and at the picture's
// edge (px).
constexpr double kPictureLabelGap = 7;
constexpr double kEdgeGap = 4;

} // namespace

// Counts and currents as a TL reader's user reads them: a tick step is at
// least a hundredth of the largest value, so three decimals hold it.
QString SignalLabel(double v, double largest)
{
    if (v == 0) // the axis's zero reads as a zero on any scale
        return QStringLiteral("0");
    if (largest >= 0.1 && largest < 1e5)
        return QString::fromStdString(FormatGroupedLabel(v, ".", ""));
    return QString::fromStdString(FormatScientificLabel(v, "."));
}

QString SignalAxisTitle(const TMeasuredCurve& curve)
{
    return curve.signalName.empty() ? QStringLiteral("I") : QString::fromStdString(curve.signalName);
}

namespace {

// The legend in the main panel's upper corner over the side where the
// readings and the fit stay lower across the legend's width, and the
// panel's top raised until the highest of them there is below the legend.
void PlaceLegendInside(TFitPictureLayout& layout, const TMeasuredCurve& curve, const TFitResult* fit, bool logSignal)
{
    TRectF& main = layout.main;
    TLimits& limits = layout.automatic;
    const double width = layout.legend.Width(), height = layout.legend.Height();
    const double span = (width + 8) / main.Width() * (limits.xmax - limits.xmin);
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    double leftTop = kNone, rightTop = kNone;
    for (std::size_t i = 0; i < curve.T.size(); ++i) {
        double value = fit != nullptr ? std::max(curve.I[i], fit->fit[i]) : curve.I[i];
        if (logSignal)
            value = value > 0 ? std::log10(value) : kNone;
        if (curve.T[i] <= limits.xmin + span)
            leftTop = std::max(leftTop, value);
        if (curve.T[i] >= limits.xmax - span)
            rightTop = std::max(rightTop, value);
    }
    const bool left = leftTop <= rightTop;
    const double x = left ? main.left + 8 : main.right - 8 - width;
    layout.legend = {x, main.top + 6, x + width, main.top + 6 + height};
    // The top y for which the side's highest value lies just below the
    // legend: (top - value) / (top - ymin) = (height + 12) / main height.
    const double share = std::min(0.9, (height + 12) / main.Height());
    const double highest = left ? leftTop : rightTop;
    if (std::isfinite(highest) && highest > limits.ymin)
        limits.ymax = std::max(limits.ymax, limits.ymin + (highest - limits.ymin) / (1 - share));
}

} // namespace

TFitPictureLayout FitPictureLayout(const QRectF& area, const TMeasuredCurve& curve, const TFitResult* fit,
                                   bool logSignal)
{
    TFitPictureLayout layout;
    const QFontMetricsF metrics(PictureFont());
    // The left margin holds the value labels; the residual panel's scale,
    // with its sign and exponent, can be the widest of them.
    double labels = 78 - kPictureLabelGap;
    if (fit != nullptr && !curve.T.empty())
        labels = std::max(labels, metrics.horizontalAdvance(ResidualScaleText(ResidualExtent(Residual(curve, *fit)))) +
                                      kEdgeGap);
    // The signal's name stands upright above the main panel's top-left
    // corner: a rotated one-letter name ('I') reads as a dash.
    const std::size_t entries = 1 + (fit != nullptr ? 1 + fit->peaks.size() + (fit->background ? 1 : 0) : 0);
    const double legendHeight = static_cast<double>(entries) * (metrics.height() + 6) + 6;
    const double left = area.left() + labels + kPictureLabelGap;
    const double top = area.top() + metrics.height() + 8;
    const double bottom = area.bottom() - 42;
    const double residualHeight = fit != nullptr ? std::max(40.0, 0.2 * (bottom - top)) : 0;
    const double gap = fit != nullptr ? 22 : 0;
    const double mainBottom = bottom - residualHeight - gap;
    layout.legendInside = area.width() < kNarrowPicture && legendHeight <= kMostInsideLegend * (mainBottom - top);
    const double right = area.right() - (layout.legendInside ? 24 : kLegendWidth); // room for the last label
    layout.main = {left, top, right, mainBottom};
    layout.legend = {right + 12, top, right + kLegendWidth, top + legendHeight};
    layout.residual = {left, bottom - residualHeight, right, bottom};
    double ymin = 0, ymax = 0;
    for (std::size_t i = 0; i < curve.T.size(); ++i) {
        ymin = std::min(ymin, curve.I[i]);
        ymax = std::max(ymax, curve.I[i]);
        if (fit != nullptr) {
            ymin = std::min(ymin, fit->fit[i]);
            ymax = std::max(ymax, fit->fit[i]);
        }
    }
    if (logSignal) {
        // Decades from the smallest positive value shown (no deeper than
        // kLogDecades below the largest) to the largest.
        double lowest = INFINITY;
        for (std::size_t i = 0; i < curve.T.size(); ++i) {
            if (curve.I[i] > 0)
                lowest = std::min(lowest, curve.I[i]);
            if (fit != nullptr && fit->fit[i] > 0)
                lowest = std::min(lowest, fit->fit[i]);
        }
        ymax = ymax > 0 ? std::log10(ymax) : 0;
        ymin = std::isfinite(lowest) ? std::max(std::log10(lowest), ymax - kLogDecades) : ymax - 1;
    }
    if (ymax == ymin)
        ymax = ymin + 1;
    layout.automatic = {curve.T.empty() ? 0 : curve.T.front(), curve.T.empty() ? 1 : curve.T.back(), ymin,
                        ymax + 0.05 * (ymax - ymin)};
    if (layout.legendInside)
        PlaceLegendInside(layout, curve, fit, logSignal);
    return layout;
}

QString ComponentName(const TFitResult& fit, int component, bool celsius, const TFitWords& words)
{
    if (component >= 0 && static_cast<std::size_t>(component) < fit.peaks.size()) {
        const double Tm = fit.peaks[static_cast<std::size_t>(component)].Tm;
        const QString at = celsius ? QStringLiteral("%1 °C").arg(Tm - kCelsiusToKelvin, 0, 'f', 1)
                                   : QStringLiteral("%1 K").arg(Tm, 0, 'f', 1);
        return words.peak.arg(component + 1).arg(at);
    }
    return words.background;
}

std::vector<TPeakLabel> PeakLabels(const TMeasuredCurve& curve, const TFitResult& fit)
{
    std::vector<TPeakLabel> labels;
    if (curve.T.empty())
        return labels;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const std::vector<double> values = PeakValues(fit, k, curve.T.front(), curve.T);
        std::size_t top = values.size();
        for (std::size_t i = 0; i < values.size(); ++i)
            if (std::isfinite(values[i]) && (top == values.size() || values[i] > values[top]))
                top = i;
        if (top < values.size())
            labels.push_back({static_cast<int>(k), curve.T[top], values[top]});
    }
    return labels;
}

namespace {

// What each step of drawing the picture shares: the painter, its font's
// measures, the panels and the two axes as shown.
struct TPictureCanvas {
    QPainter& painter;
    const QRectF& area;
    QFontMetricsF metrics;
    TFitPictureLayout layout;
    TAxisRange x, y;
    TAxisLabels xLabels; // in the temperature unit shown
    bool logSignal = false;
    bool celsius = false;
    TFitWords words;
    std::vector<bool> doubtful;

    double Px(double v) const { return x.Map(v, layout.main.left, layout.main.right); }
    // A temperature label's value (K or °C) on the axis.
    double PxLabel(double v) const { return Px(celsius ? v + kCelsiusToKelvin : v); }
    // A signal in the main panel: its decade on a logarithmic axis, where
    // one at or below zero has none (NAN).
    double Scaled(double v) const { return !logSignal ? v : v > 0 ? std::log10(v) : NAN; }
    double Py(double v) const { return y.Map(Scaled(v), layout.main.bottom, layout.main.top); }
};

QString TemperatureLabel(double v) { return QString::fromStdString(FormatGroupedLabel(v, ".", "")); }

// A polyline of `values` over the temperatures T in `panel`, broken where a
// value is not finite (or, `scaled`, has no decade).
void DrawValues(const TPictureCanvas& c, const TRectF& panel, const std::vector<double>& T,
                const std::vector<double>& values, const TAxisRange& yr, const QPen& pen, bool scaled)
{
    QPainterPath path;
    bool started = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = scaled ? c.Scaled(values[i]) : values[i];
        if (!std::isfinite(v)) {
            started = false;
            continue;
        }
        const QPointF p(c.x.Map(T[i], panel.left, panel.right), yr.Map(v, panel.bottom, panel.top));
        if (started)
            path.lineTo(p);
        else
            path.moveTo(p);
        started = true;
    }
    c.painter.setPen(pen);
    c.painter.setBrush(Qt::NoBrush);
    c.painter.drawPath(path);
}

// Grid, frame, ticks and labels of the main panel, and the signal's name
// above it.
void DrawMainFrame(const TPictureCanvas& c, const TMeasuredCurve& curve)
{
    const TRectF& m = c.layout.main;
    QPainter& painter = c.painter;
    // On a logarithmic axis the labels stand at whole decades where there
    // is room (steps of 1, 2, 5 decades), at fractions of one when zoomed in.
    TAxisLabels yLabels = AxisLabelValues(c.y, m.Height(), [&](double) { return 2.0 * c.metrics.height(); });
    if (c.logSignal && yLabels.step < 1 && c.y.max - c.y.min >= 2) {
        std::vector<double> decades;
        for (auto k = static_cast<long>(std::ceil(c.y.min)); static_cast<double>(k) <= c.y.max; ++k)
            decades.push_back(static_cast<double>(k));
        yLabels.values = decades;
        yLabels.step = 1;
    }
    const auto yAt = [&](double v) { return c.y.Map(v, m.bottom, m.top); };
    const double largest = c.logSignal ? std::pow(10.0, c.y.max) : std::max(std::fabs(c.y.min), std::fabs(c.y.max));
    painter.setPen(QPen(QColor(228, 228, 228), 1));
    for (double v : c.xLabels.values)
        painter.drawLine(QPointF(c.PxLabel(v), m.top), QPointF(c.PxLabel(v), m.bottom));
    for (double v : yLabels.values)
        painter.drawLine(QPointF(m.left, yAt(v)), QPointF(m.right, yAt(v)));
    painter.setPen(QPen(kAxisColour, 1));
    painter.drawRect(QRectF(m.left, m.top, m.Width(), m.Height()));
    for (double v : yLabels.values) {
        painter.drawLine(QPointF(m.left - 4, yAt(v)), QPointF(m.left, yAt(v)));
        painter.drawText(
            QRectF(c.area.left(), yAt(v) - c.metrics.height() / 2, m.left - c.area.left() - 7, c.metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, SignalLabel(c.logSignal ? std::pow(10.0, v) : v, largest));
    }
    painter.drawText(QRectF(m.left, c.area.top() + 3, c.area.right() - m.left, c.metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, SignalAxisTitle(curve));
}

// The fit's caution right of the signal's name, over the main panel.
void DrawCaution(const TPictureCanvas& c, const QString& caution)
{
    if (caution.isEmpty())
        return;
    const TRectF& m = c.layout.main;
    const double titleEnd = m.left + c.metrics.horizontalAdvance(QStringLiteral("counts")) + 16;
    c.painter.setPen(kCautionColour);
    c.painter.drawText(QRectF(titleEnd, c.area.top() + 3, m.right - titleEnd, c.metrics.height()),
                       Qt::AlignRight | Qt::AlignVCenter,
                       c.metrics.elidedText(caution, Qt::ElideRight, m.right - titleEnd));
}

// The background, the components, the readings and the fit, clipped to the
// main panel; the highlighted component drawn thicker.
void DrawCurves(const TPictureCanvas& c, const TMeasuredCurve& curve, const TFitResult* fit, const TCurves& curves,
                int highlighted)
{
    const TRectF& m = c.layout.main;
    QPainter& painter = c.painter;
    painter.save();
    painter.setClipRect(QRectF(m.left, m.top, m.Width(), m.Height()));
    const auto width = [&](int component) { return component == highlighted ? 3.0 : 1.5; };
    if (!curves.background.empty())
        DrawValues(c, m, curve.T, curves.background, c.y,
                   QPen(kBackgroundColour, width(static_cast<int>(curves.components.size())), Qt::DashLine), true);
    for (std::size_t k = 0; k < curves.components.size(); ++k)
        DrawValues(c, m, curve.T, curves.components[k], c.y, QPen(ComponentColour(k), width(static_cast<int>(k))),
                   true);
    painter.setPen(QPen(QColor(70, 70, 70), 1));
    for (std::size_t i = 0; i < curve.T.size(); ++i) {
        const double y = c.Py(curve.I[i]);
        if (std::isfinite(y))
            painter.drawEllipse(QPointF(c.Px(curve.T[i]), y), 2, 2);
    }
    if (fit != nullptr) {
        DrawValues(c, m, curve.T, fit->fit, c.y, QPen(Qt::black, 1.8), true);
        // Each component's number above its maximum, in its colour.
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
        for (const TPeakLabel& label : PeakLabels(curve, *fit)) {
            const double x = c.Px(label.T), y = c.Py(label.value);
            if (!std::isfinite(y))
                continue;
            // On a light patch, so that the total fit or the readings passing
            // through do not hide it.
            const auto k = static_cast<std::size_t>(label.component);
            const bool doubtful = k < c.doubtful.size() && c.doubtful[k];
            const QString number = QString::number(label.component + 1) + (doubtful ? QStringLiteral("!") : QString());
            const double width = QFontMetricsF(bold).horizontalAdvance(number) + 4;
            const QRectF box(x - width / 2, y - c.metrics.height() - 2, width, c.metrics.height());
            painter.fillRect(box, QColor(255, 255, 255, 200));
            if (doubtful) {
                painter.setPen(QPen(kCautionColour, 1));
                painter.drawRect(box);
            }
            painter.setPen(doubtful ? kCautionColour : ComponentColour(k));
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, number);
        }
    }
    painter.restore();
}

// The residual panel under the main one, on the same temperature axis, its
// half-height the largest residual.
void DrawResidualPanel(const TPictureCanvas& c, const std::vector<double>& T, const std::vector<double>& residual)
{
    const TRectF& r = c.layout.residual;
    QPainter& painter = c.painter;
    const double extent = ResidualExtent(residual);
    const TAxisRange yr{-extent, extent, false};
    painter.setPen(QPen(QColor(228, 228, 228), 1));
    for (double v : c.xLabels.values)
        painter.drawLine(QPointF(c.PxLabel(v), r.top), QPointF(c.PxLabel(v), r.bottom));
    painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    painter.drawLine(QPointF(r.left, yr.Map(0, r.bottom, r.top)), QPointF(r.right, yr.Map(0, r.bottom, r.top)));
    painter.setPen(QPen(kAxisColour, 1));
    painter.drawRect(QRectF(r.left, r.top, r.Width(), r.Height()));
    painter.drawText(QRectF(c.area.left(), r.top, r.left - c.area.left() - 7, r.Height() / 2),
                     Qt::AlignRight | Qt::AlignBottom, c.words.residual);
    painter.drawText(
        QRectF(c.area.left(), r.top + r.Height() / 2, r.left - c.area.left() - kPictureLabelGap, r.Height() / 2),
        Qt::AlignRight | Qt::AlignTop, ResidualScaleText(extent));
    painter.save();
    painter.setClipRect(QRectF(r.left, r.top, r.Width(), r.Height()));
    DrawValues(c, r, T, residual, yr, QPen(QColor(90, 90, 90), 1), false);
    painter.restore();
}

// The temperature axis under the lowest panel.
void DrawTemperatureAxis(const TPictureCanvas& c, double axisBottom)
{
    const TRectF& m = c.layout.main;
    const double height = c.metrics.height();
    c.painter.setPen(QPen(kAxisColour, 1));
    for (double v : c.xLabels.values) {
        c.painter.drawLine(QPointF(c.PxLabel(v), axisBottom), QPointF(c.PxLabel(v), axisBottom + 4));
        c.painter.drawText(QRectF(c.PxLabel(v) - 60, axisBottom + 6, 120, height), Qt::AlignHCenter,
                           TemperatureLabel(v));
    }
    c.painter.drawText(QRectF(m.left, axisBottom + 8 + height, m.Width(), height), Qt::AlignHCenter,
                       c.celsius ? QStringLiteral("T (°C)") : QStringLiteral("T (K)"));
}

// The legend right of the panels: the readings, the fit and each component.
void DrawLegend(const TPictureCanvas& c, const TFitResult* fit)
{
    const TRectF& box = c.layout.legend;
    double top = box.top + (c.layout.legendInside ? 4 : 0);
    const double lx = box.left + (c.layout.legendInside ? 6 : 0);
    QPainter& painter = c.painter;
    if (c.layout.legendInside) {
        painter.setPen(QPen(QColor(200, 200, 200), 1));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRect(QRectF(box.left, box.top, box.Width(), box.Height()));
        painter.setBrush(Qt::NoBrush);
    }
    const auto entry = [&](const QString& text, const QPen& pen, bool point) {
        painter.setPen(pen);
        if (point)
            painter.drawEllipse(QPointF(lx + 12, top + 8), 2, 2);
        else
            painter.drawLine(QPointF(lx, top + 8), QPointF(lx + 24, top + 8));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(lx + 30, top, kLegendWidth - 42, c.metrics.height() + 4),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        top += c.metrics.height() + 6;
    };
    entry(c.words.measured, QPen(QColor(70, 70, 70), 1), true);
    if (fit == nullptr)
        return;
    entry(c.words.fit, QPen(Qt::black, 1.8), false);
    for (std::size_t k = 0; k < fit->peaks.size(); ++k)
        entry(ComponentName(*fit, static_cast<int>(k), c.celsius, c.words), QPen(ComponentColour(k), 1.5), false);
    if (fit->background)
        entry(ComponentName(*fit, static_cast<int>(fit->peaks.size()), c.celsius, c.words),
              QPen(kBackgroundColour, 1.5, Qt::DashLine), false);
}

} // namespace

void DrawFitPicture(QPainter& painter, const QRectF& area, const TMeasuredCurve& curve, const TFitResult* fit,
                    const TFitView& view)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = PictureFont();
    painter.setFont(font);
    if (curve.T.empty()) {
        painter.restore();
        return;
    }
    const TFitPictureLayout layout = FitPictureLayout(area, curve, fit, view.logSignal);
    const TLimits shown = view.shown.value_or(layout.automatic);
    TPictureCanvas canvas{painter,
                          area,
                          QFontMetricsF(font),
                          layout,
                          {shown.xmin, shown.xmax, false},
                          {shown.ymin, shown.ymax, false},
                          {},
                          view.logSignal,
                          view.celsius,
                          view.words,
                          view.doubtful};
    // Labels at round values of the unit shown.
    const double offset = view.celsius ? kCelsiusToKelvin : 0;
    canvas.xLabels =
        AxisLabelValues({shown.xmin - offset, shown.xmax - offset, false}, layout.main.Width(),
                        [&](double v) { return canvas.metrics.horizontalAdvance(TemperatureLabel(v)) + 8; });
    const TCurves curves = CurvesOf(curve, fit);

    DrawMainFrame(canvas, curve);
    DrawCurves(canvas, curve, fit, curves, view.highlighted);
    if (fit != nullptr)
        DrawResidualPanel(canvas, curve.T, curves.residual);
    DrawTemperatureAxis(canvas, fit != nullptr ? layout.residual.bottom : layout.main.bottom);
    DrawLegend(canvas, fit);
    DrawCaution(canvas, view.caution);
    painter.restore();
}

int ComponentAt(const QRectF& area, const TMeasuredCurve& curve, const TFitResult& fit, const TFitView& view,
                QPointF point, double reach)
{
    const TFitPictureLayout layout = FitPictureLayout(area, curve, &fit, view.logSignal);
    const TRectF& m = layout.main;
    if (!m.Contains(point.x(), point.y()) || curve.T.size() < 2)
        return -1;
    const TLimits shown = view.shown.value_or(layout.automatic);
    const TAxisRange x{shown.xmin, shown.xmax, false};
    const TAxisRange y{shown.ymin, shown.ymax, false};
    const double T = x.InverseMap(point.x(), m.left, m.right);
    const auto at = std::lower_bound(curve.T.begin(), curve.T.end(), T);
    if (at == curve.T.begin() || at == curve.T.end())
        return -1;
    const std::size_t i = static_cast<std::size_t>(at - curve.T.begin());
    const double f = (T - curve.T[i - 1]) / (curve.T[i] - curve.T[i - 1]);
    const TCurves curves = CurvesOf(curve, &fit);
    int best = -1;
    double nearest = reach;
    const auto consider = [&](const std::vector<double>& v, int component) {
        double value = v[i - 1] + f * (v[i] - v[i - 1]);
        if (view.logSignal)
            value = value > 0 ? std::log10(value) : NAN;
        const double distance = std::fabs(y.Map(value, m.bottom, m.top) - point.y());
        if (distance <= nearest) {
            nearest = distance;
            best = component;
        }
    };
    for (std::size_t k = 0; k < curves.components.size(); ++k)
        consider(curves.components[k], static_cast<int>(k));
    if (!curves.background.empty())
        consider(curves.background, static_cast<int>(fit.peaks.size()));
    return best;
}

} // namespace tsc
