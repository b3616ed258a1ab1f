// SPDX-License-Identifier: MIT
#include "cli/CurveBatch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <new>

#include "cli/CliOutput.h"
#include "fit/CurveSubtraction.h"
#include "plot/FitPlot.h"
#include "fit/FitReport.h"
#include "fit/RecordTable.h"

namespace tsc {

namespace {

// TL records without a usable ramp named one by one; past these, counted.
constexpr std::size_t kLeftOutNamed = 10;

// The heating rate when neither the command line nor the record gives one.
constexpr double kDefaultHeatingRate = 1;

// Six digits: a tenth of a kelvin at 1000 K.
std::string Brief(double value)
{
    if (!std::isfinite(value))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Counted(int value) { return value >= 0 ? std::to_string(value) : "-"; }

// A curve chosen for fitting: where it comes from and how its lines are named.
struct TChosen {
    std::size_t file = 0;
    const TCurveRecord* record = nullptr;
    const TMeasuredCurve* curve = nullptr; // the record's, or it less a background
    std::string subtracted;                // what was subtracted; empty: nothing
    std::string prefix; // before each report line: "FILE:" with several files, "recordN." with several records
    std::string name;   // in messages: "FILE" or "FILE: record N"
    double rate = kDefaultHeatingRate;
};

struct TFileRead {
    std::string path;
    std::optional<TCurveFile> file;
};

// Every file read, its damaged records said on standard error; false when
// a file could not be read at all.
bool ReadAll(const TBatchOptions& o, std::vector<TFileRead>& files, std::FILE* err)
{
    bool ok = true;
    for (const std::string& path : o.files) {
        TFileRead f{path, std::nullopt};
        std::string why;
        // The first file's bytes, where already read, are not copied: a
        // reader file may be hundreds of megabytes.
        const bool given = files.empty() && o.firstFileBytes;
        const std::optional<std::string> read = given ? std::nullopt : ReadFileBytes(path, o.read.maxBytes, why);
        const std::string* bytes = given ? &*o.firstFileBytes : read ? &*read : nullptr;
        if (bytes == nullptr) {
            std::fprintf(err, "tsc-fit: cannot read %s: %s\n", path.c_str(), why.c_str());
            ok = false;
        } else {
            try {
                f.file = ReadCurveFile(path, *bytes, o.read);
                for (const std::string& problem : f.file->problems)
                    std::fprintf(err, "tsc-fit: %s: %s\n", path.c_str(), problem.c_str());
            } catch (const ECurveError& e) {
                if (e.Line() > 0)
                    std::fprintf(err, "tsc-fit: %s:%d: %s\n", path.c_str(), e.Line(), e.what());
                else
                    std::fprintf(err, "tsc-fit: %s: %s\n", path.c_str(), e.what());
                ok = false;
            } catch (const std::bad_alloc&) {
                std::fprintf(err, "tsc-fit: %s: not enough memory to read its records\n", path.c_str());
                ok = false;
            }
        }
        files.push_back(std::move(f));
    }
    return ok;
}

int List(const std::vector<TFileRead>& files, bool readAll, std::FILE* out, std::FILE* err)
{
    TBufferedOut lines(out);
    try {
        for (const TFileRead& f : files) {
            if (!f.file)
                continue;
            for (const TCurveRecord& r : f.file->records)
                lines.Line((files.size() > 1 ? f.path + ": " : std::string()) + ListLine(r));
        }
        lines.Flush();
    } catch (const TWriteFailure& failure) {
        std::fprintf(err, "tsc-fit: writing the output failed: %s\n", std::strerror(failure.error));
        return 1;
    }
    return readAll ? 0 : 2;
}

// The records to fit, in file order; false when a chosen one is missing or no glow curve.
bool Choose(const TBatchOptions& o, const std::vector<TFileRead>& files, std::vector<TChosen>& chosen, std::FILE* err)
{
    bool ok = true;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!files[k].file)
            continue;
        const std::vector<TCurveRecord>& records = files[k].file->records;
        const std::string& path = files[k].path;
        const auto add = [&](const TCurveRecord& r) {
            TChosen c;
            c.file = k;
            c.record = &r;
            c.curve = &r.Curve();
            const bool several = records.size() > 1;
            c.prefix = (files.size() > 1 ? path + ":" : std::string()) +
                       (several ? "record" + std::to_string(r.number) + "." : std::string());
            c.name = several ? path + ": record " + std::to_string(r.number) : path;
            c.rate = o.heatingRate ? *o.heatingRate : std::isfinite(r.rate) ? r.rate : kDefaultHeatingRate;
            chosen.push_back(std::move(c));
        };
        if (o.records.all) {
            const std::size_t before = chosen.size();
            std::size_t leftOut = 0;
            for (const TCurveRecord& r : records) {
                if (r.glowCurve && r.number != o.subtractRecord)
                    add(r);
                else if (!r.glowCurve && r.type == "TL" && ++leftOut <= kLeftOutNamed)
                    std::fprintf(err, "tsc-fit: %s: record %d (TL) left out: %s\n", path.c_str(), r.number,
                                 r.Curve().notes.empty() ? "no counts recorded" : r.Curve().notes.back().c_str());
            }
            if (leftOut > kLeftOutNamed)
                std::fprintf(err, "tsc-fit: %s: %zu more TL records left out\n", path.c_str(), leftOut - kLeftOutNamed);
            if (chosen.size() == before && records.size() > 0) {
                std::fprintf(err, "tsc-fit: %s: no glow curve to fit among its %zu record%s\n", path.c_str(),
                             records.size(), records.size() == 1 ? "" : "s");
                ok = false;
            }
            continue;
        }
        for (int number : o.records.numbers) {
            const auto r = std::find_if(records.begin(), records.end(),
                                        [number](const TCurveRecord& x) { return x.number == number; });
            if (r == records.end()) {
                std::fprintf(err, "tsc-fit: %s: no record %d\n", path.c_str(), number);
                ok = false;
            } else if (!r->glowCurve) {
                std::fprintf(err, "tsc-fit: %s: record %d (%s, %zu points) is no glow curve to fit%s%s\n", path.c_str(),
                             number, r->type.c_str(), r->points, r->Curve().notes.empty() ? "" : ": ",
                             r->Curve().notes.empty() ? "" : r->Curve().notes.back().c_str());
                ok = false;
            } else {
                add(*r);
            }
        }
    }
    return ok;
}

// The reports in the curves' order, the notes and failures on standard
// error; false when a fit failed.  `gamma`: of a T^2 escape rate.
bool Report(const std::vector<TChosen>& chosen, const std::vector<TCurveFitOutcome>& outcomes, TBufferedOut& lines,
            std::FILE* err, double gamma)
{
    bool ok = true;
    std::size_t interrupted = 0;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const TChosen& c = chosen[k];
        const TMeasuredCurve& curve = *c.curve;
        for (const std::string& note : curve.notes)
            std::fprintf(err, "tsc-fit: %s: note: %s\n", c.name.c_str(), note.c_str());
        if (outcomes[k].interrupted) {
            ++interrupted;
            ok = false;
            continue;
        }
        if (!outcomes[k].fitted) {
            std::fprintf(err, "tsc-fit: %s: %s\n", c.name.c_str(), outcomes[k].error.c_str());
            ok = false;
            continue;
        }
        for (const std::string& line : FitReportLines(curve, outcomes[k].result, c.rate, gamma))
            lines.Line(c.prefix + line);
        if (!c.subtracted.empty())
            lines.Line(c.prefix + "subtracted " + c.subtracted + " -");
        if (!outcomes[k].result.countDecision.empty())
            std::fprintf(err, "tsc-fit: %s: count: %s\n", c.name.c_str(), outcomes[k].result.countDecision.c_str());
        for (const std::string& note : outcomes[k].result.notes)
            std::fprintf(err, "tsc-fit: %s: %s\n", c.name.c_str(), note.c_str());
        for (const auto& [peak, why] : outcomes[k].result.warnings)
            std::fprintf(err, "tsc-fit: %s: warning: peak%zu: %s\n", c.name.c_str(), peak + 1, why.c_str());
    }
    if (interrupted > 0)
        std::fprintf(err, "tsc-fit: interrupted: %zu of %zu curves not fitted (status interrupted in a table)\n",
                     interrupted, chosen.size());
    return ok;
}

// The one glow curve of a background file: the record named, or its only one.
const TCurveRecord* BackgroundRecord(const TCurveFile& file, int number, const std::string& path, std::FILE* err)
{
    std::vector<const TCurveRecord*> glow;
    for (const TCurveRecord& r : file.records)
        if (r.glowCurve && (number == 0 || r.number == number))
            glow.push_back(&r);
    if (glow.size() == 1)
        return glow.front();
    if (number > 0)
        std::fprintf(err, "tsc-fit: %s: no glow curve record %d to subtract\n", path.c_str(), number);
    else
        std::fprintf(err, "tsc-fit: %s holds %zu glow curves: name the background as %s:RECORD\n", path.c_str(),
                     glow.size(), path.c_str());
    return nullptr;
}

// --subtract and --subtract-record: each chosen curve less its background;
// a curve whose background is missing or shares no temperature with it is
// reported and left out, and where the --subtract file itself cannot serve
// every curve is (none is fitted as if it had no background).  False when
// any was.
bool Subtract(const TBatchOptions& o, const std::vector<TFileRead>& files, std::vector<TChosen>& chosen,
              std::deque<TMeasuredCurve>& store, std::FILE* err)
{
    if (!o.subtractFile && o.subtractRecord == 0)
        return true;
    std::optional<TCurveFile> other;
    const TCurveRecord* common = nullptr;
    if (o.subtractFile) {
        std::vector<TFileRead> read;
        TBatchOptions one;
        one.files = {*o.subtractFile};
        one.read = o.read;
        if (!ReadAll(one, read, err)) {
            chosen.clear();
            return false;
        }
        other = std::move(read.front().file);
        common = BackgroundRecord(*other, o.subtractFileRecord, *o.subtractFile, err);
        if (common == nullptr) {
            chosen.clear();
            return false;
        }
    }
    bool ok = true;
    std::vector<TChosen> kept;
    for (TChosen& c : chosen) {
        const TCurveRecord* background = common;
        std::string what;
        if (common != nullptr) {
            what = *o.subtractFile;
            if (o.subtractFileRecord > 0)
                what.append(":").append(std::to_string(common->number));
        } else {
            background = BackgroundRecord(*files[c.file].file, o.subtractRecord, files[c.file].path, err);
            what = "record" + std::to_string(o.subtractRecord);
        }
        if (background == nullptr || background == c.record) {
            if (background == c.record)
                std::fprintf(err, "tsc-fit: %s: is the background itself\n", c.name.c_str());
            ok = false;
            continue;
        }
        try {
            store.push_back(SubtractBackground(*c.curve, background->Curve(), what));
            c.curve = &store.back();
            c.subtracted = what;
            kept.push_back(std::move(c));
        } catch (const ECurveError& e) {
            std::fprintf(err, "tsc-fit: %s: %s\n", c.name.c_str(), e.what());
            ok = false;
        }
    }
    chosen = std::move(kept);
    return ok;
}

// --components and --plot of the one curve fitted.
bool WriteOneCurve(const TBatchOptions& o, const TChosen& c, const TCurveFitOutcome& outcome, std::FILE* err)
{
    if (!outcome.fitted)
        return true;
    bool ok = true;
    if (o.components)
        ok = WriteTextFile(*o.components, ComponentsCsv(*c.curve, outcome.result.fit), err) && ok;
    if (o.plot) {
        const std::string failure = WriteFitPlot(*o.plot, *c.curve, outcome.result.fit);
        if (!failure.empty()) {
            std::fprintf(err, "tsc-fit: cannot write %s: %s\n", o.plot->c_str(), failure.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace

std::optional<TRecordChoice> ReadRecordChoice(const std::string& text)
{
    TRecordChoice choice;
    if (text == "all")
        return choice;
    choice.all = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int number = std::stoi(part);
        if (number < 1)
            return std::nullopt;
        if (std::find(choice.numbers.begin(), choice.numbers.end(), number) == choice.numbers.end())
            choice.numbers.push_back(number);
        start = end + 1;
    }
    return choice;
}

std::string ListLine(const TCurveRecord& r)
{
    const bool heated = std::isfinite(r.lowK) && std::isfinite(r.highK);
    return "record " + std::to_string(r.number) + "  " + r.type + "  position " + Counted(r.position) + "  run " +
           Counted(r.run) + "  points " + std::to_string(r.glowCurve ? r.Curve().T.size() : r.points) + "  T " +
           (heated ? Brief(r.lowK) + ".." + Brief(r.highK) : std::string("-")) + " K  rate " + Brief(r.rate) + " K/s";
}

int RunCurveBatch(const TBatchOptions& o, std::FILE* out, std::FILE* err)
{
    std::vector<TFileRead> files;
    bool inputOk = ReadAll(o, files, err);
    if (o.list)
        return List(files, inputOk, out, err);
    std::vector<TChosen> chosen;
    inputOk = Choose(o, files, chosen, err) && inputOk;
    if (chosen.size() > 1 && (o.components || o.plot)) {
        std::fprintf(err, "tsc-fit: --components and --plot take one curve, not %zu: choose one with --record\n",
                     chosen.size());
        return 2;
    }
    std::deque<TMeasuredCurve> lessBackground;
    inputOk = Subtract(o, files, chosen, lessBackground, err) && inputOk;
    // Nothing left to fit as asked: no report, and no table written over an
    // old one.
    if (chosen.empty() && !inputOk)
        return 2;
    std::vector<const TMeasuredCurve*> curves;
    curves.reserve(chosen.size());
    for (const TChosen& c : chosen)
        curves.push_back(c.curve);
    const bool terminal = isatty(fileno(err)) != 0 && curves.size() > 1;
    const auto progress = [&](std::size_t done, std::size_t total) {
        if (terminal)
            std::fprintf(err, "\rtsc-fit: %zu of %zu curves fitted%s", done, total, done == total ? "\n" : "");
    };
    const std::vector<TCurveFitOutcome> outcomes = FitCurves(curves, o.fit, 0, progress);

    bool ok = true;
    TBufferedOut lines(out);
    try {
        ok = Report(chosen, outcomes, lines, err, o.gamma);
        lines.Flush();
    } catch (const TWriteFailure& failure) {
        std::fprintf(err, "tsc-fit: writing the output failed: %s\n", std::strerror(failure.error));
        ok = false;
    }
    if (chosen.size() == 1)
        ok = WriteOneCurve(o, chosen[0], outcomes[0], err) && ok;
    if (o.table) {
        std::vector<TTableRow> rows;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const TChosen& c = chosen[k];
            const TDeconvolution* result = outcomes[k].fitted ? &outcomes[k].result : nullptr;
            const char* unfitted = outcomes[k].interrupted ? "interrupted" : "failed";
            for (TTableRow& row : RecordTableRows(files[c.file].path, *c.record, *c.curve, c.rate, result, unfitted))
                rows.push_back(std::move(row));
        }
        NumberSharedLevels(rows);
        std::string table = CsvLine(RecordTableHeader());
        for (const TTableRow& row : rows)
            table += CsvLine(row);
        ok = WriteTextFile(*o.table, table, err) && ok;
    }
    if (!inputOk)
        return 2;
    return ok ? 0 : 1;
}

} // namespace tsc
