// SPDX-License-Identifier: MIT
#include "fit/TmTstop.h"

#include <algorithm>
#include <numeric>

#include "commands/NumberText.h"
#include "fit/NoiseModel.h"
#include "fit/Smoothing.h"

namespace tsc {

namespace {

// A maximum stands clear of the noise at three standard deviations.
constexpr double kClearOfNoise = 3;

// The first maximum of one read-out, its initial rise, and whether the
// preheat reached it.
void ReadPoint(const TTstopCurve& c, double cut, TTmTstopPoint& p)
{
    const std::vector<double>& T = c.curve.T;
    const std::size_t n = T.size();
    if (n < 5)
        return;
    const std::vector<double> sigma = EstimateNoise(c.curve).sigma;
    const TSmoothed s = SavitzkyGolay(T, c.curve.I, SmoothingWindow(n));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!(s.slope[i] > 0 && s.slope[i + 1] <= 0))
            continue;
        // The largest smoothed reading there (the fitted slope and the
        // values may disagree by a reading).
        std::size_t top = i;
        while (top > 0 && s.value[top - 1] > s.value[top])
            --top;
        while (top + 1 < n && s.value[top + 1] > s.value[top])
            ++top;
        const double height = s.value[top];
        // The lowest reading on either side before the curve rises higher.
        std::size_t low = top, valley = top;
        for (std::size_t k = top; k-- > 0 && s.value[k] <= height;)
            if (s.value[k] < s.value[low])
                low = k;
        for (std::size_t k = top + 1; k < n && s.value[k] <= height; ++k)
            if (s.value[k] < s.value[valley])
                valley = k;
        const double clear = kClearOfNoise * sigma[top];
        if (!(height - s.value[low] > clear && height - s.value[valley] > clear))
            continue;
        p.Tm = MaximumBetweenReadings(T, s.value, top);
        // The rise down to where the smoothed curve stops falling, by more
        // than a reading's noise: not into the remnant of an emptied peak
        // below, too small to count as a maximum but enough to bend the line.
        std::size_t foot = top;
        for (std::size_t k = top; k-- > 0 && s.value[k] <= s.value[foot] + sigma[k];)
            if (s.value[k] < s.value[foot])
                foot = k;
        const auto rising = [&](const std::vector<double>& v) {
            return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(foot),
                                       v.begin() + static_cast<std::ptrdiff_t>(valley) + 1);
        };
        p.rise = InitialRise(rising(T), rising(c.curve.I), rising(sigma), cut);
        if (c.Tstop >= p.Tm) {
            p.reached = true;
        } else if (c.Tstop >= T.front()) {
            const std::size_t at = static_cast<std::size_t>(std::lower_bound(T.begin(), T.end(), c.Tstop) - T.begin());
            const double there = at == 0 ? s.value[0]
                                         : s.value[at - 1] + (s.value[at] - s.value[at - 1]) * (c.Tstop - T[at - 1]) /
                                                                 (T[at] - T[at - 1]);
            p.reached = there >= kReachedFraction * height;
        }
        return;
    }
}

double MeanSpacing(const std::vector<double>& T) { return (T.back() - T.front()) / static_cast<double>(T.size() - 1); }

// Whether Tm and E hold from point a to point b (b after a).
bool Holds(const TTmTstopPoint& a, const TTmTstopPoint& b, double spacing)
{
    const double allowed = kPlateauSlope * (b.Tstop - a.Tstop) + std::max(1.0, spacing);
    if (std::fabs(b.Tm - a.Tm) > allowed)
        return false;
    if (!a.rise || !b.rise)
        return true;
    const double scatter = 2 * std::hypot(a.rise->EtScatter, b.rise->EtScatter);
    const double mean = (a.rise->Et + b.rise->Et) / 2;
    return std::fabs(b.rise->Et - a.rise->Et) <= std::max(kPlateauEnergy * mean, scatter);
}

// The plateaus and the verdict from the points with a maximum.
void Judge(const std::vector<TTstopCurve>& curves, TTmTstop& r)
{
    std::vector<std::size_t> used;
    for (std::size_t k = 0; k < r.points.size(); ++k)
        if (std::isfinite(r.points[k].Tm))
            used.push_back(k);
    // steps[j]: from used[j] to used[j + 1].
    enum class TStep { Holds, Rise, Jump };
    std::vector<TStep> steps;
    for (std::size_t j = 0; j + 1 < used.size(); ++j) {
        const TTmTstopPoint &a = r.points[used[j]], &b = r.points[used[j + 1]];
        const double spacing = std::max(MeanSpacing(curves[a.curve].curve.T), MeanSpacing(curves[b.curve].curve.T));
        if (Holds(a, b, spacing))
            steps.push_back(TStep::Holds);
        else
            steps.push_back(b.Tm - a.Tm > kJumpSlope * (b.Tstop - a.Tstop) ? TStep::Jump : TStep::Rise);
    }
    for (std::size_t j = 0; j < steps.size();) {
        if (steps[j] != TStep::Holds) {
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end < steps.size() && steps[end] == TStep::Holds)
            ++end;
        // Points used[j] .. used[end].
        TTmTstopPlateau plateau;
        plateau.first = used[j];
        plateau.last = used[end];
        bool reached = false;
        double Tm = 0, Et = 0, EtError = 0;
        std::size_t rises = 0;
        for (std::size_t k = j; k <= end; ++k) {
            const TTmTstopPoint& p = r.points[used[k]];
            reached = reached || p.reached;
            Tm += p.Tm;
            if (p.rise) {
                Et += p.rise->Et;
                EtError += p.rise->EtError;
                ++rises;
            }
        }
        if (reached) {
            plateau.TstopFrom = r.points[plateau.first].Tstop;
            plateau.TstopTo = r.points[plateau.last].Tstop;
            plateau.Tm = Tm / static_cast<double>(end - j + 1);
            if (rises > 0) {
                plateau.Et = Et / static_cast<double>(rises);
                plateau.EtError = EtError / static_cast<double>(rises);
            }
            r.plateaus.push_back(plateau);
        }
        j = end;
    }
    bool steady = false;
    for (std::size_t j = 0; j + 1 < steps.size(); ++j)
        steady = steady || (steps[j] == TStep::Rise && steps[j + 1] == TStep::Rise);
    const bool plateaus = !r.plateaus.empty();
    r.shape = plateaus && steady ? TTmTstopShape::Mixed
              : plateaus         ? TTmTstopShape::Staircase
              : steady           ? TTmTstopShape::Continuous
                                 : TTmTstopShape::Undetermined;
}

} // namespace

std::string ShapeName(TTmTstopShape shape)
{
    switch (shape) {
    case TTmTstopShape::Staircase:
        return "staircase";
    case TTmTstopShape::Continuous:
        return "continuous";
    case TTmTstopShape::Mixed:
        return "mixed";
    case TTmTstopShape::Undetermined:
        break;
    }
    return "undetermined";
}

TTmTstop AnalyseTmTstop(const std::vector<TTstopCurve>& curves, double cut)
{
    TTmTstop r;
    if (curves.size() < 3) {
        r.refused = "the method takes 3 curves or more, not " + std::to_string(curves.size());
        return r;
    }
    for (const TTstopCurve& c : curves)
        if (!(c.Tstop > 0) || !std::isfinite(c.Tstop)) {
            r.refused = "a preheat temperature Tstop above 0 K, not " + FormatShortest(c.Tstop);
            return r;
        }
    std::vector<std::size_t> order(curves.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return curves[a].Tstop < curves[b].Tstop; });
    for (std::size_t k = 0; k + 1 < order.size(); ++k)
        if (curves[order[k]].Tstop == curves[order[k + 1]].Tstop) {
            r.refused = "two curves were preheated to the same Tstop, " + FormatShortest(curves[order[k]].Tstop) + " K";
            return r;
        }
    std::size_t found = 0;
    for (std::size_t k : order) {
        TTmTstopPoint p;
        p.curve = k;
        p.Tstop = curves[k].Tstop;
        ReadPoint(curves[k], cut, p);
        found += std::isfinite(p.Tm) ? 1 : 0;
        r.points.push_back(p);
    }
    if (found < 3) {
        r.refused = "only " + std::to_string(found) + " of the " + std::to_string(curves.size()) +
                    " curves show a maximum clear of the noise: the method needs 3";
        return r;
    }
    Judge(curves, r);
    return r;
}

} // namespace tsc
