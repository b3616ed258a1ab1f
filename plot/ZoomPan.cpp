// SPDX-License-Identifier: MIT
#include "plot/ZoomPan.h"

#include <algorithm>
#include <cmath>

namespace tsc {

void TZoomPan::LeftPress(double x, double y, const TRectF& plot)
{
    banding_ = plot.Contains(x, y);
    pressX_ = moveX_ = x;
    pressY_ = moveY_ = y;
}

void TZoomPan::LeftMove(double x, double y)
{
    moveX_ = x;
    moveY_ = y;
}

std::optional<TRectF> TZoomPan::RubberBand() const
{
    if (!banding_)
        return std::nullopt;
    return TRectF{std::min(pressX_, moveX_), std::min(pressY_, moveY_), std::max(pressX_, moveX_),
                  std::max(pressY_, moveY_)};
}

std::vector<TLimits> TZoomPan::LeftRelease(double x, double y, const TRectF& plot, const TLimits& shown)
{
    if (!banding_)
        return {};
    banding_ = false;
    const double dx = x - pressX_;
    const double dy = y - pressY_;
    if (std::fabs(dx) <= kDragThreshold || std::fabs(dy) <= kDragThreshold)
        return {};
    if (dx < 0 || dy < 0) {
        Undo();
        return {};
    }
    // The value ranges under the rectangle; pixel y grows downwards.
    const auto xAt = [&](double px) {
        return shown.xmin + (px - plot.left) / plot.Width() * (shown.xmax - shown.xmin);
    };
    const auto yAt = [&](double py) {
        return shown.ymin + (plot.bottom - py) / plot.Height() * (shown.ymax - shown.ymin);
    };
    const TLimits target{xAt(pressX_), xAt(x), yAt(y), yAt(pressY_)};

    // Each frame moves every limit a third of the remaining way.
    std::vector<TLimits> frames;
    TLimits at = shown;
    const auto third = [](double from, double to) { return from + (to - from) / 3; };
    for (int i = 0; i < kAnimationFrames; ++i) {
        at = {third(at.xmin, target.xmin), third(at.xmax, target.xmax), third(at.ymin, target.ymin),
              third(at.ymax, target.ymax)};
        frames.push_back(at);
    }
    frames.push_back(target);
    limits_ = target;
    return frames;
}

void TZoomPan::RightPress(double x, double y, const TRectF& plot)
{
    panning_ = plot.Contains(x, y);
    panX_ = x;
    panY_ = y;
}

bool TZoomPan::RightMove(double x, double y, const TRectF& plot, const TLimits& shown)
{
    if (!panning_ || (x == panX_ && y == panY_))
        return false;
    const double dx = (x - panX_) / plot.Width() * (shown.xmax - shown.xmin);
    const double dy = (y - panY_) / plot.Height() * (shown.ymax - shown.ymin);
    limits_ = TLimits{shown.xmin - dx, shown.xmax - dx, shown.ymin + dy, shown.ymax + dy};
    panX_ = x;
    panY_ = y;
    return true;
}

void TZoomPan::Wheel(double x, double y, double notches, const TRectF& plot, const TLimits& shown)
{
    if (!plot.Contains(x, y) || notches == 0 || !(plot.Width() > 0) || !(plot.Height() > 0))
        return;
    const double factor = std::pow(kWheelFactor, notches);
    // The value under the mouse; pixel y grows downwards.
    const double vx = shown.xmin + (x - plot.left) / plot.Width() * (shown.xmax - shown.xmin);
    const double vy = shown.ymin + (plot.bottom - y) / plot.Height() * (shown.ymax - shown.ymin);
    limits_ = TLimits{vx - (vx - shown.xmin) * factor, vx + (shown.xmax - vx) * factor, vy - (vy - shown.ymin) * factor,
                      vy + (shown.ymax - vy) * factor};
}

} // namespace tsc
