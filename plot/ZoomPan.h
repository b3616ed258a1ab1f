// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "plot/ChartLook.h"

namespace tsc {

// The value limits shown on both axes.
struct TLimits {
    double xmin = 0;
    double xmax = 0;
    double ymin = 0;
    double ymax = 0;
    bool operator==(const TLimits&) const = default;
};

// Mouse zoom and pan.  Without a zoom the axes scale to the data; a zoom or
// pan fixes the limits until it is undone, whatever happens to the points.
class TZoomPan {
public:
    static constexpr double kDragThreshold = 16; // pixels; a release this near does nothing
    static constexpr int kAnimationFrames = 7;

    bool Zoomed() const { return limits_.has_value(); }
    // The limits to show, given what the data alone would show.
    TLimits Shown(const TLimits& automatic) const { return limits_ ? *limits_ : automatic; }

    // Left button: a rubber band from the press; its release zooms in (right
    // of and below the press), undoes every zoom and pan (any other direction)
    // or does nothing (within the threshold either way).  Returns the frames
    // of the animation, the last being the exact target; empty when the view
    // did not zoom.
    void LeftPress(double x, double y, const TRectF& plot);
    void LeftMove(double x, double y);
    std::vector<TLimits> LeftRelease(double x, double y, const TRectF& plot, const TLimits& shown);
    // The rubber band while the left button is down.
    std::optional<TRectF> RubberBand() const;

    // Right button: the view follows the mouse on both axes.
    void RightPress(double x, double y, const TRectF& plot);
    // Returns true when the limits changed.
    bool RightMove(double x, double y, const TRectF& plot, const TLimits& shown);
    void RightRelease() { panning_ = false; }

    // The mouse wheel at (x, y): each notch (positive: away from the user)
    // narrows both axes by kWheelFactor about the value under the mouse,
    // which stays under it; negative notches widen them.  Outside the plot
    // area it does nothing.
    static constexpr double kWheelFactor = 0.8;
    void Wheel(double x, double y, double notches, const TRectF& plot, const TLimits& shown);

    void Undo() { limits_.reset(); }

private:
    std::optional<TLimits> limits_;
    bool banding_ = false;
    double pressX_ = 0, pressY_ = 0, moveX_ = 0, moveY_ = 0;
    bool panning_ = false;
    double panX_ = 0, panY_ = 0;
};

} // namespace tsc
