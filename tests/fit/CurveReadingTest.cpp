// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "MeasuredCurve.h"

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
        {"300,1\n302,1\n301,1\n", 3, "does not rise", {}},
        {"300,1\n300,2\n", 2, "does not rise", {}},
        {"300,1\n301\n", 2, "no column 2", {}},
        {"T\n300\n301\n", 2, "fewer than two numbers", {}},
        {"T,I\n-5,1\n", 2, "not above 0 K", {}},
        {"T,I\n-300,1\n", 2, "not above 0 K", {std::nullopt, std::nullopt, true}},
        {std::string("300,1\n30\0,1\n", 12), 2, "NUL", {}},
        {"a,b,c\n1,2,3\n", 2, "no column 5", {5, 1, false}},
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

} // namespace
