// SPDX-License-Identifier: MIT
#include "fit/Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fit/SmallSystem.h"

namespace tsc {

namespace {

// The least-squares polynomial with M coefficients (degree M - 1) through
// the points first..last-1 about point i, into s at i: its value, slope and
// curvature there.  M fixed at compile time: the sums unrolled.
template <int M>
void SmoothAt(const std::vector<double>& T, const std::vector<double>& I, int i, int first, int last, TSmoothed& s)
{
    const auto at = [](int k) { return static_cast<std::size_t>(k); };
    // Centred and scaled abscissa for a well-conditioned normal matrix.
    const double scale = std::max(T[at(last - 1)] - T[at(first)], 1e-300);
    TSmallSystem A{};
    if constexpr (M == 4) {
        // The cubic's sums one by one, in plain numbers: a small array of
        // powers here cost a stall at every point (written as two halves,
        // read back whole).  Sums of x^1 x^1 and x^1 x^2 are those of x^2
        // and x^3, to the last bit.
        double sums[4][5] = {};
        for (int j = first; j < last; ++j) {
            const double x = (T[at(j)] - T[at(i)]) / scale, y = I[at(j)];
            const double x2 = x * x, x3 = x2 * x;
            sums[0][1] += x;
            sums[0][2] += x2;
            sums[0][3] += x3;
            sums[0][4] += y;
            sums[1][3] += x * x3;
            sums[1][4] += x * y;
            sums[2][2] += x2 * x2;
            sums[2][3] += x2 * x3;
            sums[2][4] += x2 * y;
            sums[3][3] += x3 * x3;
            sums[3][4] += x3 * y;
        }
        sums[0][0] = last - first;
        sums[1][1] = sums[0][2];
        sums[1][2] = sums[0][3];
        for (int r = 0; r < 4; ++r)
            for (int c = r; c < 5; ++c)
                A[at(r)][at(c)] = sums[r][c];
    } else {
        for (int j = first; j < last; ++j) {
            const double x = (T[at(j)] - T[at(i)]) / scale;
            const std::array<double, 4> p{1, x, x * x, x * x * x};
            for (int r = 0; r < M; ++r) {
                for (int c = r; c < M; ++c)
                    A[at(r)][at(c)] += p[at(r)] * p[at(c)];
                A[at(r)][M] += p[at(r)] * I[at(j)];
            }
        }
    }
    // The normal matrix is symmetric: its lower half is the upper's.
    for (int r = 1; r < M; ++r)
        for (int c = 0; c < r; ++c)
            A[at(r)][at(c)] = A[at(c)][at(r)];
    if (!SolveSmallSystem(A, M)) {
        s.value[at(i)] = I[at(i)];
        return;
    }
    s.value[at(i)] = A[0][M];
    if (M > 1)
        s.slope[at(i)] = A[1][M] / scale;
    if (M > 2)
        s.curvature[at(i)] = 2 * A[2][M] / (scale * scale);
}

} // namespace

TSmoothed SavitzkyGolay(const std::vector<double>& T, const std::vector<double>& I, int window, int order)
{
    const int n = static_cast<int>(T.size());
    window = std::max(1, std::min(window | 1, n % 2 == 1 ? n : n - 1));
    order = std::max(0, std::min({order, 3, window - 1}));
    const int half = window / 2;
    TSmoothed s;
    s.value.resize(T.size());
    s.slope.assign(T.size(), 0.0);
    s.curvature.assign(T.size(), 0.0);
    const auto smoothAt = order == 3 ? SmoothAt<4> : order == 2 ? SmoothAt<3> : order == 1 ? SmoothAt<2> : SmoothAt<1>;
    for (int i = 0; i < n; ++i) {
        const int first = std::clamp(i - half, 0, std::max(0, n - window));
        smoothAt(T, I, i, first, std::min(n, first + window), s);
    }
    return s;
}

} // namespace tsc
