// SPDX-License-Identifier: MIT
#pragma once

#include <ceres/ceres.h>

#include <array>
#include <vector>

#include "fit/GlowModel.h"
#include "fit/KineticModel.h"
#include "fit/MeasuredCurve.h"
#include "fit/NoiseModel.h"

namespace tsc {

// The last step of a cost over one curve: adds the background
// c + A exp((T - Tlast) / theta x Tlast / T), parameters {A, theta, c}
// (none when `background` is null), to the model values in `residuals`,
// with its Jacobian block when `jacobian` is not null, then weighs the
// differences from the readings.  False where a residual is not finite.
bool AddBackgroundAndWeigh(const TMeasuredCurve& curve, const std::vector<double>& weight, const double* background,
                           double* jacobian, double* residuals);

// The residuals (model - reading) / sigma at every measured temperature;
// parameter blocks: one per peak, then the background's.  A peak depends on
// its own block only, so each block's derivatives come from one pass of that
// peak with Jets seeded on its own parameters.
class TGlowCost : public ceres::CostFunction {
public:
    // The curve must outlive the cost.
    // `escapePower`: the peaks' escape rate s T^m exp(-E/kT) (GlowModel.h);
    // `depthFineness`: a distribution of depths' quadrature (TEscapeCache).
    TGlowCost(const TMeasuredCurve& curve, const TNoise& noise, std::vector<TEnergyBy> by,
              const TKineticModel& kinetics, bool background, int escapePower = 0, double depthFineness = 1)
        : curve_(curve), peaks_(by.size()), by_(std::move(by)), kinetics_(kinetics), background_(background),
          escapePower_(escapePower), caches_(peaks_), values_(peaks_), valuesAt_(peaks_), jets_(peaks_), jetsAt_(peaks_)
    {
        for (std::size_t k = 0; k < peaks_; ++k)
            mutable_parameter_block_sizes()->push_back(static_cast<int>(kinetics.Parameters()));
        if (background)
            mutable_parameter_block_sizes()->push_back(3);
        set_num_residuals(static_cast<int>(curve.T.size()));
        weight_ = noise.Weights();
        for (TEscapeCache& cache : caches_)
            cache.depthFineness = depthFineness;
    }

    bool Evaluate(double const* const* p, double* residuals, double** jacobians) const override;

private:
    const TMeasuredCurve& curve_;
    std::size_t peaks_;
    std::vector<TEnergyBy> by_;
    const TKineticModel& kinetics_;
    bool background_;
    int escapePower_;
    std::vector<double> weight_;
    mutable std::vector<TEscapeCache> caches_;
    // Each peak's values at the parameters they were last computed at: a
    // peak held while others are placed is computed once, not at every
    // evaluation (a placement's K-1 held peaks took most of its time).
    mutable std::vector<std::vector<double>> values_;
    mutable std::vector<std::array<double, 4>> valuesAt_;
    // ...and its values with their derivatives likewise: the covariance
    // asks for them again at the solution, where the solver's last step
    // computed them.
    mutable std::vector<std::vector<TPeakJet>> jets_;
    mutable std::vector<std::array<double, 4>> jetsAt_;
};

} // namespace tsc
