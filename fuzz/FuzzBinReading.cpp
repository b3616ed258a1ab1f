// SPDX-License-Identifier: MIT
// Reading a BIN/BINX file from any bytes: records in file order within the
// bytes, their glow curves of rising finite temperatures and whole counts no
// more than the record's channels, problems within the bytes; never a read
// outside them (ASan) and no exception.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fit/BinFile.h"
#include "fuzz/FuzzCheck.h"

using namespace tsc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TBinFile file = ReadBinFile(bytes);
    int number = 0;
    std::size_t offset = 0;
    for (const TCurveRecord& r : file.records) {
        if (r.number <= number || (number > 0 && r.offset <= offset) || r.offset >= size)
            Fail("record order");
        number = r.number;
        offset = r.offset;
        if (r.Curve().T.size() != r.Curve().I.size() || r.Curve().T.size() > r.points)
            Fail("curve size");
        if (r.glowCurve == r.Curve().T.empty())
            Fail("glow curve without points");
        for (std::size_t i = 0; i < r.Curve().T.size(); ++i) {
            if (!(r.Curve().T[i] > 0) || !std::isfinite(r.Curve().T[i]) || !(r.Curve().I[i] >= 0) ||
                r.Curve().I[i] != std::floor(r.Curve().I[i]))
                Fail("value");
            if (i > 0 && !(r.Curve().T[i] > r.Curve().T[i - 1]))
                Fail("order");
        }
    }
    for (const TRecordProblem& p : file.problems)
        if (p.at >= size || p.record < 1)
            Fail("problem place");
    if (size > 0 && file.records.empty() && file.problems.empty())
        Fail("bytes neither read nor reported");
    return 0;
}
