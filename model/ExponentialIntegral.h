// SPDX-License-Identifier: MIT
#pragma once

// The escape integral in closed form.  With a = E / k,
//   integral from To to T of exp(-a / T') dT' = T E2(a / T) - To E2(a / To),
// E2 the exponential integral of order 2.  Valid for a >= 0 and 0 < To <= T.

// e^x E2(x) for x >= 0: a power series for x < 1, a continued fraction
// (modified Lentz) above.  Scaled so that it never underflows: it falls only
// as 1 / x.
double ScaledE2(double x);

// The integral above, formed as exp(-a/T) [T g(a/T) - To exp(-(a/To - a/T)) g(a/To)]
// with g = ScaledE2, so that it keeps its relative accuracy where exp(-a/T)
// is tiny.  gTo = ScaledE2(a / To) may be passed in when it is known.
double ExactEscapeIntegral(double a, double To, double T);
double ExactEscapeIntegral(double a, double To, double T, double gTo);
