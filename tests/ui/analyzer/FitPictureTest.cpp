// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "plot/FitPicture.h"

using namespace tsc;

namespace {

// A peak-shaped curve of 201 points from 250 K with its top at `height`, and
// a "fit" that misses every reading by up to `miss`, alternately above and
// below: the residual panel's scale is then about ±1.1 miss.
struct TPicture {
    TMeasuredCurve curve;
    TFitResult fit;
};

TPicture Make(double height, double miss)
{
    TPicture p;
    for (int i = 0; i <= 200; ++i) {
        const double T = 250 + i;
        const double I = height * std::exp(-0.5 * std::pow((T - 350) / 20, 2));
        p.curve.T.push_back(T);
        p.curve.I.push_back(I);
        p.fit.fit.push_back(I + (i % 2 == 0 ? miss : -miss) * (0.5 + 0.5 * std::sin(0.1 * i)));
    }
    return p;
}

QImage Draw(const QSize& size, const QRectF& area, const TPicture& p, const TFitView& view = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255)); // a colour the picture never uses
    QPainter painter(&image);
    DrawFitPicture(painter, area, p.curve, &p.fit, view);
    painter.end();
    return image;
}

// The bounding box of the pixels that differ between two images.
QRect Difference(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Nothing is drawn outside the picture's rectangle, and its first columns
// stay blank whatever the labels: a label wider than its margin is cut where
// the picture ends, its ink running into the edge.  The residual scale's
// width grows with its sign, its digits and a three-digit exponent.
TEST(FitPicture, EveryLabelStaysInsideThePicture)
{
    const std::pair<double, double> cases[] = {
        {0.045, 4e-16}, {1.4e5, 1246}, {1.4e5, 8.8e8}, {3e-12, 4.4e-101}, {9.9e99, 8.8e99},
    };
    const QRectF area(100, 40, 1000, 640);
    for (const auto& [height, miss] : cases) {
        const QImage image = Draw(QSize(1200, 720), area, Make(height, miss));
        const QRgb outside = qRgb(255, 0, 255);
        int strays = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!area.contains(x + 0.5, y + 0.5) && image.pixel(x, y) != outside)
                    ++strays;
        EXPECT_EQ(strays, 0) << height << " " << miss;
        int atTheEdge = 0;
        for (int y = static_cast<int>(area.top()); y < static_cast<int>(area.bottom()); ++y)
            for (int x = static_cast<int>(area.left()); x < static_cast<int>(area.left()) + 2; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    ++atTheEdge;
        EXPECT_EQ(atTheEdge, 0) << height << " " << miss;
    }
}

// The vertical axis is named by the signal column's header, 'I' without
// one, upright above the main panel: a rotated 'I' reads as '_'.
// Counts read as counts: no exponent for 0 to 140 counts, one only where
// plain digits would run long or lose the value, and never on zero.
TEST(FitPicture, SignalLabelsReadAsNumbers)
{
    const struct {
        double v, largest;
        const char* label;
    } cases[] = {
        {0, 65, "0"},        {140, 160, "140"},       {16000, 16000, "16000"}, {0.25, 0.5, "0.25"},
        {2e5, 2e5, "2E+05"}, {0.005, 0.008, "5E-03"}, {0, 0.008, "0"},         {-40, 60, "-40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignalLabel(c.v, c.largest).toStdString(), c.label) << c.v;
}

TEST(FitPicture, TheSignalsNameStandsUprightAboveTheMainPanel)
{
    struct TCase {
        const char* file;
        const char* title;
    };
    const TCase cases[] = {
        {"T,I\n300,1\n301,2\n", "I"},
        {"\"T (K)\",\"TL (counts)\"\n300,1\n301,2\n", "TL (counts)"},
        {"300,1\n301,2\n", "I"},
    };
    const QRectF area(0, 0, 960, 600);
    for (const TCase& c : cases) {
        const TMeasuredCurve read = ReadMeasuredCurve(c.file);
        EXPECT_EQ(SignalAxisTitle(read), QString::fromUtf8(c.title)) << c.file;

        // The title's ink: the picture with it against one with a blank name.
        TPicture named = Make(1, 0.01), blank = named;
        named.curve.signalName = read.signalName;
        blank.curve.signalName.assign(1, ' '); // draws nothing
        const QRect ink = Difference(Draw(QSize(960, 600), area, named), Draw(QSize(960, 600), area, blank));
        ASSERT_FALSE(ink.isEmpty()) << c.file;
        const TFitPictureLayout layout = FitPictureLayout(area, named.curve, &named.fit);
        EXPECT_LT(ink.bottom(), layout.main.top) << c.file;
        EXPECT_GE(ink.left(), layout.main.left - 1) << c.file;
        EXPECT_GT(ink.height(), 6) << c.file; // a capital letter's height at 12 px, not a dash
    }
}

// On a logarithmic axis the main panel spans the signal's decades: from
// the smallest positive value (reading or fit) to the largest and a
// twentieth more, but no deeper than six decades below the top, whatever
// zeros, negative readings or tiny tails the curve holds; and nothing is
// drawn outside the picture.
TEST(FitPicture, ALogarithmicAxisSpansTheSignalsDecades)
{
    struct TCase {
        const char* name;
        double smallest; // the lowest reading, put at the curve's last point
        double low;      // the expected lower limit (decades)
    };
    const TCase cases[] = {
        {"down to 10", 10, 1},
        {"a zero (the rest at least 20)", 0, std::log10(20.0)},
        {"a negative reading", -3, std::log10(20.0)},
        {"a tail at 1e-3", 1e-3, 4 - 6},
    };
    const QRectF area(100, 40, 1000, 640);
    for (const TCase& c : cases) {
        TPicture p = Make(1e4, 1);
        for (std::size_t i = 0; i < p.curve.I.size(); ++i) {
            p.curve.I[i] = std::max(p.curve.I[i], 20.0);
            p.fit.fit[i] = p.curve.I[i];
        }
        p.curve.I.back() = c.smallest;
        const TLimits limits = FitPictureLayout(area, p.curve, &p.fit, true).automatic;
        EXPECT_NEAR(limits.ymin, c.low, 1e-9) << c.name;
        EXPECT_NEAR(limits.ymax, 4 + 0.05 * (4 - c.low), 1e-9) << c.name;

        TFitView view;
        view.logSignal = true;
        view.celsius = true;
        const QImage image = Draw(QSize(1200, 720), area, p, view);
        int strays = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!area.contains(x + 0.5, y + 0.5) && image.pixel(x, y) != qRgb(255, 0, 255))
                    ++strays;
        EXPECT_EQ(strays, 0) << c.name;
    }
}

// Each component's label stands at its maximum (the reading nearest Tm,
// where a first-order peak form reaches Im), and its name follows the
// temperature unit shown.
TEST(FitPicture, PeakLabelsStandAtEachComponentsMaximum)
{
    TMeasuredCurve curve;
    for (int i = 0; i <= 200; ++i)
        curve.T.push_back(250 + i);
    TFitResult fit;
    fit.peaks.push_back({1000, 330.3, 0.8});
    fit.peaks.push_back({50, 401.8, 1.1});
    const std::vector<TPeakLabel> labels = PeakLabels(curve, fit);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].component, 0);
    EXPECT_EQ(labels[0].T, 330);
    EXPECT_NEAR(labels[0].value, 1000, 1);
    EXPECT_EQ(labels[1].component, 1);
    EXPECT_EQ(labels[1].T, 402);
    EXPECT_NEAR(labels[1].value, 50, 0.05);

    EXPECT_EQ(ComponentName(fit, 0).toStdString(), "peak 1 (330.3 K)");
    EXPECT_EQ(ComponentName(fit, 1, true).toStdString(), "peak 2 (128.7 °C)");
}

} // namespace

// A chart as narrow as the analyzer's on a laptop keeps its width for the
// curves: the legend goes inside the main panel, over the side where the
// curve is low (a glow peak at the high end leaves the low end free, and the
// other way round), and the panel's top is raised so that no reading or fit
// value lies under the legend.  A wide picture keeps the legend beside it.
TEST(FitPicture, ANarrowPicturesLegendStandsInsideOverNoReading)
{
    const struct {
        double peakAt, otherAt, otherHeight; // K, K, counts
        bool legendLeft;
    } cases[] = {{420, 420, 0, true}, {280, 280, 0, false}, {265, 440, 80, false}};
    for (const auto& c : cases) {
        TPicture p;
        for (int i = 0; i <= 200; ++i) {
            const double T = 250 + i;
            const double I = 100 * std::exp(-0.5 * std::pow((T - c.peakAt) / 15, 2)) +
                             c.otherHeight * std::exp(-0.5 * std::pow((T - c.otherAt) / 15, 2)) + 5;
            p.curve.T.push_back(T);
            p.curve.I.push_back(I);
            p.fit.fit.push_back(I);
        }
        p.fit.peaks.resize(3);
        const QRectF narrow(0, 0, 520, 650);
        const TFitPictureLayout layout = FitPictureLayout(narrow, p.curve, &p.fit);
        ASSERT_TRUE(layout.legendInside) << c.peakAt;
        EXPECT_GT(layout.main.Width(), 0.75 * narrow.width());
        EXPECT_EQ(layout.legend.left < layout.main.left + 0.5 * layout.main.Width(), c.legendLeft) << c.peakAt;
        EXPECT_GE(layout.legend.left, layout.main.left);
        EXPECT_LE(layout.legend.right, layout.main.right);
        const TLimits& y = layout.automatic;
        for (std::size_t i = 0; i < p.curve.T.size(); ++i) {
            const double x = layout.main.left + (p.curve.T[i] - y.xmin) / (y.xmax - y.xmin) * layout.main.Width();
            const double py = layout.main.bottom - (p.curve.I[i] - y.ymin) / (y.ymax - y.ymin) * layout.main.Height();
            if (x >= layout.legend.left && x <= layout.legend.right) {
                EXPECT_GT(py, layout.legend.bottom) << c.peakAt << " K: reading at " << p.curve.T[i] << " K";
            }
        }
        const TFitPictureLayout wide = FitPictureLayout(QRectF(0, 0, 1000, 650), p.curve, &p.fit);
        EXPECT_FALSE(wide.legendInside);
        EXPECT_GE(wide.legend.left, wide.main.right);
    }
}

// A doubtful component's number and the fit's caution are drawn: the
// picture changes where they stand, and only there.
TEST(FitPicture, DoubtsAreDrawnWhereTheyBelong)
{
    TPicture p = Make(100, 1);
    p.fit.peaks.resize(1);
    p.fit.peaks[0].Tm = 350;
    p.fit.peaks[0].Im = 100;
    p.fit.peaks[0].Et = 1;
    const QSize size(900, 600);
    const QRectF area(0, 0, 900, 600);
    const QImage plain = Draw(size, area, p);
    TFitView doubtful;
    doubtful.doubtful = {true};
    const QRect label = Difference(plain, Draw(size, area, p, doubtful));
    ASSERT_FALSE(label.isEmpty());
    const TFitPictureLayout layout = FitPictureLayout(area, p.curve, &p.fit);
    EXPECT_GT(label.top(), layout.main.top);
    EXPECT_LT(label.width(), 40);
    TFitView caution;
    caution.caution = QStringLiteral("the fit did not converge");
    const QRect line = Difference(plain, Draw(size, area, p, caution));
    ASSERT_FALSE(line.isEmpty());
    EXPECT_LT(line.bottom(), layout.main.top);
}
