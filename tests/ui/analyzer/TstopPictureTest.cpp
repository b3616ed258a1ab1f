// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "plot/TstopPicture.h"

using namespace tsc;

namespace {

// A staircase as the method reports one: two levels (Tm 370 K, E 0.88 eV;
// Tm 480 K, E 1.28 eV) under preheats every 30 K from 300 K, the first two
// preheats short of the first peak, a plateau on each level.
TTstopPlot Staircase()
{
    TTstopPlot data;
    const double Tm[] = {370, 370.5, 371, 480, 480.5, 481};
    const double E[] = {0.88, 0.885, 0.87, 1.28, 1.27, 1.29};
    for (int k = 0; k < 6; ++k)
        data.points.push_back({300.0 + 30 * k, Tm[k], E[k], 0.02, k >= 2});
    data.plateaus = {{300, 360, 370.5, 0.878}, {390, 450, 480.5, 1.28}};
    return data;
}

QImage Draw(const QSize& size, const QRectF& area, const TTstopPlot& data, const QString& empty = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255)); // a colour the picture never uses
    QPainter painter(&image);
    DrawTstopPicture(painter, area, data, empty);
    painter.end();
    return image;
}

bool Bluish(QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 30; }
bool Orange(QRgb c) { return qRed(c) > qBlue(c) + 60 && qGreen(c) > qBlue(c) + 20 && qRed(c) > 200; }

int Strays(const QImage& image, const QRectF& area)
{
    int strays = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!area.contains(x + 0.5, y + 0.5) && image.pixel(x, y) != qRgb(255, 0, 255))
                ++strays;
    return strays;
}

// Every Tm lands in the upper plot and every E in the lower at its Tstop,
// filled where the preheat reached the peak and open where it did not; the
// plateaus are shaded in both plots between their points; nothing is drawn
// outside the picture's rectangle, small or large.
TEST(TstopPicture, PointsInTheirPlotsPlateausShadedNothingOutside)
{
    const TTstopPlot data = Staircase();
    for (const QRectF area : {QRectF(20, 10, 460, 380), QRectF(0, 0, 280, 300), QRectF(5, 5, 900, 600)}) {
        SCOPED_TRACE(area.width());
        const QImage image =
            Draw(QSize(static_cast<int>(area.right()) + 20, static_cast<int>(area.bottom()) + 20), area, data);
        const TTstopPictureLayout layout = TstopPictureLayout(area, data);
        EXPECT_LT(layout.tm.bottom, layout.energy.top); // one above the other
        EXPECT_EQ(layout.tm.left, layout.energy.left);  // on one Tstop axis
        EXPECT_EQ(layout.tm.right, layout.energy.right);
        for (const TTstopPlotPoint& p : data.points) {
            const double x = layout.x.Map(p.Tstop, layout.tm.left, layout.tm.right);
            const double yTm = layout.tmAxis.Map(p.Tm, layout.tm.bottom, layout.tm.top);
            const double yE = layout.energyAxis.Map(p.Et, layout.energy.bottom, layout.energy.top);
            ASSERT_TRUE(layout.tm.Contains(x, yTm)) << p.Tstop;
            ASSERT_TRUE(layout.energy.Contains(x, yE)) << p.Tstop;
            // The error bar's ends inside too.
            EXPECT_TRUE(layout.energy.Contains(
                x, layout.energyAxis.Map(p.Et + p.EtError, layout.energy.bottom, layout.energy.top)));
            for (const double y : {yTm, yE}) {
                const QRgb centre = image.pixel(static_cast<int>(x), static_cast<int>(y));
                EXPECT_EQ(Bluish(centre), p.reached) << p.Tstop << " at " << y;
            }
        }
        // Between a plateau's first two points, away from them, the band
        // shows in both plots.
        for (const TTstopPlotPlateau& p : data.plateaus) {
            const int x = static_cast<int>(layout.x.Map(p.from + 15, layout.tm.left, layout.tm.right));
            for (const TRectF* m : {&layout.tm, &layout.energy}) {
                bool shaded = false;
                for (double y = m->top + 2; y < m->bottom - 2; ++y)
                    shaded = shaded || Orange(image.pixel(x, static_cast<int>(y)));
                EXPECT_TRUE(shaded) << p.from;
            }
        }
        // Outside every plateau (between them) no band.
        const int between = static_cast<int>(layout.x.Map(375, layout.tm.left, layout.tm.right));
        for (double y = layout.tm.top + 2; y < layout.energy.bottom - 2; ++y)
            ASSERT_FALSE(Orange(image.pixel(between, static_cast<int>(y)))) << y;
        EXPECT_EQ(Strays(image, area), 0);
    }
}

// A point without a maximum or without an energy is left out of that plot
// alone; without points at all the picture says why, with no point drawn.
TEST(TstopPicture, MissingValuesAndNothingToPlot)
{
    TTstopPlot data = Staircase();
    data.points[3].Et = NAN; // no rise on the fourth read-out
    data.points[3].EtError = NAN;
    data.points[4].Tm = NAN; // no maximum on the fifth
    data.points[4].Et = NAN;
    data.points[4].EtError = NAN;
    const QRectF area(0, 0, 460, 380);
    const QImage image = Draw(QSize(460, 380), area, data);
    const TTstopPictureLayout layout = TstopPictureLayout(area, data);
    const double x3 = layout.x.Map(data.points[3].Tstop, layout.tm.left, layout.tm.right);
    EXPECT_TRUE(Bluish(image.pixel(static_cast<int>(x3), static_cast<int>(layout.tmAxis.Map(
                                                             data.points[3].Tm, layout.tm.bottom, layout.tm.top)))));
    const double x4 = layout.x.Map(data.points[4].Tstop, layout.tm.left, layout.tm.right);
    for (double y = layout.tm.top + 1; y < layout.energy.bottom - 1; ++y)
        for (int dx = -1; dx <= 1; ++dx)
            ASSERT_FALSE(Bluish(image.pixel(static_cast<int>(x4) + dx, static_cast<int>(y)))) << y;

    const QImage blank = Draw(QSize(300, 300), QRectF(0, 0, 300, 300), {});
    const QImage told = Draw(QSize(300, 300), QRectF(0, 0, 300, 300), {}, QStringLiteral("fewer than 3 curves"));
    EXPECT_NE(blank, told);
    for (int y = 0; y < told.height(); ++y)
        for (int x = 0; x < told.width(); ++x)
            ASSERT_FALSE(Bluish(told.pixel(x, y))) << x << " " << y;
}

} // namespace
