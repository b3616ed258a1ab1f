// SPDX-License-Identifier: MIT
#include "fit/FitReport.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "fit/KineticModel.h"
#include "fit/MethodChecks.h"
#include "fit/Methods.h"
#include "commands/NumberText.h"
#include "fit/Smoothing.h"
#include "model/TrapLevels.h"

namespace tsc {

namespace {

std::string Line(const std::string& name, double value, const char* unit)
{
    return name + ' ' + FormatNumber(value, ".") + ' ' + unit;
}

// A method's --peak names one of the fit's peaks.
void CheckPeakNumber(const TDeconvolution& result, std::optional<std::size_t> peak)
{
    if (peak && *peak >= result.fit.peaks.size())
        throw ECurveError(0, "--peak " + std::to_string(*peak + 1) + ": the fit has " +
                                 std::to_string(result.fit.peaks.size()) + " peaks");
}

} // namespace

double PeakCharge(const TFitPeak& p, const THeating& heating, int escapePower)
{
    // Linear in Im: the level of a unit peak, scaled, so that no density
    // overflows for signals near the largest double.
    const std::optional<TTrapLevel> level = LevelFromPeak({1, p.Tm, p.Et, p.b, escapePower}, heating);
    return level ? TrapCharge(level->Nt, 1) * 1e9 * p.Im : NAN;
}

TReportedPeak ReportedPeak(const TMeasuredCurve& curve, const TDeconvolution& result, std::size_t peak,
                           double heatingRate, double gamma)
{
    const TFitResult& fit = result.fit;
    const TFitPeak& p = fit.peaks[peak];
    TReportedPeak r;
    r.Tm = p.Tm;
    r.TmError = p.TmError;
    r.Im = p.Im;
    r.ImError = p.ImError;
    r.Et = p.Et;
    r.EtError = p.EtError;
    // Vt does not depend on the peak's size.  A component peaking before the
    // first reading has no level in this heating: no Vt, no charge (its
    // warning says why).
    const THeating heating{curve.T.front(), heatingRate, 1};
    const bool order = fit.kinetics == &FirstOrder() || fit.kinetics == &GeneralOrder();
    const std::optional<TTrapLevel> level =
        order ? LevelFromPeak({1, p.Tm, p.Et, p.b, fit.escapePower}, heating) : std::nullopt;
    if (level && fit.escapePower != 2)
        r.Vt = level->Vt;
    if (!order) {
        // Another model: s from its own peak condition.  With a constant
        // escape rate the charge is Im over the glow per trapped carrier at
        // Tm; the rate form knows no T^2 escape rate, so there the charge is
        // not given.
        const double lnRate = fit.kinetics->LnRate(p.Et, p.Tm, p.b, heating.To, fit.escapePower);
        if (std::isfinite(lnRate) && heatingRate > 0 && fit.escapePower == 0) {
            r.Vt = heatingRate * std::exp(lnRate);
            std::vector<double> glow(2, 0.0);
            TEscapeCache cache;
            fit.kinetics->AddRatePeak(p.Et, lnRate + std::log(heatingRate), p.b, 1.0, heatingRate, {heating.To, p.Tm},
                                      cache, glow.data());
            r.charge = p.Im / glow[1];
        } else if (std::isfinite(lnRate) && heatingRate > 0) {
            r.sigma = heatingRate * std::exp(lnRate) / gamma;
            r.sigmaError = r.sigma * p.lnRateError;
        }
    }
    if (level && fit.escapePower == 2) {
        r.sigma = level->Vt / gamma;
        r.sigmaError = r.sigma * p.lnRateError;
    }
    const TShapeParameter* shape = fit.kinetics->Shape();
    if (shape != nullptr) {
        r.b = p.b;
        r.bError = p.bError;
    }
    if (level)
        r.charge = PeakCharge(p, heating, fit.escapePower);
    for (const auto& [hold, what] : {std::pair<bool, std::string_view>{p.holdTm, "Tm"},
                                     {p.holdEt, "Et"},
                                     {p.holdB && shape != nullptr, shape != nullptr ? shape->name : "b"}})
        if (hold) {
            if (!r.held.empty())
                r.held += ',';
            r.held += what;
        }
    for (const auto& [k, why] : result.warnings)
        if (k == peak)
            r.warnings.push_back(why);
    return r;
}

std::vector<std::string> FitReportLines(const TMeasuredCurve& curve, const TDeconvolution& result, double heatingRate,
                                        double gamma)
{
    const TFitResult& fit = result.fit;
    std::vector<std::string> lines{
        Line("peaks", static_cast<double>(fit.peaks.size()), "-"),
        "status " + StatusName(fit.status) + " -",
        Line("iterations", fit.iterations, "-"),
        std::string("noise ") + (result.noise.kind == TNoiseKind::Poisson ? "poisson" : "estimated") + " -",
        Line("noise.model_error", result.noise.modelError, "-"),
        Line("noise.temperature_error", result.noise.temperatureError, "K"),
        std::string("count ") + CountWord(result) + " -",
        Line("FOM", fit.fom, "%"),
        Line("R2", fit.r2, "-"),
        Line("chi2_reduced", fit.chi2Reduced, "-"),
        Line("BIC", fit.bic, "-"),
    };
    const bool T2 = fit.escapePower == 2;
    if (T2) {
        lines.emplace_back("prefactor T2 -");
        lines.push_back(Line("gamma", gamma, "cm^-2*s^-1*K^-2"));
    }
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TReportedPeak p = ReportedPeak(curve, result, k, heatingRate, gamma);
        const std::string name = "peak" + std::to_string(k + 1) + '.';
        lines.push_back(Line(name + "Tm", p.Tm, "K"));
        lines.push_back(Line(name + "Tm_stderr", p.TmError, "K"));
        lines.push_back(Line(name + "Im", p.Im, "I"));
        lines.push_back(Line(name + "Im_stderr", p.ImError, "I"));
        lines.push_back(Line(name + "Et", p.Et, "eV"));
        lines.push_back(Line(name + "Et_stderr", p.EtError, "eV"));
        if (!std::isnan(p.Vt))
            lines.push_back(Line(name + "Vt", p.Vt, "Hz"));
        if (!std::isnan(p.sigma)) {
            lines.push_back(Line(name + "sigma", p.sigma, "cm^2"));
            lines.push_back(Line(name + "sigma_stderr", p.sigmaError, "cm^2"));
        }
        if (!p.held.empty())
            lines.push_back(std::string(name).append("held ").append(p.held).append(" -"));
        if (const TShapeParameter* shape = fit.kinetics->Shape()) {
            const std::string unit(shape->unit);
            lines.push_back(Line(name + std::string(shape->name), p.b, unit.c_str()));
            lines.push_back(Line(name + std::string(shape->name) + "_stderr", p.bError, unit.c_str()));
        }
        if (!std::isnan(p.charge))
            lines.push_back(Line(name + "charge", p.charge, "I*s"));
        for (const std::string& why : p.warnings)
            lines.push_back(std::string(name).append("warning ").append(why));
    }
    if (fit.background) {
        lines.push_back(Line("background.A", fit.backgroundA, "I"));
        lines.push_back(Line("background.A_stderr", fit.backgroundAError, "I"));
        lines.push_back(Line("background.theta", fit.backgroundTheta, "K"));
        lines.push_back(Line("background.theta_stderr", fit.backgroundThetaError, "K"));
        lines.push_back(Line("background.offset", fit.backgroundOffset, "I"));
        lines.push_back(Line("background.offset_stderr", fit.backgroundOffsetError, "I"));
    }
    return lines;
}

std::string Meaningless(const TDeconvolution& result, double heatingRate, double To)
{
    const TFitResult& fit = result.fit;
    const auto notFinite = [](const std::string& name, double value) {
        return name + " is " + FormatNumber(value, ".") + ", not a finite number";
    };
    for (const auto& [name, value] : {std::pair{"FOM", fit.fom}, {"R2", fit.r2}, {"chi2", fit.chi2}, {"BIC", fit.bic}})
        if (!std::isfinite(value))
            return notFinite(name, value);
    if (fit.fom > kMeaninglessFom)
        return "the misfit exceeds the fitted signal (FOM " + FormatNumber(fit.fom, ".") +
               " %): the curve holds no glow peak the model describes";
    const THeating heating{To, heatingRate, 1};
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TFitPeak& p = fit.peaks[k];
        const std::string name = "peak" + std::to_string(k + 1);
        if (!(p.Im > 0))
            return name + " is empty (Im = 0): the curve does not hold " + std::to_string(fit.peaks.size()) +
                   " peaks of this kind";
        const double values[] = {p.Tm, p.Im, p.Et, p.b, p.TmError, p.ImError, p.EtError, p.bError};
        const char* const names[] = {".Tm", ".Im", ".Et", ".b", ".Tm_stderr", ".Im_stderr", ".Et_stderr", ".b_stderr"};
        for (std::size_t v = 0; v < std::size(values); ++v)
            if (!std::isfinite(values[v]))
                return notFinite(name + names[v], values[v]) +
                       (v >= 4 ? " (the curve does not determine every parameter: too many peaks?)" : "");
        // Vt and the charge where the component has a level in this heating.
        if (const std::optional<TTrapLevel> level = LevelFromPeak({1, p.Tm, p.Et, p.b, fit.escapePower}, heating)) {
            if (!std::isfinite(level->Vt))
                return notFinite(name + (fit.escapePower == 2 ? ".sigma" : ".Vt"), level->Vt);
            if (!std::isfinite(PeakCharge(p, heating, fit.escapePower)))
                return notFinite(name + ".charge", PeakCharge(p, heating, fit.escapePower));
        }
    }
    if (fit.background)
        for (const auto& [name, value] : {std::pair{"background.A", fit.backgroundA},
                                          {"background.theta", fit.backgroundTheta},
                                          {"background.offset", fit.backgroundOffset},
                                          {"background.A_stderr", fit.backgroundAError},
                                          {"background.theta_stderr", fit.backgroundThetaError},
                                          {"background.offset_stderr", fit.backgroundOffsetError}})
            if (!std::isfinite(value))
                return notFinite(name, value);
    return {};
}

std::vector<std::string> MethodReportLines(const TMeasuredCurve& curve, const TDeconvolution& result, TMethod method,
                                           std::optional<std::size_t> peak, double cut)
{
    CheckPeakNumber(result, peak);
    if (method == TMethod::BucciFieschi || method == TMethod::TmTstop)
        throw std::invalid_argument("MethodReportLines: Bucci-Fieschi and Tm-Tstop have lines of their own");
    std::vector<std::string> lines;
    if (method == TMethod::InitialRise) {
        const std::vector<double> signal = peak ? IsolatedComponent(curve, result.fit, *peak) : curve.I;
        const std::optional<TInitialRise> rise = InitialRise(curve.T, signal, result.noise.sigma, cut);
        if (!rise)
            throw ECurveError(0, "initial rise: fewer than 3 readings lie below " + FormatNumber(cut, ".") +
                                     " of the maximum and clear of the noise (3 sigma) on its low-temperature side");
        lines.push_back(Line("initial_rise.Et", rise->Et, "eV"));
        lines.push_back(Line("initial_rise.Et_stderr", rise->EtError, "eV"));
        lines.push_back(Line("initial_rise.T_from", rise->Tfrom, "K"));
        lines.push_back(Line("initial_rise.T_to", rise->Tto, "K"));
        lines.push_back(Line("initial_rise.points", static_cast<double>(rise->points), "-"));
        return lines;
    }
    std::vector<double> T = curve.T, signal;
    if (peak)
        ComponentOnFineGrid(curve, result.fit, *peak, T, signal);
    else
        signal = SavitzkyGolay(curve.T, curve.I, SmoothingWindow(curve.T.size())).value;
    const std::optional<TPeakShape> shape = PeakShape(T, signal);
    if (!shape)
        throw ECurveError(0, "peak shape: the peak does not fall to half its height on both sides within the "
                             "readings");
    const std::string name = peak ? "peak" + std::to_string(*peak + 1) + "." : std::string("peak_shape.");
    lines.push_back(Line(name + "T1", shape->T1, "K"));
    lines.push_back(Line(name + "T2", shape->T2, "K"));
    lines.push_back(Line(name + "Et_tau", shape->EtTau, "eV"));
    lines.push_back(Line(name + "Et_delta", shape->EtDelta, "eV"));
    lines.push_back(Line(name + "Et_omega", shape->EtOmega, "eV"));
    lines.push_back(Line(name + "mu_g", shape->muG, "-"));
    lines.push_back(Line(name + "order_from_mu_g", shape->order, "-"));
    return lines;
}

std::vector<std::string> BucciFieschiReportLines(const TMeasuredCurve& curve, const TDeconvolution& result,
                                                 std::optional<std::size_t> peak, double heatingRate,
                                                 std::optional<TTemperatureSpan> span)
{
    CheckPeakNumber(result, peak);
    const TBucciFieschi bf = BucciFieschiOnFit(curve, result, peak, heatingRate, span);
    if (!bf.refused.empty())
        throw EMethodRefused("bucci-fieschi: " + bf.refused);
    return {Line("bucci_fieschi.Et", bf.Et, "eV"),
            Line("bucci_fieschi.Et_stderr", bf.EtError, "eV"),
            Line("bucci_fieschi.tau0", bf.tau0, "s"),
            Line("bucci_fieschi.lntau0_stderr", bf.lnTau0Error, "-"),
            Line("bucci_fieschi.T_from", bf.Tfrom, "K"),
            Line("bucci_fieschi.T_to", bf.Tto, "K"),
            Line("bucci_fieschi.points", static_cast<double>(bf.points), "-")};
}

std::vector<std::string> TmTstopReportLines(const TTmTstop& series, const std::vector<std::string>& sources)
{
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < series.points.size(); ++k) {
        const TTmTstopPoint& p = series.points[k];
        const std::string name = "tm_tstop.point" + std::to_string(k + 1) + '.';
        if (p.curve < sources.size())
            lines.push_back(name + "source " + sources[p.curve] + " -");
        lines.push_back(Line(name + "Tstop", p.Tstop, "K"));
        if (std::isfinite(p.Tm))
            lines.push_back(Line(name + "Tm", p.Tm, "K"));
        if (p.rise) {
            lines.push_back(Line(name + "Et", p.rise->Et, "eV"));
            lines.push_back(Line(name + "Et_stderr", p.rise->EtError, "eV"));
        }
    }
    lines.push_back("tm_tstop.shape " + ShapeName(series.shape) + " -");
    lines.push_back(Line("tm_tstop.plateaus", static_cast<double>(series.plateaus.size()), "-"));
    for (std::size_t k = 0; k < series.plateaus.size(); ++k) {
        const TTmTstopPlateau& p = series.plateaus[k];
        const std::string name = "tm_tstop.plateau" + std::to_string(k + 1) + '.';
        lines.push_back(Line(name + "Tstop_from", p.TstopFrom, "K"));
        lines.push_back(Line(name + "Tstop_to", p.TstopTo, "K"));
        lines.push_back(Line(name + "Tm", p.Tm, "K"));
        if (std::isfinite(p.Et)) {
            lines.push_back(Line(name + "Et", p.Et, "eV"));
            lines.push_back(Line(name + "Et_stderr", p.EtError, "eV"));
        }
    }
    return lines;
}

std::string ComponentsCsv(const TMeasuredCurve& curve, const TFitResult& fit)
{
    std::vector<std::vector<double>> peaks;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k)
        peaks.push_back(PeakValues(fit, k, curve.T.front(), curve.T));
    const std::vector<double> background = BackgroundValues(fit, curve.T.back(), curve.T);
    std::string out = "T,measured,fit";
    for (std::size_t k = 1; k <= peaks.size(); ++k)
        out += ",peak" + std::to_string(k);
    out += ",background,residual\n";
    for (std::size_t i = 0; i < curve.T.size(); ++i) {
        out += FormatShortest(curve.T[i]) + ',' + FormatShortest(curve.I[i]) + ',' + FormatShortest(fit.fit[i]);
        for (const std::vector<double>& p : peaks)
            out += ',' + FormatShortest(p[i]);
        out += ',' + FormatShortest(background[i]) + ',' + FormatShortest(curve.I[i] - fit.fit[i]) + '\n';
    }
    return out;
}

} // namespace tsc
