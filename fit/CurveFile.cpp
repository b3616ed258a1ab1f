// SPDX-License-Identifier: MIT
#include "fit/CurveFile.h"

#include <algorithm>
#include <cctype>

#include "fit/BinFile.h"
#include "fit/XsygFile.h"

namespace tsc {

namespace {

bool EndsWith(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    return std::equal(end.begin(), end.end(), suffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The whole file refused: the first problem where there is one.
[[noreturn]] void NoRecord(const std::vector<TRecordProblem>& problems, bool lines, TCurveFormat format)
{
    if (problems.empty())
        throw ECurveError(0, "no record in this " + FormatName(format) + " file");
    const TRecordProblem& p = problems.front();
    throw ECurveError(lines ? static_cast<int>(p.at) : 0, "no record could be read: " + p.what);
}

} // namespace

std::string FormatName(TCurveFormat format)
{
    switch (format) {
    case TCurveFormat::Bin:
        return "BIN/BINX";
    case TCurveFormat::Xsyg:
        return "XSYG";
    case TCurveFormat::Text:
        break;
    }
    return "text";
}

TCurveFormat DetectCurveFormat(std::string_view name, std::string_view bytes)
{
    if (LooksLikeBinFile(bytes) || EndsWith(name, ".bin") || EndsWith(name, ".binx"))
        return TCurveFormat::Bin;
    if (LooksLikeXml(bytes) || EndsWith(name, ".xsyg"))
        return TCurveFormat::Xsyg;
    return TCurveFormat::Text;
}

TCurveFile ReadCurveFile(std::string_view name, std::string_view bytes, const TReadOptions& options)
{
    TCurveFile file;
    file.format = DetectCurveFormat(name, bytes);
    if (file.format == TCurveFormat::Bin) {
        TBinFile bin = ReadBinFile(bytes);
        for (const TRecordProblem& p : bin.problems)
            file.problems.push_back("record " + std::to_string(p.record) + " at byte " + std::to_string(p.at) + ": " +
                                    p.what);
        if (bin.records.empty())
            NoRecord(bin.problems, false, file.format);
        file.records = std::move(bin.records);
        return file;
    }
    if (file.format == TCurveFormat::Xsyg) {
        TXsygFile xsyg = ReadXsygFile(bytes, options.cancel);
        for (const TRecordProblem& p : xsyg.problems)
            file.problems.push_back("record " + std::to_string(p.record) + ", line " + std::to_string(p.at) + ": " +
                                    p.what);
        if (xsyg.records.empty())
            NoRecord(xsyg.problems, true, file.format);
        file.records = std::move(xsyg.records);
        return file;
    }
    TCurveRecord r;
    r.type = "curve";
    r.EditCurve() = ReadMeasuredCurve(bytes, options);
    r.points = r.EditCurve().T.size();
    r.lowK = r.EditCurve().T.front();
    r.highK = r.EditCurve().T.back();
    r.glowCurve = true;
    file.records.push_back(std::move(r));
    return file;
}

} // namespace tsc
