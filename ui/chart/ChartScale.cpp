#include "ChartScale.h"

#include <cmath>

double TAxisRange::Map(double v, double from, double to) const
{
    if (!(max > min))
        return (from + to) / 2;
    return from + (v - min) / (max - min) * (to - from);
}

double TAxisRange::InverseMap(double pixel, double from, double to) const
{
    if (!(max > min) || from == to)
        return (min + max) / 2;
    return min + (pixel - from) / (to - from) * (max - min);
}

namespace {

void Include(TAxisRange& range, double v)
{
    if (range.empty) {
        range = {v, v, false};
        return;
    }
    if (v < range.min)
        range.min = v;
    if (v > range.max)
        range.max = v;
}

} // namespace

TDataRanges FiniteRanges(const std::vector<TChartPoint>& points)
{
    TDataRanges ranges;
    for (const TChartPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        Include(ranges.x, p.x);
        Include(ranges.y, p.y);
    }
    return ranges;
}

std::vector<std::vector<TPixelPoint>> DecimatedPolylines(const std::vector<TChartPoint>& points,
                                                         const TDataRanges& ranges, double left,
                                                         double right, double bottom, double top)
{
    std::vector<std::vector<TPixelPoint>> lines;
    std::vector<TPixelPoint>* line = nullptr;
    // The column being collected: its first, lowest, highest and last point.
    bool open = false;
    double column = 0;
    TPixelPoint first{}, low{}, high{}, last{};
    std::size_t lowIndex = 0, highIndex = 0, index = 0;

    const auto push = [&](const TPixelPoint& q) {
        if (line->empty() || line->back().x != q.x || line->back().y != q.y)
            line->push_back(q);
    };
    const auto closeColumn = [&] {
        if (!open)
            return;
        push(first);
        // Lowest and highest in the order they came.
        push(lowIndex < highIndex ? low : high);
        push(lowIndex < highIndex ? high : low);
        push(last);
        open = false;
    };

    for (const TChartPoint& p : points) {
        ++index;
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            closeColumn();
            line = nullptr;
            continue;
        }
        const TPixelPoint pixel{ranges.x.Map(p.x, left, right), ranges.y.Map(p.y, bottom, top)};
        const double c = std::floor(pixel.x);
        if (line == nullptr) {
            lines.emplace_back();
            line = &lines.back();
        }
        if (open && c == column) {
            if (pixel.y > low.y) { // pixel y grows downwards: larger y is lower
                low = pixel;
                lowIndex = index;
            }
            if (pixel.y < high.y) {
                high = pixel;
                highIndex = index;
            }
            last = pixel;
            continue;
        }
        closeColumn();
        open = true;
        column = c;
        first = low = high = last = pixel;
        lowIndex = highIndex = index;
    }
    closeColumn();
    return lines;
}
