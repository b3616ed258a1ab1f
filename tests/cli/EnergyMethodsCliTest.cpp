// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli/TscFitCli.h"
#include "commands/NumberText.h"
#include "tests/ScratchFolder.h"
#include "tests/cli/CliCapture.h"
#include "tests/fit/BinBytes.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

namespace {

TCliResult Fit(const std::vector<std::string>& args)
{
    return CaptureCli([&](std::FILE* out, std::FILE* err) { return RunTscFitCli(args, out, err, "."); });
}

// The value of the output line `name`, NAN where there is none.
double Value(const std::string& out, const std::string& name)
{
    const std::size_t at = ("\n" + out).find("\n" + name + " ");
    if (at == std::string::npos)
        return NAN;
    return std::stod(out.substr(at + name.size() + 1));
}

std::size_t Lines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string Csv(const TReference& r, double scale = 1)
{
    std::string text = "T,I\n";
    for (std::size_t i = 0; i < r.T.size(); ++i)
        text += FormatShortest(r.T[i]) + "," + FormatShortest(r.I[i] * scale) + "\n";
    return text;
}

// Two discrete first-order levels, 0.9 eV near 370 K and 1.3 eV near 480 K
// at 1 K/s.
const std::vector<TTrapShare> kTwoLevels{{0.9L, 1.37e11L, 1}, {1.3L, 2.89e12L, 1}};
const double kTstops[] = {300, 330, 360, 390, 420, 450};

// A reader's TL record of the read-out after a preheat to Tstop: counts in
// 351 channels of 1 K centred on 250..600 K.
TBinRecordBytes ReadOutRecord(int run, double Tstop)
{
    const TReference r = PreheatedGlow(kTwoLevels, Tstop);
    TBinRecordBytes record;
    record.run = run;
    record.low = static_cast<float>(249.5 - 273.15);
    record.high = static_cast<float>(600.5 - 273.15);
    record.rate = 1;
    for (double y : r.I)
        record.counts.push_back(static_cast<std::uint32_t>(std::lround(y * 1e6)));
    return record;
}

class EnergyMethodsCli : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) { return scratch_.Write(name, bytes); }
    TScratchFolder scratch_;
    const std::string folder_ = scratch_.Path();
};

} // namespace

// A Debye depolarisation current (0.9 eV, tau0 1e-11 s, 2 K/min) fitted, then
// Bucci and Fieschi's lines after the fit's: the energy and tau0 read back,
// from the half-maximum range or a range given, and on a dark current of a
// quarter of the maximum, which the fit's background takes off first.
TEST_F(EnergyMethodsCli, BucciFieschiAfterTheFit)
{
    TReference current = Depolarisation(0.9L, 1e-11L, 1.0L / 30, 1);
    const std::string file = Write("tsdc.csv", Csv(current, 1e3));
    const double dark = *std::max_element(current.I.begin(), current.I.end()) / 4;
    for (double& y : current.I)
        y += dark;
    const std::string darkFile = Write("dark.csv", Csv(current, 1e3));
    const std::string B = "0.0333333333333333";
    struct TCase {
        const char* name;
        std::string file;
        std::vector<std::string> range;
    };
    const TCase cases[] = {
        {"half maximum", file, {}},
        {"300:330", file, {"--range", "300:330"}},
        {"over a dark current", darkFile, {}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args{"--method", "bucci-fieschi", "--heating-rate", B, c.file};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const TCliResult r = Fit(args);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_LT(r.out.find("peak1.Et "), r.out.find("bucci_fieschi.Et "));
        EXPECT_NEAR(Value(r.out, "bucci_fieschi.Et"), 0.9, 1e-3);
        EXPECT_NEAR(Value(r.out, "bucci_fieschi.tau0") / 1e-11, 1, 0.01);
        EXPECT_GT(Value(r.out, "bucci_fieschi.Et_stderr"), 0);
        EXPECT_GT(Value(r.out, "bucci_fieschi.lntau0_stderr"), 0);
        EXPECT_GE(Value(r.out, "bucci_fieschi.points"), 10);
        EXPECT_LT(Value(r.out, "bucci_fieschi.T_from"), Value(r.out, "bucci_fieschi.T_to"));
        if (!c.range.empty()) {
            EXPECT_GE(Value(r.out, "bucci_fieschi.T_from"), 300);
            EXPECT_LE(Value(r.out, "bucci_fieschi.T_to"), 330);
        }
    }
}

// What Bucci and Fieschi's method cannot use is said in one line, status 2:
// without a heating rate and with a range beside the readings before the
// fit (nothing on standard output), with too few readings in the range after
// it (the fit's lines kept).
TEST_F(EnergyMethodsCli, BucciFieschiRefusals)
{
    const std::string file = Write("tsdc.csv", Csv(Depolarisation(0.9L, 1e-11L, 1.0L / 30, 1), 1e3));
    const std::vector<std::string> method{"--method", "bucci-fieschi", "--heating-rate", "0.0333333333333333"};
    struct TCase {
        std::vector<std::string> args;
        int status;
        const char* why;
        bool oneLine; // the reason alone on standard error, no usage
        bool fitted;  // the fit's lines on standard output
    };
    const TCase cases[] = {
        {{"--method", "bucci-fieschi", file}, 2, "needs the heating rate", true, false},
        {{"--range", "500:600", file}, 2, "lies outside the readings, 250 to 420 K", true, false},
        {{"--range", "330:331", file}, 2, "fewer than 3 readings in 330:331 K", false, true},
        {{"--range", "330", file}, 2, "--range takes T1:T2", false, false},
        {{"--range", "330:320", file}, 2, "--range takes T1:T2", false, false},
        {{"--range", "0:320", file}, 2, "a temperature from 1 to 5000 K", false, false},
        {{"--peak", "2", file}, 1, "--peak 2: the fit has 1 peaks", false, true},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = c.args;
        if (args.front() != "--method")
            args.insert(args.begin(), method.begin(), method.end());
        const TCliResult r = Fit(args);
        SCOPED_TRACE(c.why);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        if (c.oneLine) {
            EXPECT_EQ(Lines(r.err), 1u) << r.err;
        }
        EXPECT_EQ(r.out.find("peak1.Et ") != std::string::npos, c.fitted) << r.out;
    }
    // Options of the method without it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--range", "300:330", file},
                                                 std::vector<std::string>{"--tstop", "300,330,360", file}}) {
        const TCliResult r = Fit(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(args.front() + " goes with --method"), std::string::npos) << r.err;
    }
}

// A series of read-outs after preheats to 300..450 K of two discrete levels
// is a staircase of two plateaus, named as text curves FILE:TSTOP (in a
// folder whose name holds ':', the Tstop after the last one) or as a
// reader's TL records with --tstop.
TEST_F(EnergyMethodsCli, TmTstopSeries)
{
    mkdir((folder_ + "/run:1").c_str(), 0700);
    std::vector<std::string> text{"--method", "tm-tstop"};
    std::string bin;
    for (std::size_t k = 0; k < std::size(kTstops); ++k) {
        const std::string name = "run:1/Tstop" + FormatShortest(kTstops[k]) + ".csv";
        text.push_back(Write(name, Csv(PreheatedGlow(kTwoLevels, kTstops[k]))) + ":" + FormatShortest(kTstops[k]));
        bin += BinRecord(ReadOutRecord(static_cast<int>(k + 1), kTstops[k]));
    }
    const std::string reader = Write("series.binx", bin);
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        std::size_t points, plateaus;
        std::string firstSource;
    };
    const TCase cases[] = {
        {"text curves", text, 6, 2, folder_ + "/run:1/Tstop300.csv"},
        {"a reader's records",
         {"--method", "tm-tstop", "--tstop", "300,330,360,390,420,450", reader},
         6,
         2,
         reader + "@1"},
        {"three of its records",
         {"--method", "tm-tstop", "--record", "1,2,3", "--tstop", "300,330,360", reader},
         3,
         1,
         reader + "@1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TCliResult r = Fit(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("tm_tstop.shape staircase -"), std::string::npos) << r.out;
        EXPECT_EQ(Value(r.out, "tm_tstop.plateaus"), static_cast<double>(c.plateaus));
        EXPECT_NE(r.out.find("tm_tstop.point1.source " + c.firstSource + " -"), std::string::npos) << r.out;
        const std::string last = "tm_tstop.point" + std::to_string(c.points);
        EXPECT_EQ(Value(r.out, last + ".Tstop"), kTstops[c.points - 1]);
        EXPECT_TRUE(std::isnan(Value(r.out, "tm_tstop.point" + std::to_string(c.points + 1) + ".Tstop")));
        EXPECT_NEAR(Value(r.out, "tm_tstop.plateau1.Tm"), 370, 3);
        EXPECT_NEAR(Value(r.out, "tm_tstop.plateau1.Et"), 0.9, 0.045);
        if (c.plateaus == 2) {
            EXPECT_NEAR(Value(r.out, "tm_tstop.plateau2.Tm"), 480, 3);
            EXPECT_NEAR(Value(r.out, "tm_tstop.plateau2.Et"), 1.3, 0.065);
        }
    }
}

// A series that cannot be read as one is a bad command line (status 2, the
// reason first); curves without a maximum leave too few points (status 1).
TEST_F(EnergyMethodsCli, TmTstopRefusals)
{
    std::vector<std::string> files;
    std::string bin;
    for (std::size_t k = 0; k < 3; ++k) {
        files.push_back(Write("c" + std::to_string(k) + ".csv", Csv(PreheatedGlow(kTwoLevels, kTstops[k]))));
        bin += BinRecord(ReadOutRecord(static_cast<int>(k + 1), kTstops[k]));
    }
    const std::string reader = Write("series.binx", bin);
    const std::string a = files[0] + ":300", b = files[1] + ":330", c = files[2] + ":360";
    struct TCase {
        std::vector<std::string> args;
        int status;
        const char* why;
    };
    const TCase cases[] = {
        {{a, b}, 2, "takes 3 curves or more, not 2"},
        {{a, b, files[2]}, 2, "needs its preheat, FILE:TSTOP"},
        {{a, b, files[2] + ":hot"}, 2, "hot"},
        {{a, b, files[2] + ":0"}, 2, "TSTOP is a temperature from 1 to 5000 K, not '0'"},
        {{a, b, files[2] + ":1e5"}, 2, "TSTOP is a temperature from 1 to 5000 K"},
        {{a, b, files[2] + ":300"}, 2, "the same Tstop, 300 K"},
        {{a, b, folder_ + "/none.csv:360"}, 2, "cannot read"},
        {{a, b, reader + ":360"}, 2, "a reader's records take their preheats from --tstop"},
        {{"--tstop", "300,330", reader}, 2, "--tstop gives 2 preheat temperatures for the 3 glow records"},
        {{"--tstop", "300,330,360", a, b, c}, 2, "--tstop goes with one reader's file"},
        {{"--tstop", "300,330,360", files[0]}, 2, "not the text curve"},
        {{"--tstop", "300,330,360", "--record", "1,2,7", reader}, 2, "no record 7"},
        {{"--tstop", "300,330,-1", reader}, 2, "--tstop takes a temperature from 1 to 5000 K"},
        {{"--record", "1,2,3", a, b, c}, 2, "--record goes with a reader's file and --tstop"},
        {{"--peaks", "2", a, b, c}, 2, "fits nothing: not with --peaks"},
        {{"--peak", "1", a, b, c}, 2, "fits nothing: not with --peak"},
        {{"--plot", "out.png", a, b, c}, 2, "fits nothing: not with --plot"},
    };
    for (const TCase& t : cases) {
        std::vector<std::string> args{"--method", "tm-tstop"};
        args.insert(args.end(), t.args.begin(), t.args.end());
        const TCliResult r = Fit(args);
        SCOPED_TRACE(t.why);
        EXPECT_EQ(r.status, t.status) << r.err;
        EXPECT_EQ(r.err.find("tsc-fit: "), 0u) << r.err;
        EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(t.why), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // Dark curves: no maximum in any, each named, and no verdict.
    std::vector<std::string> dark{"--method", "tm-tstop"};
    for (std::size_t k = 0; k < 3; ++k)
        dark.push_back(Write("dark" + std::to_string(k) + ".csv", "T,I\n300,5\n350,5\n400,5\n450,5\n500,5\n550,5\n") +
                       ":" + FormatShortest(kTstops[k]));
    const TCliResult r = Fit(dark);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("dark1.csv: no maximum stands clear of the noise: left out"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("only 0 of the 3 curves show a maximum"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}
