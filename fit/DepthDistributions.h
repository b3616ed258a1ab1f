// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "fit/GlowModel.h"
#include "fit/KineticModel.h"

namespace tsc {

// Glow peaks of a continuous distribution of trap depths, each depth
// emptying by first-order kinetics with one frequency factor s shared by
// all of them:
//   I(T) = integral over E of g(E) s exp(-E/kT) exp(-(s/B) F(T, E)) dE,
//   F(T, E) = integral from To to T of exp(-E/kt) dt,
// with n0 the traps filled in all:
//   gaussian:    g(E) = n0 / (sigma sqrt(2 pi)) exp(-(E - Et)^2 / (2 sigma^2)),
//                Et the centre, sigma the shape parameter "Et_sigma";
//   exponential: g(E) = (n0 / W) exp(-(E - Et) / W) for E >= Et, 0 above,
//                a band tail: Et its edge (the shallowest depth), W the
//                shape parameter "Et_width".
// Depths shallower than kMinEnergy hold nothing (the Gaussian's far
// shallow side, when sigma is a large part of Et).
const TKineticModel& GaussianDepths();
const TKineticModel& ExponentialDepths();

enum class TDepthDensity { Gaussian, Exponential };

// The temperatures over which a distribution's depths are summed: from
// Tlow (the first reading) to Thigh, at s/B = exp(lnRate), with an escape
// rate's power of T.
struct TDepthSpan {
    double Tlow, Thigh, lnRate;
    int power;
};

// The quadrature over depths E = Et + width t: nodes t and weights, the
// density of t included (a full distribution's weights sum to 1).  The
// depths from the density's range (t in [-8, 8] for the Gaussian, [0, 28]
// for the exponential: each leaves out less than 1e-12 of the traps) that
// lie above kMinEnergy and below the depth that empties by Thigh, by
// 8-point Gauss-Legendre rules on equal panels no wider than a depth's glow
// changes over (k T, T the lowest temperature at which any of them glows),
// `fineness` times as many as the models use.  Empty where no depth is left.
struct TDepthRule {
    std::vector<double> t, weight;
};
TDepthRule DepthRule(TDepthDensity density, double Et, double width, const TDepthSpan& span, double fineness = 1);

// The fineness of the rule in the search's fits, which only compare counts
// and models: half the depths, within 4e-6 of a peak's height over widths
// of 0.005-0.3 eV (the full rule: within 3e-10), far below any reader's
// noise (1e-3 of the maximum at a million counts).  A third would leave
// errors near 5e-4.  The final fit takes the full rule.
inline constexpr double kSearchDepthFineness = 0.5;

// The rate form of the models (KineticModel.h, AddRatePeak) with a rule
// `fineness` times as fine as theirs, for judging the rule's accuracy.
void AddDepthsRatePeak(TDepthDensity density, double Et, double lnS, double width, double n0, double rate,
                       const std::vector<double>& T, TEscapeCache& cache, double* sum, double fineness);

} // namespace tsc
