// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ScratchFolder.h"
#include "tests/cli/CliCapture.h"
#include "tests/fit/BinBytes.h"
#include "bench/SyntheticCurve.h"
#include "model/TrapLevels.h"
#include "cli/CurveBatch.h"
#include "cli/TscFitCli.h"

using namespace tsc;

namespace {

TCliResult Fit(const std::vector<std::string>& args)
{
    return CaptureCli([&](std::FILE* out, std::FILE* err) { return RunTscFitCli(args, out, err, "."); });
}

// A first-order glow peak at Tm (K) in whole counts, up to `height`, in 100
// channels from 50 to 250 degC heated at 2 degC/s.
std::vector<std::uint32_t> GlowCounts(double Tm, double height)
{
    const std::vector<double> T = EvenTemperatures(323.15 + 1, 323.15 + 199, 2);
    return WholeCounts(PeaksCurrent({{1, Tm, 1.0, 1}}, {323.15, 2, 1}, T), height);
}

TBinRecordBytes Record(int lumType, int run, std::vector<std::uint32_t> counts)
{
    TBinRecordBytes r;
    r.lumType = lumType;
    r.position = 3;
    r.run = run;
    r.low = 50;
    r.high = 250;
    r.rate = 2;
    r.counts = std::move(counts);
    return r;
}

class CurveBatchCli : public testing::Test {
protected:
    void SetUp() override
    {
        // A TL record, an OSL record, another TL record.
        binx_ =
            Write("run.binx", BinRecord(Record(0, 1, GlowCounts(400, 2000))) + BinRecord(Record(1, 2, {30, 20, 10})) +
                                  BinRecord(Record(0, 3, GlowCounts(430, 1000))));
        // The first peak's counts against 300 to 399 K.
        std::string text = "T,I\n";
        const std::vector<std::uint32_t> counts = GlowCounts(400, 2000);
        for (std::size_t i = 0; i < counts.size(); ++i)
            text += std::to_string(300 + i) + ',' + std::to_string(counts[i]) + '\n';
        text_ = Write("one.csv", text);
    }
    std::string Write(const std::string& name, const std::string& bytes) { return scratch_.Write(name, bytes); }
    TScratchFolder scratch_;
    const std::string folder_ = scratch_.Path();
    std::string binx_, text_;
};

// A run stopped part way (SIGINT or SIGTERM: every fit after it ends as
// cancelled): the curves fitted are reported, the rest are neither failed
// nor silent: one line says how many were not fitted, and the table marks
// them interrupted.
TEST_F(CurveBatchCli, AnInterruptedBatchSaysSo)
{
    TBatchOptions batch;
    batch.files = {binx_};
    batch.table = folder_ + "/table.csv";
    // Record 1 (2000 counts at the top) fitted, record 3 (1000) stopped.
    batch.fit = [](const TMeasuredCurve& curve, int threads) {
        if (*std::max_element(curve.I.begin(), curve.I.end()) < 1500)
            throw EFitCancelled();
        TDeconvolutionOptions options;
        options.peaks = 1;
        options.threads = threads;
        return Deconvolve(curve, options);
    };
    const TCliResult r = CaptureCli([&](std::FILE* out, std::FILE* err) { return RunCurveBatch(batch, out, err); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("record1.peak1.Tm "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("tsc-fit: interrupted: 1 of 2 curves not fitted"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cancelled"), std::string::npos) << r.err;
    const std::string table = ReadFile(*batch.table);
    EXPECT_NE(table.find(",converged,"), std::string::npos) << table;
    EXPECT_NE(table.find(",interrupted,"), std::string::npos) << table;
    EXPECT_EQ(table.find(",failed,"), std::string::npos) << table;
}

TEST_F(CurveBatchCli, ListsEveryRecord)
{
    const TCliResult one = Fit({"--list", binx_});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "record 1  TL  position 3  run 1  points 100  T 323.15..523.15 K  rate 2 K/s\n"
                       "record 2  OSL  position 3  run 2  points 3  T - K  rate - K/s\n"
                       "record 3  TL  position 3  run 3  points 100  T 323.15..523.15 K  rate 2 K/s\n");
    const TCliResult two = Fit({"--list", text_, binx_});
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out.substr(0, two.out.find('\n') + 1),
              text_ + ": record 1  curve  position -  run -  points 100  T 300..399 K  rate - K/s\n");
    EXPECT_NE(two.out.find(binx_ + ": record 3  TL"), std::string::npos) << two.out;
    // A damaged record is said with its number and offset; the rest listed.
    const std::string cut =
        Write("cut.binx", BinRecord(Record(1, 1, {1, 2})) + BinRecord(Record(1, 2, {1, 2})).substr(0, 300));
    const TCliResult damaged = Fit({"--list", cut});
    EXPECT_EQ(damaged.out.find("record 1  OSL"), 0u) << damaged.out;
    EXPECT_NE(damaged.err.find(cut + ": record 2 at byte 515: the file ends inside"), std::string::npos) << damaged.err;
}

// Which records are fitted and how their lines are named.
TEST_F(CurveBatchCli, RecordChoice)
{
    // Nothing to fit in a file is an error, and a TL record that holds no
    // ramp is named, never dropped in silence.
    const std::string osl = Write("osl.binx", BinRecord(Record(1, 1, {30, 20, 10})));
    TBinRecordBytes cold = Record(0, 1, GlowCounts(400, 2000));
    cold.high = cold.low;
    const std::string coldAndGood =
        Write("cold.binx", BinRecord(cold) + BinRecord(Record(0, 2, GlowCounts(400, 2000))));
    const std::string coldOnly = Write("cold-only.binx", BinRecord(cold));
    struct TCase {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> present, absent;
        std::string error;
    };
    const TCase cases[] = {
        {{binx_}, 0, {"record1.peaks 1 -\n", "record3.peaks 1 -\n"}, {"record2."}, ""},
        {{binx_, "--record", "3"}, 0, {"record3.peak1.Tm 4"}, {"record1."}, ""},
        {{binx_, "--record", "2"}, 2, {}, {"record"}, ": record 2 (OSL, 3 points) is no glow curve"},
        {{binx_, "--record", "9,1"}, 2, {"record1.peaks 1 -\n"}, {"record9"}, ": no record 9"},
        {{text_, binx_, "--record", "1", "--peaks", "1"}, 0, {binx_ + ":record1.peaks 1", text_ + ":peaks 1"}, {}, ""},
        {{osl}, 2, {}, {"peak"}, osl + ": no glow curve to fit among its 1 record"},
        {{coldAndGood}, 0, {"record2.peaks 1"}, {"record1."}, coldAndGood + ": record 1 (TL) left out: LOW "},
        {{coldOnly}, 2, {}, {"peak"}, coldOnly + ": no glow curve to fit"},
        {{coldOnly, "--record", "1"}, 2, {}, {"peak"}, ": record 1 (TL, 100 points) is no glow curve to fit: LOW "},
    };
    for (const TCase& c : cases) {
        const TCliResult r = Fit(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << '\n' << r.err;
        for (const std::string& line : c.present)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << '\n' << r.out;
        for (const std::string& text : c.absent)
            EXPECT_EQ(r.out.find(text), std::string::npos) << text << '\n' << r.out;
        if (!c.error.empty()) {
            const std::string error = c.error.front() == ':' ? c.args[0] + c.error : c.error;
            EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
        }
    }
}

// The table: one row per curve and peak; a curve that cannot be fitted is
// its own row, named on standard error, and the others go on.
TEST_F(CurveBatchCli, TableOfEveryCurve)
{
    const std::string zeros = Write("zeros.binx", BinRecord(Record(0, 7, std::vector<std::uint32_t>(100, 0))));
    const std::string table = folder_ + "/table.csv";
    const TCliResult r = Fit({binx_, zeros, "--table", table});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tsc-fit: " + zeros + ": no reading is above 0"), std::string::npos) << r.err;
    std::ifstream in(table);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "file,record,position,run,heating_rate,peaks,FOM,status,peak,Tm,Tm_stderr,Im,Et,Et_stderr,Vt,"
                       "b,charge,level");
    EXPECT_EQ(rows[1].rfind(binx_ + ",1,3,1,2,1,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind(binx_ + ",3,3,3,2,1,", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3], zeros + ",1,3,7,2,,,failed,,,,,,,,,,");
    for (std::size_t k = 1; k < 3; ++k) {
        std::vector<std::string> fields;
        std::stringstream row(rows[k]);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 18u) << rows[k];
        EXPECT_EQ(fields[8], "1");
        EXPECT_NEAR(std::stod(fields[9]), k == 1 ? 400 : 430, 1) << rows[k];
        EXPECT_NEAR(std::stod(fields[12]), 1.0, 0.02) << rows[k];
        EXPECT_EQ(fields[15], "1");
        // Each record's one peak, 30 K apart: two trap levels.
        EXPECT_EQ(fields[17], k == 1 ? "1" : "2");
    }
}

} // namespace

namespace {

// A glow peak on a rising black-body glow, and the glow alone (the second
// heating): with the glow subtracted the one peak is found at its place.
TEST_F(CurveBatchCli, MeasuredBackgroundSubtracted)
{
    const std::vector<std::uint32_t> peak = GlowCounts(420, 3000);
    std::vector<std::uint32_t> both, glow;
    for (std::size_t i = 0; i < peak.size(); ++i) {
        glow.push_back(
            static_cast<std::uint32_t>(std::lround(5 + 2000 * std::exp((static_cast<double>(i) - 99) / 12))));
        both.push_back(peak[i] + glow[i]);
    }
    const std::string run = Write("sar.binx", BinRecord(Record(0, 1, both)) + BinRecord(Record(0, 2, glow)));
    const std::string second = Write("second.binx", BinRecord(Record(1, 1, {1})) + BinRecord(Record(0, 2, glow)));
    const std::string table = Write("old-table.csv", "an earlier table\n");
    struct TCase {
        std::vector<std::string> args;
        int status;
        std::string present, error;
    };
    const TCase cases[] = {
        {{run, "--subtract-record", "2", "--peaks", "1"}, 0, "record1.subtracted record2 -\n", ""},
        {{run, "--record", "1", "--subtract", second + ":2", "--peaks", "1"},
         0,
         "record1.subtracted " + second + ":2 -\n",
         ""},
        {{run, "--record", "1", "--subtract", second, "--peaks", "1"}, 0, "record1.subtracted " + second + " -\n", ""},
        {{run, "--subtract-record", "5"}, 2, "", run + ": no glow curve record 5 to subtract"},
        {{run, "--subtract", run}, 2, "", run + " holds 2 glow curves: name the background as " + run + ":RECORD"},
        {{run, "--subtract", folder_ + "/none.binx", "--table", table}, 2, "", "none.binx"},
    };
    for (const TCase& c : cases) {
        const TCliResult r = Fit(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[2] << '\n' << r.err;
        if (!c.present.empty()) {
            EXPECT_NE(r.out.find(c.present), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("record2."), std::string::npos) << r.out;
            const std::size_t at = r.out.find("record1.peak1.Tm ");
            ASSERT_NE(at, std::string::npos) << r.out;
            EXPECT_NEAR(std::stod(r.out.substr(at + 17)), 420, 1) << r.out;
        }
        if (!c.error.empty()) {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            // A background that cannot be subtracted leaves nothing fitted
            // without it, and no table written over the old one.
            EXPECT_EQ(r.out.find("peak1"), std::string::npos) << r.out;
        }
    }
    EXPECT_EQ(ReadFile(table), "an earlier table\n");
}

} // namespace
