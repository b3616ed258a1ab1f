// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/RecordTable.h"

using namespace tsc;

namespace {

// A table row of one fitted maximum: `record` of file "f", its Tm; "" for
// a curve that has no peak.
TTableRow Row(const std::string& record, const std::string& Tm)
{
    TTableRow row{"f", record};
    row.resize(RecordTableHeader().size());
    row[9] = Tm;
    return row;
}

std::vector<std::string> Levels(std::vector<TTableRow> rows)
{
    NumberSharedLevels(rows);
    std::vector<std::string> levels;
    for (const TTableRow& row : rows)
        levels.push_back(row.back());
    return levels;
}

} // namespace

// The level column sits last, under its name.
TEST(RecordTable, LevelIsTheLastColumn) { EXPECT_EQ(RecordTableHeader().back(), "level"); }

// Peaks of many curves numbered by the trap level they stand for, whatever
// their number within their own curve.
TEST(RecordTable, PeaksOfManyCurvesShareTheirLevels)
{
    struct TCase {
        const char* name;
        std::vector<TTableRow> rows;
        std::vector<std::string> levels;
    };
    const TCase cases[] = {
        {"three doses, the low peak missing from one",
         {Row("1", "384"), Row("1", "430"), Row("1", "655"), Row("2", "431.5"), Row("2", "652"), Row("3", "386"),
          Row("3", "428"), Row("3", "657")},
         {"1", "2", "3", "2", "3", "1", "2", "3"}},
        {"one curve splits a peak the others hold whole: its two components are two levels",
         {Row("1", "384"), Row("1", "430"), Row("2", "386"), Row("2", "431"), Row("3", "385"), Row("3", "395"),
          Row("3", "429")},
         {"1", "3", "1", "3", "1", "2", "3"}},
        {"maxima 5 K apart in two curves are one level; 30 K apart two",
         {Row("1", "400"), Row("2", "405"), Row("3", "435")},
         {"1", "1", "2"}},
        {"curves without a peak, and unreadable maxima, get no level",
         {Row("1", ""), Row("2", "400"), Row("3", "NAN"), Row("4", "x")},
         {"", "1", "", ""}},
        {"nothing fitted", {}, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Levels(c.rows), c.levels) << c.name;
}

// One record number in two files is two curves.
TEST(RecordTable, ARecordNumberInTwoFilesIsTwoCurves)
{
    std::vector<TTableRow> rows{Row("1", "400"), Row("1", "404")};
    rows[1][0].assign(1, 'g');
    EXPECT_EQ(Levels(rows), (std::vector<std::string>{"1", "1"}));
    rows[1][0].assign(1, 'f'); // one curve with two components
    EXPECT_EQ(Levels(rows), (std::vector<std::string>{"1", "2"}));
}
