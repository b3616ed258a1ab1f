// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CurveBatch.h"
#include "cli/RateCurves.h"
#include "fit/TmTstop.h"

namespace tsc {

// tsc-fit --method tm-tstop: the read-outs of one sample, each after its
// preheat to Tstop, named on the command line as
//   FILE:TSTOP ...   text curves, each preheated to TSTOP K (the number after
//                    the last ':', so a path may hold ':' itself);
//   FILE             one reader's BIN/BINX or XSYG file alone, with `tstops`
//                    (--tstop) giving the preheats of its glow records
//                    (those --record chooses, default every TL record) in
//                    file order, one each.
struct TTstopEntry {
    std::string name; // FILE, or FILE@N for a reader's record
    TTstopCurve curve;
};

// Every curve in the command line's (or the file's) order; `notes` gets the
// reader's notes on each curve and a reader file's damaged records, each
// "NAME: note".  Throws ERateCurves for a bad operand (no Tstop, one that is
// no temperature in kMethodTemperatureRange, a Tstop given to a reader's
// file or --tstop to text curves), an unreadable file, a missing record,
// Tstops that do not match the records one for one, and fewer than 3 curves.
std::vector<TTstopEntry> ReadTstopCurves(const std::vector<std::string>& operands, const std::vector<double>& tstops,
                                         const std::optional<TRecordChoice>& records, const TReadOptions& read,
                                         std::string_view separator, std::vector<std::string>& notes);

} // namespace tsc
