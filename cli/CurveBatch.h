// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit/CurveFile.h"
#include "fit/Deconvolution.h"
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

// Fits one curve with the given number of solver threads (1 when curves are
// fitted side by side); throws ECurveError where it cannot.
using TFitOne = std::function<TDeconvolution(const TMeasuredCurve& curve, int threads)>;

struct TCurveFitOutcome {
    bool fitted = false;
    TDeconvolution result{};
    std::string error{};      // why not, when not fitted
    bool interrupted = false; // not fitted because the run was stopped
};

// Every curve fitted on `threads` threads (0: every core), each with one
// solver thread when several run side by side; `progress(done, total)` after
// each, from one thread at a time.  Outcomes in the curves' order.
std::vector<TCurveFitOutcome> FitCurves(const std::vector<const TMeasuredCurve*>& curves, const TFitOne& fit,
                                        int threads, const std::function<void(std::size_t, std::size_t)>& progress);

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
