// SPDX-License-Identifier: MIT
#include "cli/RateCurves.h"

#include <algorithm>
#include <cmath>

#include "fit/CurveFile.h"
#include "fit/KineticModel.h"
#include "commands/NumberText.h"
#include "model/TscErrors.h"
#include "commands/WindowCommands.h"

namespace tsc {

namespace {

struct TEntry {
    std::string path;
    std::optional<double> rate;           // FILE:B
    std::optional<TRecordChoice> records; // FILE@N,M
};

// FILE@N[,M...], FILE:B or FILE.
TEntry ReadEntry(const std::string& entry, std::string_view separator, double slowest, double fastest,
                 const std::string& option)
{
    TEntry e;
    // FILE@N,M: an '@' followed by record numbers only (a folder's '@'
    // is part of the name).
    const std::size_t at = entry.rfind('@');
    if (at != std::string::npos && at + 1 < entry.size() &&
        entry.find_first_not_of("0123456789,", at + 1) == std::string::npos) {
        e.records = ReadRecordChoice(entry.substr(at + 1));
        if (!e.records || e.records->all)
            throw ERateCurves{option + ": FILE@N[,M...] takes record numbers from 1, not '" + entry + "'", true};
        e.path = entry.substr(0, at);
        return e;
    }
    const std::size_t colon = entry.rfind(':');
    e.path = entry.substr(0, colon);
    if (colon == std::string::npos)
        return e;
    const std::string text = entry.substr(colon + 1);
    double rate = NAN;
    try {
        rate = ReadCommandLineNumber(text, separator);
    } catch (const Exception& x) {
        throw ERateCurves{option + ": " + ExceptionReportText(x.Message()), true};
    }
    if (!(rate >= slowest && rate <= fastest))
        throw ERateCurves{option + ": a rate from " + FormatShortest(slowest) + " to " + FormatShortest(fastest) +
                              " K/s, not '" + text + "'",
                          true};
    e.rate = rate;
    return e;
}

// The chosen records of a reader's file, each with the rate it records
// (`fallback` where it records none, NAN: refused).
void AddRecords(const TEntry& e, const TCurveFile& file, const std::optional<TRecordChoice>& records, double slowest,
                double fastest, double fallback, std::vector<TRateCurveEntry>& curves)
{
    const std::vector<const TCurveRecord*> chosen =
        ChosenGlowRecords(e.path, file, e.records ? *e.records : records.value_or(TRecordChoice{}));
    if (chosen.empty())
        throw ERateCurves{e.path + ": no glow curve among its records"};
    for (const TCurveRecord* r : chosen) {
        const std::string name = e.path + "@" + std::to_string(r->number);
        const double rate = std::isnan(r->rate) ? fallback : r->rate;
        if (!(rate >= slowest && rate <= fastest))
            throw ERateCurves{name + ": the record gives no heating rate from " + FormatShortest(slowest) + " to " +
                              FormatShortest(fastest) + " K/s (" +
                              (std::isnan(r->rate) ? std::string("none") : FormatShortest(r->rate)) + ")"};
        curves.push_back({name, r->Curve(), rate});
    }
}

// Every entry's curves in the command line's order; text files without a
// rate take `fallback` (NAN: refused).
std::vector<TRateCurveEntry> ReadEntries(const std::vector<std::string>& entries,
                                         const std::optional<TRecordChoice>& records, const TReadOptions& read,
                                         double fallback, std::string_view separator, double slowest, double fastest,
                                         const std::string& option)
{
    std::vector<TRateCurveEntry> curves;
    for (const std::string& entry : entries) {
        const TEntry e = ReadEntry(entry, separator, slowest, fastest, option);
        std::string why;
        std::FILE* file = OpenCurveFile(e.path, why);
        if (file == nullptr)
            throw ERateCurves{"cannot read " + e.path + ": " + why};
        try {
            const std::string head = ReadUpTo(file, kFormatBytes);
            if (DetectCurveFormat(e.path, head) == TCurveFormat::Text) {
                if (!e.rate && std::isnan(fallback))
                    throw ERateCurves{option + ": the text file '" + e.path + "' needs its rate, FILE:B", true};
                curves.push_back({e.path, ReadMeasuredCurve(file, read, head), e.rate.value_or(fallback)});
            } else {
                if (e.rate) {
                    std::string said = option;
                    said.append(": '").append(entry).append(
                        "': a reader's records carry their own rates; name FILE or FILE@N");
                    throw ERateCurves{said, true};
                }
                const TCurveFile reader = ReadCurveFile(e.path, ReadAllBytes(file, read.maxBytes, head), read);
                AddRecords(e, reader, records, slowest, fastest, fallback, curves);
            }
        } catch (const ECurveError& x) {
            CloseCurveFile(file);
            throw ERateCurves{e.path + (x.Line() > 0 ? ":" + std::to_string(x.Line()) : std::string()) + ": " +
                              x.what()};
        } catch (const ERateCurves&) {
            CloseCurveFile(file);
            throw;
        }
        CloseCurveFile(file);
    }
    if (curves.size() < 2)
        throw ERateCurves{option + " takes two curves or more", true};
    return curves;
}

} // namespace

std::vector<const TCurveRecord*> ChosenGlowRecords(const std::string& path, const TCurveFile& file,
                                                   const TRecordChoice& choice)
{
    std::vector<const TCurveRecord*> chosen;
    for (const TCurveRecord& r : file.records)
        if (choice.all ? r.glowCurve
                       : std::find(choice.numbers.begin(), choice.numbers.end(), r.number) != choice.numbers.end())
            chosen.push_back(&r);
    for (int number : choice.numbers)
        if (std::none_of(chosen.begin(), chosen.end(), [number](const TCurveRecord* r) { return r->number == number; }))
            throw ERateCurves{path + ": no record " + std::to_string(number)};
    for (const TCurveRecord* r : chosen)
        if (!r->glowCurve)
            throw ERateCurves{path + "@" + std::to_string(r->number) + ": record " + std::to_string(r->number) + " (" +
                              r->type + ") is no glow curve"};
    return chosen;
}

std::vector<TRateCurveEntry> ReadSampleCurves(const std::vector<std::string>& entries,
                                              const std::optional<TRecordChoice>& records, const TReadOptions& read,
                                              double rate, std::string_view separator, double slowest, double fastest)
{
    return ReadEntries(entries, records, read, rate, separator, slowest, fastest, "--consistent");
}

std::vector<TRateCurveEntry> ReadRateCurves(const std::vector<std::string>& entries,
                                            const std::optional<TRecordChoice>& records, const TReadOptions& read,
                                            double tau, std::string_view separator, double slowest, double fastest)
{
    std::vector<TRateCurveEntry> curves =
        ReadEntries(entries, records, read, NAN, separator, slowest, fastest, "--heating-rates");
    std::vector<double> rates;
    rates.reserve(curves.size());
    for (const TRateCurveEntry& c : curves)
        rates.push_back(c.rate);
    std::sort(rates.begin(), rates.end());
    if (std::unique(rates.begin(), rates.end()) - rates.begin() < 2)
        throw ERateCurves{"--heating-rates takes two different heating rates at least, not all " +
                              FormatShortest(rates.front()) + " K/s",
                          true};
    for (TRateCurveEntry& c : curves)
        if (tau > 0 && !ThermalLagShift(c.curve, c.rate, tau))
            throw ERateCurves{"--thermal-lag: " + c.name + ": the lag's B tau = " + FormatShortest(c.rate * tau) +
                              " K takes its first reading to 0 K or below"};
    return curves;
}

std::vector<std::string> GlobalFitLines(const TGlobalResult& fit)
{
    std::vector<std::string> lines;
    const auto line = [&lines](const std::string& name, double value, const char* unit) {
        lines.push_back(name + " " + FormatNumber(value, ".") + " " + unit);
    };
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TGlobalPeak& p = fit.peaks[k];
        const std::string name = "global.peak" + std::to_string(k + 1) + ".";
        line(name + "Et", p.Et, "eV");
        line(name + "Et_stderr", p.EtError, "eV");
        line(name + "Vt", std::exp(p.lnS), "Hz");
        line(name + "lnVt_stderr", p.lnSError, "-");
        if (const TShapeParameter* shape = fit.kinetics->Shape()) {
            const std::string unit(shape->unit);
            line(name + std::string(shape->name), p.b, unit.c_str());
            line(name + std::string(shape->name) + "_stderr", p.bError, unit.c_str());
        }
    }
    line("global.chi2_reduced", fit.chi2Reduced, "-");
    line("global.FOM", fit.fom, "%");
    line("global.points", static_cast<double>(fit.points), "-");
    line("global.parameters", fit.parameters, "-");
    for (std::size_t c = 0; c < fit.curves.size(); ++c) {
        const TGlobalCurve& g = fit.curves[c];
        for (std::size_t k = 0; k < g.n0.size(); ++k) {
            const std::string name = "global.curve" + std::to_string(c + 1) + ".peak" + std::to_string(k + 1) + ".";
            line(name + "n0", g.n0[k], "I*s");
            line(name + "n0_stderr", g.n0Error[k], "I*s");
            line(name + "Im", g.Im[k], "I");
        }
        line("global.curve" + std::to_string(c + 1) + ".FOM", g.fom, "%");
    }
    return lines;
}

} // namespace tsc
