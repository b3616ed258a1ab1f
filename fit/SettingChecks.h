// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "fit/GlowFit.h"
#include "fit/KineticModel.h"

namespace tsc {

// The checks of the values a fit is started from or holds, one for the
// command line, the library and the module; each front end says a problem
// in its own frame (the option's name, an exception).

// Which value of a peak a start gives or a hold sets.
enum class TPeakValue { Tm, Et, Shape };

// What a peak's start or held `value` must be, in words, where the fit
// cannot take it: "a peak temperature in K above 0" for Tm (finite), the
// range kStartEnergyRange for Et, and ShapeRange(kinetics) for the shape
// parameter (the kinetic order, or the named model's own: R, alpha, a
// width; null kinetics: every model searched, the order).  Empty where the
// value will do.
std::string PeakValueProblem(TPeakValue which, double value, const TKineticModel* kinetics);

// The first problem of a fit's starts, their held values among them, in
// words ("a start's Et is an energy from 0.05 to 5 eV, not 9"); empty where
// there is none.  An Et or a shape parameter of 0 is one not given, which a
// start cannot hold.
std::string StartsProblem(const std::vector<TFitPeak>& starts, const TKineticModel* kinetics);

} // namespace tsc
