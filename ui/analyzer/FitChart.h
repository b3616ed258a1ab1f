// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <QToolButton>
#include <optional>

#include "plot/FitPicture.h"

namespace tsc {

// The analyzer's picture of a curve and its fit on screen: the fit picture
// with the chart's mouse zoom (left drag down-right; any other direction
// undoes it; the wheel about the mouse) and pan (right drag), and a button
// in its corner that undoes them while there is something to undo; hovering
// a component names it.  A left click without a drag names the temperature
// clicked, a right click without a drag asks for the menu of the component
// there.
class TFitChart : public QWidget {
    Q_OBJECT

public:
    explicit TFitChart(QWidget* parent = nullptr);

    // Shows the curve and its fit (none while the first fit runs).
    // `doubtful` and `caution`: the fit's doubts (TFitView).
    void Show(const TMeasuredCurve& curve, const std::optional<TFitResult>& fit, std::vector<bool> doubtful = {},
              QString caution = {});
    void Draw(QPainter& painter, const QRectF& area) const;
    // A logarithmic signal axis (undoes the zoom, whose limits were in the
    // other scale), and the temperature axis in degrees Celsius.
    void SetLogSignal(bool log);
    void SetCelsius(bool celsius);
    bool LogSignal() const { return view_.logSignal; }
    // The words the chart writes (legend, residual), in the window's language.
    const TFitWords& Words() const { return view_.words; }
    // Undoes every zoom and pan.
    void ResetZoom();
    bool Zoomed() const { return zoom_.Zoomed(); }
    // The component under the mouse, -1 for none.
    int Highlighted() const { return view_.highlighted; }
    // The fit's doubts as shown (Show).
    const std::vector<bool>& Doubtful() const { return view_.doubtful; }
    const QString& Caution() const { return view_.caution; }
    // The temperature (K) under a point of the main panel, as shown now.
    std::optional<double> TemperatureAt(QPointF point) const;

signals:
    // A left click in the main panel, at temperature T (K).
    void Clicked(double T);
    // A right click; `component` is the one on or near the point (the
    // background is the number of peaks), -1 for none.
    void ContextMenuRequested(const QPoint& globalPosition, int component);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TLimits Shown() const;
    TFitView View() const;
    TFitPictureLayout Layout() const;
    // The reset button where it belongs (the main panel's top-right corner),
    // shown only while zoomed.
    void PlaceResetButton();

    TMeasuredCurve curve_;
    std::optional<TFitResult> fit_;
    TFitView view_;
    TZoomPan zoom_;
    // Where a press began, while it may still be a click.
    std::optional<QPointF> leftPress_, rightPress_;
    QToolButton* reset_;
};

} // namespace tsc
