// SPDX-License-Identifier: MIT
#include "NoiseModel.h"

#include <algorithm>
#include <cmath>

#include "Smoothing.h"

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

} // namespace

int SmoothingWindow(std::size_t points) { return std::clamp(static_cast<int>(points / 25) | 1, 5, 41); }

TNoise EstimateNoise(const TMeasuredCurve& curve)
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
    const TSmoothed smooth = SavitzkyGolay(curve.T, curve.I, SmoothingWindow(n));

    if (curve.wholeCounts) {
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
    // each is a robust variance at its median squared signal.
    const std::size_t bands = n < 40 ? 1 : std::min<std::size_t>(8, n / 20);
    std::vector<double> level, variance;
    for (std::size_t b = 0; b < bands; ++b) {
        const std::size_t first = b * n / bands, last = (b + 1) * n / bands;
        std::vector<double> squares, signals;
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t i = order[k];
            const double r = (curve.I[i] - local.value[i]) * std::sqrt(double(readings(i)));
            squares.push_back(r * r);
            signals.push_back(smooth.value[i] * smooth.value[i]);
        }
        level.push_back(Median(signals));
        variance.push_back(Median(squares) / kMedianChiSquare1 / kCubicResidualShare);
    }
    // variance = alpha + beta level, alpha and beta >= 0, by least squares
    // weighted by 1 / variance: each band's estimate is uncertain by a fixed
    // fraction of itself, so that unweighted the loudest bands would decide
    // alpha too, and weighted by 1 / variance^2 the quietest would decide
    // beta; between the two both hold within 15 % on the tests' mixtures.
    double alpha = 0, beta = 0;
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t b = 0; b < bands; ++b) {
        const double w = variance[b] > 0 ? 1 / variance[b] : 0;
        sw += w;
        sx += w * level[b];
        sy += w * variance[b];
        sxx += w * level[b] * level[b];
        sxy += w * level[b] * variance[b];
    }
    const double det = sw * sxx - sx * sx;
    const bool line = bands > 1 && sw > 0 && det > 1e-12 * sw * sxx;
    if (line) {
        beta = (sw * sxy - sx * sy) / det;
        alpha = (sy - beta * sx) / sw;
    }
    if (!line || beta < 0) {
        beta = 0;
        double mean = 0;
        for (double v : variance)
            mean += v;
        alpha = mean / static_cast<double>(bands);
    } else if (alpha < 0) {
        alpha = 0;
        beta = sxx > 0 ? sxy / sxx : 0;
    }
    std::size_t floored = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = smooth.value[i];
        const double sigma = std::sqrt((alpha + beta * s * s) / readings(i));
        floored += sigma <= floor ? 1 : 0;
        noise.sigma[i] = std::max(sigma, floor);
    }
    noise.atFloor = 2 * floored > n;
    return noise;
}
