// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "plot/ZoomPan.h"

using namespace tsc;

namespace {

// A 400 x 200 plot area showing 200..400 K and 0..1 nA.
const TRectF kPlot{100, 50, 500, 250};
const TLimits kAuto{200, 400, 0, 1};

TEST(ZoomPan, ReleaseDirectionAndThreshold)
{
    struct TCase {
        const char* name;
        double dx, dy;
        bool zooms;
    };
    const TCase cases[] = {
        {"right and down", 100, 50, true},
        {"exactly 16 across", 16, 50, false},
        {"exactly 16 down", 100, 16, false},
        {"17 and 17", 17, 17, true},
        {"tiny", 3, 2, false},
        {"left and down", -100, 50, false},
    };
    for (const TCase& c : cases) {
        TZoomPan zoom;
        zoom.LeftPress(200, 100, kPlot);
        zoom.LeftMove(200 + c.dx, 100 + c.dy);
        EXPECT_TRUE(zoom.RubberBand().has_value());
        const auto frames = zoom.LeftRelease(200 + c.dx, 100 + c.dy, kPlot, kAuto);
        EXPECT_EQ(zoom.Zoomed(), c.zooms) << c.name;
        EXPECT_EQ(frames.empty(), !c.zooms) << c.name;
        EXPECT_FALSE(zoom.RubberBand().has_value());
    }
}

TEST(ZoomPan, ZoomTakesTheRectangleInSevenThirdStepsThenTheTarget)
{
    TZoomPan zoom;
    zoom.LeftPress(200, 100, kPlot);                              // x = 250 K, y = 0.75 nA
    const auto frames = zoom.LeftRelease(300, 200, kPlot, kAuto); // x = 300 K, y = 0.25 nA
    const TLimits target{250, 300, 0.25, 0.75};
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames.back(), target);
    EXPECT_DOUBLE_EQ(frames[0].xmin, 200 + 50.0 / 3);
    EXPECT_DOUBLE_EQ(frames[1].xmin, frames[0].xmin + (250 - frames[0].xmin) / 3);
    EXPECT_LT(frames[6].xmin, 250);
    EXPECT_EQ(zoom.Shown(kAuto), target);
}

TEST(ZoomPan, DragUpOrLeftUndoesEveryZoomAndPan)
{
    for (const auto& [dx, dy] : {std::pair{-50.0, -50.0}, std::pair{50.0, -50.0}, std::pair{-50.0, 50.0}}) {
        TZoomPan zoom;
        zoom.LeftPress(200, 100, kPlot);
        zoom.LeftRelease(300, 200, kPlot, kAuto);
        zoom.RightPress(300, 150, kPlot);
        zoom.RightMove(310, 150, kPlot, zoom.Shown(kAuto));
        ASSERT_TRUE(zoom.Zoomed());
        zoom.LeftPress(300, 150, kPlot);
        EXPECT_TRUE(zoom.LeftRelease(300 + dx, 150 + dy, kPlot, zoom.Shown(kAuto)).empty());
        EXPECT_FALSE(zoom.Zoomed());
        EXPECT_EQ(zoom.Shown(kAuto), kAuto);
    }
}

TEST(ZoomPan, RightDragPansWithTheMouse)
{
    TZoomPan zoom;
    zoom.RightPress(300, 150, kPlot);
    // 40 pixels right is 20 K; 20 pixels down is 0.1 nA.
    EXPECT_TRUE(zoom.RightMove(340, 170, kPlot, kAuto));
    const TLimits panned = zoom.Shown(kAuto);
    EXPECT_DOUBLE_EQ(panned.xmin, 180);
    EXPECT_DOUBLE_EQ(panned.xmax, 380);
    EXPECT_DOUBLE_EQ(panned.ymin, 0.1);
    EXPECT_DOUBLE_EQ(panned.ymax, 1.1);
    zoom.RightRelease();
    EXPECT_FALSE(zoom.RightMove(400, 200, kPlot, panned));
    // The pan holds whatever the data does.
    EXPECT_EQ(zoom.Shown({0, 1, 0, 1}), panned);
}

TEST(ZoomPan, PressesOutsideThePlotAreaDoNothing)
{
    TZoomPan zoom;
    zoom.LeftPress(50, 20, kPlot);
    EXPECT_FALSE(zoom.RubberBand().has_value());
    EXPECT_TRUE(zoom.LeftRelease(300, 200, kPlot, kAuto).empty());
    zoom.RightPress(50, 20, kPlot);
    EXPECT_FALSE(zoom.RightMove(100, 100, kPlot, kAuto));
    EXPECT_FALSE(zoom.Zoomed());
}

// The wheel zooms about the mouse: the value under it stays under it, one
// notch in narrows both axes to 0.8 of their width, one notch out undoes it,
// and outside the plot area nothing happens.
TEST(ZoomPan, WheelZoomsAboutTheMouse)
{
    TZoomPan zoom;
    // (200, 100) is 250 K and 0.75 nA: a quarter across, a quarter down.
    zoom.Wheel(200, 100, 1, kPlot, kAuto);
    ASSERT_TRUE(zoom.Zoomed());
    const TLimits in = zoom.Shown(kAuto);
    EXPECT_NEAR(in.xmax - in.xmin, 160, 1e-9);
    EXPECT_NEAR(in.ymax - in.ymin, 0.8, 1e-12);
    EXPECT_NEAR(in.xmin + 0.25 * (in.xmax - in.xmin), 250, 1e-9);
    EXPECT_NEAR(in.ymin + 0.75 * (in.ymax - in.ymin), 0.75, 1e-12);
    zoom.Wheel(200, 100, -1, kPlot, in);
    const TLimits back = zoom.Shown(kAuto);
    EXPECT_NEAR(back.xmin, kAuto.xmin, 1e-9);
    EXPECT_NEAR(back.xmax, kAuto.xmax, 1e-9);
    EXPECT_NEAR(back.ymin, kAuto.ymin, 1e-12);
    EXPECT_NEAR(back.ymax, kAuto.ymax, 1e-12);

    TZoomPan outside;
    outside.Wheel(50, 100, 1, kPlot, kAuto);
    EXPECT_FALSE(outside.Zoomed());
}

} // namespace
