// SPDX-License-Identifier: MIT
#include "Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Solves the small symmetric system A x = b (n <= 4) by Gaussian elimination
// with partial pivoting; false when it is singular.
bool Solve(std::array<std::array<double, 5>, 4>& A, int n)
{
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[pivot][c]))
                pivot = r;
        if (A[pivot][c] == 0)
            return false;
        std::swap(A[c], A[pivot]);
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double factor = A[r][c] / A[c][c];
            for (int k = c; k <= n; ++k)
                A[r][k] -= factor * A[c][k];
        }
    }
    for (int r = 0; r < n; ++r)
        A[r][n] /= A[r][r];
    return true;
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
    for (int i = 0; i < n; ++i) {
        const int first = std::clamp(i - half, 0, std::max(0, n - window));
        const int last = std::min(n, first + window);
        // Centred and scaled abscissa for a well-conditioned normal matrix.
        const double scale =
            std::max(T[static_cast<std::size_t>(last - 1)] - T[static_cast<std::size_t>(first)], 1e-300);
        const int m = order + 1;
        std::array<std::array<double, 5>, 4> A{};
        for (int j = first; j < last; ++j) {
            const double x = (T[static_cast<std::size_t>(j)] - T[static_cast<std::size_t>(i)]) / scale;
            std::array<double, 4> p{1, x, x * x, x * x * x};
            for (int r = 0; r < m; ++r) {
                for (int c = 0; c < m; ++c)
                    A[r][c] += p[r] * p[c];
                A[r][m] += p[r] * I[static_cast<std::size_t>(j)];
            }
        }
        if (!Solve(A, m)) {
            s.value[static_cast<std::size_t>(i)] = I[static_cast<std::size_t>(i)];
            continue;
        }
        s.value[static_cast<std::size_t>(i)] = A[0][m];
        if (m > 1)
            s.slope[static_cast<std::size_t>(i)] = A[1][m] / scale;
        if (m > 2)
            s.curvature[static_cast<std::size_t>(i)] = 2 * A[2][m] / (scale * scale);
    }
    return s;
}
