#pragma once

#include <optional>
#include <vector>

#include "TscSweep.h"

// What a TSC peak says about its trap, from the parameters and the samples.

// The temperature Tm of the first-order peak, the root of
//   B E / (k Tm^2) = Vt exp(-E / (k Tm)),
// by Newton's method on its logarithm.  Empty when there is no root
// (Et, Vt or B not positive) or Newton does not settle.
std::optional<double> FirstOrderPeakTemperature(const TTscParameters& parameters);

// The temperatures on either side of the sampled peak where the current
// crosses half of it, interpolated linearly between samples.  Either is
// empty when the curve does not come down to half height on that side.
struct THalfMaximum {
    std::optional<double> T1; // below the peak
    std::optional<double> T2; // above it
};
THalfMaximum HalfMaximum(const std::vector<TTscSample>& samples, const TTscPeak& peak);

// The charge the samples carry, the integral of I dt = I dT / B, in nC
// (nA s): Simpson's rule over the evenly spaced samples, the 3/8 rule for
// an odd number of intervals.  0 for fewer than two samples.
double ReleasedCharge(const std::vector<TTscSample>& samples, double B);

// The charge that has left the traps by the temperature where F was formed,
// q A N (1 - exp(-(Vt / B) F)), in nC.
double ModelCharge(const TTscParameters& parameters, double F);
