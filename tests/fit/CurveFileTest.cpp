// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fit/BinBytes.h"
#include "fit/BinFile.h"
#include "fit/CurveFile.h"
#include "fit/XsygFile.h"

using namespace tsc;

namespace {

bool HasNote(const TCurveRecord& r, const std::string& part)
{
    for (const std::string& note : r.Curve().notes)
        if (note.find(part) != std::string::npos)
            return true;
    return false;
}

// The sample's and the comment's text as a damaged or careless writer leaves
// it: a length byte beyond the field is cut to the field (the next field's
// bytes are not read as text), control characters become spaces, trailing
// spaces go.
TEST(BinFile, SampleAndCommentTextWhateverTheirBytes)
{
    struct TCase {
        const char* name;
        std::string comment;
        int length;
        std::string read;
    };
    const std::string eighty(80, 'x');
    const TCase cases[] = {
        {"empty", "", -1, ""},
        {"length beyond the field", eighty, 255, eighty},
        {"length shorter than the text", "abcdef", 3, "abc"},
        {"tabs and a newline", "a\tb\nc", -1, "a b c"},
        {"trailing spaces and NULs", std::string("run 2  \0\0", 9), -1, "run 2"},
    };
    for (const TCase& c : cases)
        for (int version : {3, 6, 8}) {
            TBinRecordBytes written;
            written.version = version;
            written.counts = {1, 2};
            written.comment = c.comment;
            written.commentLength = c.length;
            const TBinFile file = ReadBinFile(BinRecord(written));
            ASSERT_EQ(file.records.size(), 1u) << c.name;
            EXPECT_EQ(file.records[0].comment, c.read) << c.name << ", version " << version;
        }
    // The sample's field ends where the comment's length byte begins.
    for (int version : {3, 6, 8}) {
        TBinRecordBytes written;
        written.version = version;
        written.counts = {1};
        written.sample = "BT 607";
        written.sampleLength = 200;
        written.comment = "zzz";
        const TBinFile file = ReadBinFile(BinRecord(written));
        ASSERT_EQ(file.records.size(), 1u);
        EXPECT_EQ(file.records[0].sample, "BT 607") << version;
        EXPECT_EQ(file.records[0].comment, "zzz") << version;
    }
}

// Every version reads its own fields: position, run, sample, comment, ramp,
// rate, irradiation time and (from version 5) dose rate, counts, and
// the channel temperatures at the channel centres (LOW 20, HIGH 60 degC in
// 4 channels: 25, 35, 45, 55 degC).
TEST(BinFile, EveryVersion)
{
    for (int version = 3; version <= 8; ++version) {
        TBinRecordBytes written;
        written.version = version;
        written.position = 7;
        written.run = 3;
        written.low = 20;
        written.high = 60;
        written.rate = 2;
        written.counts = {5, 0, 4000000000u, 17};
        written.sample = "BT 607";
        written.comment = "SAR \xb5-dose";
        written.irradiationTime = 120;
        written.doseRate = 0.125f;
        const TBinFile file = ReadBinFile(BinRecord(written));
        ASSERT_EQ(file.records.size(), 1u) << version;
        EXPECT_TRUE(file.problems.empty()) << version;
        const TCurveRecord& r = file.records[0];
        EXPECT_EQ(r.version, version);
        EXPECT_EQ(r.type, "TL");
        EXPECT_EQ(r.position, 7) << version;
        EXPECT_EQ(r.run, 3) << version;
        EXPECT_EQ(r.sample, "BT 607") << version;
        EXPECT_EQ(r.comment, "SAR \u00b5-dose") << version; // Latin-1 into UTF-8
        EXPECT_EQ(r.points, 4u);
        EXPECT_DOUBLE_EQ(r.lowK, 293.15);
        EXPECT_DOUBLE_EQ(r.highK, 333.15);
        EXPECT_DOUBLE_EQ(r.rate, 2);
        EXPECT_DOUBLE_EQ(r.irradiationTime, 120) << version;
        if (version >= 5)
            EXPECT_DOUBLE_EQ(r.Dose(), 15) << version;
        else
            EXPECT_TRUE(std::isnan(r.doseRate)) << version; // BIN has no dose rate
        ASSERT_TRUE(r.glowCurve) << version;
        EXPECT_TRUE(r.Curve().wholeCounts);
        const std::vector<double> T{298.15, 308.15, 318.15, 328.15}, I{5, 0, 4e9, 17};
        ASSERT_EQ(r.Curve().T.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(r.Curve().T[i], T[i], 1e-9) << version << " channel " << i + 1;
            EXPECT_EQ(r.Curve().I[i], I[i]) << version << " channel " << i + 1;
        }
    }
}

// A reader writes 0 for a measurement with no irradiation before it; that,
// and a time or rate that is no number, leave the dose unknown, not 0 Gy.
TEST(BinFile, DoseUnknownUnlessGiven)
{
    const struct {
        float time, rate;
    } cases[] = {{0, 0.1f}, {-5, 0.1f}, {NAN, 0.1f}, {100, 0}, {100, INFINITY}};
    for (const auto& c : cases) {
        TBinRecordBytes written;
        written.counts = {1, 2, 3};
        written.irradiationTime = c.time;
        written.doseRate = c.rate;
        const TBinFile file = ReadBinFile(BinRecord(written));
        ASSERT_EQ(file.records.size(), 1u);
        EXPECT_TRUE(std::isnan(file.records[0].Dose())) << c.time << " s at " << c.rate << " Gy/s";
    }
}

TBinRecordBytes Tl(int version, std::vector<std::uint32_t> counts, int position = 1)
{
    TBinRecordBytes r;
    r.version = version;
    r.counts = std::move(counts);
    r.position = position;
    return r;
}

// What a damaged or unusual file gives: the records in order (type, points,
// whether a glow curve) and the problems (record, byte offset, a word of the
// reason).
TEST(BinFile, DamagedAndUnusualFiles)
{
    const std::string v3 = BinRecord(Tl(3, {1, 2, 3})), v8 = BinRecord(Tl(8, {4, 5, 6}, 2));
    TBinRecordBytes roi;
    roi.recordType = 128;
    roi.roiDefinitions = 2;
    TBinRecordBytes osl = Tl(6, {9, 8, 7});
    osl.lumType = 1;
    TBinRecordBytes longer = Tl(5, {1, 2, 3});
    longer.lengthChange = 40;
    TBinRecordBytes huge = Tl(7, {1, 2, 3});
    huge.lengthChange = 1 << 30;
    const std::string bad(300, '\x01');

    struct TRecordSeen {
        std::string type;
        std::size_t points;
        bool glow;
    };
    struct TProblemSeen {
        int record;
        std::size_t at;
        std::string word;
    };
    struct TCase {
        const char* name;
        std::string bytes;
        std::vector<TRecordSeen> records;
        std::vector<TProblemSeen> problems;
    };
    const TCase cases[] = {
        {"mixed versions", v3 + v8 + BinRecord(Tl(5, {7})), {{"TL", 3, true}, {"TL", 3, true}, {"TL", 1, true}}, {}},
        {"ROI between TL", v8 + BinRecord(roi) + v3, {{"TL", 3, true}, {"ROI", 2, false}, {"TL", 3, true}}, {}},
        {"OSL", BinRecord(osl), {{"OSL", 3, false}}, {}},
        {"zero-length record", BinRecord(Tl(8, {})) + v3, {{"TL", 0, false}, {"TL", 3, true}}, {}},
        {"truncated in the data",
         v3 + v8.substr(0, v8.size() - 5),
         {{"TL", 3, true}, {"TL", 1, true}},
         {{2, v3.size(), "ends inside the record"}}},
        {"truncated in the header", v3 + v8.substr(0, 100), {{"TL", 3, true}}, {{2, v3.size(), "inside the header"}}},
        {"length field too long", BinRecord(longer) + v3, {{"TL", 3, true}, {"TL", 3, true}}, {{1, 0, "LENGTH"}}},
        {"length field beyond the file",
         v8 + BinRecord(huge) + v3,
         {{"TL", 3, true}, {"TL", 3, true}, {"TL", 3, true}},
         {{2, v8.size(), "LENGTH"}}},
        {"garbage between records",
         v3 + bad + v8,
         {{"TL", 3, true}, {"TL", 3, true}},
         {{2, v3.size(), "bytes " + std::to_string(v3.size()) + " to " + std::to_string(v3.size() + 299)}}},
        {"garbage at the end", v3 + bad, {{"TL", 3, true}}, {{2, v3.size(), "last 300 bytes"}}},
    };
    for (const TCase& c : cases) {
        const TBinFile file = ReadBinFile(c.bytes);
        ASSERT_EQ(file.records.size(), c.records.size()) << c.name;
        for (std::size_t k = 0; k < c.records.size(); ++k) {
            const TCurveRecord& r = file.records[k];
            EXPECT_EQ(r.type, c.records[k].type) << c.name << " record " << k + 1;
            EXPECT_EQ(r.glowCurve ? r.Curve().T.size() : r.points, c.records[k].points)
                << c.name << " record " << k + 1;
            EXPECT_EQ(r.glowCurve, c.records[k].glow) << c.name << " record " << k + 1;
        }
        ASSERT_EQ(file.problems.size(), c.problems.size()) << c.name;
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            EXPECT_EQ(file.problems[k].record, c.problems[k].record) << c.name;
            EXPECT_EQ(file.problems[k].at, c.problems[k].at) << c.name;
            EXPECT_NE(file.problems[k].what.find(c.problems[k].word), std::string::npos)
                << c.name << ": " << file.problems[k].what;
        }
    }
}

// Records are numbered in file order, damaged ones included, so a record's
// number is the same whatever else in the file is broken.
TEST(BinFile, NumbersCountDamagedRecords)
{
    const std::string v3 = BinRecord(Tl(3, {1, 2, 3}));
    const TBinFile file = ReadBinFile(v3 + std::string(50, '\x09') + v3);
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].number, 1);
    EXPECT_EQ(file.records[1].number, 3);
    EXPECT_EQ(file.records[1].offset, v3.size() + 50);
}

TEST(BinFile, TruncatedRecordKeepsItsWholeChannels)
{
    const std::string v8 = BinRecord(Tl(8, {10, 20, 30, 40}));
    const TBinFile file = ReadBinFile(v8.substr(0, v8.size() - 6));
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.records[0].Curve().I, (std::vector<double>{10, 20}));
    EXPECT_TRUE(HasNote(file.records[0], "after channel 2 of 4"));
}

TEST(BinFile, DuplicatedRecordsAreNoted)
{
    const std::string a = BinRecord(Tl(8, {1, 2, 3})), b = BinRecord(Tl(8, {1, 2, 3}, 2));
    const TBinFile file = ReadBinFile(a + a + b);
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_TRUE(HasNote(file.records[1], "same measurement as record 1"));
    EXPECT_FALSE(HasNote(file.records[2], "same measurement"));
}

TEST(BinFile, RampsThatAreNoRamp)
{
    struct TCase {
        float low, high, rate;
        bool glow;
        std::string note;
    };
    const TCase cases[] = {
        {100, 100, 5, false, "no heating ramp"},  {200, 100, 5, false, "no heating ramp"},
        {-300, 100, 5, false, "no heating ramp"}, {0, 1e-30F, 5, false, "too short to tell its channels apart"},
        {20, 100, 0, true, "no heating rate"},
    };
    for (const TCase& c : cases) {
        TBinRecordBytes written = Tl(8, {1, 2, 3});
        written.low = c.low;
        written.high = c.high;
        written.rate = c.rate;
        const TBinFile file = ReadBinFile(BinRecord(written));
        ASSERT_EQ(file.records.size(), 1u);
        EXPECT_EQ(file.records[0].glowCurve, c.glow) << c.low << ' ' << c.high;
        EXPECT_TRUE(HasNote(file.records[0], c.note)) << c.note;
    }
}

// An XSYG file of one sequence at position 4, its records given as XML.
std::string Xsyg(const std::string& records)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Sample name=\"s\">\n"
           "  <Sequence position=\"4\">\n" +
           records + "  </Sequence>\n</Sample>\n";
}

// A TL record: counts in 1 s channels for 14 s, the heater from 20 degC at
// 2 degC/s to 40 degC at 10 s, then held.
std::string TlRecord(const std::string& heaterType)
{
    std::string counts, heater;
    for (int t = 1; t <= 14; ++t)
        counts += std::to_string(t) + "," + std::to_string(10 * t) + ";";
    for (int t = 0; t <= 14; ++t)
        heater += std::to_string(t) + "," + std::to_string(t <= 10 ? 20 + 2 * t : 40) + ";";
    return "    <Record recordType=\"TL\" sequenceStepNumber=\"2\">\n"
           "      <Curve curveType=\"measured\" detector=\"UVVIS\" curveDescripter=\"t [s]; cts [1/ch]\">" +
           counts +
           "</Curve>\n"
           "      <Curve curveType=\"" +
           heaterType + "\" stimulator=\"heating element\" curveDescripter=\"t [s]; T [°C]\">" + heater +
           "</Curve>\n    </Record>\n";
}

// Each count at the heater's temperature in the middle of its channel
// (t - 0.5 s), the ramp only: channels 1 to 10 at 21, 23, ..., 39 degC.
TEST(XsygFile, TlRecordOnItsHeaterCurve)
{
    struct TCase {
        const char* heater;
        bool predefinedNote;
    };
    for (const TCase c : {TCase{"measured", false}, TCase{"predefined", true}}) {
        // A program that follows the user's locale (as the window does) may
        // print decimal commas; the record's curve stays the same.
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        const TXsygFile file = ReadXsygFile(Xsyg(TlRecord(c.heater)));
        std::setlocale(LC_NUMERIC, before.c_str());
        if (!comma)
            std::printf("note: no de_DE.UTF-8 locale here; read under the C locale only\n");
        ASSERT_EQ(file.records.size(), 1u) << c.heater;
        const TCurveRecord& r = file.records[0];
        EXPECT_EQ(r.type, "TL");
        EXPECT_EQ(r.position, 4);
        EXPECT_EQ(r.run, 2);
        EXPECT_EQ(r.points, 14u);
        ASSERT_TRUE(r.glowCurve) << c.heater;
        ASSERT_EQ(r.Curve().T.size(), 10u) << c.heater;
        for (std::size_t k = 0; k < 10; ++k) {
            EXPECT_NEAR(r.Curve().T[k], 273.15 + 21 + 2 * static_cast<double>(k), 1e-9) << k;
            EXPECT_EQ(r.Curve().I[k], 10.0 * static_cast<double>(k + 1)) << k;
        }
        EXPECT_TRUE(r.Curve().wholeCounts);
        EXPECT_NEAR(r.rate, 2, 1e-12);
        EXPECT_TRUE(HasNote(r, "4 channels after the ramp's top"));
        EXPECT_EQ(HasNote(r, "predefined heating program"), c.predefinedNote) << c.heater;
    }
}

// Other records are listed, not fitted; a spectrum is no glow curve.
TEST(XsygFile, OtherRecordsAreListed)
{
    const std::string records =
        "    <Record recordType=\"OSL\"><Curve curveType=\"measured\" detector=\"PMT\" "
        "curveDescripter=\"t [s]; cts [1/ch]\">0.1,5;0.2,4</Curve></Record>\n"
        "    <Record recordType=\"irradiation\"/>\n"
        "    <Record recordType=\"TL\"><Curve curveType=\"measured\" detector=\"Spectrometer\" "
        "curveDescripter=\"t [s]; wavelength [nm]; cts [1/ch]\">0.1,[1|2];0.2,[3|4]</Curve></Record>\n";
    const TXsygFile file = ReadXsygFile(Xsyg(records));
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_EQ(file.records[0].type, "OSL");
    EXPECT_EQ(file.records[0].points, 2u);
    EXPECT_EQ(file.records[1].type, "irradiation");
    EXPECT_EQ(file.records[2].points, 2u);
    for (const TCurveRecord& r : file.records)
        EXPECT_FALSE(r.glowCurve) << r.type;
    EXPECT_TRUE(HasNote(file.records[2], "spectrum"));
}

// A file that cannot be read names the element and the line; a record
// that cannot be read is a problem with its line, the others read on.
TEST(XsygFile, ErrorsNameTheElementAndLine)
{
    struct TCase {
        const char* name;
        std::string text;
        int line;
        std::string message;
    };
    const TCase cases[] = {
        {"broken XML", "<?xml version=\"1.0\"?>\n<Sample>\n  <Sequence>\n</Sample>\n", 4, "not well-formed XML"},
        {"no sequence", "<?xml version=\"1.0\"?>\n\n<Sample name=\"x\">\n</Sample>\n", 3, "<Sequence>"},
        {"no sample", "<?xml version=\"1.0\"?>\n<Other/>\n", 2, "<Sample>"},
    };
    for (const TCase& c : cases) {
        try {
            ReadXsygFile(c.text);
            ADD_FAILURE() << c.name << ": read";
        } catch (const ECurveError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    const std::string text = Xsyg("    <Record sequenceStepNumber=\"1\"/>\n" + TlRecord("measured") +
                                  "    <Record recordType=\"TL\"><Curve curveType=\"measured\" detector=\"PMT\" "
                                  "curveDescripter=\"t [s]; cts [1/ch]\">1,x</Curve></Record>\n");
    const TXsygFile file = ReadXsygFile(text);
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.records[0].number, 2);
    ASSERT_EQ(file.problems.size(), 2u);
    EXPECT_EQ(file.problems[0].record, 1);
    EXPECT_EQ(file.problems[0].at, 4u);
    EXPECT_NE(file.problems[0].what.find("recordType"), std::string::npos);
    EXPECT_EQ(file.problems[1].record, 3);
    EXPECT_EQ(file.problems[1].at, 9u);
}

// One entry point: the format told by content first, then by name.
TEST(CurveFile, FormatByContentAndName)
{
    const std::string bin = BinRecord(Tl(4, {1, 2, 3})), xml = Xsyg(TlRecord("measured"));
    const std::string text = "T,I\n300,1\n301,4\n302,2\n";
    struct TCase {
        const char* name;
        std::string bytes;
        TCurveFormat format;
        std::string type;
    };
    const TCase cases[] = {
        {"a.binx", bin, TCurveFormat::Bin, "TL"},
        {"renamed.csv", bin, TCurveFormat::Bin, "TL"},
        {"export.xml", xml, TCurveFormat::Xsyg, "TL"},
        {"curve.csv", text, TCurveFormat::Text, "curve"},
        {"curve.txt", "# comment\n" + text, TCurveFormat::Text, "curve"},
    };
    for (const TCase& c : cases) {
        const TCurveFile file = ReadCurveFile(c.name, c.bytes);
        EXPECT_EQ(file.format, c.format) << c.name;
        ASSERT_EQ(file.records.size(), 1u) << c.name;
        EXPECT_EQ(file.records[0].type, c.type) << c.name;
        EXPECT_TRUE(file.records[0].glowCurve) << c.name;
    }
    const TCurveFile text1 = ReadCurveFile("c.csv", text);
    EXPECT_EQ(text1.records[0].position, -1);
    EXPECT_TRUE(std::isnan(text1.records[0].rate));
    EXPECT_DOUBLE_EQ(text1.records[0].highK, 302);
    // A text file named as a reader file is refused as one.
    EXPECT_THROW(ReadCurveFile("a.bin", text), ECurveError);
    EXPECT_THROW(ReadCurveFile("a.xsyg", text), ECurveError);
    // Problems carry the record and byte offset.
    const TCurveFile damaged = ReadCurveFile("d.bin", bin + bin.substr(0, 280));
    ASSERT_EQ(damaged.problems.size(), 1u);
    EXPECT_EQ(damaged.problems[0].rfind("record 2 at byte " + std::to_string(bin.size()) + ": ", 0), 0u)
        << damaged.problems[0];
}

// The instruments' own files, where the development set is at hand.
TEST(CurveFile, InstrumentFiles)
{
    const std::filesystem::path folder = "/work/shared/glow-dev/files";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << folder << " is not here: the instruments' example files are not tried";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string name = entry.path().filename().string();
        try {
            const TCurveFile file = ReadCurveFile(name, bytes.str());
            for (const TCurveRecord& r : file.records) {
                if (r.glowCurve) {
                    EXPECT_GT(r.Curve().T.size(), 1u) << name << " record " << r.number;
                }
            }
            if (name.rfind("BINfile_V", 0) == 0) {
                EXPECT_EQ(file.records.size(), 2u) << name;
                EXPECT_TRUE(file.problems.empty()) << name;
            }
        } catch (const ECurveError& e) {
            // Only the broken examples are refused.
            EXPECT_TRUE(name.find("broken") != std::string::npos || name.find("no") != std::string::npos)
                << name << ": " << e.what();
        }
    }
}

} // namespace
