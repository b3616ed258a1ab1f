// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ScratchFolder.h"
#include "tests/cli/CliCapture.h"
#include "fit/GlowModel.h"
#include "fit/Methods.h"
#include "model/TrapLevels.h"
#include "cli/TscFitCli.h"

using namespace tsc;

// tsc-fit --prefactor T2: a semiconductor's traps, escape rate
// sigma gamma T^2 exp(-E/kT), fitted back from tsc-sweep's curves and from
// the maxima at several heating rates.

namespace {

struct TLevel {
    double Et, sigma, Nt, b;
};

// Runs a shell command, its standard output returned (empty on failure).
std::optional<std::string> Output(const std::string& command)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

class T2Fit : public testing::Test {
protected:
    // tsc-sweep --prefactor T2 of the levels into a file; its path.
    std::string Sweep(const std::vector<TLevel>& levels, double B, double To, double Tend, const std::string& gamma,
                      const std::string& name)
    {
        std::string command = std::string(TSC_SWEEP_BINARY) + " --prefactor T2" + gamma;
        for (const TLevel& l : levels) {
            char text[160];
            std::snprintf(text, sizeof text, " --level %.17g:%.17g:%.17g:%.17g", l.Et, l.sigma, l.Nt, l.b);
            command += text;
        }
        char heating[120];
        std::snprintf(heating, sizeof heating, " --To %.17g --Tend %.17g --B %.17g", To, Tend, B);
        std::string path = folder_ + "/" + name;
        EXPECT_EQ(std::system((command + heating + " > " + path + " 2>/dev/null").c_str()), 0) << command;
        return path;
    }
    TScratchFolder scratch_;
    const std::string folder_ = scratch_.Path();
};

struct TRoundTrip {
    std::string name;
    std::vector<TLevel> levels; // by rising Tm
    double B;                   // K/s
    double To, Tend;            // K
    std::string gamma;          // " --gamma G", or empty for silicon's electrons
};

// Every level back from its noise-free curve: Et within 1e-6, sigma within
// 1e-4 relative (sigma follows from Et and Tm through exp(E/kTm)), b within
// 1e-4, and sigma's standard error a small positive number.
TEST_F(T2Fit, LevelsComeBackFromTheirCurve)
{
    const TRoundTrip cases[] = {
        {"one first-order level", {{0.45, 1e-15, 1e12, 1}}, 2, 100, 300, ""},
        {"two first-order levels", {{0.3, 1e-16, 1e12, 1}, {0.55, 1e-14, 2e12, 1}}, 0.5, 60, 320, ""},
        {"two general-order levels", {{0.45, 1e-15, 1e12, 1.5}, {0.6, 3e-14, 2e12, 1.5}}, 2, 100, 350, ""},
        {"holes, gamma 1.78e21", {{0.5, 2e-16, 1e12, 1}}, 1, 100, 350, " --gamma 1.78e21"},
    };
    for (const TRoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        bool general = false;
        for (const TLevel& l : c.levels)
            general = general || l.b > 1;
        const std::string curve = Sweep(c.levels, c.B, c.To, c.Tend, c.gamma, "curve.csv");
        char rate[60];
        std::snprintf(rate, sizeof rate, " --heating-rate %.17g", c.B);
        const std::string fit = std::string(TSC_FIT_BINARY) + " " + curve + rate + " --prefactor T2" + c.gamma +
                                " --background none" + (general ? " --kinetics general" : "") + " 2>/dev/null";
        const std::optional<std::string> report = Output(fit);
        ASSERT_TRUE(report) << fit;
        const std::map<std::string, double> values = ReportValues(*report);
        ASSERT_EQ(values.at("peaks"), static_cast<double>(c.levels.size())) << *report;
        EXPECT_NE(report->find("prefactor T2 -"), std::string::npos);
        EXPECT_EQ(report->find(".Vt "), std::string::npos) << "sigma stands in place of Vt";
        for (std::size_t k = 0; k < c.levels.size(); ++k) {
            const std::string peak = "peak" + std::to_string(k + 1) + ".";
            const TLevel& l = c.levels[k];
            EXPECT_NEAR(values.at(peak + "Et") / l.Et, 1, 1e-6) << peak << "Et";
            EXPECT_NEAR(values.at(peak + "sigma") / l.sigma, 1, 1e-4) << peak << "sigma";
            const double error = values.at(peak + "sigma_stderr");
            EXPECT_GT(error, 0) << peak;
            EXPECT_LT(error, 1e-6 * l.sigma) << peak;
            if (general) {
                EXPECT_NEAR(values.at(peak + "b"), l.b, 1e-4) << peak << "b";
            }
        }
    }
}

// On a noisy curve (counts, 5000 at the peak) sigma's standard error is
// that of its exponent: ln(sigma gamma) = E/kTm + ln(E/kTm^2 + 2/Tm) - 2 ln Tm
// + ln B at first order, so d ln sigma = dE / kTm within a few per cent (Tm
// itself is known to a few hundredths of a kelvin), and sigma lies within a
// few standard errors of the truth.  The curve is the model's own, with
// counting noise: no model or temperature error.
TEST_F(T2Fit, CrossSectionErrorFollowsTheEnergys)
{
    const THeating heating{100, 2, 1};
    std::vector<double> T, I;
    for (int t = 100; t <= 300; ++t)
        T.push_back(t);
    LevelCurrents({0.45, 1e-15 * kSiliconElectronGamma, 1e12, 1, 2}, heating, T, I);
    double largest = 0;
    for (double y : I)
        largest = std::max(largest, y);
    constexpr double kPi = 3.14159265358979323846;
    std::mt19937 random(7);
    const auto uniform = [&] { return (static_cast<double>(random()) + 0.5) / 4294967296.0; };
    std::string text = "T,I\n";
    for (std::size_t i = 0; i < T.size(); ++i) {
        const double mean = I[i] / largest * 5000;
        // Box-Muller: one normal deviate; the counts' spread sqrt(mean).
        const double normal = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * kPi * uniform());
        text += std::to_string(static_cast<int>(T[i])) + ',' +
                std::to_string(std::max(0L, std::lround(mean + std::sqrt(mean) * normal))) + '\n';
    }
    const std::string path = folder_ + "/noisy.csv";
    std::ofstream(path) << text;
    const TCliResult r = CaptureCli([&](std::FILE* out, std::FILE* err) {
        return RunTscFitCli({path, "--prefactor", "T2", "--heating-rate", "2", "--background", "none", "--peaks", "1",
                             "--kinetics", "first", "--model-error", "0", "--temperature-error", "0"},
                            out, err, ".");
    });
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, double> v = ReportValues(r.out);
    const double sigma = v.at("peak1.sigma"), error = v.at("peak1.sigma_stderr");
    const double kTm = kBoltzmannEv * v.at("peak1.Tm");
    EXPECT_NEAR(error / sigma / (v.at("peak1.Et_stderr") / kTm), 1, 0.05) << r.out;
    EXPECT_LT(std::fabs(std::log(sigma / 1e-15)), 4 * error / sigma) << r.out;
}

// --heating-rates --prefactor T2 end to end: three sweeps of one level, its
// energy and cross-section from the line through their maxima.
TEST_F(T2Fit, HeatingRatesGiveTheCrossSection)
{
    std::string files;
    for (double B : {0.5, 2.0, 8.0}) {
        char name[40];
        std::snprintf(name, sizeof name, "rate%g.csv", B);
        char entry[80];
        std::snprintf(entry, sizeof entry, ":%g", B);
        files += " " + Sweep({{0.45, 1e-15, 1e12, 1}}, B, 100, 300, "", name) + entry;
    }
    const std::string fit =
        std::string(TSC_FIT_BINARY) + " --heating-rates --prefactor T2 --background none" + files + " 2>/dev/null";
    const std::optional<std::string> report = Output(fit);
    ASSERT_TRUE(report) << fit;
    const std::map<std::string, double> values = ReportValues(*report);
    EXPECT_NEAR(values.at("heating_rates.peak1.Et") / 0.45, 1, 1e-6) << *report;
    EXPECT_NEAR(values.at("heating_rates.peak1.sigma") / 1e-15, 1, 1e-4) << *report;
    EXPECT_EQ(values.count("heating_rates.peak1.Vt"), 0u);
}

// The maximum of a first-order level with the T^2 escape rate, from the
// rate equation dy/dT = -(s/B) T^2 exp(-a/T) (y = ln n/N) integrated by
// classical Runge-Kutta in long double in steps of 1/256 K from To, the
// current s T^2 exp(-a/T + y) located at the vertex of the parabola through
// its largest step and their neighbours.
double RateEquationMaximum(double Et, double s, double B, double To)
{
    const long double a = static_cast<long double>(Et) * kElementaryCharge / kBoltzmann;
    const long double r = static_cast<long double>(s) / B;
    const auto slope = [&](long double T) { return -r * T * T * std::exp(-a / T); };
    const long double step = 1.0L / 256;
    long double y = 0, previous = 0, before = 0;
    for (int i = 0;; ++i) {
        const long double T = To + i * step;
        const long double current = T * T * std::exp(-a / T + y);
        if (i > 1 && current < previous)
            return static_cast<double>(T - step + (before - current) / (2 * (before - 2 * previous + current)) * step);
        before = previous;
        previous = current;
        // dy/dT does not depend on y at first order.
        y += step / 6 * (slope(T) + 4 * slope(T + step / 2) + slope(T + step));
    }
}

// The line ln(Tm^4 / B) - ln(1 + 2kTm/E) against 1/kTm through maxima of the
// rate equation at rates from 0.1 to 100 K/s gives E and s = sigma gamma
// back; the constant rate's line ln(Tm^2 / B) through the same maxima does
// not (its slope misses 2 k Tm per power of T, several per cent).
TEST(T2HeatingRateLine, GivesTheLevelBackFromTheRateEquationsMaxima)
{
    struct TCase {
        double Et, sigma, To;
    };
    const TCase cases[] = {{0.45, 1e-15, 100}, {0.25, 1e-17, 40}, {0.9, 1e-13, 200}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Et);
        const double s = c.sigma * kSiliconElectronGamma;
        std::vector<double> Tm, B;
        for (double rate : {0.1, 1.0, 10.0, 100.0}) {
            B.push_back(rate);
            Tm.push_back(RateEquationMaximum(c.Et, s, rate, c.To));
        }
        const std::optional<THeatingRates> line = HeatingRateLine(Tm, B, 2);
        ASSERT_TRUE(line);
        EXPECT_NEAR(line->Et / c.Et, 1, 1e-6);
        EXPECT_NEAR(line->Vt / s, 1, 1e-4);
        const std::optional<THeatingRates> constant = HeatingRateLine(Tm, B);
        ASSERT_TRUE(constant);
        EXPECT_GT(std::fabs(constant->Et / c.Et - 1), 0.03);
    }
}

TCliResult Fit(const std::vector<std::string>& args)
{
    return CaptureCli([&](std::FILE* out, std::FILE* err) { return RunTscFitCli(args, out, err, "."); });
}

// Values that never reach a fit: exit 2, the option named, the usage.
TEST(T2FitOptions, BadPrefactorsAndGammasExitTwo)
{
    struct TCase {
        std::vector<std::string> args;
        const char* message;
    };
    const TCase cases[] = {
        {{"--prefactor", "T4", "c.csv"}, "--prefactor takes constant or T2, not 'T4'"},
        {{"--prefactor", "", "c.csv"}, "--prefactor takes constant or T2"},
        {{"--prefactor=T2", "--prefactor=T2", "c.csv"}, "option '--prefactor' given twice"},
        {{"--gamma", "1e21", "c.csv"}, "--gamma goes with --prefactor T2"},
        {{"--prefactor", "constant", "--gamma", "1e21", "c.csv"}, "--gamma goes with --prefactor T2"},
        {{"--prefactor", "T2", "--gamma", "1e21", "--gamma=1e21", "c.csv"}, "option '--gamma' given twice"},
        {{"--prefactor", "T2", "--gamma", "1e14", "c.csv"}, "--gamma takes a value from 1e+15 to 1e+27"},
        {{"--prefactor", "T2", "--gamma", "-7e21", "c.csv"}, "--gamma takes a value from"},
        {{"--prefactor", "T2", "--gamma", "inf", "c.csv"}, "--gamma"},
        {{"--prefactor", "T2", "--gamma", "lots", "c.csv"}, "--gamma"},
        {{"--prefactor", "T2", "--gamma"}, "'--gamma' needs a value"},
        {{"--prefactor", "T2", "--table", "t.csv", "c.csv"}, "--table has a Vt column"},
    };
    for (const TCase& c : cases) {
        const TCliResult r = Fit(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(r.out.empty()) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: tsc-fit"), std::string::npos) << c.message;
    }
}

} // namespace
