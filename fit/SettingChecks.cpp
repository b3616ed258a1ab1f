// SPDX-License-Identifier: MIT
#include "fit/SettingChecks.h"

#include <cmath>

#include "commands/NumberText.h"
#include "fit/Settings.h"

namespace tsc {

std::string PeakValueProblem(TPeakValue which, double value, const TKineticModel* kinetics)
{
    switch (which) {
    case TPeakValue::Tm:
        return value > 0 && std::isfinite(value) ? "" : "a peak temperature in K above 0";
    case TPeakValue::Et:
        return kStartEnergyRange.Holds(value) ? "" : RangeWords(kStartEnergyRange);
    case TPeakValue::Shape:
        break;
    }
    const TSettingRange shape = ShapeRange(kinetics);
    return shape.Holds(value) ? "" : RangeWords(shape);
}

std::string StartsProblem(const std::vector<TFitPeak>& starts, const TKineticModel* kinetics)
{
    const auto words = [](const char* name, const std::string& problem, double value) {
        return "a start's " + std::string(name) + " is " + problem + ", not " + FormatShortest(value);
    };
    for (const TFitPeak& s : starts) {
        if (const std::string problem = PeakValueProblem(TPeakValue::Tm, s.Tm, kinetics); !problem.empty())
            return words("Tm", problem, s.Tm);
        if (const std::string problem = PeakValueProblem(TPeakValue::Et, s.Et, kinetics); s.Et != 0 && !problem.empty())
            return words("Et", problem, s.Et);
        if (const std::string problem = PeakValueProblem(TPeakValue::Shape, s.b, kinetics);
            s.b != 0 && !problem.empty())
            return words("b", problem, s.b);
        if ((s.holdEt && s.Et == 0) || (s.holdB && s.b == 0))
            return "a start holds an Et or b it does not give";
    }
    return "";
}

} // namespace tsc
