// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <optional>

#include "FitPicture.h"

// The analyzer's picture of a curve and its fit on screen: the fit picture
// with the chart's mouse zoom (left drag down-right; any other direction
// undoes it) and pan (right drag); hovering a component names it.
class TFitChart : public QWidget {
    Q_OBJECT

public:
    explicit TFitChart(QWidget* parent = nullptr);

    // Shows the curve and its fit (none while the first fit runs).
    void Show(const TMeasuredCurve& curve, const std::optional<TFitResult>& fit);
    void Draw(QPainter& painter, const QRectF& area) const;
    // The component under the mouse, -1 for none.
    int Highlighted() const { return view_.highlighted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TLimits Shown() const;

    TMeasuredCurve curve_;
    std::optional<TFitResult> fit_;
    TFitView view_;
    TZoomPan zoom_;
};
