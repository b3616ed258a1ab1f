// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fit/Deconvolution.h"
#include "fit/FitReport.h"
#include "fit/DepthDistributions.h"
#include "fit/GlobalFit.h"
#include "fit/KineticModel.h"
#include "model/TrapLevels.h"

#include "DistributionIntegration.h"

namespace {

const TKineticModel& ModelOf(TDepthShape shape)
{
    return shape == TDepthShape::Gaussian ? GaussianDepths() : ExponentialDepths();
}

std::string NameOf(TDepthShape shape, double width)
{
    return std::string(shape == TDepthShape::Gaussian ? "gaussian" : "exponential") + " width " + std::to_string(width);
}

// A distribution and where its peak is put: a Gaussian centred at 1.4 eV,
// an exponential tail from 1.2 eV; readings every kelvin from 250 K, where
// the widest Gaussian's shallowest traps (8 sigma below its centre) already
// glow, so that the first readings test them too.
struct TDepthCase {
    TDepthShape shape;
    double width; // sigma or W, eV
    double Et;    // centre or edge, eV
    double Tm;    // K
};

const TDepthCase kCases[] = {
    {TDepthShape::Gaussian, 0.005, 1.4, 530},   {TDepthShape::Gaussian, 0.05, 1.4, 530},
    {TDepthShape::Gaussian, 0.15, 1.4, 530},    {TDepthShape::Exponential, 0.005, 1.2, 470},
    {TDepthShape::Exponential, 0.05, 1.2, 480}, {TDepthShape::Exponential, 0.15, 1.2, 500},
};

std::vector<double> Readings(double from, double to, double step = 1)
{
    std::vector<double> T;
    for (double t = from; t <= to + 1e-9; t += step)
        T.push_back(t);
    return T;
}

double Largest(const std::vector<double>& y)
{
    double largest = 0;
    for (double v : y)
        largest = std::max(largest, std::fabs(v));
    return largest;
}

// The largest difference between two curves over the largest of the second.
double Apart(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d / Largest(b);
}

std::vector<double> RatePeak(const TKineticModel& model, double Et, double lnS, double width, double n0, double rate,
                             const std::vector<double>& T)
{
    std::vector<double> y(T.size(), 0.0);
    TEscapeCache cache;
    model.AddRatePeak(Et, lnS, width, n0, rate, T, cache, y.data());
    return y;
}

std::vector<double> Peak(const TKineticModel& model, const double* p, TEnergyBy by, const std::vector<double>& T,
                         int power = 0)
{
    std::vector<double> y(T.size(), 0.0);
    TEscapeCache cache;
    EXPECT_TRUE(model.AddPeak(p, by, T.front(), T, cache, y.data(), power));
    return y;
}

} // namespace

// Both forms against the independent integration, for widths from a
// fraction of kTm to several kTm: the level behind a peak form's maximum at
// Tm (LnRate), integrated depth by depth, has its maximum at Tm, the peak
// form's shape there and the rate form's values, to 1e-6 of the height.
TEST(DepthDistributions, FormsAgreeWithIntegratedRateEquations)
{
    for (const TDepthCase& c : kCases) {
        const std::string name = NameOf(c.shape, c.width);
        const TKineticModel& model = ModelOf(c.shape);
        const double lnS = model.LnRate(c.Et, c.Tm, c.width, 250, 0); // B = 1 K/s
        ASSERT_TRUE(std::isfinite(lnS)) << name;
        // The grid, and four readings half a kelvin either side of Tm for
        // the slope there.
        std::vector<double> T = Readings(250, 700);
        const double h = 0.5;
        for (double d : {-2 * h, -h, h, 2 * h})
            T.push_back(c.Tm + d);
        std::sort(T.begin(), T.end());
        T.erase(std::unique(T.begin(), T.end()), T.end());
        const std::vector<double> reference = DistributionGlow(c.shape, c.Et, c.width, std::exp(lnS), 1, T);
        const auto at = [&](double t) {
            return reference[static_cast<std::size_t>(std::lower_bound(T.begin(), T.end(), t - 1e-9) - T.begin())];
        };
        // The maximum's offset from Tm: -I'/I'', I' by the five-point rule.
        const double slope = (-at(c.Tm + 2 * h) + 8 * at(c.Tm + h) - 8 * at(c.Tm - h) + at(c.Tm - 2 * h)) / (12 * h);
        const double curvature = (at(c.Tm + h) - 2 * at(c.Tm) + at(c.Tm - h)) / (h * h);
        EXPECT_LT(std::fabs(slope / curvature), 1e-4) << name;

        EXPECT_LT(Apart(RatePeak(model, c.Et, lnS, c.width, 1, 1, T), reference), 1e-6) << name;
        const double p[4] = {at(c.Tm), c.Tm, c.Et, c.width};
        EXPECT_LT(Apart(Peak(model, p, TEnergyBy::Energy, T), reference), 1e-6) << name;
        const double q[4] = {at(c.Tm), c.Tm, c.Et / (kBoltzmannEv * c.Tm), c.width};
        EXPECT_LT(Apart(Peak(model, q, TEnergyBy::Ratio, T), reference), 1e-6) << name;
    }
}

// Readings from far below where any depth glows (here from 40 K, every
// 10 K up to 250 K): the quadrature's panels follow the lowest temperature
// at which a depth of the distribution glows, not the first reading, and
// both forms still agree with the independent integration to 1e-6.
TEST(DepthDistributions, ReadingsFromFarBelowTheGlow)
{
    for (const TDepthCase& c : {kCases[2], kCases[5]}) {
        const std::string name = NameOf(c.shape, c.width);
        const TKineticModel& model = ModelOf(c.shape);
        std::vector<double> T = Readings(40, 240, 10);
        for (double t : Readings(250, 700))
            T.push_back(t);
        const double lnS = model.LnRate(c.Et, c.Tm, c.width, T.front(), 0);
        ASSERT_TRUE(std::isfinite(lnS)) << name;
        const std::vector<double> reference = DistributionGlow(c.shape, c.Et, c.width, std::exp(lnS), 1, T);
        EXPECT_LT(Apart(RatePeak(model, c.Et, lnS, c.width, 1, 1, T), reference), 1e-6) << name;
        const std::size_t top = static_cast<std::size_t>(std::lower_bound(T.begin(), T.end(), c.Tm - 1e-9) - T.begin());
        const double p[4] = {reference[top], c.Tm, c.Et, c.width};
        const std::vector<double> peak = Peak(model, p, TEnergyBy::Energy, T);
        EXPECT_LT(Apart(peak, reference), 1e-6) << name;
    }
}

// The quadrature over depths against one eight times finer, widths up to
// the largest the fit allows and readings from 100 K (the narrowest glow of
// a depth, k T, the panels' scale), and from 40 K, far below where any of
// those depths glows: 1e-9 of the height.
TEST(DepthDistributions, QuadratureMatchesAFinerRule)
{
    struct TRuleCase {
        TDepthDensity density;
        double width, Et, lnS, from;
    };
    const TRuleCase cases[] = {
        {TDepthDensity::Gaussian, 1e-4, 1.0, 30, 250},    {TDepthDensity::Gaussian, 0.02, 1.0, 30, 250},
        {TDepthDensity::Gaussian, 0.15, 1.4, 28, 250},    {TDepthDensity::Gaussian, 0.5, 1.6, 28, 250},
        {TDepthDensity::Gaussian, 0.1, 0.4, 25, 100},     {TDepthDensity::Exponential, 1e-4, 1.0, 30, 250},
        {TDepthDensity::Exponential, 0.02, 1.0, 30, 250}, {TDepthDensity::Exponential, 0.15, 1.2, 28, 250},
        {TDepthDensity::Exponential, 0.5, 1.2, 28, 250},  {TDepthDensity::Exponential, 0.1, 0.3, 25, 100},
        {TDepthDensity::Gaussian, 0.15, 1.4, 28, 40},     {TDepthDensity::Exponential, 0.15, 1.2, 28, 40},
    };
    for (const TRuleCase& c : cases) {
        const std::vector<double> T = Readings(c.from, c.from + 450);
        std::vector<double> coarse(T.size(), 0.0), fine(T.size(), 0.0);
        TEscapeCache one, other;
        AddDepthsRatePeak(c.density, c.Et, c.lnS, c.width, 1, 1, T, one, coarse.data(), 1);
        AddDepthsRatePeak(c.density, c.Et, c.lnS, c.width, 1, 1, T, other, fine.data(), 8);
        EXPECT_LT(Apart(coarse, fine), 1e-9) << (c.density == TDepthDensity::Gaussian ? "gaussian " : "exponential ")
                                             << c.width << " from " << c.from << " K";
    }
}

// A distribution narrower than anything a curve shows is a single level:
// a Gaussian of 0.1 meV at its centre, an exponential tail of 0.1 meV at its
// mean depth Et + W, in both forms and in the link between them, with a
// constant frequency factor and with an escape rate ~T^2.
TEST(DepthDistributions, NarrowDistributionIsFirstOrder)
{
    const std::vector<double> T = Readings(250, 600);
    for (TDepthShape shape : {TDepthShape::Gaussian, TDepthShape::Exponential}) {
        const TKineticModel& model = ModelOf(shape);
        const double width = 1e-4, Et = 1.0;
        const double level = shape == TDepthShape::Gaussian ? Et : Et + width;
        const std::string name = NameOf(shape, width);
        EXPECT_LT(Apart(RatePeak(model, Et, 28, width, 1, 1, T), RatePeak(FirstOrder(), level, 28, 1, 1, 1, T)), 1e-5)
            << name;
        for (int power : {0, 2}) {
            EXPECT_NEAR(model.LnRate(Et, 420, width, 250, power), FirstOrder().LnRate(level, 420, 1, 250, power), 1e-5)
                << name << " power " << power;
            const double p[4] = {1, 420, Et, width}, q[4] = {1, 420, level, 1};
            EXPECT_LT(
                Apart(Peak(model, p, TEnergyBy::Energy, T, power), Peak(FirstOrder(), q, TEnergyBy::Energy, T, power)),
                1e-5)
                << name << " power " << power;
        }
    }
}

// The Jets' derivatives of both forms against central differences of their
// values (a step of 1e-5 of each parameter), in every slot; the peak form's
// also with an escape rate ~T^2.
TEST(DepthDistributions, JetDerivativesMatchCentralDifferences)
{
    const std::vector<double> T = Readings(250, 650);
    for (TDepthShape shape : {TDepthShape::Gaussian, TDepthShape::Exponential}) {
        const TKineticModel& model = ModelOf(shape);
        for (double width : {0.02, 0.1}) {
            const std::string name = NameOf(shape, width);
            // The peak form, its energy as E/kTm (as the fit takes it) and
            // as the energy itself.
            for (const auto& [by, power] :
                 {std::pair{TEnergyBy::Ratio, 0}, std::pair{TEnergyBy::Energy, 0}, std::pair{TEnergyBy::Ratio, 2}}) {
                const double Tm = 450, Et = 1.1;
                const double p[4] = {2.5, Tm, by == TEnergyBy::Ratio ? Et / (kBoltzmannEv * Tm) : Et, width};
                TPeakJet jets[4];
                for (int j = 0; j < 4; ++j)
                    jets[j] = TPeakJet(p[j], j);
                std::vector<TPeakJet> y(T.size(), TPeakJet(0.0));
                TEscapeCache cache;
                ASSERT_TRUE(model.AddPeak(jets, by, T.front(), T, cache, y.data(), power)) << name;
                for (int j = 0; j < 4; ++j) {
                    double up[4], down[4];
                    std::copy(p, p + 4, up);
                    std::copy(p, p + 4, down);
                    const double step = 1e-5 * p[j];
                    up[j] += step;
                    down[j] -= step;
                    const std::vector<double> high = Peak(model, up, by, T, power),
                                              low = Peak(model, down, by, T, power);
                    std::vector<double> jet(T.size()), difference(T.size());
                    for (std::size_t i = 0; i < T.size(); ++i) {
                        jet[i] = y[i].v[j];
                        difference[i] = (high[i] - low[i]) / (2 * step);
                    }
                    EXPECT_LT(Apart(jet, difference), 1e-5) << name << " peak form, power " << power << ", slot " << j;
                }
            }
            // The rate form: slots Et, ln s, the width, n0.
            const double r[4] = {1.1, 27, width, 3};
            std::vector<TPeakJet> y(T.size(), TPeakJet(0.0));
            TEscapeCache cache;
            model.AddRatePeak(TPeakJet(r[0], 0), TPeakJet(r[1], 1), TPeakJet(r[2], 2), TPeakJet(r[3], 3), 2, T, cache,
                              y.data());
            for (int j = 0; j < 4; ++j) {
                double up[4], down[4];
                std::copy(r, r + 4, up);
                std::copy(r, r + 4, down);
                const double step = 1e-5 * r[j];
                up[j] += step;
                down[j] -= step;
                const std::vector<double> high = RatePeak(model, up[0], up[1], up[2], up[3], 2, T),
                                          low = RatePeak(model, down[0], down[1], down[2], down[3], 2, T);
                std::vector<double> jet(T.size()), difference(T.size());
                for (std::size_t i = 0; i < T.size(); ++i) {
                    jet[i] = y[i].v[j];
                    difference[i] = (high[i] - low[i]) / (2 * step);
                }
                EXPECT_LT(Apart(jet, difference), 1e-5) << name << " rate form, slot " << j;
            }
        }
    }
}

namespace {

// A curve of the model's rate form at 1 K/s, its maximum `top`, readings
// every kelvin from 300 K.
TMeasuredCurve RateCurve(const TKineticModel& model, double Et, double lnS, double width, double top)
{
    TMeasuredCurve curve;
    curve.T = Readings(300, 650);
    curve.I = RatePeak(model, Et, lnS, width, 1, 1, curve.T);
    const double scale = top / Largest(curve.I);
    for (double& y : curve.I)
        y *= scale;
    return curve;
}

TDeconvolutionOptions OnePeak(const TKineticModel& model)
{
    TDeconvolutionOptions options;
    options.kinetics = &model;
    options.peaks = 1;
    options.background = TBackgroundChoice::None;
    options.errors = {0, 0};
    options.threads = 1;
    return options;
}

struct TTrip {
    TDepthShape shape;
    double Et, lnS, width;
};

const TTrip kTrips[] = {
    {TDepthShape::Gaussian, 1.2, 28, 0.03},
    {TDepthShape::Gaussian, 1.2, 28, 0.1},
    {TDepthShape::Exponential, 1.1, 27, 0.03},
    {TDepthShape::Exponential, 1.1, 27, 0.1},
};

} // namespace

// A noise-free curve of the rate form, deconvolved with the model given,
// gives back its energy to 1e-6, its width to 1e-4 and its level's ln s
// (from the fitted Tm) to 1e-5, in the report as peak1.Vt.
TEST(DepthDistributions, NoiseFreeCurvesFitBack)
{
    for (const TTrip& c : kTrips) {
        const std::string name = NameOf(c.shape, c.width);
        const TKineticModel& model = ModelOf(c.shape);
        const TMeasuredCurve curve = RateCurve(model, c.Et, c.lnS, c.width, 1e4);
        const TDeconvolution d = Deconvolve(curve, OnePeak(model));
        ASSERT_EQ(d.fit.peaks.size(), 1u) << name;
        const TFitPeak& p = d.fit.peaks[0];
        EXPECT_EQ(d.fit.status, TFitStatus::Converged) << name;
        EXPECT_NEAR(p.Et / c.Et, 1, 1e-6) << name;
        EXPECT_NEAR(p.b / c.width, 1, 1e-4) << name;
        EXPECT_NEAR(model.LnRate(p.Et, p.Tm, p.b, curve.T.front(), 0), c.lnS, 1e-5) << name;
        // The report names the width and gives s from the peak condition.
        const auto value = [&](const std::string& key) -> double {
            for (const std::string& line : FitReportLines(curve, d, 1))
                if (line.rfind(key + ' ', 0) == 0)
                    return std::stod(line.substr(key.size() + 1));
            return NAN;
        };
        EXPECT_NEAR(value(c.shape == TDepthShape::Gaussian ? "peak1.Et_sigma" : "peak1.Et_width") / c.width, 1, 1e-4)
            << name;
        EXPECT_NEAR(std::log(value("peak1.Vt")), c.lnS, 1e-5) << name;
        // The charge is the traps filled: the factor that made the curve's
        // top 1e4 from one trap's glow.
        const double n0 = 1e4 / Largest(RatePeak(model, c.Et, c.lnS, c.width, 1, 1, curve.T));
        EXPECT_NEAR(value("peak1.charge") / n0, 1, 1e-4) << name;
    }
}

// With a T^2 escape rate the report gives the capture cross-section sigma
// and neither a Vt nor a charge (the rate form has no T^2 escape rate).
TEST(DepthDistributions, AT2EscapeRateReportsSigmaAlone)
{
    TMeasuredCurve curve;
    curve.T = Readings(250, 500);
    TscCurrents({TTrapLevel{1.0, 1e-14 * kSiliconElectronGamma, 1e10, 1, 2}}, THeating{250, 1, 1}, curve.T, curve.I);
    TDeconvolutionOptions options = OnePeak(GaussianDepths());
    options.escapePower = 2;
    const TDeconvolution d = Deconvolve(curve, options);
    ASSERT_EQ(d.fit.peaks.size(), 1u);
    bool sigma = false;
    for (const std::string& line : FitReportLines(curve, d, 1)) {
        sigma = sigma || line.rfind("peak1.sigma ", 0) == 0;
        EXPECT_NE(line.rfind("peak1.Vt ", 0), 0u) << line;
        EXPECT_NE(line.rfind("peak1.charge ", 0), 0u) << line;
    }
    EXPECT_TRUE(sigma);
}

// With Poisson noise of 1e4 counts at the maximum (a fixed seed), the
// energy and the width lie within two of their reported standard errors.
TEST(DepthDistributions, PoissonCurvesStayWithinTwoStandardErrors)
{
    std::mt19937_64 random(1);
    for (const TTrip& c : {kTrips[1], kTrips[3]}) {
        const std::string name = NameOf(c.shape, c.width);
        const TKineticModel& model = ModelOf(c.shape);
        TMeasuredCurve curve = RateCurve(model, c.Et, c.lnS, c.width, 1e4);
        for (double& y : curve.I)
            y = static_cast<double>(std::poisson_distribution<long>(y)(random));
        curve.wholeCounts = true;
        const TDeconvolution d = Deconvolve(curve, OnePeak(model));
        ASSERT_EQ(d.fit.peaks.size(), 1u) << name;
        const TFitPeak& p = d.fit.peaks[0];
        ASSERT_GT(p.EtError, 0) << name;
        ASSERT_GT(p.bError, 0) << name;
        EXPECT_LT(std::fabs(p.Et - c.Et), 2 * p.EtError) << name << " Et " << p.Et << " +- " << p.EtError;
        EXPECT_LT(std::fabs(p.b - c.width), 2 * p.bError) << name << " width " << p.b << " +- " << p.bError;
    }
}

// Curves of the rate form at 1, 3 and 10 K/s, each deconvolved alone, then
// fitted together: the shared energy, ln s and width come back to 1e-6,
// 1e-5 and 1e-4.
TEST(DepthDistributions, GlobalFitReadsTheSharedValuesBack)
{
    for (const TTrip& c : {kTrips[1], kTrips[3]}) {
        const std::string name = NameOf(c.shape, c.width);
        const TKineticModel& model = ModelOf(c.shape);
        std::vector<TRateCurve> set;
        for (double rate : {1.0, 3.0, 10.0}) {
            TRateCurve rc;
            rc.curve.T = Readings(300, 700);
            rc.curve.I = RatePeak(model, c.Et, c.lnS, c.width, 1e4, rate, rc.curve.T);
            rc.rate = rate;
            const TDeconvolution single = Deconvolve(rc.curve, OnePeak(model));
            ASSERT_EQ(single.fit.peaks.size(), 1u) << name;
            rc.noise = single.noise;
            rc.single = single.fit;
            set.push_back(rc);
        }
        const TGlobalResult global = FitGlobal(set);
        ASSERT_EQ(global.peaks.size(), 1u) << name;
        EXPECT_EQ(global.kinetics, &model) << name;
        EXPECT_NEAR(global.peaks[0].Et / c.Et, 1, 1e-6) << name;
        EXPECT_NEAR(global.peaks[0].lnS, c.lnS, 1e-5) << name;
        EXPECT_NEAR(global.peaks[0].b / c.width, 1, 1e-4) << name;
    }
}
