// SPDX-License-Identifier: MIT
#include "fit/Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fit/SmallSystem.h"

namespace tsc {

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
        TSmallSystem A{};
        for (int j = first; j < last; ++j) {
            const double x = (T[static_cast<std::size_t>(j)] - T[static_cast<std::size_t>(i)]) / scale;
            std::array<double, 4> p{1, x, x * x, x * x * x};
            for (int r = 0; r < m; ++r) {
                for (int c = r; c < m; ++c)
                    A[r][c] += p[r] * p[c];
                A[r][m] += p[r] * I[static_cast<std::size_t>(j)];
            }
        }
        // The normal matrix is symmetric: its lower half is the upper's.
        for (int r = 1; r < m; ++r)
            for (int c = 0; c < r; ++c)
                A[r][c] = A[c][r];
        if (!SolveSmallSystem(A, m)) {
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

} // namespace tsc
