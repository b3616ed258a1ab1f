// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fit/MeasuredCurve.h"
#include "fit/Methods.h"

namespace tsc {

// The Tm-Tstop method (McKeever): one sample read out again and again, each
// time after a preheat to a higher Tstop that empties the shallowest of its
// traps (partial cleaning).  Each read-out's first maximum Tm and the
// initial-rise energy E of its low-temperature side, against Tstop, tell
// discrete trap levels from a continuous distribution of depths:
//   - a discrete level's peak keeps its place while the preheats eat into it
//     (a first-order peak keeps its shape too, so E holds), until it is gone
//     and Tm jumps to the next level: a staircase of plateaus;
//   - in a continuous distribution every preheat takes the shallowest traps
//     left, so Tm and E rise steadily with Tstop (Tm follows a little above
//     Tstop, at about 1 K per K).
// Where a series shows both, a level beside a distribution, it is mixed.

// One read-out and the preheat before it.
struct TTstopCurve {
    double Tstop = NAN; // K
    TMeasuredCurve curve;
};

struct TTmTstopPoint {
    std::size_t curve = 0; // which of the curves given
    double Tstop = NAN;    // K
    // The lowest-temperature maximum of the smoothed read-out that stands
    // clear of the noise (3 sigma above the lowest reading on either side of
    // it before the curve rises higher); NAN where none does.
    double Tm = NAN; // K
    // The initial rise of that maximum's low-temperature side (the readings
    // up to the valley after it); empty where too few readings qualify.
    std::optional<TInitialRise> rise;
    // The preheat reached into this peak: Tstop at or beyond Tm, or the
    // read-out at Tstop at least kReachedFraction of the maximum.  A preheat
    // that stops short of the glow changes nothing, so read-outs after it
    // agree whatever the traps are.
    bool reached = false;
};
inline constexpr double kReachedFraction = 0.1;

// Consecutive points (by rising Tstop) whose Tm and E hold: Tm moves by at
// most kPlateauSlope K per K of Tstop plus the readings' spacing (at least
// 1 K), and the energies differ by at most kPlateauEnergy of their mean or
// twice their combined scatter, whichever is larger (an energy missing on
// either side is not compared).  A plateau is such a run of two points or
// more of which at least one was reached.
inline constexpr double kPlateauSlope = 0.2;
inline constexpr double kPlateauEnergy = 0.05;
struct TTmTstopPlateau {
    std::size_t first = 0, last = 0;       // indices into the points
    double TstopFrom = NAN, TstopTo = NAN; // K
    double Tm = NAN;                       // K, the mean of its points
    double Et = NAN, EtError = NAN;        // eV: the mean of its energies and of their errors
};

// A step between consecutive points that does not hold is a rise; a rise of
// Tm by more than kJumpSlope K per K of Tstop is a jump to the next level (a
// distribution's Tm follows Tstop at about 1 K per K, it does not outrun
// it).  Two rises in a row (not jumps) are a steady rise.
inline constexpr double kJumpSlope = 1.5;
// staircase: plateaus and no steady rise; continuous: a steady rise and no
// plateau; mixed: both; undetermined: neither (the preheats never reached the
// glow, or the points are too few to tell).
enum class TTmTstopShape { Staircase, Continuous, Mixed, Undetermined };
std::string ShapeName(TTmTstopShape shape);

struct TTmTstop {
    std::vector<TTmTstopPoint> points; // by rising Tstop
    std::vector<TTmTstopPlateau> plateaus;
    TTmTstopShape shape = TTmTstopShape::Undetermined;
    // Why there is no verdict, in words for a message; empty when there is
    // one.  The points are filled as far as they could be all the same.
    std::string refused;
};

// The series: at least 3 curves, each Tstop positive and different from the
// others, and at least 3 of them with a first maximum.  `cut` as for
// InitialRise.
TTmTstop AnalyseTmTstop(const std::vector<TTstopCurve>& curves, double cut = kDefaultRiseCut);

} // namespace tsc
