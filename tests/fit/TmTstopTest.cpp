// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/TmTstop.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

namespace {

TMeasuredCurve ReadOut(const std::vector<TTrapShare>& traps, double Tstop)
{
    const TReference r = PreheatedGlow(traps, Tstop);
    TMeasuredCurve curve;
    curve.T = r.T;
    curve.I = r.I;
    return curve;
}

const double kTstops[] = {300, 330, 360, 390, 420, 450};

// The series of read-outs after each Tstop.
std::vector<TTstopCurve> Series(const std::vector<TTrapShare>& traps)
{
    std::vector<TTstopCurve> series;
    for (double Tstop : kTstops)
        series.push_back({Tstop, ReadOut(traps, Tstop)});
    return series;
}

// The series as whole Poisson counts, its largest reading near `counts`.
std::vector<TTstopCurve> Counted(std::vector<TTstopCurve> series, double counts)
{
    double largest = 0;
    for (const TTstopCurve& c : series)
        largest = std::max(largest, *std::max_element(c.curve.I.begin(), c.curve.I.end()));
    std::mt19937 random(11);
    for (TTstopCurve& c : series) {
        for (double& y : c.curve.I)
            y = static_cast<double>(std::poisson_distribution<long>(y * counts / largest)(random));
        c.curve.wholeCounts = true;
    }
    return series;
}

} // namespace

// Two discrete first-order levels (0.9 eV near 370 K, 1.3 eV near 480 K at
// 1 K/s) make a staircase: Tm holds on each level while the preheats eat
// into it, then jumps; a Gaussian distribution of depths (1.1 eV, sigma
// 0.1 eV) makes Tm and E rise with every preheat, Tm close above Tstop; a
// level below a distribution makes both.  So with counting noise too.
TEST(TmTstop, StaircaseContinuousAndMixed)
{
    std::vector<TTrapShare> mixed = GaussianDepths(1.2L, 0.08L, 8.63e12L, 2);
    mixed.push_back({0.8L, 1.39e11L, 1});
    struct TPlateau {
        double Tm, Et;
    };
    struct TCase {
        const char* name;
        std::vector<TTrapShare> traps;
        TTmTstopShape shape;
        std::vector<TPlateau> plateaus;
    };
    const TCase cases[] = {
        {"two discrete levels",
         {{0.9L, 1.37e11L, 1}, {1.3L, 2.89e12L, 1}},
         TTmTstopShape::Staircase,
         {{370, 0.9}, {480, 1.3}}},
        {"a Gaussian distribution", GaussianDepths(1.1L, 0.1L, 1e15L), TTmTstopShape::Continuous, {}},
        {"a level below a distribution", mixed, TTmTstopShape::Mixed, {{330, 0.8}}},
    };
    for (const TCase& c : cases) {
        const std::vector<TTstopCurve> clean = Series(c.traps);
        for (const double counts : {0.0, 2e4}) {
            SCOPED_TRACE(std::string(c.name) + (counts > 0 ? ", counted" : ", noise-free"));
            const TTmTstop r = AnalyseTmTstop(counts > 0 ? Counted(clean, counts) : clean);
            ASSERT_TRUE(r.refused.empty()) << r.refused;
            ASSERT_EQ(r.points.size(), std::size(kTstops));
            for (std::size_t k = 0; k < r.points.size(); ++k) {
                EXPECT_EQ(r.points[k].Tstop, kTstops[k]);
                EXPECT_TRUE(std::isfinite(r.points[k].Tm)) << k;
            }
            EXPECT_EQ(ShapeName(r.shape), ShapeName(c.shape));
            ASSERT_EQ(r.plateaus.size(), c.plateaus.size());
            for (std::size_t k = 0; k < c.plateaus.size(); ++k) {
                EXPECT_NEAR(r.plateaus[k].Tm, c.plateaus[k].Tm, 3);
                // The initial rise reads a little low (the traps have begun
                // to empty below the cut).
                EXPECT_NEAR(r.plateaus[k].Et, c.plateaus[k].Et, 0.05 * c.plateaus[k].Et);
                EXPECT_LT(r.plateaus[k].TstopFrom, r.plateaus[k].TstopTo);
            }
            if (c.shape == TTmTstopShape::Continuous)
                for (std::size_t k = 1; k < r.points.size(); ++k) {
                    EXPECT_GT(r.points[k].Tm, r.points[k - 1].Tm + 5) << k;
                    EXPECT_LT(r.points[k].Tm, r.points[k].Tstop + 30) << k;
                    // E rises too, within its error.
                    if (r.points[k].rise && r.points[k - 1].rise) {
                        EXPECT_GT(r.points[k].rise->Et + 2 * r.points[k].rise->EtError, r.points[k - 1].rise->Et) << k;
                    }
                }
        }
    }
}

// Preheats that stop short of the glow change nothing: read-outs alike
// whatever the traps, so no verdict.
TEST(TmTstop, PreheatsShortOfTheGlowTellNothing)
{
    std::vector<TTstopCurve> series;
    for (double Tstop : {200.0, 220.0, 240.0})
        series.push_back({Tstop, ReadOut({{0.9L, 1.37e11L, 1}}, Tstop)});
    const TTmTstop r = AnalyseTmTstop(series);
    ASSERT_TRUE(r.refused.empty()) << r.refused;
    EXPECT_EQ(r.shape, TTmTstopShape::Undetermined);
    EXPECT_TRUE(r.plateaus.empty());
    for (const TTmTstopPoint& p : r.points) {
        EXPECT_NEAR(p.Tm, 370, 2);
        EXPECT_FALSE(p.reached);
    }
}

// A series the method cannot judge is refused with its reason; the curves
// it read are still given as points (input order kept in `curve`).
TEST(TmTstop, RefusesWhatItCannotJudge)
{
    const TMeasuredCurve glow = ReadOut({{0.9L, 1.37e11L, 1}}, 300);
    TMeasuredCurve dark = glow;
    std::fill(dark.I.begin(), dark.I.end(), 1.0);
    struct TCase {
        const char* name;
        std::vector<TTstopCurve> curves;
        const char* why;
        std::size_t points;
    };
    const TCase cases[] = {
        {"two curves", {{300, glow}, {330, glow}}, "3 curves or more", 0},
        {"a Tstop twice", {{300, glow}, {330, glow}, {300, glow}}, "same Tstop, 300 K", 0},
        {"a Tstop of 0 K", {{300, glow}, {0, glow}, {330, glow}}, "above 0 K", 0},
        {"a Tstop not a number", {{300, glow}, {NAN, glow}, {330, glow}}, "above 0 K", 0},
        {"two curves without a maximum", {{360, dark}, {300, glow}, {330, dark}}, "only 1 of the 3", 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TTmTstop r = AnalyseTmTstop(c.curves);
        EXPECT_NE(r.refused.find(c.why), std::string::npos) << r.refused;
        EXPECT_EQ(r.points.size(), c.points);
        EXPECT_TRUE(r.plateaus.empty());
    }
    // By rising Tstop, each naming its curve.
    const TTmTstop r = AnalyseTmTstop({{360, dark}, {300, glow}, {330, dark}});
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.points[0].curve, 1u);
    EXPECT_TRUE(std::isfinite(r.points[0].Tm));
    EXPECT_EQ(r.points[2].curve, 0u);
    EXPECT_TRUE(std::isnan(r.points[2].Tm));
}
