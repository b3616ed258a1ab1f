// SPDX-License-Identifier: MIT
// Reader files that are damaged, hold nothing to fit, or are very large,
// written into a scratch folder and run through tsc-fit as a process, with
// a limit on its address space and on its time: each ends with a clear
// message and the exit status that says what happened, never a silent
// success, a hang or memory far beyond the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ScratchFolder.h"
#include "tests/fit/BinBytes.h"

using namespace tsc;

namespace {

struct TRun {
    int status = -1;
    std::string out, err;
};

// tsc-fit with `args`, at most `seconds` and (where no sanitizer needs its
// shadow memory) `megabytes` of address space.
TRun RunFit(const TScratchFolder& scratch, const std::string& args, int seconds, int megabytes)
{
    const std::string out = scratch.Path() + "/out.txt", err = scratch.Path() + "/err.txt";
    std::string limit;
#ifndef TSC_SANITIZED
    limit = "ulimit -v " + std::to_string(megabytes * 1024) + "; ";
#else
    // A sanitized build runs several times slower: the limit still tells a
    // hang or quadratic work from a slow run.
    (void)megabytes;
    seconds *= 4;
#endif
    const std::string command = limit + "timeout -s KILL " + std::to_string(seconds) + " " + TSC_FIT_BINARY + " " +
                                args + " > " + out + " 2> " + err;
    const int raw = std::system(("sh -c '" + command + "'").c_str());
    TRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

std::string Xsyg(const std::string& records)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Sample name=\"probe\">\n  <Sequence position=\"1\">\n" +
           records + "  </Sequence>\n</Sample>\n";
}

// A record of `type` with a detector curve of `fields` per channel ("t,c"
// or a spectrum's "t,[...]") and, for TL, a heater curve of `heater` pairs.
std::string XsygRecord(const std::string& type, const std::string& detector, const std::string& heater)
{
    std::string r = "    <Record recordType=\"" + type + "\" sequenceStepNumber=\"1\">\n";
    r += "      <Curve curveType=\"measured\" detector=\"UVVIS\" curveDescripter=\"" +
         std::string(detector.find('[') != std::string::npos ? "t [s]; lambda [nm]; cts [1/ch]" : "t [s]; cts [1/ch]") +
         "\">" + detector + "</Curve>\n";
    if (!heater.empty())
        r += "      <Curve curveType=\"measured\" stimulator=\"heating element\" curveDescripter=\"t [s]; T [°C]\">" +
             heater + "</Curve>\n";
    return r + "    </Record>\n";
}

TBinRecordBytes Tl(std::vector<std::uint32_t> counts, float low = 20, float high = 220)
{
    TBinRecordBytes r;
    r.low = low;
    r.high = high;
    r.counts = std::move(counts);
    return r;
}

// Nothing to fit: exit 2 with the reason, and a TL record without a usable
// ramp never left out in silence.
TEST(DamagedFiles, NothingToFitIsNoSuccess)
{
    TScratchFolder scratch;
    std::string counts, rising, falling, spectrum;
    for (int k = 1; k <= 20; ++k) {
        counts += std::to_string(k) + "," + std::to_string(100 + k) + ";";
        rising += std::to_string(k) + "," + std::to_string(20 + 5 * k) + ";";
        falling += std::to_string(k) + "," + std::to_string(300 - 5 * k) + ";";
        spectrum += std::to_string(k) + ",[1,2,3];";
    }
    // A glow peak near the middle of the ramp.
    std::vector<std::uint32_t> glow;
    for (int i = 0; i < 100; ++i)
        glow.push_back(static_cast<std::uint32_t>(5 + 900 * std::exp(-(i - 50) * (i - 50) / 120.0)));
    struct TCase {
        const char* name;
        std::string bytes;
        int status;
        std::string said;
    };
    const TCase cases[] = {
        {"zero-data.binx", BinRecord(Tl({})) + BinRecord(Tl({})), 2, "no glow curve to fit among its 2 records"},
        {"irsl.xsyg", Xsyg(XsygRecord("IRSL", counts, "")), 2, "no glow curve to fit among its 1 record"},
        {"spectrum.xsyg", Xsyg(XsygRecord("TL", spectrum, rising)), 2, "a spectrum"},
        {"cooling.xsyg", Xsyg(XsygRecord("TL", counts, falling)), 2, "record 1 (TL) left out"},
        {"nan-heater.xsyg", Xsyg(XsygRecord("TL", counts, "1,nan;2,nan;")), 2,
         "record 1 (TL) left out: line 6: <Curve> of the heating element"},
        {"inverted.binx", BinRecord(Tl(glow, 220, 20)) + BinRecord(Tl(glow)), 0, "record 1 (TL) left out: LOW 220"},
        {"flat.binx", BinRecord(Tl(glow, 20, 20)), 2, "make no heating ramp"},
    };
    for (const TCase& c : cases) {
        const std::string path = scratch.Write(c.name, c.bytes);
        const TRun run = RunFit(scratch, path + " --peaks 1", 60, 1024);
        EXPECT_EQ(run.status, c.status) << c.name << '\n' << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << '\n' << run.err;
        if (c.status != 0) {
            EXPECT_EQ(run.out, "") << c.name;
        }
    }
}

// Large files in bounded time and memory: 20,000 records of one run and
// ramp (each a candidate duplicate of every other), and an XSYG file of a
// million empty records (26 MB) in a quarter of a gigabyte.
TEST(DamagedFiles, LargeFilesInBoundedTimeAndMemory)
{
    TScratchFolder scratch;
    std::string bin;
    std::vector<std::uint32_t> counts(50, 100);
    for (int k = 0; k < 20000; ++k) {
        counts.back() = static_cast<std::uint32_t>(k);
        bin += BinRecord(Tl(counts));
    }
    const std::string binPath = scratch.Write("one-run.binx", bin);
    const TRun list = RunFit(scratch, "--list " + binPath, 60, 512);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("record 20000  TL"), std::string::npos);

    std::string records;
    for (int k = 0; k < 1000000; ++k)
        records += "<Record recordType=\"TL\"/>\n";
    const std::string xsyg = scratch.Write("many.xsyg", Xsyg(records));
    records.clear();
    const TRun many = RunFit(scratch, "--list " + xsyg, 60, 256);
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_NE(many.out.find("record 1000000  TL"), std::string::npos) << many.err;
    const TRun fit = RunFit(scratch, xsyg, 60, 256);
    EXPECT_EQ(fit.status, 2) << fit.err;
    EXPECT_NE(fit.err.find("999990 more TL records left out"), std::string::npos) << fit.err;
}

} // namespace
