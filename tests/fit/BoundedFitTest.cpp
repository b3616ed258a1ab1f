// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fit/GlowFit.h"
#include "fit/KineticModel.h"
#include "fit/NoiseModel.h"
#include "model/TrapLevels.h"

using namespace tsc;

namespace {

constexpr double kBoltzmannEv = 8.617333262e-5;

// A general-order fit whose kinetic order belongs on a limit of its range
// (a curve of first- or second-order peaks) holds b on the limit and fits
// the rest to convergence, where projected steps along the bound had
// crawled to the iteration limit; with the order inside its range the fit
// is not held.  Two overlapping peaks from the trap-level model, noise-free.
TEST(BoundedFit, OrderOnItsLimitIsHeldThere)
{
    const TShapeParameter& order = *GeneralOrder().Shape();
    for (const double b : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE("b " + std::to_string(b));
        const THeating heating{300, 1, 1};
        TMeasuredCurve curve;
        for (int T = 300; T <= 500; ++T)
            curve.T.push_back(T);
        const TPeakForm truth[2] = {{1.0, 380, 30 * kBoltzmannEv * 380, b}, {0.6, 405, 34 * kBoltzmannEv * 405, b}};
        std::vector<TTrapLevel> levels;
        for (const TPeakForm& p : truth)
            levels.push_back(*LevelFromPeak(p, heating));
        TscCurrents(levels, heating, curve.T, curve.I);

        TFitStart start;
        start.kinetics = &GeneralOrder();
        for (const TPeakForm& p : truth)
            start.peaks.push_back({0.9 * p.Im, p.Tm + 2, 0.95 * p.Et, 1.4});
        start.holdPinned = true;
        const TFitResult fit = FitGlowCurve(curve, EstimateNoise(curve), start);
        EXPECT_EQ(fit.status, TFitStatus::Converged);
        ASSERT_EQ(fit.peaks.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(fit.peaks[k].Et, truth[k].Et, 1e-5 * truth[k].Et);
            EXPECT_NEAR(fit.peaks[k].b, std::clamp(b, order.fittedLeast, order.fittedMost), 1e-5);
        }
    }
}

} // namespace
