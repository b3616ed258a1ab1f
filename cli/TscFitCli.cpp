// SPDX-License-Identifier: MIT
#include "cli/TscFitCli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

#include "cli/CliOutput.h"
#include "cli/CurveBatch.h"
#include "cli/OptionScanner.h"
#include "fit/Deconvolution.h"
#include "fit/HeatingRates.h"
#include "plot/FitPlot.h"
#include "fit/FitReport.h"
#include "fit/KineticModel.h"
#include "fit/Methods.h"
#include "fit/SettingChecks.h"
#include "fit/Settings.h"
#include "commands/NumberText.h"
#include "cli/RateCurves.h"
#include "cli/TstopCurves.h"
#include "model/TscErrors.h"
#include "TscVersion.h"
#include "commands/WindowCommands.h"

namespace tsc {

namespace {

constexpr const char* kUsage =
    "usage: tsc-fit [--columns T,I] [--celsius] [--peaks K|auto]\n"
    "               [--kinetics {models}|auto]\n"
    "               [--background none|auto|exponential] [--start Tm[:Et[:b]],...]\n"
    "               [--fix peakN.Et=VALUE,...]\n"
    "               [--heating-rate B] [--prefactor constant|T2 [--gamma G]]\n"
    "               [--model-error F] [--temperature-error K]\n"
    "               [--max-points N] [--max-input MB]\n"
    "               [--method initial-rise|peak-shape|bucci-fieschi [--peak N] [--cut F]\n"
    "                [--range T1:T2]]\n"
    "               [--components OUT.csv] [--plot OUT.png]\n"
    "               [--record N[,M...]|all] [--table OUT.csv] [--list]\n"
    "               [--subtract FILE[:RECORD] | --subtract-record M]\n"
    "               [--help] [--version] FILE...\n"
    "       tsc-fit --heating-rates [--thermal-lag TAU] [options] FILE:B|FILE|FILE@N,... ...\n"
    "       tsc-fit --consistent [options] FILE[:B]|FILE@N,... ...\n"
    "       tsc-fit --method tm-tstop [--cut F] FILE:TSTOP ...\n"
    "       tsc-fit --method tm-tstop [--cut F] --tstop T1,T2,... [--record N,...] FILE\n";

// The models --kinetics takes, from the registry: each one's name and words,
// and the shape parameter the fit adjusts (on a line of its own where the
// whole would pass 80 columns).
std::string KineticsHelp()
{
    const std::string indent(21, ' ');
    std::string text;
    for (const TKineticModel* model : KineticModels()) {
        std::string line = indent + std::string(model->Name()) + ": " + std::string(model->Words());
        if (const TShapeParameter* shape = model->Shape()) {
            char range[160];
            std::snprintf(range, sizeof range, "%s fitted in [%g, %g]%s", std::string(shape->name).c_str(),
                          shape->fittedLeast, shape->fittedMost,
                          shape->unit == "-" ? "" : (" " + std::string(shape->unit)).c_str());
            line += line.size() + 2 + std::strlen(range) <= 80 ? ", " : ",\n" + indent + "  ";
            line += range;
        }
        text += line + "\n";
    }
    return text;
}

// The text with the registry's kinetic models in place of {models} (their
// names, as --kinetics takes them) and {kinetics} (a line for each: name,
// words, and the range of the shape parameter the fit adjusts).
std::string WithModels(std::string text)
{
    const auto replace = [&](std::string_view slot, const std::string& by) {
        if (const std::size_t at = text.find(slot); at != std::string::npos)
            text.replace(at, slot.size(), by);
    };
    replace("{models}", KineticModelNames("|"));
    replace("{kinetics}", KineticsHelp());
    return text;
}

static_assert(kMaxPeaks == 13, "the help text and the man page name 13 as the most peaks");

constexpr const char* kHelp = "\nDeconvolves a measured TSC or TL glow curve into trap levels: weights the\n"
                              "readings by their noise (Poisson for counts), finds the peaks itself\n"
                              "(smoothed curve and its derivatives), grows the model one peak at a time\n"
                              "by weighted least squares (Ceres Solver) and chooses the number of peaks\n"
                              "by the information criterion chi2 + p ln N.\n\n"
                              "FILE: columns separated by commas, semicolons, tabs or spaces; an optional\n"
                              "header; '#' comments; '-' reads standard input.  Temperatures may jitter\n"
                              "and repeat (ordered, merged) and end in a hold (left out), each noted on\n"
                              "standard error; one falling more than 8 K is refused.  Or a reader's\n"
                              "BIN/BINX (versions 3-8) or XSYG file: its TL records are the curves.\n\n"
                              "  --columns T,I    1-based columns of temperature and current (default: the\n"
                              "                   first two numeric columns)\n"
                              "  --celsius        temperatures in degrees Celsius\n"
                              "  --peaks K|auto   number of peaks, 1 to 13, or chosen by the criterion (default)\n"
                              "  --kinetics NAME|auto  the peaks' kinetic model:\n"
                              "{kinetics}"
                              "                   or auto (default): the count searched with first and\n"
                              "                   general order, then the model the criterion prefers of\n"
                              "                   all of them\n"
                              "  --background none|auto|exponential  a dark signal and a black-body glow\n"
                              "                   under the peaks; auto decides by\n"
                              "                   the criterion (default)\n"
                              "  --start Tm[:Et[:b]],...  the peaks to start from: Tm in K, and Et in eV\n"
                              "                   and b where given (otherwise from the curve); b is the\n"
                              "                   named model's shape parameter (R, alpha, a width)\n"
                              "  --fix peakN.Et=VALUE,...  hold a start's Et, b or Tm at VALUE (with\n"
                              "                   --start: its Nth start; otherwise the Nth peak found)\n"
                              "  --model-error F  the kinetic model's inexactness as a fraction of its\n"
                              "                   peak's height, 0 to 0.5 (default 0.05; 0 for a computed curve)\n"
                              "  --temperature-error K  the temperature's uncertainty from reading to\n"
                              "                   reading, 0 to 20 K (default: from the file, at least 0.3)\n"
                              "  --heating-rate B heating rate in K/s for Vt and the charge, 1e-6 to 1e6\n"
                              "                   (default 1)\n"
                              "  --prefactor constant|T2  the escape rate Vt exp(-E/kT) (default), or a\n"
                              "                   semiconductor's sigma gamma T^2 exp(-E/kT): then each peak\n"
                              "                   gives sigma (cm^2) and its error in place of Vt, and\n"
                              "                   --heating-rates the line ln(Tm^4/B) against 1/kTm\n"
                              "  --gamma G        with --prefactor T2: gamma in cm^-2 s^-1 K^-2, 1e15 to 1e27\n"
                              "                   (default 7.1244e21, electrons in silicon)\n"
                              "  --max-points N   refuse a file of more readings (default 2e7)\n"
                              "  --max-input MB   refuse more input than this (default 2048 MB)\n"
                              "  --method initial-rise|peak-shape|bucci-fieschi  the energy also by the\n"
                              "                   initial rise, by Chen's peak-shape relations, or by\n"
                              "                   Bucci and Fieschi's ln tau against 1/kT (needs\n"
                              "                   --heating-rate) (no kinetic model)\n"
                              "  --method tm-tstop  curves read after preheats to rising Tstop: each\n"
                              "                   first maximum Tm and its initial rise against Tstop,\n"
                              "                   a staircase (discrete levels) or a steady rise (a\n"
                              "                   continuous distribution); nothing is fitted\n"
                              "  --peak N         the method on fitted peak N (default: the curve's largest)\n"
                              "  --cut F          initial rise below F times the maximum (default 0.1)\n"
                              "  --range T1:T2    bucci-fieschi on the readings from T1 to T2 K (default:\n"
                              "                   where the current exceeds half its maximum)\n"
                              "  --tstop T1,T2,...  tm-tstop on a reader's FILE: the preheats (K) of its\n"
                              "                   glow records in order; a text curve is FILE:TSTOP\n"
                              "  --components OUT.csv  T, measured, fit, each peak, background, residual\n"
                              "  --plot OUT.png   the measured points, the fit and each component, in the\n"
                              "                   format the extension names: png, svg, pdf, jpg, bmp, ...\n"
                              "  --list           one line per record of each FILE, nothing fitted\n"
                              "  --record N[,M...]|all  the records to fit (default: every TL record);\n"
                              "                   with several, each line is prefixed recordN.\n"
                              "  --table OUT.csv  one row per curve and peak of every fit\n"
                              "  --subtract FILE[:RECORD]  a measured background (a second heating)\n"
                              "                   interpolated at each curve's temperatures and subtracted\n"
                              "  --subtract-record M  record M of each curve's own file as its background\n"
                              "  --heating-rates FILE:B ...  curves of one sample at several heating rates:\n"
                              "                   each fitted, per peak E and Vt (sigma) from the line\n"
                              "                   ln(Tm^2/B) (ln(Tm^4/B) with T2) against 1/kTm, then all\n"
                              "                   fitted together with shared E, Vt (and b); a reader's\n"
                              "                   FILE or FILE@N,M\n"
                              "                   gives its records, each at the rate it records\n"
                              "  --consistent FILE ...  curves of one sample (one aliquot at several doses):\n"
                              "                   each fitted alone, then the count most chose fitted to\n"
                              "                   all together with Et, Vt (and b) shared, amounts and\n"
                              "                   background each curve's own\n"
                              "  --thermal-lag TAU  with --heating-rates: the sample lags the thermocouple\n"
                              "                   by TAU s (0 to 1000); each curve read B*TAU K cooler\n"
                              "  -h, --help       this text\n"
                              "  --version        the program's version\n\n"
                              "Output: 'name value unit' lines (docs/tsc-fit.md); 'I' is the file's unit.\n"
                              "Exit status: 0 done; 1 the fit or an output failed; 2 a bad command line or\n"
                              "an unusable file (reported with its line).\n";

// The reading limits an option may set: a billion readings (16 GB in
// memory) and a terabyte of text.
constexpr double kMostPoints = 1e9, kMostMegabytes = 1 << 20;

// A bad command line; the usage follows the reason unless it says all.
struct TBad {
    std::string what;
    bool usage = true;
};

// Kinetics auto by default: a measured peak that no first-order peak fits
// is described by one general-order peak, not split in two.
TDeconvolutionOptions DefaultFit()
{
    TDeconvolutionOptions fit;
    fit.kinetics = nullptr; // every model, the criterion's choice
    return fit;
}

// A number as tsc-sweep reads option values: '.' or the locale's separator.
double ReadValue(const std::string& option, const std::string& text, std::string_view separator)
{
    try {
        return ReadCommandLineNumber(text, separator);
    } catch (const Exception& e) {
        throw TBad{option + ": " + ExceptionReportText(e.Message())};
    }
}

std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(',', start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A value held by --fix: which peak (0-based), which value, at what.
struct THold {
    std::size_t peak = 0;
    std::string what; // Tm, Et or b
    double value = 0;
};

// Tm[:Et[:b]] of --start.
TFitPeak ReadStart(const std::string& text, std::string_view separator)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
        fields.push_back(text.substr(from, at - from));
    fields.push_back(text.substr(from));
    if (fields.size() > 3)
        throw TBad{"--start takes Tm[:Et[:b]] for each peak, not '" + text + "'"};
    TFitPeak p;
    p.Tm = ReadValue("--start", fields[0], separator);
    if (const std::string problem = PeakValueProblem(TPeakValue::Tm, p.Tm, nullptr); !problem.empty())
        throw TBad{"--start: " + problem + ", not '" + fields[0] + "'"};
    if (fields.size() > 1) {
        p.Et = ReadValue("--start", fields[1], separator);
        if (const std::string problem = PeakValueProblem(TPeakValue::Et, p.Et, nullptr); !problem.empty())
            throw TBad{"--start: " + problem + ", not '" + fields[1] + "'"};
    }
    // The shape parameter's range depends on the kinetics, which may come
    // later on the line (CheckShapes); NAN: not given.
    p.b = fields.size() > 2 ? ReadValue("--start", fields[2], separator) : NAN;
    return p;
}

// peakN.Et=VALUE (or .b, .Tm) of --fix.
THold ReadHold(const std::string& text, std::string_view separator)
{
    const TBad wrong{"--fix takes peakN.Et=VALUE, peakN.b=VALUE or peakN.Tm=VALUE, not '" + text + "'"};
    const std::size_t dot = text.find('.'), equals = text.find('=');
    if (text.rfind("peak", 0) != 0 || dot == std::string::npos || equals == std::string::npos || equals < dot)
        throw wrong;
    const std::string number = text.substr(4, dot - 4);
    if (number.empty() || number.size() > 2 || number.find_first_not_of("0123456789") != std::string::npos)
        throw wrong;
    const int peak = std::stoi(number);
    if (peak < 1 || peak > kMaxPeaks)
        throw wrong;
    THold hold{static_cast<std::size_t>(peak - 1), text.substr(dot + 1, equals - dot - 1), 0};
    if (hold.what != "Et" && hold.what != "b" && hold.what != "Tm")
        throw wrong;
    hold.value = ReadValue("--fix", text.substr(equals + 1), separator);
    const bool fine =
        hold.what == "b"
            ? std::isfinite(hold.value) // its range: CheckShapes
            : PeakValueProblem(hold.what == "Et" ? TPeakValue::Et : TPeakValue::Tm, hold.value, nullptr).empty();
    if (!fine)
        throw TBad{"--fix: " + text + " lies outside what the model allows (Et " + FormatShortest(kMinEnergy) + "-" +
                   FormatShortest(kMaxEnergy) + " eV, Tm above 0 K)"};
    return hold;
}

// The starts' and the holds' shape parameters (b: the kinetic order, or the
// named model's own) within the kinetics' range; a start without one
// starts from 1, as the fit's own starts do where the model has no shape.
void CheckShapes(const TKineticModel* kinetics, std::vector<TFitPeak>& starts, const std::vector<THold>& holds)
{
    const auto check = [&](double value, const char* option) {
        if (const std::string problem = PeakValueProblem(TPeakValue::Shape, value, kinetics); !problem.empty())
            throw TBad{std::string(option) + problem + ", not " + FormatShortest(value)};
    };
    for (TFitPeak& p : starts) {
        if (std::isnan(p.b))
            p.b = 1;
        else
            check(p.b, "--start: the third value is ");
    }
    for (const THold& h : holds)
        if (h.what == "b")
            check(h.value, "--fix: b is ");
}

// The held values set on their peaks; false when a hold names a peak that is not there.
bool ApplyHolds(std::vector<TFitPeak>& peaks, const std::vector<THold>& holds)
{
    for (const THold& h : holds) {
        if (h.peak >= peaks.size())
            return false;
        TFitPeak& p = peaks[h.peak];
        if (h.what == "Et") {
            p.Et = h.value;
            p.holdEt = true;
        } else if (h.what == "b") {
            p.b = h.value;
            p.holdB = true;
        } else {
            p.Tm = h.value;
            p.holdTm = true;
        }
    }
    return true;
}

struct TOptions {
    std::vector<THold> holds;
    std::string file;
    std::vector<std::string> files;
    bool list = false;
    bool heatingRates = false; // every FILE is FILE:B, fitted together
    bool consistent = false;   // every FILE a curve of one sample: one set of levels
    bool heatingRateGiven = false;
    std::optional<TRecordChoice> records;
    std::optional<std::string> table;
    std::optional<std::string> subtract;
    int subtractRecord = 0;
    TReadOptions read;
    TDeconvolutionOptions fit = DefaultFit();
    double heatingRate = 1;
    double thermalLag = 0;       // s, --thermal-lag
    std::optional<double> gamma; // --gamma, with --prefactor T2
    std::optional<std::string> components;
    std::optional<std::string> plot;
    std::optional<TMethod> method;
    std::optional<std::size_t> methodPeak; // 0-based
    double cut = kDefaultRiseCut;
    std::optional<TTemperatureSpan> range; // --range, bucci-fieschi
    std::vector<double> tstops;            // --tstop, tm-tstop on a reader's file
    bool help = false;
    bool version = false;
};

// Options of the fit itself: the peaks, the kinetics, the background, the
// start and held values, the heating and the escape rate.
bool ReadFitOption(TOptions& o, const std::string& name, const std::string& value, std::string_view separator)
{
    if (name == "--peaks") {
        if (value != "auto") {
            const TBad wrong{"--peaks takes 1 to " + std::to_string(kMaxPeaks) + " or auto, not '" + value + "'"};
            double k = 0;
            try {
                k = ReadValue(name, value, separator);
            } catch (const TBad&) {
                throw wrong; // a typo of "auto" as much as a bad number
            }
            if (k != std::floor(k) || k < 1 || k > kMaxPeaks)
                throw wrong;
            o.fit.peaks = static_cast<int>(k);
        }
    } else if (name == "--kinetics") {
        const TKineticModel* model = KineticModelNamed(value);
        if (model == nullptr && value != "auto")
            throw TBad{"--kinetics takes " + KineticModelNames(", ") + " or auto, not '" + value + "'"};
        o.fit.kinetics = model;
    } else if (name == "--background") {
        if (value == "none")
            o.fit.background = TBackgroundChoice::None;
        else if (value == "exponential")
            o.fit.background = TBackgroundChoice::Exponential;
        else if (value != "auto")
            throw TBad{"--background takes none, auto or exponential, not '" + value + "'"};
    } else if (name == "--start") {
        for (const std::string& part : SplitCommas(value))
            o.fit.start.push_back(ReadStart(part, separator));
        if (o.fit.start.size() > static_cast<std::size_t>(kMaxPeaks))
            throw TBad{"--start: at most " + std::to_string(kMaxPeaks) + " peaks"};
    } else if (name == "--fix") {
        for (const std::string& part : SplitCommas(value))
            o.holds.push_back(ReadHold(part, separator));
    } else if (name == "--model-error") {
        o.fit.errors.modelError = ReadValue(name, value, separator);
        if (!kModelErrorRange.Holds(o.fit.errors.modelError))
            throw TBad{"--model-error takes " + RangeWords(kModelErrorRange) + ", not '" + value + "'"};
    } else if (name == "--temperature-error") {
        o.fit.errors.temperatureError = ReadValue(name, value, separator);
        if (!kTemperatureErrorRange.Holds(o.fit.errors.temperatureError))
            throw TBad{"--temperature-error takes " + RangeWords(kTemperatureErrorRange) + ", not '" + value + "'"};
    } else if (name == "--heating-rate") {
        o.heatingRate = ReadValue(name, value, separator);
        if (!kHeatingRateRange.Holds(o.heatingRate))
            throw TBad{"--heating-rate takes " + RangeWords(kHeatingRateRange) + ", not '" + value + "'"};
        o.heatingRateGiven = true;
    } else if (name == "--thermal-lag") {
        o.thermalLag = ReadValue(name, value, separator);
        if (!kThermalLagRange.Holds(o.thermalLag))
            throw TBad{"--thermal-lag takes " + RangeWords(kThermalLagRange) + ", not '" + value + "'"};
    } else if (name == "--prefactor") {
        if (value != "constant" && value != "T2")
            throw TBad{"--prefactor takes constant or T2, not '" + value + "'"};
        o.fit.escapePower = value == "T2" ? 2 : 0;
    } else if (name == "--gamma") {
        o.gamma = ReadValue(name, value, separator);
        if (!kGammaRange.Holds(*o.gamma))
            throw TBad{"--gamma takes " + RangeWords(kGammaRange) + ", not '" + value + "'"};
    } else {
        return false;
    }
    return true;
}

// Options of what is read: the columns, the records, a background to
// subtract and the limits of the input.
bool ReadInputOption(TOptions& o, const std::string& name, const std::string& value, std::string_view separator)
{
    if (name == "--columns") {
        const std::vector<std::string> parts = SplitCommas(value);
        if (parts.size() != 2)
            throw TBad{"--columns takes two column numbers, T,I: '" + value + "'"};
        const double t = ReadValue(name, parts[0], separator), c = ReadValue(name, parts[1], separator);
        if (t != std::floor(t) || c != std::floor(c) || t < 1 || c < 1 || t > 1000 || c > 1000 || t == c)
            throw TBad{"--columns takes two different column numbers from 1: '" + value + "'"};
        o.read.temperatureColumn = static_cast<int>(t);
        o.read.currentColumn = static_cast<int>(c);
    } else if (name == "--record") {
        o.records = ReadRecordChoice(value);
        if (!o.records)
            throw TBad{"--record takes record numbers from 1, N[,M...], or all, not '" + value + "'"};
    } else if (name == "--subtract") {
        o.subtract = value;
    } else if (name == "--subtract-record") {
        const std::optional<TRecordChoice> one = ReadRecordChoice(value);
        if (!one || one->numbers.size() != 1)
            throw TBad{"--subtract-record takes one record number from 1, not '" + value + "'"};
        o.subtractRecord = one->numbers.front();
    } else if (name == "--max-points") {
        const double n = ReadValue(name, value, separator);
        if (n != std::floor(n) || n < 10 || n > kMostPoints)
            throw TBad{"--max-points takes a whole number from 10 to " + FormatShortest(kMostPoints) + ", not '" +
                       value + "'"};
        o.read.maxPoints = static_cast<std::size_t>(n);
    } else if (name == "--max-input") {
        const double megabytes = ReadValue(name, value, separator);
        if (!(megabytes >= 1 && megabytes <= kMostMegabytes))
            throw TBad{"--max-input takes megabytes from 1 to " + FormatShortest(kMostMegabytes) + ", not '" + value +
                       "'"};
        o.read.maxBytes = static_cast<std::uint64_t>(megabytes * (1 << 20));
    } else {
        return false;
    }
    return true;
}

// Options of the methods without a kinetic model.
bool ReadMethodOption(TOptions& o, const std::string& name, const std::string& value, std::string_view separator)
{
    if (name == "--method") {
        const std::pair<const char*, TMethod> methods[] = {{"initial-rise", TMethod::InitialRise},
                                                           {"peak-shape", TMethod::PeakShape},
                                                           {"bucci-fieschi", TMethod::BucciFieschi},
                                                           {"tm-tstop", TMethod::TmTstop}};
        for (const auto& [word, method] : methods)
            if (value == word)
                o.method = method;
        if (!o.method)
            throw TBad{"--method takes initial-rise, peak-shape, bucci-fieschi or tm-tstop, not '" + value + "'"};
    } else if (name == "--range") {
        const std::size_t colon = value.find(':');
        const TBad wrong{"--range takes T1:T2, " + RangeWords(kMethodTemperatureRange) + " with T1 < T2, not '" +
                         value + "'"};
        if (colon == std::string::npos)
            throw wrong;
        const double from = ReadValue(name, value.substr(0, colon), separator);
        const double to = ReadValue(name, value.substr(colon + 1), separator);
        if (!kMethodTemperatureRange.Holds(from) || !kMethodTemperatureRange.Holds(to) || !(from < to))
            throw wrong;
        o.range = TTemperatureSpan{from, to};
    } else if (name == "--tstop") {
        for (const std::string& one : SplitCommas(value)) {
            o.tstops.push_back(ReadValue(name, one, separator));
            if (!kMethodTemperatureRange.Holds(o.tstops.back()))
                throw TBad{"--tstop takes " + RangeWords(kMethodTemperatureRange) + " for each record, not '" + one +
                           "'"};
        }
    } else if (name == "--peak") {
        const double k = ReadValue(name, value, separator);
        if (k != std::floor(k) || k < 1 || k > kMaxPeaks)
            throw TBad{"--peak takes a peak's number, 1 to " + std::to_string(kMaxPeaks) + ", not '" + value + "'"};
        o.methodPeak = static_cast<std::size_t>(k) - 1;
    } else if (name == "--cut") {
        o.cut = ReadValue(name, value, separator);
        if (!(o.cut > 0 && o.cut < 1))
            throw TBad{"--cut takes a fraction of the maximum between 0 and 1, not '" + value + "'"};
    } else {
        return false;
    }
    return true;
}

// Options of what is written besides the report.
bool ReadOutputOption(TOptions& o, const std::string& name, const std::string& value)
{
    if (name == "--table") {
        o.table = value;
    } else if (name == "--components") {
        o.components = value;
    } else if (name == "--plot") {
        // The picture's format follows its extension; a typo costs no fit.
        const std::string problem = PlotFormatProblem(value);
        if (!problem.empty())
            throw TBad{"--plot: " + problem};
        o.plot = value;
    } else {
        return false;
    }
    return true;
}

// The value of one option that takes one, into the options.
void ReadValuedOption(TOptions& o, const std::string& name, const std::string& value, std::string_view separator)
{
    if (!ReadFitOption(o, name, value, separator) && !ReadInputOption(o, name, value, separator) &&
        !ReadMethodOption(o, name, value, separator) && !ReadOutputOption(o, name, value))
        throw TBad{"unknown option '" + name + "'"};
}

// tsc-fit's options: flags, then those with a value, each given once.
const TOptionSpec kFitOptions[] = {
    {"-h", false, true},
    {"--help", false, true},
    {"--version", false, true},
    {"--celsius", false, true},
    {"--list", false, true},
    {"--heating-rates", false, true},
    {"--consistent", false, true},
    {"--columns", true},
    {"--peaks", true},
    {"--kinetics", true},
    {"--background", true},
    {"--start", true},
    {"--heating-rate", true},
    {"--components", true},
    {"--plot", true},
    {"--fix", true},
    {"--max-points", true},
    {"--max-input", true},
    {"--method", true},
    {"--peak", true},
    {"--cut", true},
    {"--range", true},
    {"--tstop", true},
    {"--record", true},
    {"--table", true},
    {"--subtract", true},
    {"--subtract-record", true},
    {"--thermal-lag", true},
    {"--prefactor", true},
    {"--gamma", true},
    {"--model-error", true},
    {"--temperature-error", true},
};

// The file a path names, if it names one that exists.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::make_pair(info.st_dev, info.st_ino);
}

// An output that names an input (under any spelling: another path, a link)
// or another output would destroy a measurement or a result: refused before
// anything is read or written.  An operand FILE:B or FILE@N, and the
// background FILE:RECORD, name FILE (or a file whose name holds the mark).
void CheckOutputsAgainstInputs(const TOptions& o, std::vector<std::string> named)
{
    if (o.subtract)
        named.push_back(*o.subtract);
    std::vector<std::string> inputs;
    for (const std::string& name : named) {
        inputs.push_back(name);
        const std::size_t mark = name.find_last_of(":@");
        if (mark != std::string::npos && mark > 0)
            inputs.push_back(name.substr(0, mark));
    }
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--table", &o.table}, {"--components", &o.components}, {"--plot", &o.plot}};
    for (std::size_t k = 0; k < std::size(outputs); ++k) {
        const auto& [name, path] = outputs[k];
        if (!*path)
            continue;
        const std::optional<std::pair<dev_t, ino_t>> output = FileIdentity(**path);
        for (std::size_t j = 0; j < k; ++j) {
            const std::optional<std::string>& other = *outputs[j].second;
            if (other && (*other == **path || (output && FileIdentity(*other) == output)))
                throw TBad{std::string(name) + " " + **path + " is also " + outputs[j].first +
                           "'s file: one would be written over the other"};
        }
        for (const std::string& input : inputs)
            if (output && FileIdentity(input) == output)
                throw TBad{std::string(name) + " " + **path + " is the input " + input +
                           ": it would be written over (name another file)"};
    }
}

// The options of Bucci and Fieschi's and of the Tm-Tstop method.
void CheckMethodOptions(const TOptions& o, const TScannedLine& line)
{
    if (o.help || o.version)
        return;
    const bool bucci = o.method == TMethod::BucciFieschi, series = o.method == TMethod::TmTstop;
    if (o.range && !bucci)
        throw TBad{"--range goes with --method bucci-fieschi"};
    if (!o.tstops.empty() && !series)
        throw TBad{"--tstop goes with --method tm-tstop"};
    if (bucci && !o.heatingRateGiven)
        throw TBad{"--method bucci-fieschi needs the heating rate (tau = area / (B I)): give --heating-rate B", false};
    // The series is read, not fitted: the fit's and the outputs' options
    // have nothing to act on.
    const std::string_view seriesOptions[] = {"-h",        "--help",       "--version",  "--method",
                                              "--cut",     "--tstop",      "--record",   "--columns",
                                              "--celsius", "--max-points", "--max-input"};
    if (series)
        for (const TScannedOption& option : line.options)
            if (std::find(std::begin(seriesOptions), std::end(seriesOptions), option.name) == std::end(seriesOptions))
                throw TBad{"--method tm-tstop reads each curve's first maximum and rise and fits nothing: not with " +
                           option.name};
}

TOptions Parse(const std::vector<std::string>& args, std::string_view separator)
{
    TOptions o;
    TScannedLine line;
    try {
        line = ScanCommandLine(args, kFitOptions);
    } catch (const TCommandLineError& e) {
        throw TBad{e.what};
    }
    for (const TScannedOption& option : line.options) {
        if (option.name == "-h" || option.name == "--help")
            o.help = true;
        else if (option.name == "--version")
            o.version = true;
        else if (option.name == "--celsius")
            o.read.celsius = true;
        else if (option.name == "--list")
            o.list = true;
        else if (option.name == "--heating-rates")
            o.heatingRates = true;
        else if (option.name == "--consistent")
            o.consistent = true;
        else
            ReadValuedOption(o, option.name, option.value, separator);
    }
    o.files = line.operands;
    const std::optional<std::string> file =
        line.operands.empty() ? std::nullopt : std::optional<std::string>(line.operands.front());
    const auto seen = [&](std::string_view name) { return line.Has(name); };
    if (!file && !o.help && !o.version)
        throw TBad{"no FILE"};
    if (!o.method && (o.methodPeak || seen("--cut")))
        throw TBad{"--peak and --cut go with --method"};
    if (o.subtract && o.subtractRecord > 0)
        throw TBad{"--subtract and --subtract-record: one background only"};
    if (o.consistent && (o.heatingRates || o.method || o.table || o.subtract || o.subtractRecord > 0 || o.components ||
                         o.plot || o.list || !o.fit.start.empty() || !o.holds.empty()))
        throw TBad{"--consistent fits the curves together: not with --heating-rates, --method, --table, --subtract, "
                   "--components, --plot, --list, --start or --fix"};
    if (o.consistent && o.fit.escapePower != 0)
        throw TBad{"--consistent shares a constant frequency factor: not with --prefactor T2"};
    if (seen("--thermal-lag") && !o.heatingRates)
        throw TBad{"--thermal-lag goes with --heating-rates"};
    if (o.fit.escapePower != 0 && o.fit.kinetics != nullptr && !o.fit.kinetics->TakesEscapePower())
        throw TBad{"--prefactor T2 goes with first and general order: the " + std::string(o.fit.kinetics->Words()) +
                   " peak has the constant escape rate Vt"};
    if (o.gamma && o.fit.escapePower != 2)
        throw TBad{"--gamma goes with --prefactor T2"};
    if (o.table && o.fit.escapePower == 2)
        throw TBad{"--table has a Vt column, not the cross-sections of --prefactor T2"};
    CheckMethodOptions(o, line);
    CheckShapes(o.fit.kinetics, o.fit.start, o.holds);
    if (!o.fit.start.empty() && !ApplyHolds(o.fit.start, o.holds))
        throw TBad{"--fix names a peak beyond the " + std::to_string(o.fit.start.size()) + " of --start"};
    CheckOutputsAgainstInputs(o, line.operands);
    o.file = file.value_or("");
    return o;
}

// SIGINT and SIGTERM during a fit: the fit stops at its next solver
// iteration and the program ends as interrupted.
std::atomic<bool> gInterrupted{false};
volatile std::sig_atomic_t gSignal = 0;

extern "C" void Interrupt(int signal)
{
    gSignal = signal;
    gInterrupted.store(true);
}

class TInterruptible {
public:
    TInterruptible()
    {
        gInterrupted = false;
        gSignal = 0;
        previousInt_ = std::signal(SIGINT, Interrupt);
        previousTerm_ = std::signal(SIGTERM, Interrupt);
    }
    ~TInterruptible()
    {
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
    }
    TInterruptible(const TInterruptible&) = delete;
    TInterruptible& operator=(const TInterruptible&) = delete;

private:
    void (*previousInt_)(int);
    void (*previousTerm_)(int);
};

// Progress on a terminal for fits that take more than a second, on one line
// rewritten in place and cleared at the end.
class TTerminalProgress {
public:
    explicit TTerminalProgress(std::FILE* err) : err_(err), shown_(isatty(fileno(err)) != 0) {}
    ~TTerminalProgress() { Clear(); }
    // The line cleared for what follows.
    void Clear()
    {
        if (written_)
            std::fprintf(err_, "\r\033[K");
        written_ = false;
    }
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    std::function<void(const TSearchProgress&)> Function()
    {
        if (!shown_)
            return {};
        return [this](const TSearchProgress& p) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200))
                return;
            last_ = now;
            written_ = true;
            std::fprintf(err_, "\rtsc-fit: fitting: %d components tried, %d solver runs\033[K", p.components, p.fits);
            std::fflush(err_);
        };
    }

private:
    std::FILE* err_;
    bool shown_;
    bool written_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

// One curve fitted as the options say: the search, then the held values of
// --fix set on the peaks found and the solution refitted with them.
TDeconvolution FitCurve(const TMeasuredCurve& curve, const TOptions& o, int threads, double heatingRate)
{
    TDeconvolutionOptions options = o.fit;
    options.threads = threads;
    options.cancel = &gInterrupted;
    TDeconvolution result = Deconvolve(curve, options);
    if (o.fit.start.empty() && !o.holds.empty()) {
        TFitStart start{result.fit.peaks,       result.fit.kinetics,        result.fit.background,
                        result.fit.backgroundA, result.fit.backgroundTheta, result.fit.backgroundOffset};
        start.escapePower = result.fit.escapePower;
        if (!ApplyHolds(start.peaks, o.holds))
            throw ECurveError(0, "--fix names a peak beyond the " + std::to_string(start.peaks.size()) + " found");
        start.cancel = &gInterrupted;
        result = Refit(curve, start, o.fit.errors);
    }
    const std::string meaningless = Meaningless(result, heatingRate, curve.T.front());
    if (!meaningless.empty())
        throw ECurveError(0, "the fit failed: " + meaningless);
    return result;
}

// Several curves (several files, a reader's file, --record, --table) or
// --list: the batch, with the first file's bytes where already read.
int RunBatch(const TOptions& o, std::optional<std::string> firstFileBytes, std::FILE* out, std::FILE* err)
{
    if (o.method) {
        std::fprintf(err, "tsc-fit: --method takes one text curve, not a reader's file or several files\n");
        return 2;
    }
    TBatchOptions batch;
    batch.files = o.files;
    batch.firstFileBytes = std::move(firstFileBytes);
    batch.list = o.list;
    batch.records = o.records.value_or(TRecordChoice{});
    batch.table = o.table;
    if (o.heatingRateGiven)
        batch.heatingRate = o.heatingRate;
    batch.gamma = o.gamma.value_or(kSiliconElectronGamma);
    batch.read = o.read;
    batch.read.cancel = &gInterrupted;
    batch.components = o.components;
    batch.plot = o.plot;
    if (o.subtract) {
        // FILE:RECORD where what follows the last ':' is a record number.
        const std::size_t colon = o.subtract->rfind(':');
        const std::optional<TRecordChoice> record =
            colon == std::string::npos ? std::nullopt : ReadRecordChoice(o.subtract->substr(colon + 1));
        if (record && record->numbers.size() == 1) {
            batch.subtractFile = o.subtract->substr(0, colon);
            batch.subtractFileRecord = record->numbers.front();
        } else {
            batch.subtractFile = o.subtract;
        }
    }
    batch.subtractRecord = o.subtractRecord;
    batch.fit = [&o](const TMeasuredCurve& curve, int threads) { return FitCurve(curve, o, threads, o.heatingRate); };
    const TInterruptible interruptible;
    const int status = RunCurveBatch(batch, out, err);
    return gInterrupted ? 128 + static_cast<int>(gSignal) : status;
}

// Each curve fitted by itself as the options say; false (said on `err`)
// where one fails.
bool FitEach(const std::vector<TRateCurveEntry>& curves, const TOptions& o, std::vector<TDeconvolution>& fits,
             std::FILE* err)
{
    fits.clear();
    for (const TRateCurveEntry& c : curves) {
        try {
            fits.push_back(FitCurve(c.curve, o, 0, c.rate));
        } catch (const std::exception& e) {
            std::fprintf(err, "tsc-fit: %s: %s\n", c.name.c_str(), e.what());
            return false;
        }
    }
    return true;
}

// The consistent fit's lines: the shared count and order, each curve's
// source and its count alone, then the global fit's.
std::vector<std::string> ConsistentLines(const TCommonCount& common, const std::vector<TRateCurveEntry>& curves,
                                         const std::vector<TFitResult>& alone, const TGlobalResult& global)
{
    std::vector<std::string> lines{"consistent.peaks " + std::to_string(common.peaks) + " -",
                                   "consistent.kinetics " + std::string(common.kinetics->Name()) + " -"};
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const std::string name = "consistent.curve" + std::to_string(c + 1) + '.';
        lines.push_back(name + "source " + curves[c].name + " -");
        lines.push_back(name + "peaks_alone " + std::to_string(alone[c].peaks.size()) + " -");
    }
    for (const std::string& line : GlobalFitLines(global))
        lines.push_back(line);
    return lines;
}

// --consistent FILE...: curves of one sample (one aliquot at several doses)
// hold one set of trap levels.  Each is fitted by itself; the count most of
// them chose (or --peaks K) and its kinetic order are then fitted to every
// curve (unless the first fits already had both), and all of them together
// with each level's Et, Vt (and b) shared and each curve's amounts and
// background its own (GlobalFit.h).
int RunConsistent(const TOptions& o, std::string_view separator, std::FILE* out, std::FILE* err)
{
    std::vector<TRateCurveEntry> curves;
    try {
        curves = ReadSampleCurves(o.files, o.records, o.read, o.heatingRate, separator, kHeatingRateRange.least,
                                  kHeatingRateRange.most);
    } catch (const ERateCurves& bad) {
        std::fprintf(err, "tsc-fit: %s\n%s", bad.message.c_str(), bad.usage ? WithModels(kUsage).c_str() : "");
        return 2;
    }
    for (const TRateCurveEntry& c : curves)
        for (const std::string& note : c.curve.notes)
            std::fprintf(err, "tsc-fit: %s: note: %s\n", c.name.c_str(), note.c_str());
    const TInterruptible interruptible;
    const int failed = 1;
    std::vector<TDeconvolution> fits;
    if (!FitEach(curves, o, fits, err))
        return gInterrupted ? 128 + static_cast<int>(gSignal) : failed;
    std::vector<TFitResult> alone;
    alone.reserve(fits.size());
    for (const TDeconvolution& d : fits)
        alone.push_back(d.fit);
    const TCommonCount common = CommonCount(alone);
    std::fprintf(err, "tsc-fit: consistent: %zu peaks (%s), chosen by %zu of the %zu curves fitted alone\n",
                 common.peaks, std::string(common.kinetics->Words()).c_str(), common.agreeing, curves.size());
    if (common.peaks == 0) {
        std::fprintf(err, "tsc-fit: consistent: the curves hold no peak to share\n");
        return failed;
    }
    TOptions same = o;
    same.fit.peaks = static_cast<int>(common.peaks);
    same.fit.kinetics = common.kinetics;
    const bool sameAsAlone = o.fit.peaks == same.fit.peaks && o.fit.kinetics == same.fit.kinetics;
    if (!sameAsAlone && !FitEach(curves, same, fits, err))
        return gInterrupted ? 128 + static_cast<int>(gSignal) : failed;
    std::vector<TRateCurve> set;
    for (std::size_t c = 0; c < curves.size(); ++c)
        set.push_back({curves[c].curve, curves[c].rate, fits[c].noise, fits[c].fit});
    const TGlobalResult global = FitGlobal(set);
    if (global.status != TFitStatus::Converged) {
        std::fprintf(err, "tsc-fit: the consistent fit failed (%s): %s\n", StatusName(global.status).c_str(),
                     global.why.c_str());
        return failed;
    }
    TBufferedOut lines(out);
    try {
        for (const std::string& line : ConsistentLines(common, curves, alone, global))
            lines.Line(line);
        lines.Flush();
    } catch (const TWriteFailure& failure) {
        std::fprintf(err, "tsc-fit: writing the output failed: %s\n", std::strerror(failure.error));
        return failed;
    }
    return 0;
}

// The notes of the curves the analysis reached, then why it stopped before
// its lines, if it did: false then.
bool ReportHeatingRateCurves(const std::vector<TRateCurveEntry>& curves, const THeatingRateAnalysis& a, std::FILE* err)
{
    const std::size_t reached = a.failure == THeatingRateFailure::None ? curves.size() : a.failedCurve + 1;
    for (std::size_t c = 0; c < reached; ++c)
        for (const std::string& note : curves[c].curve.notes)
            std::fprintf(err, "tsc-fit: %s: note: %s\n", curves[c].name.c_str(), note.c_str());
    if (a.failure == THeatingRateFailure::FitFailed) {
        std::fprintf(err, "tsc-fit: %s: %s\n", curves[a.failedCurve].name.c_str(), a.error.c_str());
        return false;
    }
    if (a.failure == THeatingRateFailure::CountsDiffer) {
        std::fprintf(err,
                     "tsc-fit: the curves hold different numbers of peaks (%zu in %s, %zu in %s): give "
                     "--peaks K\n",
                     a.fits.front().fit.peaks.size(), curves.front().name.c_str(),
                     a.fits[a.failedCurve].fit.peaks.size(), curves[a.failedCurve].name.c_str());
        return false;
    }
    return true;
}

// One peak's heating-rate line: Et, and Vt or (with --prefactor T2) sigma,
// each with its error where the line has one.
void HeatingRateLineLines(TBufferedOut& lines, std::size_t k, const THeatingRates& line, const TOptions& o)
{
    const std::string name = "heating_rates.peak" + std::to_string(k + 1) + '.';
    lines.Line(name + "Et " + FormatNumber(line.Et, ".") + " eV");
    if (std::isfinite(line.EtError))
        lines.Line(name + "Et_stderr " + FormatNumber(line.EtError, ".") + " eV");
    if (o.fit.escapePower == 2) {
        // s = sigma gamma: ln sigma has the error of ln s.
        const double gamma = o.gamma.value_or(kSiliconElectronGamma);
        lines.Line(name + "sigma " + FormatNumber(line.Vt / gamma, ".") + " cm^2");
        if (std::isfinite(line.lnVtError))
            lines.Line(name + "lnsigma_stderr " + FormatNumber(line.lnVtError, ".") + " -");
    } else {
        lines.Line(name + "Vt " + FormatNumber(line.Vt, ".") + " Hz");
        if (std::isfinite(line.lnVtError))
            lines.Line(name + "lnVt_stderr " + FormatNumber(line.lnVtError, ".") + " -");
    }
}

// --heating-rates FILE:B | FILE | FILE@N ...: each curve fitted, its peaks
// matched by rising Tm, and for each peak the line ln(Tm^2 / B) against
// 1/kTm; then every curve fitted together (fit/HeatingRates.h).
int RunHeatingRates(const TOptions& o, std::string_view separator, std::FILE* out, std::FILE* err)
{
    std::vector<TRateCurveEntry> curves;
    try {
        curves = ReadRateCurves(o.files, o.records, o.read, o.thermalLag, separator, kHeatingRateRange.least,
                                kHeatingRateRange.most);
    } catch (const ERateCurves& bad) {
        std::fprintf(err, "tsc-fit: %s\n%s", bad.message.c_str(), bad.usage ? WithModels(kUsage).c_str() : "");
        return 2;
    }
    const THeatingRateAnalysis a = AnalyseHeatingRates(
        curves, [&o](const TMeasuredCurve& curve, double rate) { return FitCurve(curve, o, 0, rate); },
        o.fit.escapePower);
    if (!ReportHeatingRateCurves(curves, a, err))
        return 1;
    if (!a.global)
        std::fprintf(err, "tsc-fit: note: no global fit with --prefactor T2 (its frequency factor is constant)\n");
    TBufferedOut lines(out);
    try {
        if (o.thermalLag > 0)
            lines.Line("heating_rates.thermal_lag " + FormatNumber(o.thermalLag, ".") + " s");
        for (std::size_t c = 0; c < a.fits.size(); ++c) {
            const std::string name = "heating_rates.curve" + std::to_string(c + 1) + '.';
            lines.Line(name + "source " + curves[c].name + " -");
            lines.Line(name + "rate " + FormatNumber(curves[c].rate, ".") + " K/s");
            for (std::size_t k = 0; k < a.fits[c].fit.peaks.size(); ++k)
                lines.Line(name + "peak" + std::to_string(k + 1) + ".Tm " +
                           FormatNumber(a.fits[c].fit.peaks[k].Tm, ".") + " K");
        }
        for (std::size_t k = 0; k < a.lines.size(); ++k) {
            if (a.lines[k])
                HeatingRateLineLines(lines, k, *a.lines[k], o);
            else
                std::fprintf(err, "tsc-fit: peak%zu: its maximum does not move to higher temperatures with the rate\n",
                             k + 1);
        }
        if (a.global && a.global->status == TFitStatus::Converged)
            for (const std::string& line : GlobalFitLines(*a.global))
                lines.Line(line);
        lines.Flush();
    } catch (const TWriteFailure& failure) {
        std::fprintf(err, "tsc-fit: writing the output failed: %s\n", std::strerror(failure.error));
        return 1;
    }
    if (a.global && a.global->status != TFitStatus::Converged) {
        std::fprintf(err, "tsc-fit: the global fit failed (%s): %s\n", StatusName(a.global->status).c_str(),
                     a.global->why.c_str());
        return 1;
    }
    return 0;
}

} // namespace

namespace {

// An unusable file is a bad input (2); a usable one that cannot be fitted is
// a failed fit (1).  Either way the reason is said with its line.
void ReportCurveError(const std::string& file, const ECurveError& e, std::FILE* err)
{
    if (e.Line() > 0)
        std::fprintf(err, "tsc-fit: %s:%d: %s\n", file.c_str(), e.Line(), e.what());
    else
        std::fprintf(err, "tsc-fit: %s: %s\n", file.c_str(), e.what());
}

int ShowHelpOrVersion(const TOptions& o, std::FILE* out, std::FILE* err)
{
    TBufferedOut text(out);
    try {
        if (o.help)
            text.Line(WithModels(std::string(kUsage) + kHelp));
        else
            text.Line(std::string("tsc-fit ") + kTscVersion);
        text.Flush();
    } catch (const TWriteFailure& failure) {
        std::fprintf(err, "tsc-fit: writing the output failed: %s\n", std::strerror(failure.error));
        return 1;
    }
    return 0;
}

// The report of one fitted curve on `out`, then the files asked for and the
// fit's notes and warnings on `err`; the exit status: 1 when anything
// failed, 2 when the method refused its input.
int WriteOneResult(const TOptions& o, const TMeasuredCurve& curve, const TDeconvolution& result,
                   const TLibraryLog& library, std::FILE* out, std::FILE* err)
{
    bool ok = true, refused = false;
    TBufferedOut lines(out);
    try {
        for (const std::string& line :
             FitReportLines(curve, result, o.heatingRate, o.gamma.value_or(kSiliconElectronGamma)))
            lines.Line(line);
        if (o.method == TMethod::BucciFieschi)
            for (const std::string& line : BucciFieschiReportLines(curve, result, o.methodPeak, o.heatingRate, o.range))
                lines.Line(line);
        else if (o.method)
            for (const std::string& line : MethodReportLines(curve, result, *o.method, o.methodPeak, o.cut))
                lines.Line(line);
        lines.Flush();
    } catch (const TWriteFailure& failure) {
        std::fprintf(err, "tsc-fit: writing the output failed: %s\n", std::strerror(failure.error));
        ok = false;
    } catch (const EMethodRefused& e) {
        lines.Flush();
        ReportCurveError(o.file, e, err);
        refused = true;
    } catch (const ECurveError& e) {
        lines.Flush();
        ReportCurveError(o.file, e, err);
        ok = false;
    }
    if (o.components)
        ok = WriteTextFile(*o.components, ComponentsCsv(curve, result.fit), err) && ok;
    if (o.plot) {
        const std::string failure = WriteFitPlot(*o.plot, curve, result.fit);
        if (!failure.empty()) {
            std::fprintf(err, "tsc-fit: cannot write %s: %s\n", o.plot->c_str(), failure.c_str());
            for (const std::string& line : library.Lines())
                std::fprintf(err, "tsc-fit: %s: the image library said: %s\n", o.plot->c_str(), line.c_str());
            ok = false;
        }
    }
    if (!result.countDecision.empty())
        std::fprintf(err, "tsc-fit: %s: count: %s\n", o.file.c_str(), result.countDecision.c_str());
    for (const std::string& note : result.notes)
        std::fprintf(err, "tsc-fit: %s: %s\n", o.file.c_str(), note.c_str());
    for (const auto& [peak, why] : result.warnings)
        std::fprintf(err, "tsc-fit: warning: peak%zu: %s\n", peak + 1, why.c_str());
    return refused ? 2 : ok ? 0 : 1;
}

// One file named on the command line: a text curve read as it arrives and
// fitted, or a reader's file handed to the batch.
int RunOneFile(TOptions& o, const TLibraryLog& library, std::FILE* out, std::FILE* err)
{
    std::string why;
    std::FILE* file = OpenCurveFile(o.file, why);
    if (file == nullptr) {
        std::fprintf(err, "tsc-fit: cannot read %s: %s\n", o.file.c_str(), why.c_str());
        return 2;
    }
    TMeasuredCurve curve;
    std::optional<std::string> readerFile;
    try {
        // The first bytes tell a reader's file (read whole, its records in a
        // batch) from a text file (read line by line as it arrives).
        const std::string head = ReadUpTo(file, kFormatBytes);
        if (DetectCurveFormat(o.file, head) != TCurveFormat::Text)
            readerFile = ReadAllBytes(file, o.read.maxBytes, head);
        else
            curve = ReadMeasuredCurve(file, o.read, head);
    } catch (const ECurveError& e) {
        ReportCurveError(o.file, e, err);
        CloseCurveFile(file);
        return 2;
    }
    CloseCurveFile(file);
    if (readerFile)
        return RunBatch(o, std::move(readerFile), out, err);
    for (const std::string& note : curve.notes)
        std::fprintf(err, "tsc-fit: %s: note: %s\n", o.file.c_str(), note.c_str());
    // A range beside the readings is refused before the fit.
    if (const std::string problem = o.range ? SpanProblem(curve.T, *o.range) : ""; !problem.empty()) {
        std::fprintf(err, "tsc-fit: %s: bucci-fieschi: %s\n", o.file.c_str(), problem.c_str());
        return 2;
    }
    TDeconvolution result;
    const TInterruptible interruptible;
    TTerminalProgress progress(err);
    o.fit.progress = progress.Function();
    try {
        result = FitCurve(curve, o, o.fit.threads, o.heatingRate);
    } catch (const ECurveError& e) {
        progress.Clear();
        ReportCurveError(o.file, e, err);
        return 1;
    } catch (const EFitCancelled&) {
        progress.Clear();
        std::fprintf(err, "tsc-fit: %s: interrupted\n", o.file.c_str());
        return 128 + static_cast<int>(gSignal);
    }
    progress.Clear();
    return WriteOneResult(o, curve, result, library, out, err);
}

// --method tm-tstop FILE:TSTOP ... (or a reader's FILE with --tstop): each
// read-out's first maximum and initial rise against its preheat, and what
// they make of the traps (fit/TmTstop.h); nothing is fitted.
int RunTmTstop(const TOptions& o, std::string_view separator, std::FILE* out, std::FILE* err)
{
    std::vector<TTstopEntry> entries;
    std::vector<std::string> notes;
    try {
        entries = ReadTstopCurves(o.files, o.tstops, o.records, o.read, separator, notes);
    } catch (const ERateCurves& bad) {
        std::fprintf(err, "tsc-fit: %s\n%s", bad.message.c_str(), bad.usage ? WithModels(kUsage).c_str() : "");
        return 2;
    }
    for (const std::string& note : notes)
        std::fprintf(err, "tsc-fit: %s\n", note.c_str());
    std::vector<TTstopCurve> curves;
    std::vector<std::string> names;
    for (TTstopEntry& e : entries) {
        curves.push_back(std::move(e.curve));
        names.push_back(e.name);
    }
    const TTmTstop series = AnalyseTmTstop(curves, o.cut);
    for (const TTmTstopPoint& p : series.points)
        if (!std::isfinite(p.Tm))
            std::fprintf(err, "tsc-fit: %s: no maximum stands clear of the noise: left out\n", names[p.curve].c_str());
    if (!series.refused.empty()) {
        // Without points the series itself was refused (a Tstop twice): the
        // input's fault; with them, too few curves showed a maximum.
        std::fprintf(err, "tsc-fit: tm-tstop: %s\n", series.refused.c_str());
        return series.points.empty() ? 2 : 1;
    }
    TBufferedOut lines(out);
    try {
        for (const std::string& line : TmTstopReportLines(series, names))
            lines.Line(line);
        lines.Flush();
    } catch (const TWriteFailure& failure) {
        std::fprintf(err, "tsc-fit: writing the output failed: %s\n", std::strerror(failure.error));
        return 1;
    }
    return 0;
}

} // namespace

int RunTscFitCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::string_view separator)
{
    // Qt's own log lines (libpng's among them) are kept from standard error:
    // what they say of a failed picture is told below, in our words.
    const TLibraryLog library;
    TOptions o;
    try {
        o = Parse(args, separator);
    } catch (const TBad& bad) {
        std::fprintf(err, "tsc-fit: %s\n%s", bad.what.c_str(), bad.usage ? WithModels(kUsage).c_str() : "");
        return 2;
    }
    if (o.help || o.version)
        return ShowHelpOrVersion(o, out, err);
    if (o.method == TMethod::TmTstop)
        return RunTmTstop(o, separator, out, err);
    if (o.heatingRates)
        return RunHeatingRates(o, separator, out, err);
    if (o.consistent)
        return RunConsistent(o, separator, out, err);
    if (o.list || o.files.size() > 1 || o.records || o.table || o.subtract || o.subtractRecord > 0)
        return RunBatch(o, std::nullopt, out, err);
    return RunOneFile(o, library, out, err);
}

} // namespace tsc
