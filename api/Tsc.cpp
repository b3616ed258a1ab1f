// SPDX-License-Identifier: MIT
#include "tsc/tsc.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "TscVersion.h"
#include "commands/NumberText.h"
#include "fit/CurveFile.h"
#include "fit/Deconvolution.h"
#include "fit/FitReport.h"
#include "fit/GlobalFit.h"
#include "fit/KineticModel.h"
#include "fit/Methods.h"
#include "fit/MeasuredCurve.h"
#include "fit/SettingChecks.h"
#include "fit/Settings.h"
#include "fit/TmTstop.h"
#include "model/TrapLevels.h"

namespace tsc::api {

namespace {

// What the energy methods need of a fit: the curve as fitted and the
// deconvolution itself.
struct TFitState {
    TMeasuredCurve curve;
    TDeconvolution result;
};

Curve CurveOf(const TMeasuredCurve& c) { return {c.T, c.I, c.readings, c.wholeCounts, c.notes}; }

TMeasuredCurve MeasuredOf(const Curve& c)
{
    TMeasuredCurve m;
    m.T = c.T;
    m.I = c.I;
    m.readings = c.readings;
    m.wholeCounts = c.wholeCounts;
    m.notes = c.notes;
    return m;
}

// A curve handed in by a caller, checked as a reader checks a file: rising
// finite temperatures above 0 K, a finite signal at each, merge counts that
// match.
void CheckCurve(const Curve& c)
{
    if (c.T.size() != c.I.size())
        throw Error("the curve has " + std::to_string(c.T.size()) + " temperatures but " + std::to_string(c.I.size()) +
                    " readings");
    if (!c.readings.empty() && c.readings.size() != c.T.size())
        throw Error("the curve has " + std::to_string(c.T.size()) + " points but " + std::to_string(c.readings.size()) +
                    " merge counts");
    for (std::size_t i = 0; i < c.T.size(); ++i) {
        if (!std::isfinite(c.T[i]) || !(c.T[i] > 0) || !std::isfinite(c.I[i]))
            throw Error("point " + std::to_string(i + 1) + " (T " + FormatShortest(c.T[i]) + ", I " +
                        FormatShortest(c.I[i]) + ") is not a finite reading above 0 K");
        if (i > 0 && !(c.T[i] > c.T[i - 1]))
            throw Error("the temperatures do not rise at point " + std::to_string(i + 1) +
                        " (MakeCurve puts readings in order)");
        if (!c.readings.empty() && c.readings[i] < 1)
            throw Error("point " + std::to_string(i + 1) + " stands for no reading");
    }
}

// The kinetic model of that name; null for auto (every model searched).
const TKineticModel* KineticsOf(const std::string& name)
{
    const TKineticModel* model = KineticModelNamed(name);
    if (model == nullptr && name != "auto")
        throw Error("kinetics takes " + KineticModelNames(", ") + " or auto, not '" + name + "'");
    return model;
}

TBackgroundChoice BackgroundOf(const std::string& name)
{
    if (name == "none")
        return TBackgroundChoice::None;
    if (name == "auto")
        return TBackgroundChoice::Auto;
    if (name == "exponential")
        return TBackgroundChoice::Exponential;
    throw Error("background takes none, auto or exponential, not '" + name + "'");
}

// The options as the deconvolution takes them, each checked against the
// ranges the command line allows.
TDeconvolutionOptions DeconvolutionOf(const FitOptions& o)
{
    TDeconvolutionOptions d;
    if (o.peaks < 0 || o.peaks > kMaxPeaks)
        throw Error("peaks takes 1 to " + std::to_string(kMaxPeaks) + ", or 0 for the criterion's choice, not " +
                    std::to_string(o.peaks));
    d.peaks = o.peaks;
    d.kinetics = KineticsOf(o.kinetics);
    d.background = BackgroundOf(o.background);
    if (o.prefactor != "constant" && o.prefactor != "T2")
        throw Error("prefactor takes constant or T2, not '" + o.prefactor + "'");
    d.escapePower = o.prefactor == "T2" ? 2 : 0;
    if (d.escapePower != 0 && d.kinetics != nullptr && !d.kinetics->TakesEscapePower())
        throw Error("prefactor T2 goes with first and general order: the " + std::string(d.kinetics->Words()) +
                    " peak has the constant escape rate Vt");
    if (!std::isnan(o.gamma) && !kGammaRange.Holds(o.gamma))
        throw Error("gamma takes " + RangeWords(kGammaRange) + ", not " + FormatShortest(o.gamma));
    if (!std::isnan(o.modelError) && !kModelErrorRange.Holds(o.modelError))
        throw Error("modelError takes " + RangeWords(kModelErrorRange) + ", not " + FormatShortest(o.modelError));
    if (!std::isnan(o.temperatureError) && !kTemperatureErrorRange.Holds(o.temperatureError))
        throw Error("temperatureError takes " + RangeWords(kTemperatureErrorRange) + ", not " +
                    FormatShortest(o.temperatureError));
    d.errors = {o.modelError, o.temperatureError};
    if (o.starts.size() > static_cast<std::size_t>(kMaxPeaks))
        throw Error("at most " + std::to_string(kMaxPeaks) + " starts");
    // Et and b as given (0: not given) for the checks; b then starts from 1.
    for (const PeakStart& s : o.starts) {
        TFitPeak p;
        p.Tm = s.Tm;
        p.Et = s.Et;
        p.b = s.b;
        p.holdTm = s.holdTm;
        p.holdEt = s.holdEt;
        p.holdB = s.holdB;
        d.start.push_back(p);
    }
    if (const std::string problem = StartsProblem(d.start, d.kinetics); !problem.empty())
        throw Error(problem);
    for (TFitPeak& p : d.start)
        p.b = p.b > 0 ? p.b : 1;
    if (o.threads < 0)
        throw Error("threads takes 0 (every core) or more, not " + std::to_string(o.threads));
    d.threads = o.threads;
    d.cancel = o.cancel;
    return d;
}

void FillPeaks(FitResult& r, const TFitState& state, double heatingRate, double gamma)
{
    const TFitResult& fit = state.result.fit;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TReportedPeak p = ReportedPeak(state.curve, state.result, k, heatingRate, gamma);
        Peak peak;
        peak.number = static_cast<int>(k) + 1;
        peak.Tm = p.Tm;
        peak.TmStderr = p.TmError;
        peak.Im = p.Im;
        peak.ImStderr = p.ImError;
        peak.Et = p.Et;
        peak.EtStderr = p.EtError;
        peak.Vt = p.Vt;
        peak.sigma = p.sigma;
        peak.sigmaStderr = p.sigmaError;
        peak.b = p.b;
        peak.bStderr = p.bError;
        peak.charge = p.charge;
        peak.held = p.held;
        peak.warnings = p.warnings;
        r.peaks.push_back(std::move(peak));
        r.components.push_back(PeakValues(fit, k, state.curve.T.front(), state.curve.T));
    }
}

FitResult ResultOf(const std::shared_ptr<TFitState>& state, double heatingRate, double gamma)
{
    const TDeconvolution& d = state->result;
    const TFitResult& fit = d.fit;
    FitResult r;
    r.status = StatusName(fit.status);
    r.iterations = fit.iterations;
    r.noise = d.noise.kind == TNoiseKind::Poisson ? "poisson" : "estimated";
    r.modelError = d.noise.modelError;
    r.temperatureError = d.noise.temperatureError;
    r.count = CountWord(d);
    r.countDecision = d.countDecision;
    r.fom = fit.fom;
    r.r2 = fit.r2;
    r.chi2Reduced = fit.chi2Reduced;
    r.bic = fit.bic;
    r.kinetics = fit.kinetics->Name();
    r.heatingRate = heatingRate;
    FillPeaks(r, *state, heatingRate, gamma);
    r.background = fit.background;
    if (fit.background) {
        r.backgroundA = fit.backgroundA;
        r.backgroundAStderr = fit.backgroundAError;
        r.backgroundTheta = fit.backgroundTheta;
        r.backgroundThetaStderr = fit.backgroundThetaError;
        r.backgroundOffset = fit.backgroundOffset;
        r.backgroundOffsetStderr = fit.backgroundOffsetError;
    }
    r.T = state->curve.T;
    r.measured = state->curve.I;
    r.fitted = fit.fit;
    r.backgroundCurve = BackgroundValues(fit, state->curve.T.back(), state->curve.T);
    r.notes = d.notes;
    r.report = FitReportLines(state->curve, d, heatingRate, gamma);
    r.state = state;
    return r;
}

} // namespace

std::string Version() { return kTscVersion; }

int MaxPeaks() { return kMaxPeaks; }

RecordFile Read(const std::string& path, const ReadOptions& options)
{
    TReadOptions read;
    if (options.temperatureColumn < 0 || options.currentColumn < 0)
        throw Error("a column is numbered from 1 (0: the first numeric columns)");
    if (options.temperatureColumn > 0)
        read.temperatureColumn = options.temperatureColumn;
    if (options.currentColumn > 0)
        read.currentColumn = options.currentColumn;
    read.celsius = options.celsius;
    try {
        std::string why;
        const std::optional<std::string> bytes = ReadFileBytes(path, read.maxBytes, why);
        if (!bytes)
            throw Error(path + ": " + why);
        const TCurveFile f = ReadCurveFile(path, *bytes, read);
        RecordFile out;
        out.format = FormatName(f.format);
        out.problems = f.problems;
        for (const TCurveRecord& r : f.records)
            out.records.push_back({r.number, r.position, r.run, r.version, r.type, r.points, r.lowK, r.highK, r.rate,
                                   r.sample, r.comment, r.irradiationTime, r.doseRate, r.glowCurve,
                                   CurveOf(r.Curve())});
        return out;
    } catch (const ECurveError& e) {
        throw Error(path + (e.Line() > 0 ? ":" + std::to_string(e.Line()) : std::string()) + ": " + e.what(), e.Line());
    }
}

Curve MakeCurve(const std::vector<double>& T, const std::vector<double>& I, bool celsius)
{
    if (T.size() != I.size())
        throw Error(std::to_string(T.size()) + " temperatures but " + std::to_string(I.size()) + " readings");
    // Through text, as a file of these numbers would be read: the shortest
    // digits read back to the same doubles.
    std::string text;
    text.reserve(T.size() * 24);
    for (std::size_t i = 0; i < T.size(); ++i)
        text.append(FormatShortest(T[i])).append(",").append(FormatShortest(I[i])).append("\n");
    TReadOptions read;
    read.celsius = celsius;
    try {
        return CurveOf(ReadMeasuredCurve(text, read));
    } catch (const ECurveError& e) {
        // The text's line is the reading's number.
        throw Error(e.Line() > 0 ? "reading " + std::to_string(e.Line()) + ": " + e.what() : e.what(), e.Line());
    }
}

FitResult Fit(const Curve& curve, const FitOptions& options, double heatingRate)
{
    if (!kHeatingRateRange.Holds(heatingRate))
        throw Error("heating rate takes " + RangeWords(kHeatingRateRange) + ", not " + FormatShortest(heatingRate));
    CheckCurve(curve);
    const TDeconvolutionOptions d = DeconvolutionOf(options);
    auto state = std::make_shared<TFitState>();
    state->curve = MeasuredOf(curve);
    try {
        state->result = Deconvolve(state->curve, d);
    } catch (const EFitCancelled&) {
        throw Cancelled();
    } catch (const ECurveError& e) {
        throw Error(e.what());
    }
    const std::string meaningless = Meaningless(state->result, heatingRate, state->curve.T.front());
    if (!meaningless.empty())
        throw Error("the fit failed: " + meaningless);
    return ResultOf(state, heatingRate, std::isnan(options.gamma) ? kSiliconElectronGamma : options.gamma);
}

std::vector<std::pair<std::string, double>> Method(const FitResult& fit, const std::string& method, int peak,
                                                   double cut, double fromK, double toK)
{
    const auto* state = static_cast<const TFitState*>(fit.state.get());
    if (!state)
        throw Error("the result holds no fit (Fit makes one)");
    if (method != "initial-rise" && method != "peak-shape" && method != "bucci-fieschi")
        throw Error("method takes initial-rise, peak-shape or bucci-fieschi, not '" + method + "'");
    const bool bucci = method == "bucci-fieschi";
    std::optional<TTemperatureSpan> span;
    if (bucci && (std::isfinite(fromK) || std::isfinite(toK))) {
        if (!kMethodTemperatureRange.Holds(fromK) || !kMethodTemperatureRange.Holds(toK))
            throw Error("the range takes two temperatures from " + FormatShortest(kMethodTemperatureRange.least) +
                        " to " + FormatShortest(kMethodTemperatureRange.most) + " K, not " + FormatShortest(fromK) +
                        " to " + FormatShortest(toK));
        span = TTemperatureSpan{fromK, toK};
        if (const std::string why = SpanProblem(state->curve.T, *span); !why.empty())
            throw Error(why);
    }
    if (peak < 0)
        throw Error("peak is numbered from 1 (0: the curve's largest), not " + std::to_string(peak));
    if (!(cut > 0 && cut < 1))
        throw Error("cut takes a fraction of the maximum between 0 and 1, not " + FormatShortest(cut));
    const std::optional<std::size_t> which =
        peak > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(peak) - 1) : std::nullopt;
    std::vector<std::pair<std::string, double>> values;
    try {
        const std::vector<std::string> lines =
            bucci ? BucciFieschiReportLines(state->curve, state->result, which, fit.heatingRate, span)
                  : MethodReportLines(state->curve, state->result,
                                      method == "initial-rise" ? TMethod::InitialRise : TMethod::PeakShape, which, cut);
        for (const std::string& line : lines) {
            // "name value unit", the value with '.' whatever the locale.
            const std::size_t space = line.find(' '), last = line.rfind(' ');
            values.emplace_back(line.substr(0, space), ReadNumber(line.substr(space + 1, last - space - 1), "."));
        }
    } catch (const ECurveError& e) {
        throw Error(e.what());
    }
    return values;
}

TmTstopResult TmTstop(const std::vector<Curve>& curves, const std::vector<double>& tstop, double cut)
{
    if (curves.size() != tstop.size())
        throw Error(std::to_string(curves.size()) + " curves but " + std::to_string(tstop.size()) +
                    " preheat temperatures: one Tstop per curve");
    if (!(cut > 0 && cut < 1))
        throw Error("cut takes a fraction of the maximum between 0 and 1, not " + FormatShortest(cut));
    std::vector<TTstopCurve> series;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        if (!kMethodTemperatureRange.Holds(tstop[k]))
            throw Error("Tstop of curve " + std::to_string(k + 1) + " takes a temperature from " +
                        FormatShortest(kMethodTemperatureRange.least) + " to " +
                        FormatShortest(kMethodTemperatureRange.most) + " K, not " + FormatShortest(tstop[k]));
        CheckCurve(curves[k]);
        series.push_back({tstop[k], MeasuredOf(curves[k])});
    }
    const TTmTstop analysis = AnalyseTmTstop(series, cut);
    if (!analysis.refused.empty())
        throw Error(analysis.refused);
    TmTstopResult out;
    out.shape = ShapeName(analysis.shape);
    for (const TTmTstopPoint& p : analysis.points)
        out.points.push_back({static_cast<int>(p.curve), p.Tstop, p.Tm, p.rise ? p.rise->Et : NAN,
                              p.rise ? p.rise->EtError : NAN, p.reached});
    for (const TTmTstopPlateau& p : analysis.plateaus)
        out.plateaus.push_back({p.TstopFrom, p.TstopTo, p.Tm, p.Et, p.EtError});
    return out;
}

TogetherResult FitTogether(const std::vector<FitResult>& fits)
{
    if (fits.size() < 2)
        throw Error("fitting together takes two curves or more, not " + std::to_string(fits.size()));
    std::vector<TRateCurve> set;
    for (std::size_t c = 0; c < fits.size(); ++c) {
        const auto* state = static_cast<const TFitState*>(fits[c].state.get());
        if (!state)
            throw Error("curve " + std::to_string(c + 1) + " holds no fit (Fit makes one)");
        const TFitResult& fit = state->result.fit;
        const TFitResult& first = static_cast<const TFitState*>(fits[0].state.get())->result.fit;
        if (fit.escapePower != 0)
            throw Error("curve " + std::to_string(c + 1) +
                        " was fitted with the T2 prefactor: curves are fitted "
                        "together with the constant one");
        if (fit.peaks.size() != first.peaks.size() || fit.kinetics != first.kinetics)
            throw Error("curve " + std::to_string(c + 1) + " has " + std::to_string(fit.peaks.size()) + " peaks of " +
                        std::string(fit.kinetics->Words()) + ", curve 1 " + std::to_string(first.peaks.size()) +
                        " of " + std::string(first.kinetics->Words()) + ": fit them with the same count");
        set.push_back({state->curve, fits[c].heatingRate, state->result.noise, fit});
    }
    const TGlobalResult g = FitGlobal(set);
    TogetherResult r;
    r.status = StatusName(g.status);
    r.why = g.why;
    r.kinetics = g.kinetics->Name();
    const bool shaped = g.kinetics->Shape() != nullptr;
    r.iterations = g.iterations;
    r.fom = g.fom;
    r.chi2Reduced = g.chi2Reduced;
    for (const TGlobalPeak& p : g.peaks)
        r.peaks.push_back({p.Et, p.EtError, std::exp(p.lnS), p.lnSError, shaped ? p.b : NAN, shaped ? p.bError : NAN});
    for (const TGlobalCurve& c : g.curves) {
        r.n0.push_back(c.n0);
        r.n0Stderr.push_back(c.n0Error);
        r.Im.push_back(c.Im);
        r.curveFom.push_back(c.fom);
        r.fitted.push_back(c.fit);
    }
    return r;
}

RateLine HeatingRateLine(const std::vector<double>& Tm, const std::vector<double>& rates)
{
    if (Tm.size() != rates.size())
        throw Error(std::to_string(Tm.size()) + " maxima but " + std::to_string(rates.size()) + " heating rates");
    for (std::size_t i = 0; i < Tm.size(); ++i)
        if (!(Tm[i] > 0) || !std::isfinite(Tm[i]) || !kHeatingRateRange.Holds(rates[i]))
            throw Error("maximum " + std::to_string(i + 1) + ": Tm " + FormatShortest(Tm[i]) + " K at " +
                        FormatShortest(rates[i]) + " K/s is no heating");
    const std::optional<THeatingRates> line = tsc::HeatingRateLine(Tm, rates);
    if (!line)
        throw Error("the heating rates give fewer than two distinct maxima");
    return {line->Et, line->EtError, line->Vt, line->lnVtError, static_cast<int>(line->rates)};
}

} // namespace tsc::api
