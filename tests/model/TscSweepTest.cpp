// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "model/EscapeIntegral.h"
#include "model/ExponentialIntegral.h"
#include "model/TscSweep.h"

using namespace tsc;

namespace {

const TTscParameters kDefaults{0.8, 1e8, 1e13, 200, 400, 2, 50, 1};

struct TRun {
    std::vector<TTscSample> samples;
    std::vector<TTscPeak> peaks;
    TTscPeak result;
};

TRun Sweep(const TTscParameters& p)
{
    TRun run;
    run.result = RunTscSweep(p, [&](const TTscSample& s, const TTscPeak& peak) {
        run.samples.push_back(s);
        run.peaks.push_back(peak);
    });
    return run;
}

TTscParameters With(void (*change)(TTscParameters&))
{
    TTscParameters p = kDefaults;
    change(p);
    return p;
}

TEST(TscSweep, StoredDefaults)
{
    const TRun run = Sweep(kDefaults);
    ASSERT_EQ(run.samples.size(), 201u);
    EXPECT_EQ(run.samples.front().T, 200);
    EXPECT_EQ(run.samples.back().T, 400);
    for (std::size_t i = 1; i < run.samples.size(); ++i)
        EXPECT_GT(run.samples[i].I, run.samples[i - 1].I) << "the current rises, T = " << run.samples[i].T;
    EXPECT_EQ(run.result.Tmax, 400);
    EXPECT_EQ(run.result.Imax, run.samples.back().I);

    // The current against the same formula with the exact integral: the
    // trapezoid with 4 K slices is close, the units and I0 must agree.
    const double E = 0.8 * kElementaryCharge;
    const double I0 = kElementaryCharge * 1e-6 * 1e17 * 1e8;
    for (const TTscSample& s : run.samples) {
        const double F = ExactEscapeIntegral(E / kBoltzmann, 200, s.T);
        const double expected = std::exp(-E / (kBoltzmann * s.T) - 1e8 / 2 * F) * I0 * 1e9;
        EXPECT_NEAR(s.I / expected, 1.0, 1e-3) << "T = " << s.T;
    }
}

TEST(TscSweep, EveryCurrentIsTheFormulaOnTheFullTrapezoidSum)
{
    // Far past the peak the currents underflow to 0; each must still be
    // exactly what the formula gives with the complete F(T).
    const TTscParameters p{0.5, 1e8, 1e13, 200, 3000, 2, 700, 1};
    const TRun run = Sweep(p);
    const double E = p.Et * kElementaryCharge;
    const double I0 = kElementaryCharge * (p.S * 1e-6) * (p.Nt * 1e4) * p.Vt;
    TEscapeIntegral integral(E, p.To, (p.Tend - p.To) / p.n);
    std::size_t zeros = 0;
    for (const TTscSample& s : run.samples) {
        const TEscapeIntegral::TTerms terms = integral.At(s.T);
        const double expected = std::exp(-terms.escape - p.Vt / p.B * terms.F) * I0 * 1e9;
        EXPECT_EQ(s.I, expected) << "T = " << s.T;
        zeros += s.I == 0;
    }
    EXPECT_GT(zeros, 2000u);
}

TEST(TscSweep, PeakHandedWithEachSampleIsTheRunningMaximum)
{
    // Et = 0.5 eV puts the peak inside 200..400 K.
    const TRun run = Sweep(With([](TTscParameters& p) { p.Et = 0.5; }));
    TTscPeak expected;
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
        if (run.samples[i].I > expected.Imax)
            expected = {run.samples[i].I, run.samples[i].T};
        EXPECT_EQ(run.peaks[i].Imax, expected.Imax);
        EXPECT_EQ(run.peaks[i].Tmax, expected.Tmax);
    }
    EXPECT_GT(run.result.Tmax, 200);
    EXPECT_LT(run.result.Tmax, 400);
}

TEST(TscSweep, TemperaturesVisited)
{
    struct TCase {
        double To, Tend;
        std::vector<double> temperatures;
    };
    const TCase cases[] = {
        {400, 200, {}},
        {300, 300, {300}},
        {200.5, 203, {200.5, 201.5, 202.5}},
        {9007199254740990.0, 9007199254740991.0, {9007199254740990.0, 9007199254740991.0}},
    };
    for (const TCase& c : cases) {
        TTscParameters p = kDefaults;
        p.To = c.To;
        p.Tend = c.Tend;
        const TRun run = Sweep(p);
        std::vector<double> visited;
        for (const TTscSample& s : run.samples)
            visited.push_back(s.T);
        EXPECT_EQ(visited, c.temperatures) << c.To << " .. " << c.Tend;
        if (c.temperatures.empty()) {
            EXPECT_EQ(run.result.Imax, 0);
            EXPECT_EQ(run.result.Tmax, 0);
        }
    }
}

TEST(TscSweep, EqualCurrentsKeepTheLowerTemperature)
{
    // Et = 0 and a negligible Vt/B: every current is exactly I0 * 1e9.
    const TRun run = Sweep({0, 1, 1e13, 200, 210, 1e300, 50, 1});
    ASSERT_EQ(run.samples.size(), 11u);
    EXPECT_EQ(run.samples.front().I, run.samples.back().I);
    EXPECT_EQ(run.result.Tmax, 200);
}

TEST(TscSweep, CurrentsBelowTheExponentialRangeAreZeroAndNeverThePeak)
{
    const TRun run = Sweep(With([](TTscParameters& p) { p.Et = 100; }));
    ASSERT_EQ(run.samples.size(), 201u);
    for (const TTscSample& s : run.samples)
        EXPECT_EQ(s.I, 0.0);
    EXPECT_EQ(run.result.Imax, 0);
    EXPECT_EQ(run.result.Tmax, 0);
}

enum class TFailure { ZeroDivide, Invalid, Overflow, Limit };

struct TFailureCase {
    const char* name;
    TTscParameters parameters;
    TFailure failure;
    std::size_t samplesBefore;
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.name; }

class TscSweepFailure : public testing::TestWithParam<TFailureCase> {};

TEST_P(TscSweepFailure, RaisedAtItsPointAfterEarlierSamples)
{
    const TFailureCase& c = GetParam();
    std::size_t handed = 0;
    const auto run = [&] { RunTscSweep(c.parameters, [&](const TTscSample&, const TTscPeak&) { ++handed; }); };
    switch (c.failure) {
    case TFailure::ZeroDivide:
        EXPECT_THROW(run(), EZeroDivide);
        break;
    case TFailure::Invalid:
        EXPECT_THROW(run(), EInvalidOp);
        break;
    case TFailure::Overflow:
        EXPECT_THROW(run(), EOverflow);
        break;
    case TFailure::Limit:
        EXPECT_THROW(run(), ESweepLimit);
        break;
    }
    EXPECT_EQ(handed, c.samplesBefore);
}

constexpr double kTwo53 = 9007199254740992.0;

INSTANTIATE_TEST_SUITE_P(
    Table, TscSweepFailure,
    testing::Values(
        TFailureCase{"n0", {0.8, 1e8, 1e13, 200, 400, 2, 0, 1}, TFailure::ZeroDivide, 0},
        TFailureCase{"n0_no_samples", {0.8, 1e8, 1e13, 400, 200, 2, 0, 1}, TFailure::ZeroDivide, 0},
        TFailureCase{"n0_To_equals_Tend", {0.8, 1e8, 1e13, 300, 300, 2, 0, 1}, TFailure::Invalid, 0},
        TFailureCase{"B0", {0.8, 1e8, 1e13, 200, 400, 0, 50, 1}, TFailure::ZeroDivide, 0},
        TFailureCase{"B0_Vt0", {0.8, 0, 1e13, 200, 400, 0, 50, 1}, TFailure::Invalid, 0},
        TFailureCase{"start_at_0K", {0.8, 1e8, 1e13, 0, 10, 2, 50, 1}, TFailure::ZeroDivide, 0},
        TFailureCase{"start_at_0K_Et0", {0, 1e8, 1e13, 0, 10, 2, 50, 1}, TFailure::Invalid, 0},
        TFailureCase{"reach_0K_mid_run", {0.1, 1e8, 1e13, -2, 5, 2, 50, 1}, TFailure::ZeroDivide, 2},
        TFailureCase{"N_overflows", {0.8, 1e8, 1e305, 200, 400, 2, 50, 1}, TFailure::Overflow, 0},
        TFailureCase{"I0_overflows", {0.8, 1e300, 1e300, 200, 400, 2, 50, 1e300}, TFailure::Overflow, 0},
        TFailureCase{"range_overflows", {0.8, 1e8, 1e13, -1.5e308, 1.5e308, 2, 50, 1}, TFailure::Overflow, 0},
        TFailureCase{"current_overflows", {-0.01, 1e8, 1e13, 200, 400, 2, 50, 1e299}, TFailure::Overflow, 0},
        TFailureCase{"huge_n", {0.8, 1e8, 1e13, 200, 400, 2, 1e300, 1}, TFailure::Limit, 0},
        // To + 1 rounds down onto Tend: a second sample 1 - 2^-52 K above
        // the first, whose slices of 5e-53 K could never advance T.
        TFailureCase{"huge_n_to_a_rounded_second_sample",
                     {0.1, 1e8, -2.5e-43, 1.0000000000000002, 2, -2e52, -2e52, -2e52},
                     TFailure::Limit,
                     0},
        TFailureCase{"width_overflows", {0.8, 1e8, 1e13, 200, 400, 2, 1e-320, 1}, TFailure::Overflow, 0},
        TFailureCase{"To_minus_1e300", {0.8, 1e8, 1e13, -1e300, 400, 2, 50, 1}, TFailure::Limit, 0},
        TFailureCase{"T_stops_moving", {0.8, 1e8, 1e13, kTwo53, kTwo53, 2, 50, 1}, TFailure::Limit, 0},
        TFailureCase{"Tend_past_2_53", {0.8, 1e8, 1e13, 200, 1e16, 2, 50, 1}, TFailure::Limit, 0}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.name); });

TEST(TscSweep, HugePrecisionWithOneSampleNeedsNoSlices)
{
    EXPECT_EQ(Sweep({0.8, 1e8, 1e13, 300, 300.5, 2, 1e300, 1}).samples.size(), 1u);
}

TEST(TscSweep, NegativePrecisionEndsWithTheIntegralTermNegated)
{
    const TRun positive = Sweep(kDefaults);
    const TRun negative = Sweep(With([](TTscParameters& p) { p.n = -50; }));
    ASSERT_EQ(negative.samples.size(), 201u);
    for (std::size_t i = 1; i < negative.samples.size(); ++i)
        EXPECT_GT(negative.samples[i].I, positive.samples[i].I);
}

TEST(TscSweep, ExponentAboveTheDoubleRangeCarriesOnAsInfinity)
{
    // A negative Et makes exp(-E/kT) overflow: the current is INF, the run goes on.
    const TRun run = Sweep({-20, 1e8, 1e13, 200, 202, 2, 50, 1});
    ASSERT_EQ(run.samples.size(), 3u);
    EXPECT_TRUE(std::isinf(run.samples.front().I));
    EXPECT_EQ(run.result.Tmax, 200);
}

TEST(TscSweep, SampleCount)
{
    EXPECT_EQ(TscSampleCount(kDefaults), 201);
    EXPECT_EQ(TscSampleCount({0, 0, 0, 200.5, 203, 0, 0, 0}), 3);
    EXPECT_EQ(TscSampleCount({0, 0, 0, 400, 200, 0, 0, 0}), 0);
    // To + 1 rounds down onto Tend: two samples, as the sweep hands them.
    const TTscParameters rounded{0.8, 1e8, 1e13, 1.0000000000000002, 2, 2, 10, 1};
    EXPECT_EQ(TscSampleCount(rounded), 2);
    EXPECT_EQ(Sweep(rounded).samples.size(), 2u);
}

} // namespace
