// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fit/MeasuredCurve.h"

using namespace tsc;

namespace {

// Curves as programs and people write them: each gives T = 300, 301, 302 and
// I = 1.5, 2.5, 0.5.
TEST(ReadMeasuredCurve, ReadsTheUsualFormats)
{
    struct TCase {
        const char* name;
        std::string text;
        TReadOptions options;
    };
    const TCase cases[] = {
        {"comma, header", "T,I\n300,1.5\n301,2.5\n302,0.5\n", {}},
        {"no header", "300,1.5\n301,2.5\n302,0.5", {}},
        {"CRLF, spaces", "T , I\r\n 300 , 1.5 \r\n301,2.5\r\n302,0.5\r\n", {}},
        {"semicolon, decimal comma", "T;I\n300;1,5\n301;2,5\n302;0,5\n", {}},
        {"tab", "temperature\tcurrent\n300\t1.5\n301\t2.5\n302\t0.5\n", {}},
        {"whitespace", "# a comment\n  300   1.5\n\n301 2.5\n302\t0.5\n", {}},
        {"R write.csv with row names", "\"\",\"T\",\"I\"\n\"1\",300,1.5\n\"2\",301,2.5\n\"3\",302,0.5\n", {}},
        {"pandas with index", ",T,I\n0,300,1.5\n1,301,2.5\n2,302,0.5\n", {}},
        {"quoted numbers", "\"T\",\"I\"\n\"300\",\"1.5\"\n\"301\",\"2.5\"\n\"302\",\"0.5\"\n", {}},
        {"comments between", "T,I\n300,1.5\n# pause\n301,2.5\n302,+0.5e0\n", {}},
        {"text column skipped", "when,T,I\n10:00,300,1.5\n10:01,301,2.5\n10:02,302,0.5\n", {}},
        {"chosen columns", "x,I,T\n9,1.5,300\n9,2.5,301\n9,0.5,302\n", {3, 2, false}},
        {"Celsius", "T,I\n26.85,1.5\n27.85,2.5\n28.85,0.5\n", {std::nullopt, std::nullopt, true}},
    };
    for (const TCase& c : cases) {
        try {
            const TMeasuredCurve curve = ReadMeasuredCurve(c.text, c.options);
            ASSERT_EQ(curve.T.size(), 3u) << c.name;
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(curve.T[i], 300 + static_cast<double>(i), 1e-9) << c.name;
            EXPECT_EQ(curve.I, (std::vector<double>{1.5, 2.5, 0.5})) << c.name;
            EXPECT_TRUE(curve.readings.empty()) << c.name;
            EXPECT_TRUE(curve.notes.empty()) << c.name << ": " << curve.notes.front();
        } catch (const ECurveError& e) {
            ADD_FAILURE() << c.name << ": line " << e.Line() << ": " << e.what();
        }
    }
}

// Unusable input is refused with the line it was found on.
TEST(ReadMeasuredCurve, RefusesUnusableInputWithItsLine)
{
    struct TCase {
        std::string text;
        int line;
        const char* message;
        TReadOptions options;
    };
    const TCase cases[] = {
        {"", 0, "no data", {}},
        {"# only a comment\n\n", 0, "no data", {}},
        {"T,I\n", 0, "no data", {}},
        {"T,I\n300,1\n301,abc\n", 3, "not a finite number: 'abc'", {}},
        {"T,I\n300,1\n301,nan\n", 3, "not a finite number", {}},
        {"T,I\n300,1\n301,inf\n", 3, "not a finite number", {}},
        {"T,I\n300,1\n301,1e400\n", 3, "not a finite number", {}},
        // A first row of number-like fields is data, not a header to drop.
        {"nan,1\n300,2\n301,3\n", 1, "column 1 is not a finite number: 'nan'", {}},
        {"300,inf\n301,2\n302,3\n", 1, "column 2 is not a finite number: 'inf'", {}},
        {"300;1e400\n301;2\n302;3\n", 1, "column 2 is not a finite number: '1e400'", {}},
        {"300,-inf\n301,2\n302,3\n", 1, "column 2 is not a finite number", {2, 1, false}},
        // A fall and a rise again: a second heating in one file.
        {"T,I\n300,1\n340,2\n341,3\n304,4\n313,5\n",
         6,
         "the temperature rises again by 9 K after falling from 341 K (a second heating ramp",
         {}},
        {"300,1\n320,2\n309,3\n305,3\n330,3\n", 5, "rises again by 25 K", {}},
        {"300,1\n301\n", 2, "no column 2", {}},
        {"T\n300\n301\n", 2, "fewer than two numbers", {}},
        {"T,I\n-5,1\n", 2, "not above 0 K", {}},
        {"T,I\n-300,1\n", 2, "not above 0 K", {std::nullopt, std::nullopt, true}},
        {std::string("300,1\n30\0,1\n", 12), 2, "NUL", {}},
        {"a,b,c\n1,2,3\n", 2, "no column 5", {5, 1, false}},
        // A header as long as the data lines, a chosen column beyond both.
        {"\" c\n26.85 1\n", 2, "no column 4", {4, 4, false}},
    };
    for (const TCase& c : cases) {
        try {
            ReadMeasuredCurve(c.text, c.options);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ECurveError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// "T,I" lines of a file, one per (temperature, signal) pair.
std::string Lines(const std::vector<std::pair<double, double>>& points)
{
    std::string text;
    for (const auto& [T, I] : points)
        text += std::to_string(T) + "," + std::to_string(I) + "\n";
    return text;
}

// A ramp from 300 K in 1 K steps with `each` readings at every degree (signal
// 10 x the step), then `hold` readings at the last degree's temperature.
std::string WholeDegreeRamp(int degrees, int each, int hold)
{
    std::vector<std::pair<double, double>> points;
    for (int d = 0; d < degrees; ++d)
        for (int k = 0; k < each; ++k)
            points.emplace_back(300 + d, 10 * d + k);
    for (int k = 0; k < hold; ++k)
        points.emplace_back(300 + degrees - 1, 1000 - k);
    return Lines(points);
}

// A dense ramp: `count` readings from 300 K, `step` K apart.
std::string DenseRamp(int count, double step)
{
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < count; ++k)
        points.emplace_back(300 + step * k, k);
    return Lines(points);
}

// Temperatures as TL readers log them: jitter, whole degrees, the heater's
// overshoot at the start and a hold at the end of the ramp.  Each file gives
// the points as read, the readings each stands for (empty: one each) and a
// phrase of each note, in order.
TEST(ReadMeasuredCurve, TakesTemperaturesAsInstrumentsLogThem)
{
    struct TCase {
        const char* name;
        std::string text;
        std::vector<double> T, I;
        std::vector<int> readings;
        std::vector<std::string> notes;
    };
    const TCase cases[] = {
        {"jitter",
         "T,I\n300,1\n301,2\n300.6,3\n302,4\n303,5\n302.7,6\n",
         {300, 300.6, 301, 302, 302.7, 303},
         {1, 3, 2, 4, 6, 5},
         {},
         {"2 points reordered by temperature (the temperature falls back by up to 0.4 K"}},
        {"one point 0.8 K below the one before",
         "300,1\n301,2\n300.2,3\n302,4\n",
         {300, 300.2, 301, 302},
         {1, 3, 2, 4},
         {},
         {"1 point reordered by temperature (the temperature falls back by up to 0.8 K"}},
        {"a point 1 K back", "300,1\n302,1\n301,1\n", {300, 301, 302}, {1, 1, 1}, {}, {"1 point reordered"}},
        {"overshoot of 3.5 K at the start",
         "303.5,9\n300,1\n301,2\n302,3\n304,5\n305,4\n",
         {300, 301, 302, 303.5, 304, 305},
         {1, 2, 3, 9, 5, 4},
         {},
         {"3 points reordered by temperature (the temperature falls back by up to 3.5 K"}},
        {"two readings at one temperature", "300,1\n300,2\n", {300}, {1.5}, {2}, {"2 readings at repeated"}},
        {"readings near the largest double", "300,1e308\n300,1.5e308\n", {300}, {1.25e308}, {2}, {"2 readings"}},
        {"whole degrees",
         "300,1\n300,3\n301,4\n301,6\n301,8\n302,5\n303,2\n",
         {300, 301, 302, 303},
         {2, 6, 5, 2},
         {2, 3, 1, 1},
         {"5 readings at repeated temperatures merged into 2 points"}},
        {"jittering whole degrees",
         "301,2\n300,4\n301,6\n302,1\n301,4\n302,3\n",
         {300, 301, 302},
         {4, 4, 2},
         {1, 3, 2},
         {"2 points reordered", "5 readings at repeated temperatures merged into 2 points"}},
        {"a hold at the end",
         Lines({{300, 1},
                {301, 2},
                {302, 3},
                {303, 4},
                {304, 5},
                {305, 6},
                {306, 7},
                {307, 8},
                {308, 9},
                {309, 10},
                {310.2, 9},
                {309.9, 8},
                {310.1, 7},
                {310, 6},
                {309.8, 5},
                {310.1, 4},
                {310, 3}}),
         {300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310.2},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9},
         {},
         {"a hold at 310.2 K ends the ramp: 6 readings after its first left out"}},
        {"the last degree of a whole-degree log is no hold",
         WholeDegreeRamp(6, 4, 2),
         {300, 301, 302, 303, 304, 305},
         {1.5, 11.5, 21.5, 31.5, 41.5, (4 * 51.5 + 1000 + 999) / 6},
         {4, 4, 4, 4, 4, 6},
         {"26 readings at repeated temperatures merged into 6 points"}},
        {"the last half kelvin of a dense ramp is no hold", DenseRamp(2001, 0.005), {}, {}, {}, {}},
        // The 4 K step back is an overshoot until the fall goes on past 8 K.
        {"the heater cooling after the ramp",
         "300,1\n301,2\n302,3\n303,4\n299,3\n290,2\n285,1\n286,1\n",
         {300, 301, 302, 303},
         {1, 2, 3, 4},
         {},
         {"4 readings after the ramp's highest temperature (303 K), cooling to 285 K, left out"}},
        {"a reading too small for a double", "300,1\n301,1e-999\n302,-0.0e-400\n", {300, 301, 302}, {1, 0, 0}, {}, {}},
        {"a hold in a whole-degree log",
         WholeDegreeRamp(6, 2, 20),
         {300, 301, 302, 303, 304, 305},
         {0.5, 10.5, 20.5, 30.5, 40.5, 50},
         {2, 2, 2, 2, 2, 1},
         {"a hold at 305 K ends the ramp: 21 readings after its first left out",
          "10 readings at repeated temperatures merged into 5 points"}},
    };
    for (const TCase& c : cases) {
        try {
            const TMeasuredCurve curve = ReadMeasuredCurve(c.text);
            if (c.T.empty()) { // every reading kept as it was
                EXPECT_EQ(curve.T.size(), static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '\n')));
                EXPECT_TRUE(curve.notes.empty()) << c.name << ": " << curve.notes.front();
                continue;
            }
            ASSERT_EQ(curve.T.size(), c.T.size()) << c.name;
            for (std::size_t i = 0; i < c.T.size(); ++i) {
                EXPECT_NEAR(curve.T[i], c.T[i], 1e-9) << c.name << " T " << i;
                EXPECT_NEAR(curve.I[i], c.I[i], 1e-9 + 1e-12 * std::fabs(c.I[i])) << c.name << " I " << i;
            }
            EXPECT_EQ(curve.readings, c.readings) << c.name;
            ASSERT_EQ(curve.notes.size(), c.notes.size()) << c.name;
            for (std::size_t k = 0; k < c.notes.size(); ++k)
                EXPECT_NE(curve.notes[k].find(c.notes[k]), std::string::npos) << c.name << ": " << curve.notes[k];
        } catch (const ECurveError& e) {
            ADD_FAILURE() << c.name << ": line " << e.Line() << ": " << e.what();
        }
    }
}

// Counts: every reading a whole number >= 0, also where merged points have
// a mean that is not.
// A dense ramp is merged into bins of equal width, each the mean of its
// readings: on a signal linear in the temperature every bin's mean lies on
// the same line, and no reading is lost from the counts.
TEST(ReadMeasuredCurve, MergesADenseRampIntoBins)
{
    struct TCase {
        int count;
        double step;  // K between readings
        double width; // K, the bins' width
        bool binned;
    };
    const TCase cases[] = {
        {4000, 0.025, 0, false},            // few enough points: kept
        {10001, 0.01, 0.05, true},          // 100 K in 2000 bins
        {200001, 0.01, 300 / 1120.0, true}, // 2000 K: bins no wider than T/1120
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.count);
        const TMeasuredCurve curve = ReadMeasuredCurve(DenseRamp(c.count, c.step));
        if (!c.binned) {
            EXPECT_EQ(curve.T.size(), static_cast<std::size_t>(c.count));
            EXPECT_TRUE(curve.notes.empty());
            continue;
        }
        const double range = c.step * (c.count - 1);
        EXPECT_NEAR(static_cast<double>(curve.T.size()), range / c.width, 2);
        ASSERT_EQ(curve.readings.size(), curve.T.size());
        EXPECT_EQ(std::accumulate(curve.readings.begin(), curve.readings.end(), 0), c.count);
        for (std::size_t i = 0; i < curve.T.size(); ++i) {
            EXPECT_NEAR(curve.I[i], (curve.T[i] - 300) / c.step, 1e-6 * c.count);
            if (i > 0) {
                EXPECT_LT(curve.T[i] - curve.T[i - 1], 2 * c.width);
            }
        }
        ASSERT_EQ(curve.notes.size(), 1u);
        EXPECT_NE(curve.notes[0].find(std::to_string(c.count) + " points of a dense ramp merged into"),
                  std::string::npos)
            << curve.notes[0];
    }
}

TEST(ReadMeasuredCurve, TellsWholeCounts)
{
    const std::pair<const char*, bool> cases[] = {
        {"300,0\n301,5\n302,12\n", true}, {"300,1\n300,2\n301,3\n", true}, {"300,1e3\n301,2.0\n", true},
        {"300,0.5\n301,5\n", false},      {"300,-1\n301,5\n", false},      {"300,3\n301,2\n302,1e-3\n", false},
        {"T;I\n300;1,5\n301;2\n", false},
    };
    for (const auto& [text, counts] : cases)
        EXPECT_EQ(ReadMeasuredCurve(text).wholeCounts, counts) << text;
}

// The signal column keeps its header name, for the picture's axis.
TEST(ReadMeasuredCurve, KeepsTheSignalColumnsName)
{
    struct TCase {
        std::string text;
        TReadOptions options;
        std::string name;
    };
    const TCase cases[] = {
        {"T,I\n300,1\n", {}, "I"},
        {"\"T (K)\",\"TL (counts)\"\n300,1\n", {}, "TL (counts)"},
        {"temperature\tsignal\n300\t1\n", {}, "signal"},
        {",T,I\n0,300,1\n", {}, "I"},
        {"when,T,counts\n10:00,300,1\n", {}, "counts"},
        {"x,I,T\n9,1,300\n", {3, 2, false}, "I"},
        {"300,1\n301,2\n", {}, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadMeasuredCurve(c.text, c.options).signalName, c.name) << c.text;
}

// Instrument exports: a preamble of several lines before the column names,
// the temperature and signal columns found by name among others that hold
// numbers (a sample number, a time), a temperature named in degrees Celsius
// read so; --columns still decides where given.
TEST(ReadMeasuredCurve, FindsTheColumnsOfInstrumentExports)
{
    const std::string harshaw = "TLD Reader export\nReader S/N: 1234\nDate,2024-05-01\n\n"
                                "Sample No.,Barcode,Time(.1s),Temperature,Counts\n"
                                "1,AB7,10,300,5\n1,AB7,20,301,6\n1,AB7,30,302,8\n";
    struct TCase {
        const char* name;
        std::string text;
        TReadOptions options;
        std::vector<double> T, I;
        std::string note; // a phrase of the first note, or none
    };
    const TCase cases[] = {
        {"several header lines, columns by name", harshaw, {}, {300, 301, 302}, {5, 6, 8}, "columns 4 and 5 read as"},
        {"an index before the names",
         "idx,Temperature,Counts\n0,300,5\n1,301,6\n",
         {},
         {300, 301},
         {5, 6},
         "columns 2 and 3"},
        {"temperature in degrees Celsius by name",
         "Time,Temperature (C),TL counts\n0,26.85,5\n1,27.85,6\n",
         {},
         {300, 301},
         {5, 6},
         "columns 2 and 3"},
        {"T_C", "n;T_C;I\n1;26,85;5\n2;27,85;6\n", {}, {300, 301}, {5, 6}, "columns 2 and 3"},
        {"--columns over the names", harshaw, {3, 5, false}, {10, 20, 30}, {5, 6, 8}, ""},
        {"names that say nothing: the first two numeric columns",
         "a,b,c\n300,5,9\n301,6,9\n",
         {},
         {300, 301},
         {5, 6},
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasuredCurve curve;
        try {
            curve = ReadMeasuredCurve(c.text, c.options);
        } catch (const ECurveError& e) {
            ADD_FAILURE() << e.Line() << ": " << e.what();
            continue;
        }
        ASSERT_EQ(curve.T.size(), c.T.size());
        for (std::size_t i = 0; i < c.T.size(); ++i) {
            EXPECT_NEAR(curve.T[i], c.T[i], 1e-9);
            EXPECT_EQ(curve.I[i], c.I[i]);
        }
        if (std::string(c.note).empty())
            EXPECT_TRUE(curve.notes.empty()) << curve.notes.front();
        else
            EXPECT_NE(curve.notes.at(0).find(c.note), std::string::npos) << curve.notes.at(0);
    }
}

} // namespace
