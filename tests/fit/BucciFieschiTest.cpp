// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/Methods.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

namespace {

// E = 0.9 eV, tau0 = 1e-11 s, heated at 2 K/min.
constexpr long double kE = 0.9L, kTau0 = 1e-11L, kRate = 1.0L / 30; // eV, s, K/s

TReference Reference(double step) { return Depolarisation(kE, kTau0, kRate, step); }

double Largest(const std::vector<double>& I) { return *std::max_element(I.begin(), I.end()); }

} // namespace

// Noise-free, every reading of the half-maximum range gives the relaxation
// time exactly but for the areas' quadrature: the energy to 1e-4 and tau0 to
// 1 %, read every kelvin or every two; a chosen range on the rising side
// alone reads the same relaxation.
TEST(BucciFieschi, ReadsTheRelaxationOfADebyeCurrent)
{
    const double B = static_cast<double>(kRate);
    struct TCase {
        const char* name;
        double step;
        std::optional<TTemperatureSpan> span;
    };
    const TCase cases[] = {
        {"every kelvin, half maximum", 1, std::nullopt},
        {"every 2 K, half maximum", 2, std::nullopt},
        {"every kelvin, 300 to 330 K", 1, TTemperatureSpan{300, 330}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TReference r = Reference(c.step);
        const std::vector<double> sigma(r.I.size(), 1e-6 * Largest(r.I));
        const TBucciFieschi bf = BucciFieschi(r.T, r.I, sigma, B, c.span);
        ASSERT_TRUE(bf.refused.empty()) << bf.refused;
        EXPECT_NEAR(bf.Et, 0.9, 1e-4 * 0.9);
        EXPECT_NEAR(bf.tau0 / 1e-11, 1, 0.01);
        EXPECT_GE(bf.points, 10u);
        EXPECT_LT(bf.Tfrom, bf.Tto);
        if (c.span) {
            EXPECT_GE(bf.Tfrom, c.span->from);
            EXPECT_LE(bf.Tto, c.span->to);
        }
    }
}

// With noise of 0.2 % of the maximum on every reading the energy stays
// within 1 %, and the stated errors of E and ln tau0 cover the truth at two
// standard errors about as often as they should (95 %): the points share
// their readings' noise through the areas, which their scatter alone would
// understate.
TEST(BucciFieschi, NoisyCurrentsAndTheirErrors)
{
    const TReference clean = Reference(1);
    const double largest = Largest(clean.I);
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0, 1);
    int energyCovered = 0, tauCovered = 0;
    const int trials = 40;
    for (int t = 0; t < trials; ++t) {
        std::vector<double> I = clean.I;
        const std::vector<double> sigma(I.size(), 2e-3 * largest);
        for (std::size_t i = 0; i < I.size(); ++i)
            I[i] += sigma[i] * normal(random);
        const TBucciFieschi bf = BucciFieschi(clean.T, I, sigma, static_cast<double>(kRate));
        ASSERT_TRUE(bf.refused.empty()) << bf.refused;
        EXPECT_NEAR(bf.Et, 0.9, 0.009);
        energyCovered += std::fabs(bf.Et - 0.9) <= 2 * bf.EtError ? 1 : 0;
        tauCovered += std::fabs(std::log(bf.tau0 / 1e-11)) <= 2 * bf.lnTau0Error ? 1 : 0;
    }
    EXPECT_GE(energyCovered, trials * 85 / 100);
    EXPECT_GE(tauCovered, trials * 85 / 100);
}

// What the method cannot use is refused with its reason, never answered.
TEST(BucciFieschi, RefusesWhatItCannotUse)
{
    const TReference r = Reference(1);
    const std::vector<double> sigma(r.I.size(), 1e-6 * Largest(r.I));
    const double B = static_cast<double>(kRate);
    // The curve cut just after its maximum: the charge still to flow is unknown.
    const std::size_t top = static_cast<std::size_t>(std::max_element(r.I.begin(), r.I.end()) - r.I.begin());
    const std::vector<double> cutT(r.T.begin(), r.T.begin() + static_cast<std::ptrdiff_t>(top) + 3),
        cutI(r.I.begin(), r.I.begin() + static_cast<std::ptrdiff_t>(top) + 3), cutSigma(top + 3, sigma.front());
    struct TCase {
        const char* name;
        const std::vector<double>& T;
        const std::vector<double>& I;
        const std::vector<double>& sigma;
        double B;
        std::optional<TTemperatureSpan> span;
        const char* why; // a phrase of the reason
    };
    const TCase cases[] = {
        {"no heating rate", r.T, r.I, sigma, NAN, std::nullopt, "heating rate"},
        {"a heating rate of 0", r.T, r.I, sigma, 0, std::nullopt, "heating rate"},
        {"a range above the readings", r.T, r.I, sigma, B, TTemperatureSpan{500, 600}, "outside the readings"},
        {"a range below the readings", r.T, r.I, sigma, B, TTemperatureSpan{100, 200}, "outside the readings"},
        {"a falling range", r.T, r.I, sigma, B, TTemperatureSpan{330, 320}, "does not rise"},
        {"two readings in range", r.T, r.I, sigma, B, TTemperatureSpan{330, 331}, "fewer than 3 readings"},
        {"a range in the spent tail", r.T, r.I, sigma, B, TTemperatureSpan{390, 420}, "fewer than 3 readings"},
        {"a curve cut after its maximum", cutT, cutI, cutSigma, B, std::nullopt, "does not fall to half"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBucciFieschi bf = BucciFieschi(c.T, c.I, c.sigma, c.B, c.span);
        EXPECT_NE(bf.refused.find(c.why), std::string::npos) << bf.refused;
        EXPECT_TRUE(std::isnan(bf.Et));
        EXPECT_EQ(bf.points, 0u);
    }
}
