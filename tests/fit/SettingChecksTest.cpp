// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/KineticModel.h"
#include "fit/SettingChecks.h"

using namespace tsc;

// Each value of a start or a hold against what the fit takes: the range's
// words where it lies outside, nothing where it lies within (the bounds
// themselves included); the shape parameter's range follows the kinetics.
TEST(SettingChecks, PeakValuesOutsideTheirRangesAreNamed)
{
    struct TCase {
        const char* name;
        TPeakValue which;
        double value;
        const TKineticModel* kinetics;
        std::string problem;
    };
    const std::string temperature = "a peak temperature in K above 0";
    const std::string energy = "an energy from 0.05 to 5 eV";
    const std::string order = "a kinetic order b from 1 to 2";
    const TCase cases[] = {
        {"Tm", TPeakValue::Tm, 340, nullptr, ""},
        {"Tm 0", TPeakValue::Tm, 0, nullptr, temperature},
        {"Tm below 0", TPeakValue::Tm, -5, nullptr, temperature},
        {"Tm infinite", TPeakValue::Tm, INFINITY, nullptr, temperature},
        {"Tm NAN", TPeakValue::Tm, NAN, nullptr, temperature},
        {"Et", TPeakValue::Et, 0.8, nullptr, ""},
        {"Et at its least", TPeakValue::Et, 0.05, nullptr, ""},
        {"Et at its most", TPeakValue::Et, 5, nullptr, ""},
        {"Et below", TPeakValue::Et, 0.04, nullptr, energy},
        {"Et above", TPeakValue::Et, 9, nullptr, energy},
        {"Et NAN", TPeakValue::Et, NAN, nullptr, energy},
        {"order, automatic kinetics", TPeakValue::Shape, 1.5, nullptr, ""},
        {"order 3, automatic kinetics", TPeakValue::Shape, 3, nullptr, order},
        {"order 3, general order", TPeakValue::Shape, 3, &GeneralOrder(), order},
        {"order below 1, first order", TPeakValue::Shape, 0.5, &FirstOrder(), order},
        {"R of otor", TPeakValue::Shape, 0.5, &OneTrapOneCentre(), ""},
        {"an order as R", TPeakValue::Shape, 1.5, &OneTrapOneCentre(), "R from 0.001 to 0.99"},
        {"shape NAN", TPeakValue::Shape, NAN, &GeneralOrder(), order},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PeakValueProblem(c.which, c.value, c.kinetics), c.problem) << c.name;
}

// A fit's starts, their held values among them: the first problem in words
// with the value given, nothing for good ones; an Et or b of 0 is one not
// given, which may not be held.
TEST(SettingChecks, StartsSayTheirFirstProblem)
{
    const auto start = [](double Tm, double Et, double b, bool holdEt = false, bool holdB = false) {
        TFitPeak p;
        p.Tm = Tm;
        p.Et = Et;
        p.b = b;
        p.holdEt = holdEt;
        p.holdB = holdB;
        return p;
    };
    struct TCase {
        const char* name;
        std::vector<TFitPeak> starts;
        const TKineticModel* kinetics;
        std::string problem;
    };
    const TCase cases[] = {
        {"none", {}, nullptr, ""},
        {"Tm alone", {start(340, 0, 0)}, nullptr, ""},
        {"every value, held", {start(340, 0.8, 1.5, true, true)}, &GeneralOrder(), ""},
        {"R of otor", {start(340, 0.8, 0.5)}, &OneTrapOneCentre(), ""},
        {"Tm 0", {start(0, 0.8, 0)}, nullptr, "a start's Tm is a peak temperature in K above 0, not 0"},
        {"the second start's Et",
         {start(340, 0.8, 0), start(380, 9, 0)},
         nullptr,
         "a start's Et is an energy from 0.05 to 5 eV, not 9"},
        {"the first problem of several",
         {start(340, 9, 3)},
         nullptr,
         "a start's Et is an energy from 0.05 to 5 eV, not 9"},
        {"b beyond the order's range",
         {start(340, 0.8, 3)},
         nullptr,
         "a start's b is a kinetic order b from 1 to 2, not 3"},
        {"an order as R", {start(340, 0.8, 1.5)}, &OneTrapOneCentre(), "a start's b is R from 0.001 to 0.99, not 1.5"},
        {"Et held, not given", {start(340, 0, 0, true)}, nullptr, "a start holds an Et or b it does not give"},
        {"b held, not given", {start(340, 0.8, 0, false, true)}, nullptr, "a start holds an Et or b it does not give"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StartsProblem(c.starts, c.kinetics), c.problem) << c.name;
}
