// SPDX-License-Identifier: MIT
#include "fit/KineticModel.h"

#include <cmath>
#include <optional>

#include "fit/DepthDistributions.h"
#include "fit/RateCost.h"
#include "fit/Settings.h"
#include "model/TrapLevels.h"

namespace tsc {

namespace {

// First order and general order share their forms (GlowModel.h and
// RateCost.h): general order with b in (1, 2], first order its limit b = 1.
template <bool general> class TOrderKinetics final : public TKineticForms<TOrderKinetics<general>> {
public:
    std::string_view Name() const override { return general ? "general" : "first"; }
    std::string_view Words() const override { return general ? "general order" : "first order"; }
    const TShapeParameter* Shape() const override { return general ? &kOrder : nullptr; }
    double LnRate(double Et, double Tm, double shape, double To, int power) const override
    {
        const std::optional<TTrapLevel> level =
            LevelFromPeak({1, Tm, Et, general ? shape : 1.0, power}, THeating{To, 1, 1});
        return level ? std::log(level->Vt) : NAN;
    }

    template <class J>
    static bool Peak(const J* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache, J* sum,
                     int power)
    {
        return tsc::AddPeak(p, general, by, To, T, cache, sum, power);
    }
    template <class J>
    static void RatePeak(const J& Et, const J& lnS, const J& shape, const J& n0, double rate,
                         const std::vector<double>& T, TEscapeCache& cache, J* sum)
    {
        tsc::AddRatePeak(Et, lnS, shape, n0, general, rate, T, cache, sum);
    }

private:
    // b from 1 to 2, second order, fitted from just above 1 (b = 1 exactly
    // is the first-order limit, where the general form divides by b - 1); a
    // fit starts nearer first than second order, as most measured peaks are.
    static constexpr TShapeParameter kOrder{"b", "-", 1, 2, 1 + 1e-6, 2, 1.3};
};

} // namespace

const TKineticModel& FirstOrder()
{
    static const TOrderKinetics<false> model;
    return model;
}

const TKineticModel& GeneralOrder()
{
    static const TOrderKinetics<true> model;
    return model;
}

const std::vector<const TKineticModel*>& KineticModels()
{
    static const std::vector<const TKineticModel*> models{&FirstOrder(), &GeneralOrder(),   &OneTrapOneCentre(),
                                                          &MixedOrder(), &GaussianDepths(), &ExponentialDepths()};
    return models;
}

const std::vector<const TKineticModel*>& CountingModels()
{
    static const std::vector<const TKineticModel*> models{&FirstOrder(), &GeneralOrder()};
    return models;
}

const std::vector<const TKineticModel*>& AutomaticModels()
{
    static const std::vector<const TKineticModel*> models{&FirstOrder(), &GeneralOrder(),   &OneTrapOneCentre(),
                                                          &MixedOrder(), &GaussianDepths(), &ExponentialDepths()};
    return models;
}

TSettingRange ShapeRange(const TKineticModel* kinetics)
{
    const TShapeParameter* shape = kinetics != nullptr ? kinetics->Shape() : nullptr;
    if (shape == nullptr || shape == GeneralOrder().Shape())
        return kStartOrderRange;
    // The shape's name and unit are string literals (their data end in a 0).
    return {shape->fittedLeast, shape->fittedMost, shape->name.data(), shape->unit == "-" ? "" : shape->unit.data()};
}

const TKineticModel* KineticModelNamed(std::string_view name)
{
    for (const TKineticModel* model : KineticModels())
        if (model->Name() == name)
            return model;
    return nullptr;
}

std::string KineticModelNames(std::string_view separator)
{
    std::string names;
    for (const TKineticModel* model : KineticModels())
        names.append(names.empty() ? "" : separator).append(model->Name());
    return names;
}

} // namespace tsc
