// SPDX-License-Identifier: MIT
#include "cli/TstopCurves.h"

#include "commands/NumberText.h"
#include "commands/WindowCommands.h"
#include "fit/CurveFile.h"
#include "fit/Settings.h"
#include "model/TscErrors.h"

namespace tsc {

namespace {

constexpr const char* kOption = "--method tm-tstop";

// The file's records, read whole; its damaged records as notes.
TCurveFile ReadWhole(const std::string& path, const TReadOptions& read, std::vector<std::string>& notes)
{
    std::string why;
    const std::optional<std::string> bytes = ReadFileBytes(path, read.maxBytes, why);
    if (!bytes)
        throw ERateCurves{"cannot read " + path + ": " + why};
    try {
        TCurveFile file = ReadCurveFile(path, *bytes, read);
        for (const std::string& problem : file.problems)
            notes.push_back(std::string(path).append(": ").append(problem));
        return file;
    } catch (const ECurveError& e) {
        throw ERateCurves{path + (e.Line() > 0 ? ":" + std::to_string(e.Line()) : std::string()) + ": " + e.what()};
    }
}

void AddNotes(const TTstopEntry& entry, std::vector<std::string>& notes)
{
    for (const std::string& note : entry.curve.curve.notes)
        notes.push_back(entry.name + ": note: " + note);
}

// FILE:TSTOP, split at the last ':'.
std::pair<std::string, double> ReadOperand(const std::string& operand, std::string_view separator)
{
    const std::size_t colon = operand.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw ERateCurves{std::string(kOption) + ": '" + operand + "' needs its preheat, FILE:TSTOP (K)", true};
    const std::string text = operand.substr(colon + 1);
    double Tstop = NAN;
    try {
        Tstop = ReadCommandLineNumber(text, separator);
    } catch (const Exception& x) {
        throw ERateCurves{std::string(kOption) + ": " + operand + ": " + ExceptionReportText(x.Message()), true};
    }
    if (!kMethodTemperatureRange.Holds(Tstop))
        throw ERateCurves{std::string(kOption) + ": " + operand + ": TSTOP is " + RangeWords(kMethodTemperatureRange) +
                              ", not '" + text + "'",
                          true};
    return {operand.substr(0, colon), Tstop};
}

// The chosen glow records of one reader's file, given the Tstops in order.
std::vector<TTstopEntry> RecordCurves(const std::string& path, const TCurveFile& file,
                                      const std::vector<double>& tstops, const std::optional<TRecordChoice>& records)
{
    const std::vector<const TCurveRecord*> chosen = ChosenGlowRecords(path, file, records.value_or(TRecordChoice{}));
    if (chosen.size() != tstops.size())
        throw ERateCurves{"--tstop gives " + std::to_string(tstops.size()) + " preheat temperatures for the " +
                              std::to_string(chosen.size()) + " glow records of " + path + ": one each, in file order",
                          true};
    std::vector<TTstopEntry> entries;
    for (std::size_t k = 0; k < chosen.size(); ++k)
        entries.push_back({path + "@" + std::to_string(chosen[k]->number), {tstops[k], chosen[k]->Curve()}});
    return entries;
}

} // namespace

std::vector<TTstopEntry> ReadTstopCurves(const std::vector<std::string>& operands, const std::vector<double>& tstops,
                                         const std::optional<TRecordChoice>& records, const TReadOptions& read,
                                         std::string_view separator, std::vector<std::string>& notes)
{
    std::vector<TTstopEntry> entries;
    if (!tstops.empty()) {
        if (operands.size() != 1)
            throw ERateCurves{"--tstop goes with one reader's file (BIN/BINX or XSYG); text curves are FILE:TSTOP",
                              true};
        const TCurveFile file = ReadWhole(operands.front(), read, notes);
        if (file.format == TCurveFormat::Text)
            throw ERateCurves{"--tstop goes with a reader's file (BIN/BINX or XSYG), not the text curve " +
                                  operands.front() + ": name it FILE:TSTOP",
                              true};
        entries = RecordCurves(operands.front(), file, tstops, records);
    } else {
        if (records)
            throw ERateCurves{"--record goes with a reader's file and --tstop", true};
        for (const std::string& operand : operands) {
            const auto [path, Tstop] = ReadOperand(operand, separator);
            const TCurveFile file = ReadWhole(path, read, notes);
            if (file.format != TCurveFormat::Text)
                throw ERateCurves{std::string(kOption) + ": '" + operand +
                                      "': a reader's records take their preheats from --tstop T1,T2,...; name "
                                      "the file alone",
                                  true};
            entries.push_back({path, {Tstop, file.records.front().Curve()}});
        }
    }
    for (const TTstopEntry& e : entries)
        AddNotes(e, notes);
    if (entries.size() < 3)
        throw ERateCurves{std::string(kOption) + " takes 3 curves or more, not " + std::to_string(entries.size()),
                          true};
    return entries;
}

} // namespace tsc
