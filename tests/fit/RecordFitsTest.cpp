// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "fit/KineticModel.h"
#include "fit/RecordFits.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

namespace {

constexpr double kBackground = 50; // the measured background's level, counts/s
constexpr double kAmount = 1e5;    // the level's charge, counts

// A reader's file: glow records 1 (at 1 K/s) and 2 (its rate not
// recorded) of one first-order level (1 eV, 1e12 Hz) over a flat
// background; record 3 that background alone, 250 to 700 K; record 4 a
// glow read from 800 K, where the background has no readings; record 5 an
// OSL record.
TCurveFile ReaderFile()
{
    TCurveFile file;
    const auto record = [&](int number, const char* type, bool glow, double rate) -> TCurveRecord& {
        TCurveRecord& r = file.records.emplace_back();
        r.number = number;
        r.type = type;
        r.glowCurve = glow;
        r.rate = rate;
        return r;
    };
    for (const auto& [number, rate] : {std::pair{1, 1.0}, std::pair{2, double{NAN}}}) {
        const TReference glow = RateEquation(1.0L, 1e12L, 1, 1, std::isnan(rate) ? 3 : rate);
        const double largest = *std::max_element(glow.I.begin(), glow.I.end());
        TMeasuredCurve& curve = record(number, "TL", true, rate).EditCurve();
        for (std::size_t i = 0; i < glow.T.size(); ++i)
            if (glow.I[i] >= 0.01 * largest) {
                curve.T.push_back(glow.T[i]);
                curve.I.push_back(kAmount * glow.I[i] + kBackground);
            }
    }
    TMeasuredCurve& background = record(3, "TL", true, 1).EditCurve();
    for (int T = 250; T <= 700; ++T) {
        background.T.push_back(T);
        background.I.push_back(kBackground);
    }
    TMeasuredCurve& beyond = record(4, "TL", true, 1).EditCurve();
    for (int T = 800; T <= 900; ++T) {
        beyond.T.push_back(T);
        beyond.I.push_back(100 * std::exp(-std::pow((T - 850) / 10.0, 2)));
    }
    record(5, "OSL", false, NAN);
    return file;
}

std::size_t Column(const char* name)
{
    const TTableRow header = RecordTableHeader();
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// The curves the fits were handed, by their first temperature.
struct TSeen {
    std::mutex mutex;
    std::vector<TMeasuredCurve> curves;
};

} // namespace

// Every glow record but the background fitted less that background, each
// at its own rate (or the one given where it records none); a record that
// shares no temperature with the background is marked failed, and records
// at two rates are fitted together.  Stopped, the records say so and
// nothing is fitted together; at one rate nothing is either.
TEST(RecordFits, GlowRecordsLessTheBackgroundAndTheGlobalFit)
{
    const TCurveFile file = ReaderFile();
    struct TCase {
        const char* name;
        double rate; // for record 2, which records none
        bool cancel;
        const char* status; // of records 1 and 2
        bool global;
    };
    const TCase cases[] = {
        {"two rates", 3, false, "converged", true},
        {"one rate", 1, false, "converged", false},
        {"stopped", 3, true, "interrupted", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSeen seen;
        const TDeconvolve deconvolve = [&seen](const TMeasuredCurve& curve, const TDeconvolutionOptions& options) {
            {
                const std::lock_guard<std::mutex> lock(seen.mutex);
                seen.curves.push_back(curve);
            }
            if (options.cancel != nullptr && *options.cancel)
                throw EFitCancelled();
            return Deconvolve(curve, options);
        };
        std::atomic<bool> cancel{c.cancel};
        TDeconvolutionOptions options;
        options.peaks = 1;
        options.kinetics = &FirstOrder();
        options.background = TBackgroundChoice::None;
        options.errors = {0, 0};
        options.cancel = &cancel;
        std::vector<std::pair<std::size_t, std::size_t>> progress;
        const TRecordFitsOutcome outcome =
            FitRecords(deconvolve, "f.binx", file, 3, c.rate, options,
                       [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });

        // Records 1 and 2 handed over less the background; 3, 4 and 5 not.
        ASSERT_EQ(seen.curves.size(), 2u);
        for (const TMeasuredCurve& given : seen.curves) {
            const auto r = std::find_if(file.records.begin(), file.records.end(),
                                        [&](const TCurveRecord& x) { return x.Curve().T == given.T; });
            ASSERT_TRUE(r == file.records.begin() || r == file.records.begin() + 1);
            for (std::size_t i = 0; i < given.I.size(); ++i)
                ASSERT_NEAR(given.I[i], r->Curve().I[i] - kBackground, 1e-9 * kAmount);
        }
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), std::make_pair(std::size_t{2}, std::size_t{2}));

        std::vector<std::string> records, statuses;
        for (const TTableRow& row : outcome.rows) {
            records.push_back(row[Column("record")]);
            statuses.push_back(row[Column("status")]);
        }
        EXPECT_EQ(records, (std::vector<std::string>{"1", "2", "4"}));
        EXPECT_EQ(statuses, (std::vector<std::string>{c.status, c.status, "failed"}));
        EXPECT_EQ(outcome.cancelled, c.cancel);
        EXPECT_EQ(outcome.maxima.size(), c.cancel ? 0u : 2u);
        if (!c.cancel) {
            EXPECT_EQ(outcome.maxima[1].rate, c.rate);
        }
        ASSERT_EQ(outcome.global.has_value(), c.global);
        if (c.global) {
            ASSERT_EQ(outcome.global->status, TFitStatus::Converged) << outcome.global->why;
            ASSERT_EQ(outcome.global->peaks.size(), 1u);
            EXPECT_NEAR(outcome.global->peaks[0].Et, 1.0, 1e-4);
            EXPECT_NEAR(outcome.global->peaks[0].lnS, std::log(1e12), 1e-2);
        }
    }
}

// A glow curve less a background record; the background record itself, and
// no record, leave it as it is.
TEST(RecordFits, LessBackgroundLeavesTheBackgroundItself)
{
    const TCurveFile file = ReaderFile();
    ASSERT_EQ(FindRecord(file, 3), &file.records[2]);
    EXPECT_EQ(FindRecord(file, 9), nullptr);
    EXPECT_EQ(LessBackground(file, file.records[2], 3).I, file.records[2].Curve().I);
    EXPECT_EQ(LessBackground(file, file.records[0], 0).I, file.records[0].Curve().I);
    EXPECT_NEAR(LessBackground(file, file.records[0], 3).I.front(), file.records[0].Curve().I.front() - kBackground,
                1e-9);
    EXPECT_THROW(LessBackground(file, file.records[3], 3), ECurveError);
}
