// SPDX-License-Identifier: MIT
#pragma once

#include <ceres/ceres.h>

#include <vector>

#include "fit/GlowModel.h"
#include "fit/MeasuredCurve.h"
#include "fit/NoiseModel.h"

namespace tsc {

// One level's glow at heating rate B (K/s) from the rate equation's closed
// form, added to `sum` at every temperature T (F from T[0], the traps full
// there; see GlobalFit.h):
//   first order:   n0 s exp(-a/T - (s/B) F(T))
//   general order: n0 s exp(-a/T) (1 + (b-1) (s/B) F(T))^(-b/(b-1))
// with a = Et q / k and s = exp(lnS).  Templated so that Ceres' Jets carry
// the derivatives; F and dF/da come from the cache.
template <class J>
void AddRatePeak(const J& Et, const J& lnS, const J& b, const J& n0, bool general, double rate,
                 const std::vector<double>& T, TEscapeCache& cache, J* sum)
{
    using std::exp;
    using std::log;
    const J a = Et * kEnergyToKelvin;
    cache.Update(ValueOf(a), T.front(), T);
    const J sOverB = exp(lnS) / rate;
    if (!general) {
        for (std::size_t i = 0; i < T.size(); ++i) {
            const J F = EscapeAt(cache.F[i], cache.slope[i], a);
            sum[i] += n0 * exp(lnS - a / T[i] - sOverB * F);
        }
        return;
    }
    const J c = b - 1.0;
    for (std::size_t i = 0; i < T.size(); ++i) {
        const J F = EscapeAt(cache.F[i], cache.slope[i], a);
        sum[i] += n0 * exp(lnS - a / T[i] - b / c * log(1.0 + c * sOverB * F));
    }
}

class TKineticModel; // KineticModel.h

// The residuals (model - reading) / sigma of one curve in the global fit.
// Parameter blocks: each peak's shared [Et, ln s] (and its shape parameter,
// b for general order, where the model has one), then the curve's amounts [n0 of every peak], then its background
// [A, theta, c] (as in GlowCost.h) where it has one.  Each peak's
// derivatives come from one pass with Jets seeded on its shared values and
// its own amount.
class TRateCost : public ceres::CostFunction {
public:
    // The curve must outlive the cost.
    TRateCost(const TMeasuredCurve& curve, const TNoise& noise, double rate, std::size_t peaks,
              const TKineticModel& kinetics, bool background);

    bool Evaluate(double const* const* p, double* residuals, double** jacobians) const override;

private:
    const TMeasuredCurve& curve_;
    double rate_;
    std::size_t peaks_;
    const TKineticModel& kinetics_;
    bool background_;
    std::vector<double> weight_;
    mutable std::vector<TEscapeCache> caches_;
    mutable std::vector<ceres::Jet<double, 4>> jets_;
};

} // namespace tsc
