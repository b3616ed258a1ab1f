// SPDX-License-Identifier: MIT
#include "fit/RecordTable.h"

#include <cmath>

#include "fit/FitReport.h"
#include "commands/NumberText.h"
#include "model/TrapLevels.h"

namespace tsc {

namespace {

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CountOrEmpty(int value) { return value >= 0 ? std::to_string(value) : std::string(); }

} // namespace

TTableRow RecordTableHeader()
{
    return {"file", "record",    "position", "run", "heating_rate", "peaks", "FOM", "status", "peak",
            "Tm",   "Tm_stderr", "Im",       "Et",  "Et_stderr",    "Vt",    "b",   "charge"};
}

std::vector<TTableRow> RecordTableRows(const std::string& file, const TCurveRecord& record, const TMeasuredCurve& curve,
                                       double rate, const TDeconvolution* result, const char* unfitted)
{
    const TTableRow head = {file, std::to_string(record.number), CountOrEmpty(record.position),
                            CountOrEmpty(record.run), FormatShortest(rate)};
    TTableRow common = head;
    if (result == nullptr) {
        common.insert(common.end(), {"", "", unfitted});
        common.resize(RecordTableHeader().size());
        return {common};
    }
    const TFitResult& fit = result->fit;
    common.insert(common.end(), {std::to_string(fit.peaks.size()), FormatShortest(fit.fom), StatusName(fit.status)});
    if (fit.peaks.empty()) {
        common.resize(RecordTableHeader().size());
        return {common};
    }
    // The level of each peak in the heating the curve was measured in.
    const THeating heating{curve.T.front(), rate, 1};
    std::vector<TTableRow> rows;
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TFitPeak& p = fit.peaks[k];
        const std::optional<TTrapLevel> level = LevelFromPeak({p.Im, p.Tm, p.Et, p.b}, heating);
        TTableRow row = common;
        row.insert(row.end(),
                   {std::to_string(k + 1), FormatShortest(p.Tm), FormatShortest(p.TmError), FormatShortest(p.Im),
                    FormatShortest(p.Et), FormatShortest(p.EtError), FormatShortest(level ? level->Vt : NAN),
                    FormatShortest(p.b), FormatShortest(PeakCharge(p, heating))});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CsvLine(const TTableRow& row)
{
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k > 0)
            line += ',';
        line += CsvField(row[k]);
    }
    return line + '\n';
}

} // namespace tsc
