// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit/CurveFile.h"
#include "fit/Deconvolution.h"
#include "fit/ParallelFits.h"
#include "model/TrapLevels.h"

namespace tsc {

// tsc-fit over many curves: every file's records listed, or the chosen glow
// curves fitted (in parallel) and reported one after another.

// --record: the records to fit; empty: every glow curve of the file.
struct TRecordChoice {
    bool all = true;
    std::vector<int> numbers;
};

// "all" or "N[,M...]" (record numbers from 1); nothing for anything else.
std::optional<TRecordChoice> ReadRecordChoice(const std::string& text);

// One --list line: "record N  TYPE  position P  run R  points M  T a..b K
// rate B K/s", '-' for what the record does not have.
std::string ListLine(const TCurveRecord& record);

struct TBatchOptions {
    std::vector<std::string> files;
    std::optional<std::string> firstFileBytes; // the first file, where already read
    bool list = false;
    TRecordChoice records;
    std::optional<std::string> table;
    double gamma = kSiliconElectronGamma; // of a T^2 escape rate, for its cross-sections
    std::optional<double> heatingRate;    // --heating-rate, over every record's own
    TReadOptions read;
    std::optional<std::string> components;
    std::optional<std::string> plot;
    // A measured background subtracted from every curve before its fit:
    // the glow curve of another file (record subtractFileRecord, or 0 for
    // its only one), or record subtractRecord of each curve's own file.
    std::optional<std::string> subtractFile;
    int subtractFileRecord = 0;
    int subtractRecord = 0;
    TFitOne fit;
};

// --list, or the fits of the chosen records of every file, with --table.
// Returns the exit status: 0 done; 1 a fit or an output failed; 2 a file
// unreadable or a chosen record missing or no glow curve (the rest are
// fitted all the same).
int RunCurveBatch(const TBatchOptions& options, std::FILE* out, std::FILE* err);

} // namespace tsc
