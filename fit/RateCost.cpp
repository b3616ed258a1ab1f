// SPDX-License-Identifier: MIT
#include "fit/RateCost.h"

#include <algorithm>
#include <cmath>

#include "fit/GlowCost.h"
#include "fit/KineticModel.h"

namespace tsc {

TRateCost::TRateCost(const TMeasuredCurve& curve, const TNoise& noise, double rate, std::size_t peaks,
                     const TKineticModel& kinetics, bool background)
    : curve_(curve), rate_(rate), peaks_(peaks), kinetics_(kinetics), background_(background), caches_(peaks)
{
    for (std::size_t k = 0; k < peaks_; ++k)
        mutable_parameter_block_sizes()->push_back(static_cast<int>(kinetics.Parameters()) - 1);
    mutable_parameter_block_sizes()->push_back(static_cast<int>(peaks_));
    if (background)
        mutable_parameter_block_sizes()->push_back(3);
    set_num_residuals(static_cast<int>(curve.T.size()));
    weight_ = noise.Weights();
}

bool TRateCost::Evaluate(double const* const* p, double* residuals, double** jacobians) const
{
    using TJet = TPeakJet;
    const std::vector<double>& T = curve_.T;
    const std::size_t N = T.size();
    const bool shaped = kinetics_.Shape() != nullptr;
    const std::size_t size = kinetics_.Parameters() - 1; // Et, ln s[, shape]
    const double* amounts = p[peaks_];
    double* amountJacobian = jacobians != nullptr ? jacobians[peaks_] : nullptr;
    if (amountJacobian != nullptr)
        std::fill(amountJacobian, amountJacobian + N * peaks_, 0.0);
    std::fill(residuals, residuals + N, 0.0);
    for (std::size_t k = 0; k < peaks_; ++k) {
        const double b = shaped ? p[k][2] : 1.0;
        const bool derivatives = jacobians != nullptr && (jacobians[k] != nullptr || amountJacobian != nullptr);
        if (!derivatives) {
            kinetics_.AddRatePeak(p[k][0], p[k][1], b, amounts[k], rate_, T, caches_[k], residuals);
            continue;
        }
        // Jet slots: 0 Et, 1 ln s, 2 b, 3 the amount.
        jets_.assign(N, TJet(0.0));
        kinetics_.AddRatePeak(TJet(p[k][0], 0), TJet(p[k][1], 1), TJet(b, 2), TJet(amounts[k], 3), rate_, T, caches_[k],
                              jets_.data());
        for (std::size_t i = 0; i < N; ++i) {
            residuals[i] += jets_[i].a;
            if (jacobians[k] != nullptr)
                for (std::size_t j = 0; j < size; ++j)
                    jacobians[k][i * size + j] = jets_[i].v[static_cast<int>(j)] * weight_[i];
            if (amountJacobian != nullptr)
                amountJacobian[i * peaks_ + k] = jets_[i].v[3] * weight_[i];
        }
    }
    const std::size_t at = peaks_ + 1;
    return AddBackgroundAndWeigh(curve_, weight_, background_ ? p[at] : nullptr,
                                 background_ && jacobians != nullptr ? jacobians[at] : nullptr, residuals);
}

} // namespace tsc
