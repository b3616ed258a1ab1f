// SPDX-License-Identifier: MIT
#include "ui/analyzer/FitChart.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "plot/ChartScale.h"

namespace tsc {

namespace {

// How far a press may move and still be a click (pixels); the zoom ignores
// drags up to TZoomPan::kDragThreshold, so a click never zooms.
constexpr double kClickSlop = 3;
// How near a component's curve a right click opens its menu (pixels): a
// little wider than hovering's reach, for a hand that moved.
constexpr double kMenuReach = 10;

bool StillAClick(const std::optional<QPointF>& press, QPointF at)
{
    return press && std::fabs(at.x() - press->x()) <= kClickSlop && std::fabs(at.y() - press->y()) <= kClickSlop;
}

} // namespace

TFitChart::TFitChart(QWidget* parent) : QWidget(parent), reset_(new QToolButton(this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    view_.words = {tr("測定値"), tr("フィット"), tr("ピーク %1 (%2)"), tr("バックグラウンド"), tr("残差")};
    reset_->setText(tr("全体を表示"));
    reset_->setToolTip(tr("ズームと移動を元に戻す (Ctrl+0)"));
    reset_->hide();
    connect(reset_, &QToolButton::clicked, this, &TFitChart::ResetZoom);
}

void TFitChart::SetLogSignal(bool log)
{
    if (log == view_.logSignal)
        return;
    view_.logSignal = log;
    zoom_.Undo();
    PlaceResetButton();
    update();
}

void TFitChart::SetCelsius(bool celsius)
{
    view_.celsius = celsius;
    update();
}

void TFitChart::ResetZoom()
{
    zoom_.Undo();
    PlaceResetButton();
    update();
}

TFitPictureLayout TFitChart::Layout() const
{
    return FitPictureLayout(rect(), curve_, fit_ ? &*fit_ : nullptr, view_.logSignal);
}

void TFitChart::PlaceResetButton()
{
    const TRectF plot = Layout().main;
    reset_->adjustSize();
    reset_->move(static_cast<int>(plot.right) - reset_->width() - 4, static_cast<int>(plot.top) + 4);
    reset_->setVisible(zoom_.Zoomed());
}

void TFitChart::Show(const TMeasuredCurve& curve, const std::optional<TFitResult>& fit, std::vector<bool> doubtful,
                     QString caution)
{
    const bool newCurve = curve.T != curve_.T;
    curve_ = curve;
    fit_ = fit;
    view_.doubtful = std::move(doubtful);
    view_.caution = std::move(caution);
    if (newCurve)
        zoom_.Undo();
    view_.highlighted = -1;
    PlaceResetButton();
    update();
}

TLimits TFitChart::Shown() const { return zoom_.Shown(Layout().automatic); }

TFitView TFitChart::View() const
{
    TFitView view = view_;
    if (zoom_.Zoomed())
        view.shown = Shown();
    return view;
}

std::optional<double> TFitChart::TemperatureAt(QPointF point) const
{
    const TRectF plot = Layout().main;
    if (curve_.T.empty() || !plot.Contains(point.x(), point.y()))
        return std::nullopt;
    const TLimits shown = Shown();
    return TAxisRange{shown.xmin, shown.xmax, false}.InverseMap(point.x(), plot.left, plot.right);
}

void TFitChart::Draw(QPainter& painter, const QRectF& area) const
{
    DrawFitPicture(painter, area, curve_, fit_ ? &*fit_ : nullptr, View());
}

void TFitChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
    if (const auto band = zoom_.RubberBand()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(QRectF(band->left, band->top, band->Width(), band->Height()));
    }
}

void TFitChart::mousePressEvent(QMouseEvent* event)
{
    const TRectF plot = Layout().main;
    const QPointF p = event->position();
    if (event->button() == Qt::LeftButton) {
        leftPress_ = p;
        zoom_.LeftPress(p.x(), p.y(), plot);
    } else if (event->button() == Qt::RightButton) {
        rightPress_ = p;
        zoom_.RightPress(p.x(), p.y(), plot);
    }
}

void TFitChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (event->buttons() & Qt::LeftButton) {
        if (!StillAClick(leftPress_, p))
            leftPress_.reset();
        zoom_.LeftMove(p.x(), p.y());
        update();
        return;
    }
    if (event->buttons() & Qt::RightButton) {
        if (!StillAClick(rightPress_, p))
            rightPress_.reset();
        const TRectF plot = Layout().main;
        if (zoom_.RightMove(p.x(), p.y(), plot, Shown())) {
            PlaceResetButton();
            update();
        }
        return;
    }
    if (!fit_)
        return;
    const int component = ComponentAt(rect(), curve_, *fit_, View(), p);
    if (component != view_.highlighted) {
        view_.highlighted = component;
        update();
    }
    if (component >= 0)
        QToolTip::showText(event->globalPosition().toPoint(),
                           ComponentName(*fit_, component, view_.celsius, view_.words), this);
    else
        QToolTip::hideText();
}

void TFitChart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (event->button() == Qt::RightButton) {
        zoom_.RightRelease();
        const bool click = StillAClick(rightPress_, p);
        rightPress_.reset();
        if (click)
            emit ContextMenuRequested(event->globalPosition().toPoint(),
                                      fit_ ? ComponentAt(rect(), curve_, *fit_, View(), p, kMenuReach) : -1);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool click = StillAClick(leftPress_, p);
    leftPress_.reset();
    const TRectF plot = Layout().main;
    zoom_.LeftRelease(p.x(), p.y(), plot, Shown()); // the final limits; no animation here
    PlaceResetButton();
    update();
    if (click)
        if (const std::optional<double> T = TemperatureAt(p))
            emit Clicked(*T);
}

void TFitChart::wheelEvent(QWheelEvent* event)
{
    // 120 units make one notch of a wheel; touchpads send fractions.
    const double notches = event->angleDelta().y() / 120.0;
    const QPointF p = event->position();
    const TRectF plot = Layout().main;
    if (notches == 0 || !plot.Contains(p.x(), p.y())) {
        event->ignore();
        return;
    }
    zoom_.Wheel(p.x(), p.y(), notches, plot, Shown());
    PlaceResetButton();
    update();
    event->accept();
}

void TFitChart::resizeEvent(QResizeEvent*) { PlaceResetButton(); }

void TFitChart::leaveEvent(QEvent*)
{
    if (view_.highlighted != -1) {
        view_.highlighted = -1;
        update();
    }
}

} // namespace tsc
