// SPDX-License-Identifier: MIT
#include "fit/GlowCost.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tsc {

bool TGlowCost::Evaluate(double const* const* p, double* residuals, double** jacobians) const
{
    const std::vector<double>& T = curve_.T;
    const std::size_t N = T.size();
    const int size = static_cast<int>(kinetics_.Parameters());
    std::fill(residuals, residuals + N, 0.0);
    for (std::size_t k = 0; k < peaks_; ++k) {
        if (jacobians == nullptr || jacobians[k] == nullptr) {
            std::array<double, 4> at{};
            std::copy(p[k], p[k] + size, at.begin());
            std::vector<double>& values = values_[k];
            if (values.size() != N || at != valuesAt_[k]) {
                values.assign(N, 0.0);
                valuesAt_[k] = at;
                if (!kinetics_.AddPeak(p[k], by_[k], T.front(), T, caches_[k], values.data(), escapePower_)) {
                    values.clear();
                    return false;
                }
            }
            for (std::size_t i = 0; i < N; ++i)
                residuals[i] += values[i];
            continue;
        }
        std::array<double, 4> at{};
        std::copy(p[k], p[k] + size, at.begin());
        std::vector<TPeakJet>& jets = jets_[k];
        if (jets.size() != N || at != jetsAt_[k]) {
            TPeakJet q[4];
            for (int j = 0; j < size; ++j)
                q[j] = TPeakJet(p[k][j], j);
            jets.assign(N, TPeakJet(0.0));
            jetsAt_[k] = at;
            if (!kinetics_.AddPeak(q, by_[k], T.front(), T, caches_[k], jets.data(), escapePower_)) {
                jets.clear();
                return false;
            }
        }
        for (std::size_t i = 0; i < N; ++i) {
            residuals[i] += jets[i].a;
            for (int j = 0; j < size; ++j)
                jacobians[k][i * static_cast<std::size_t>(size) + static_cast<std::size_t>(j)] =
                    jets[i].v[j] * weight_[i];
        }
    }
    return AddBackgroundAndWeigh(curve_, weight_, background_ ? p[peaks_] : nullptr,
                                 background_ && jacobians != nullptr ? jacobians[peaks_] : nullptr, residuals);
}

bool AddBackgroundAndWeigh(const TMeasuredCurve& curve, const std::vector<double>& weight, const double* background,
                           double* jacobian, double* residuals)
{
    const std::vector<double>& T = curve.T;
    const std::size_t N = T.size();
    if (background != nullptr) {
        const double A = background[0], theta = background[1], c = background[2];
        for (std::size_t i = 0; i < N; ++i) {
            const double d = (T[i] - T.back()) * T.back() / T[i];
            const double e = std::exp(d / theta);
            residuals[i] += c + A * e;
            if (jacobian != nullptr) {
                jacobian[3 * i] = e * weight[i];
                jacobian[3 * i + 1] = -A * e * d / (theta * theta) * weight[i];
                jacobian[3 * i + 2] = weight[i];
            }
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        residuals[i] = (residuals[i] - curve.I[i]) * weight[i];
        if (!std::isfinite(residuals[i]))
            return false;
    }
    return true;
}

} // namespace tsc
