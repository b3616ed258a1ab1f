// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fit/MeasuredCurve.h"

namespace tsc {

// One measurement of a curve file: a record of a luminescence reader's file
// (TL, OSL, IRSL, ...) or the one curve of a text file, with what the file
// says of it and, for a glow curve, the curve itself.
struct TCurveRecord {
    int number = 1;         // 1-based, in file order
    int position = -1;      // carousel position; -1 where the file has none
    int run = -1;           // run (BIN/BINX) or sequence step (XSYG); -1 where none
    int version = 0;        // BIN/BINX format version; 0 for other files
    std::string type;       // "TL", "OSL", "IRSL", "ROI", ...; "curve" for a text file
    std::size_t points = 0; // channels (or ROI definitions) as the file states them
    double lowK = NAN;      // the heating ramp's first and last temperature, K
    double highK = NAN;     //   (NAN for records that are not heated)
    double rate = NAN;      // heating rate as recorded, K/s; NAN where unknown
    std::size_t offset = 0; // byte offset of the record (BIN/BINX), else 0
    std::string sample;     // the sample's name and the operator's comment
    std::string comment;    //   (BIN/BINX); empty where the file has none
    // The irradiation before the measurement (BIN/BINX): its time, s, and
    // the source's dose rate, Gy/s; NAN where the file gives none.
    double irradiationTime = NAN;
    double doseRate = NAN;
    bool glowCurve = false; // Curve() holds a heated curve with points to fit

    // The dose, Gy: time x rate; NAN unless both are known.
    double Dose() const { return irradiationTime * doseRate; }

    // T (K) rising, I; its notes say what was adjusted (the last, for a
    // record without a glow curve, why there is none).  Empty for most
    // records that are no glow curve: a file may hold millions of them.
    const TMeasuredCurve& Curve() const { return curve_ ? *curve_ : NoCurve(); }
    TMeasuredCurve& EditCurve()
    {
        if (!curve_)
            curve_ = std::make_shared<TMeasuredCurve>();
        return *curve_;
    }

private:
    static const TMeasuredCurve& NoCurve()
    {
        static const TMeasuredCurve none;
        return none;
    }
    // Shared between copies of a record: once read, a record is not changed.
    std::shared_ptr<TMeasuredCurve> curve_;
};

// What could not be read: the record (1-based, 0 for the file as a whole),
// where it begins (a byte offset in a BIN/BINX file, a line in an XML file)
// and why.
struct TRecordProblem {
    int record = 0;
    std::size_t at = 0;
    std::string what;
};

} // namespace tsc
