// SPDX-License-Identifier: MIT
// Reading an XSYG file from any bytes: either records whose glow curves hold
// rising positive finite temperatures, or ECurveError naming a line of the
// text (0 for the whole); nothing else.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fit/XsygFile.h"

using namespace tsc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    try {
        const TXsygFile file = ReadXsygFile(text);
        for (const TCurveRecord& r : file.records) {
            if (r.Curve().T.size() != r.Curve().I.size() || r.glowCurve == r.Curve().T.empty())
                Fail("curve size");
            for (std::size_t i = 0; i < r.Curve().T.size(); ++i) {
                if (!(r.Curve().T[i] > 0) || !std::isfinite(r.Curve().T[i]) || !std::isfinite(r.Curve().I[i]))
                    Fail("value");
                if (i > 0 && !(r.Curve().T[i] > r.Curve().T[i - 1]))
                    Fail("order");
            }
        }
        for (const TRecordProblem& p : file.problems)
            if (static_cast<long>(p.at) > lines)
                Fail("problem line");
    } catch (const ECurveError& e) {
        if (e.Line() < 0 || e.Line() > lines)
            Fail("line number");
    }
    return 0;
}
