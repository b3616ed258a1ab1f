// SPDX-License-Identifier: MIT
#pragma once

#include <ceres/jet.h>

#include <string>
#include <string_view>
#include <vector>

#include "fit/GlowModel.h"
#include "model/SettingRange.h"

namespace tsc {

// The derivative-carrying number of the fit: a value and its derivatives
// in up to four parameters of one peak (Ceres' Jet).
using TPeakJet = ceres::Jet<double, 4>;

// A peak's parameter beyond its height Im, its maximum Tm and its energy
// (b, the kinetic order, of general order): its range, the bounds the fit
// keeps it in (within the range, where a form needs that), and its value
// where nothing else gives one.
struct TShapeParameter {
    std::string_view name; // the report's peakN.<name>
    std::string_view unit; // "-" for a pure number
    double least = 0, most = 0;
    double fittedLeast = 0, fittedMost = 0;
    double start = 0;
};

// One kinetic model of a glow peak: its names, its parameters, and its
// curve in two forms -
//   the peak form the single fit adjusts: Im, Tm, the energy (or E/kTm) and
//   the shape parameter, where the model has one (p[0..3]);
//   the rate form the global fit adjusts: Et, ln s and the shape parameter
//   shared between curves, the trapped amount n0 each curve's own.
// Each form is evaluated on plain numbers and on Jets, whose derivatives
// the solver takes.  Every model the programs know is in KineticModels().
class TKineticModel {
public:
    virtual ~TKineticModel() = default;
    // The model's name on the command line and in reports ("first").
    virtual std::string_view Name() const = 0;
    // ... and in a sentence ("first order").
    virtual std::string_view Words() const = 0;
    // The fourth parameter of each peak; null where the model has none.
    virtual const TShapeParameter* Shape() const = 0;
    // Parameters per peak in the peak form (Im, Tm, energy[, shape]).
    std::size_t Parameters() const { return Shape() != nullptr ? 4 : 3; }
    // ln(s / B), B in K/s, of the level whose peak has its maximum at Tm
    // (K) with energy Et (eV) and this shape parameter, F from To, with an
    // escape rate s T^power exp(-E/kT): the peak form's link to the rate
    // form.  NAN where no level of this model has that peak.
    virtual double LnRate(double Et, double Tm, double shape, double To, int power) const = 0;

    // The peak at every temperature T (escape integral from To), added to
    // `sum`; false where the parameters make no such peak.  `power`: the
    // escape rate's power of T (GlowModel.h).
    virtual bool AddPeak(const double* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache,
                         double* sum, int power) const = 0;
    virtual bool AddPeak(const TPeakJet* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache,
                         TPeakJet* sum, int power) const = 0;

    // The level's glow at heating rate `rate` (K/s) from its rate form,
    // added to `sum` (F from T[0], the traps full there).  On Jets the
    // slots are Et 0, ln s 1, shape 2 and n0 3.
    virtual void AddRatePeak(double Et, double lnS, double shape, double n0, double rate, const std::vector<double>& T,
                             TEscapeCache& cache, double* sum) const = 0;
    virtual void AddRatePeak(const TPeakJet& Et, const TPeakJet& lnS, const TPeakJet& shape, const TPeakJet& n0,
                             double rate, const std::vector<double>& T, TEscapeCache& cache, TPeakJet* sum) const = 0;

    // Whether the peak form and LnRate take an escape rate s T^m exp(-E/kT)
    // with m > 0 (--prefactor T2); a model that does not refuses power != 0
    // (AddPeak false, LnRate NAN).
    virtual bool TakesEscapePower() const { return true; }

    // Whether a peak sums a continuum of depths, each with its own escape
    // integral (a distribution of trap depths): a hundred and more times the
    // cost of a single level's peak.
    virtual bool SumsDepths() const { return false; }
};

// A model whose two forms are each one template on the number type,
// Derived::Peak<J>(p, by, To, T, cache, sum, power) and
// Derived::RatePeak<J>(Et, lnS, shape, n0, rate, T, cache, sum): this class
// gives them plain numbers and Jets.
template <class Derived> class TKineticForms : public TKineticModel {
public:
    bool AddPeak(const double* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache,
                 double* sum, int power) const final
    {
        return Derived::Peak(p, by, To, T, cache, sum, power);
    }
    bool AddPeak(const TPeakJet* p, TEnergyBy by, double To, const std::vector<double>& T, TEscapeCache& cache,
                 TPeakJet* sum, int power) const final
    {
        return Derived::Peak(p, by, To, T, cache, sum, power);
    }
    void AddRatePeak(double Et, double lnS, double shape, double n0, double rate, const std::vector<double>& T,
                     TEscapeCache& cache, double* sum) const final
    {
        Derived::RatePeak(Et, lnS, shape, n0, rate, T, cache, sum);
    }
    void AddRatePeak(const TPeakJet& Et, const TPeakJet& lnS, const TPeakJet& shape, const TPeakJet& n0, double rate,
                     const std::vector<double>& T, TEscapeCache& cache, TPeakJet* sum) const final
    {
        Derived::RatePeak(Et, lnS, shape, n0, rate, T, cache, sum);
    }
};

const TKineticModel& FirstOrder();
const TKineticModel& GeneralOrder();
// One trap, one recombination centre (OneTrapOneCentre.cpp), shape R = An/Am.
const TKineticModel& OneTrapOneCentre();
// Mixed order (MixedOrder.cpp), shape alpha = n0/(n0 + m0).
const TKineticModel& MixedOrder();

// Every kinetic model, in the order an automatic choice tries them and the
// window lists them.
const std::vector<const TKineticModel*>& KineticModels();

// The models an automatic choice searches its count with: first and general
// order, whose peaks are the cheapest to evaluate and between them take the
// shape of most measured peaks.  Every other model is tried at the count
// these chose (Deconvolution.cpp), so that adding a model does not multiply
// the time of every automatic fit.
const std::vector<const TKineticModel*>& CountingModels();

// The models --kinetics auto chooses among: every one.
const std::vector<const TKineticModel*>& AutomaticModels();

// The range a start's or a held value of the shape parameter lies in: the
// named model's fitted range, or general order's b where the model is the
// criterion's choice (null) or has none.
TSettingRange ShapeRange(const TKineticModel* kinetics);

// The model of that name; null for none.
const TKineticModel* KineticModelNamed(std::string_view name);

// "first, general" for messages and help.
std::string KineticModelNames(std::string_view separator = ", ");

} // namespace tsc
