// SPDX-License-Identifier: MIT
#include "fit/NoiseModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fit/SmallSystem.h"
#include "fit/Smoothing.h"

namespace tsc {

namespace {

// The median of chi-square with one degree of freedom: a squared normal
// deviate's median is this times its variance.
constexpr double kMedianChiSquare1 = 0.4549364231195724;

// A residual about the 7-point cubic keeps this fraction of a reading's
// variance (1 - the filter's central weight 1/3 on an even grid).
constexpr double kCubicResidualShare = 2.0 / 3.0;

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

// The variance of a reading as a function of its signal s:
// c0 + c1 s + c2 s^2, a constant (the detector's and amplifier's noise), a
// part proportional to the signal (shot noise of scaled counts) and one
// proportional to its square (a fluctuating gain), each >= 0.
struct TVarianceLaw {
    double c[3] = {0, 0, 0};
    double Of(double s) const { return c[0] + c[1] * s + c[2] * s * s; }
};

// The law through the bands' variances by weighted least squares, the best
// of every subset of the three terms whose coefficients are all >= 0.  Each
// band's estimate is uncertain by a fixed fraction of its true variance, so
// its weight is 1 / variance^2, taken from the law itself once there is one:
// weights from the estimates would favour the bands that came out low, and
// on a curve of a hundred readings (five bands of twenty) that put sigma
// 15-25 % below the true one, so that a fit of the true model never looked
// like noise.
TVarianceLaw FitVarianceLawWeighted(const std::vector<double>& s, const std::vector<double>& v,
                                    const std::vector<double>& w)
{
    TVarianceLaw best;
    double bestCost = INFINITY;
    for (int subset = 1; subset < 8; ++subset) {
        int terms[3], m = 0;
        for (int t = 0; t < 3; ++t)
            if (subset & (1 << t))
                terms[m++] = t;
        if (static_cast<std::size_t>(m) > s.size())
            continue;
        // Normal equations A x = y of the weighted fit.
        TSmallSystem A{};
        for (std::size_t b = 0; b < s.size(); ++b) {
            const double basis[3] = {1, s[b], s[b] * s[b]};
            for (int r = 0; r < m; ++r) {
                for (int q = 0; q < m; ++q)
                    A[r][q] += w[b] * basis[terms[r]] * basis[terms[q]];
                A[r][m] += w[b] * basis[terms[r]] * v[b];
            }
        }
        if (!SolveSmallSystem(A, m))
            continue;
        TVarianceLaw law;
        bool nonNegative = true;
        for (int r = 0; r < m; ++r) {
            law.c[terms[r]] = A[r][m];
            nonNegative = nonNegative && law.c[terms[r]] >= 0 && std::isfinite(law.c[terms[r]]);
        }
        if (!nonNegative)
            continue;
        double cost = 0;
        for (std::size_t b = 0; b < s.size(); ++b) {
            const double d = v[b] - law.Of(s[b]);
            cost += w[b] * d * d;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = law;
        }
    }
    return best;
}

// One pass weighted by the bands' own estimates, then two by the law: the
// weights of a third would change by well under the bands' own scatter.
constexpr int kVarianceLawPasses = 3;

TVarianceLaw FitVarianceLaw(const std::vector<double>& s, const std::vector<double>& v)
{
    const double loudest = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    // A band's variance is taken as at least a millionth of the loudest
    // band's where it weighs: a band of exactly zero scatter (a flat,
    // clipped stretch) would otherwise take all the weight.
    const double least = 1e-6 * loudest;
    std::vector<double> w(v.size());
    for (std::size_t b = 0; b < v.size(); ++b)
        w[b] = v[b] > 0 ? 1 / (std::max(v[b], least) * std::max(v[b], least)) : 0;
    TVarianceLaw law = FitVarianceLawWeighted(s, v, w);
    for (int pass = 1; pass < kVarianceLawPasses; ++pass) {
        for (std::size_t b = 0; b < v.size(); ++b) {
            const double expected = std::max(law.Of(s[b]), least);
            w[b] = expected > 0 ? 1 / (expected * expected) : 0;
        }
        law = FitVarianceLawWeighted(s, v, w);
    }
    return law;
}

} // namespace

int SmoothingWindow(std::size_t points) { return std::clamp(static_cast<int>(points / 25) | 1, 5, 41); }

bool CountedSignal(const TMeasuredCurve& curve)
{
    return curve.wholeCounts &&
           std::all_of(curve.I.begin(), curve.I.end(), [](double y) { return y <= kLargestCount; });
}

namespace {

// The readings' own noise (the kinds above), floored.
TNoise CountingNoise(const TMeasuredCurve& curve, const TSmoothed& smooth)
{
    const std::size_t n = curve.T.size();
    TNoise noise;
    noise.sigma.assign(n, 1.0);
    if (n == 0)
        return noise;
    double largest = 0;
    for (double y : curve.I)
        largest = std::max(largest, std::fabs(y));
    const double floor = largest > 0 ? kNoiseFloor * largest : 1.0;
    const auto readings = [&](std::size_t i) {
        return curve.readings.size() == n ? std::max(curve.readings[i], 1) : 1;
    };

    if (CountedSignal(curve)) {
        noise.kind = TNoiseKind::Poisson;
        for (std::size_t i = 0; i < n; ++i)
            noise.sigma[i] = std::max(std::sqrt(std::max(smooth.value[i], 1.0) / readings(i)), floor);
        return noise;
    }

    // Scatter about a local cubic, as the variance of one reading.
    const TSmoothed local = SavitzkyGolay(curve.T, curve.I, 7);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return std::fabs(smooth.value[a]) < std::fabs(smooth.value[b]); });
    // Bands of equal count by signal level: the median squared residual of
    // each is a robust variance at its median signal.
    const std::size_t bands = n < 40 ? 1 : std::min<std::size_t>(8, n / 20);
    std::vector<double> level, variance;
    for (std::size_t b = 0; b < bands; ++b) {
        const std::size_t first = b * n / bands, last = (b + 1) * n / bands;
        std::vector<double> squares, signals;
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t i = order[k];
            const double r = (curve.I[i] - local.value[i]) * std::sqrt(double(readings(i)));
            squares.push_back(r * r);
            signals.push_back(std::fabs(smooth.value[i]));
        }
        level.push_back(Median(signals));
        variance.push_back(Median(squares) / kMedianChiSquare1 / kCubicResidualShare);
    }
    const TVarianceLaw law = FitVarianceLaw(level, variance);
    std::size_t floored = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = std::fabs(smooth.value[i]);
        const double sigma = std::sqrt(std::max(law.Of(s), 0.0) / readings(i));
        floored += sigma <= floor ? 1 : 0;
        noise.sigma[i] = std::max(sigma, floor);
    }
    noise.atFloor = 2 * floored > n;
    return noise;
}

// The height of the glow a reading belongs to: the largest smoothed signal
// within kEnvelopeWidth x T of it.  A kinetic model misses a real peak by a
// fraction of the peak's height, on its flanks and tails as much as at its
// top, not by a fraction of the signal where the tail has fallen to little.
constexpr double kEnvelopeWidth = 0.05; // x T: about half a glow peak's half-width
std::vector<double> PeakEnvelope(const std::vector<double>& T, const std::vector<double>& s)
{
    const std::size_t n = T.size();
    std::vector<double> envelope(n, 0.0);
    std::size_t low = 0, high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double reach = kEnvelopeWidth * T[i];
        while (T[low] < T[i] - reach)
            ++low;
        while (high + 1 < n && T[high + 1] <= T[i] + reach)
            ++high;
        double top = 0;
        for (std::size_t j = low; j <= high; ++j)
            top = std::max(top, s[j]);
        envelope[i] = top;
    }
    return envelope;
}

// Readings written to more significant digits than any instrument or
// digitiser gives (they keep at most 7-10): most of them change when
// rounded to 12 digits.  With readings smooth below the noise floor this
// marks a model's own output, which the model describes exactly.  At most
// kDigitSamples readings, evenly spread, are looked at: a measured curve
// has no such reading at all and a computed one nearly only such readings,
// so a few dozen tell them apart as surely as all, where printing every
// reading took a tenth of a given-count fit of 256 readings.
constexpr std::size_t kDigitSamples = 48;

bool FullPrecision(const std::vector<double>& I, double scale)
{
    std::size_t full = 0, nonzero = 0;
    char text[40];
    const std::size_t step = std::max<std::size_t>(1, I.size() / kDigitSamples);
    for (std::size_t i = 0; i < I.size(); i += step) {
        const double y = I[i] * scale; // exact: scale is a power of two
        if (y == 0)
            continue;
        ++nonzero;
        std::snprintf(text, sizeof text, "%.12g", y);
        full += std::strtod(text, nullptr) != y ? 1 : 0;
    }
    return nonzero > 0 && 10 * full > 9 * nonzero;
}

} // namespace

double TemperatureErrorOfFile(const TMeasuredCurve& curve, std::string& reason)
{
    reason.clear();
    const std::size_t n = curve.T.size();
    double dT = 0;
    char text[160];
    // Readings merged at one logged temperature: their true temperatures
    // spread evenly over one logging step q, a deviation of q / sqrt 12.
    const bool merged = curve.readings.size() == n &&
                        std::any_of(curve.readings.begin(), curve.readings.end(), [](int r) { return r > 1; });
    if (merged && n > 1) {
        std::vector<double> steps;
        for (std::size_t i = 1; i < n; ++i)
            if (curve.T[i] > curve.T[i - 1])
                steps.push_back(curve.T[i] - curve.T[i - 1]);
        const double q = Median(steps);
        if (q > 0) {
            dT = q / std::sqrt(12.0);
            std::snprintf(text, sizeof text, "readings logged in steps of %.3g K, merged: q/sqrt(12)", q);
            reason = text;
        }
    }
    // A logged ramp scatters about its straight line: a reading's
    // departure from the mean of its neighbours, T_i - (T_i-1 + T_i+1) / 2,
    // has 3/2 of the variance of one temperature's scatter.
    if (n >= 7) {
        std::vector<double> squares;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double d = curve.T[i] - 0.5 * (curve.T[i - 1] + curve.T[i + 1]);
            squares.push_back(d * d);
        }
        const double scatter = std::sqrt(Median(squares) / kMedianChiSquare1 / 1.5);
        // Below a micro-kelvin it is the rounding of a computed grid: no
        // thermometer reads that finely.
        if (scatter > dT && scatter > 1e-6) {
            dT = scatter;
            std::snprintf(text, sizeof text, "the logged temperatures scatter by %.3g K about a straight ramp",
                          scatter);
            reason = text;
        }
    }
    return dT;
}

TNoise EstimateNoise(const TMeasuredCurve& curve, const TErrorModel& errors, double scale)
{
    const std::size_t n = curve.T.size();
    return EstimateNoise(curve, n > 0 ? SavitzkyGolay(curve.T, curve.I, SmoothingWindow(n)) : TSmoothed{}, errors,
                         scale);
}

TNoise EstimateNoise(const TMeasuredCurve& curve, const TSmoothed& smooth, const TErrorModel& errors, double scale)
{
    const std::size_t n = curve.T.size();
    TNoise noise = CountingNoise(curve, smooth);
    if (n == 0)
        return noise;
    // A computed curve (a model's own output) is described by its model
    // exactly: no error beyond the floor.  (Looked at only where a term is
    // left to choose: it reads every reading's digits.)
    const bool choosing = !std::isfinite(errors.modelError) || !std::isfinite(errors.temperatureError);
    const bool computed = choosing && noise.atFloor && FullPrecision(curve.I, scale);
    if (std::isfinite(errors.modelError)) {
        noise.modelError = errors.modelError;
        noise.modelErrorReason = "as given";
    } else if (computed) {
        noise.modelError = 0;
        noise.modelErrorReason = "a computed curve: readings smooth below the noise floor and written to more "
                                 "digits than any instrument gives";
    } else {
        noise.modelError = kDefaultModelError;
        noise.modelErrorReason = "default: a measured glow peak follows a kinetic model to a few percent of its height";
    }
    std::string fileReason;
    const double fromFile = TemperatureErrorOfFile(curve, fileReason);
    if (std::isfinite(errors.temperatureError)) {
        noise.temperatureError = errors.temperatureError;
        noise.temperatureErrorReason = "as given";
    } else if (fromFile > kDefaultTemperatureError || computed) {
        noise.temperatureError = fromFile;
        noise.temperatureErrorReason = fromFile > 0 ? fileReason : "exact temperatures: a computed curve";
    } else {
        noise.temperatureError = kDefaultTemperatureError;
        noise.temperatureErrorReason = "default: the sample's lag behind the logged temperature drifts along the "
                                       "ramp by a few tenths of a kelvin";
    }
    const double eps = noise.modelError, dT = noise.temperatureError;
    noise.judging = noise.sigma;
    const std::vector<double> envelope = eps > 0 ? PeakEnvelope(curve.T, smooth.value) : std::vector<double>(n, 0.0);
    if (eps > 0 || dT > 0)
        for (std::size_t i = 0; i < n; ++i) {
            const double model = eps * envelope[i];
            const double slope = dT * smooth.slope[i];
            noise.judging[i] = std::sqrt(noise.sigma[i] * noise.sigma[i] + model * model + slope * slope);
        }
    return noise;
}

} // namespace tsc
