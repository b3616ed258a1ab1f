// SPDX-License-Identifier: MIT
#include "FitChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TFitChart::TFitChart(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFitChart::Show(const TMeasuredCurve& curve, const std::optional<TFitResult>& fit)
{
    const bool newCurve = curve.T != curve_.T;
    curve_ = curve;
    fit_ = fit;
    if (newCurve)
        zoom_.Undo();
    view_.highlighted = -1;
    update();
}

TLimits TFitChart::Shown() const
{
    return zoom_.Shown(FitPictureLayout(rect(), curve_, fit_ ? &*fit_ : nullptr).automatic);
}

void TFitChart::Draw(QPainter& painter, const QRectF& area) const
{
    TFitView view = view_;
    if (zoom_.Zoomed())
        view.shown = Shown();
    DrawFitPicture(painter, area, curve_, fit_ ? &*fit_ : nullptr, view);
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
    const TRectF plot = FitPictureLayout(rect(), curve_, fit_ ? &*fit_ : nullptr).main;
    const QPointF p = event->position();
    if (event->button() == Qt::LeftButton)
        zoom_.LeftPress(p.x(), p.y(), plot);
    else if (event->button() == Qt::RightButton)
        zoom_.RightPress(p.x(), p.y(), plot);
}

void TFitChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (event->buttons() & Qt::LeftButton) {
        zoom_.LeftMove(p.x(), p.y());
        update();
        return;
    }
    if (event->buttons() & Qt::RightButton) {
        const TRectF plot = FitPictureLayout(rect(), curve_, fit_ ? &*fit_ : nullptr).main;
        if (zoom_.RightMove(p.x(), p.y(), plot, Shown()))
            update();
        return;
    }
    if (!fit_)
        return;
    TFitView view = view_;
    if (zoom_.Zoomed())
        view.shown = Shown();
    const int component = ComponentAt(rect(), curve_, *fit_, view, p);
    if (component != view_.highlighted) {
        view_.highlighted = component;
        update();
    }
    if (component >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), ComponentName(*fit_, component), this);
    else
        QToolTip::hideText();
}

void TFitChart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (event->button() == Qt::RightButton) {
        zoom_.RightRelease();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const TRectF plot = FitPictureLayout(rect(), curve_, fit_ ? &*fit_ : nullptr).main;
    zoom_.LeftRelease(p.x(), p.y(), plot, Shown()); // the final limits; no animation here
    update();
}

void TFitChart::leaveEvent(QEvent*)
{
    if (view_.highlighted != -1) {
        view_.highlighted = -1;
        update();
    }
}
