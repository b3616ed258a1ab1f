// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/ScratchFolder.h"
#include "tests/cli/CliCapture.h"
#include "tests/fit/BinBytes.h"
#include "commands/NumberText.h"
#include "tests/fit/RateEquation.h"
#include "cli/TscFitCli.h"

using namespace tsc;

namespace {

TCliResult Fit(const std::vector<std::string>& args)
{
    return CaptureCli([&](std::FILE* out, std::FILE* err) { return RunTscFitCli(args, out, err, "."); });
}

// The value of the output line `name`, NAN where there is none.
double Value(const std::string& out, const std::string& name)
{
    const std::size_t at = out.find("\n" + name + " ");
    if (at == std::string::npos)
        return NAN;
    return std::stod(out.substr(at + name.size() + 2));
}

// A 1.0 eV, 1e12 Hz first-order level heated at B degC/s as a reader
// records it: counts per 2 K channel from 48.85 degC, so that the channels
// fall on the reference's whole kelvins (322 to 620 K).  A rate of 0 is a
// record that gives none.
TBinRecordBytes GlowRecord(int run, float rate, float countsRate)
{
    const TReference r = RateEquation(1.0L, 1e12L, 1, 1, countsRate);
    TBinRecordBytes record;
    record.run = run;
    record.low = 47.85F;
    record.high = 347.85F;
    record.rate = rate;
    for (int channel = 0; channel < 150; ++channel) {
        const std::size_t at = static_cast<std::size_t>(322 + 2 * channel - 250);
        record.counts.push_back(static_cast<std::uint32_t>(std::lround(r.I[at] * 2 / countsRate * 1e6)));
    }
    return record;
}

class GlobalFitCli : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) { return scratch_.Write(name, bytes); }
    TScratchFolder scratch_;
    const std::string folder_ = scratch_.Path();
};

} // namespace

// A reader's TL records, each at the rate it records, as curves of the
// global fit: the whole file, some of its records, or a record beside a
// text file at its own rate (in a folder whose name holds an '@').  Each
// reads the level's energy back.
TEST_F(GlobalFitCli, ReaderRecordsAsRates)
{
    const std::string bin = Write("rates.binx", BinRecord(GlowRecord(1, 1, 1)) + BinRecord(GlowRecord(2, 2, 2)) +
                                                    BinRecord(GlowRecord(3, 5, 5)));
    std::string text = "T,I\n";
    const TReference r = RateEquation(1.0L, 1e12L, 1, 1, 3);
    for (std::size_t i = 60; i < 380; ++i)
        text += FormatShortest(r.T[i]) + "," + FormatShortest(r.I[i] * 1e6) + "\n";
    mkdir((folder_ + "/at@home").c_str(), 0700);
    const std::string csv = Write("at@home/three.csv", text);
    const std::vector<std::string> common{"--heating-rates", "--peaks", "1", "--background", "none"};
    struct TCase {
        std::vector<std::string> files;
        std::size_t curves;
    };
    const TCase cases[] = {
        {{bin}, 3},
        {{bin + "@1,3"}, 2},
        {{"--record", "2,3", bin}, 2},
        {{bin + "@1", csv + ":3"}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.files.back());
        std::vector<std::string> args = common;
        args.insert(args.end(), c.files.begin(), c.files.end());
        const TCliResult result = Fit(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NEAR(Value(result.out, "global.peak1.Et"), 1.0, 2e-3) << result.out;
        EXPECT_NEAR(std::log(Value(result.out, "global.peak1.Vt")), std::log(1e12), 0.1);
        EXPECT_GT(Value(result.out, "global.peak1.Et_stderr"), 0);
        EXPECT_TRUE(std::isfinite(Value(result.out, "global.chi2_reduced")));
        EXPECT_TRUE(std::isfinite(Value(result.out, "global.FOM")));
        const std::string last = "global.curve" + std::to_string(c.curves) + ".peak1.n0";
        EXPECT_TRUE(std::isfinite(Value(result.out, last))) << result.out;
        EXPECT_TRUE(std::isnan(Value(result.out, "global.curve" + std::to_string(c.curves + 1) + ".peak1.n0")));
    }
    const TCliResult named = Fit({"--heating-rates", "--peaks", "1", "--background", "none", bin + "@2,3"});
    EXPECT_NE(named.out.find("heating_rates.curve1.source " + bin + "@2 -"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("heating_rates.curve2.rate 5 K/s"), std::string::npos) << named.out;
}

// What the global fit cannot take is a bad command line (2) named in the
// message: a record without a rate, one rate only, records that are not
// there or no glow curve, a rate given to a reader's record, and the
// thermal lag's own mistakes.
TEST_F(GlobalFitCli, BadRateCurves)
{
    TBinRecordBytes osl = GlowRecord(4, 1, 1);
    osl.lumType = 1;
    const std::string bin = Write("rates.binx", BinRecord(GlowRecord(1, 1, 1)) + BinRecord(GlowRecord(2, 0, 2)) +
                                                    BinRecord(GlowRecord(3, 1, 5)) + BinRecord(osl));
    std::string text = "T,I\n";
    for (int T = 300; T < 500; ++T)
        text += std::to_string(T) + "," + FormatShortest(std::exp(-(T - 400.0) * (T - 400.0) / 200)) + "\n";
    const std::string csv = Write("curve.csv", text);
    struct TCase {
        std::vector<std::string> args;
        std::string phrase;
    };
    const TCase cases[] = {
        {{"--heating-rates", bin + "@1,2"}, "no heating rate"},
        {{"--heating-rates", bin}, "no heating rate"},
        {{"--heating-rates", bin + "@1,3"}, "two different heating rates"},
        {{"--heating-rates", csv + ":2", csv + ":2"}, "two different heating rates"},
        {{"--heating-rates", bin + "@1,9"}, "no record 9"},
        {{"--heating-rates", bin + "@1,4"}, "no glow curve"},
        {{"--heating-rates", bin + "@0"}, "record numbers from 1"},
        {{"--heating-rates", bin + ":2", csv + ":1"}, "carry their own rates"},
        {{"--heating-rates", bin + "@1"}, "two curves or more"},
        {{"--heating-rates", csv}, "needs its rate"},
        {{"--thermal-lag", "2", csv}, "--thermal-lag goes with --heating-rates"},
        {{"--heating-rates", "--thermal-lag", "-1", csv + ":1", csv + ":2"}, "--thermal-lag takes"},
        {{"--heating-rates", "--thermal-lag", "abc", csv + ":1", csv + ":2"}, "--thermal-lag"},
        {{"--heating-rates", "--thermal-lag", "100", csv + ":1", csv + ":5"}, "takes its first reading to 0 K"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args.back());
        const TCliResult r = Fit(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.phrase), std::string::npos) << r.err;
    }
}

// Curves whose temperatures the thermocouple read 2 s ahead of the sample
// (B x 2 K too hot): --thermal-lag 2 reads the energy back, both from the
// line and from the global fit; without it both read low.
TEST_F(GlobalFitCli, ThermalLag)
{
    std::vector<std::string> files;
    for (const double B : {1.0, 3.0, 10.0}) {
        const TReference r = RateEquation(1.0L, 1e12L, 1, 1, B);
        std::string text = "T,I\n";
        for (std::size_t i = 60; i < 380; ++i)
            text += FormatShortest(r.T[i] + 2 * B) + "," + FormatShortest(r.I[i] * 1e6) + "\n";
        files.push_back(Write("lag" + FormatShortest(B) + ".csv", text) + ":" + FormatShortest(B));
    }
    std::vector<std::string> args{"--heating-rates", "--peaks", "1", "--background", "none"};
    args.insert(args.end(), files.begin(), files.end());
    const TCliResult wrong = Fit(args);
    args.insert(args.begin() + 1, {"--thermal-lag", "2"});
    const TCliResult right = Fit(args);
    ASSERT_EQ(right.status, 0) << right.err;
    EXPECT_NE(right.out.find("heating_rates.thermal_lag 2 s"), std::string::npos);
    EXPECT_NEAR(Value(right.out, "heating_rates.peak1.Et"), 1.0, 2e-3);
    EXPECT_NEAR(Value(right.out, "global.peak1.Et"), 1.0, 2e-3);
    ASSERT_EQ(wrong.status, 0) << wrong.err;
    EXPECT_LT(Value(wrong.out, "heating_rates.peak1.Et"), 0.9);
    EXPECT_LT(Value(wrong.out, "global.peak1.Et"), 0.9);
}

namespace {

// Two first-order levels (0.9 eV at 1e11 Hz, 1.1 eV at 1e12 Hz) in one
// sample after three doses: the same levels, their amounts in other
// proportions, each curve integrated from the rate equation at 1 K/s and
// counted (1e5 at the largest reading, whole counts).
std::string DoseCurve(double first, double second)
{
    const TReference a = RateEquation(0.9L, 1e11L, 1), b = RateEquation(1.1L, 1e12L, 1);
    double largest = 0;
    for (std::size_t i = 0; i < a.I.size(); ++i)
        largest = std::max(largest, first * a.I[i] + second * b.I[i]);
    std::string text = "T,I\n";
    for (std::size_t i = 0; i < a.I.size() && a.T[i] <= 480; ++i)
        text += FormatShortest(a.T[i]) + "," +
                std::to_string(std::lround((first * a.I[i] + second * b.I[i]) / largest * 1e5)) + "\n";
    return text;
}

} // namespace

// Curves of one sample at several doses fitted together: the count most of
// them choose, both energies shared and read back, each curve's own fit
// beside its count alone.  Refused: one curve, and options that fit or
// draw curves one by one.
TEST_F(GlobalFitCli, ConsistentLevelsAcrossDoses)
{
    const std::vector<std::string> files{Write("dose1.csv", DoseCurve(1, 1)), Write("dose2.csv", DoseCurve(1, 2.5)),
                                         Write("dose3.csv", DoseCurve(2, 0.6))};
    std::vector<std::string> args{"--consistent", "--kinetics", "first"};
    args.insert(args.end(), files.begin(), files.end());
    const TCliResult r = Fit(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Value("\n" + r.out, "consistent.peaks"), 2) << r.out;
    EXPECT_NEAR(Value(r.out, "global.peak1.Et"), 0.9, 0.01) << r.out;
    EXPECT_NEAR(Value(r.out, "global.peak2.Et"), 1.1, 0.01) << r.out;
    EXPECT_NE(r.out.find("consistent.curve3.source " + files[2] + " -"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("tsc-fit: consistent: 2 peaks (first order), chosen by"), std::string::npos) << r.err;
    for (int c = 1; c <= 3; ++c)
        EXPECT_LT(Value(r.out, "global.curve" + std::to_string(c) + ".FOM"), 1.0) << c;

    const struct {
        std::vector<std::string> args;
        std::string said;
    } refused[] = {
        {{"--consistent", files[0]}, "--consistent takes two curves or more"},
        {{"--consistent", "--plot", folder_ + "/p.png", files[0], files[1]}, "--consistent fits the curves together"},
        {{"--consistent", "--heating-rates", files[0], files[1]}, "--consistent fits the curves together"},
    };
    for (const auto& c : refused) {
        const TCliResult bad = Fit(c.args);
        EXPECT_EQ(bad.status, 2) << bad.err;
        EXPECT_NE(bad.err.find(c.said), std::string::npos) << bad.err;
        EXPECT_TRUE(bad.out.empty());
    }
}
