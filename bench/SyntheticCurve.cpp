// SPDX-License-Identifier: MIT
#include "bench/SyntheticCurve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tsc {

std::vector<double> EvenTemperatures(double from, double to, double step)
{
    std::vector<double> T;
    const auto n = static_cast<std::size_t>(std::floor((to - from) / step + 1e-9)) + 1;
    T.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        T.push_back(from + static_cast<double>(i) * step);
    return T;
}

std::vector<double> PeaksCurrent(const std::vector<TPeakForm>& peaks, const THeating& heating,
                                 const std::vector<double>& T)
{
    std::vector<TTrapLevel> levels;
    levels.reserve(peaks.size());
    for (const TPeakForm& peak : peaks) {
        const std::optional<TTrapLevel> level = LevelFromPeak(peak, heating);
        if (!level)
            throw std::invalid_argument("no trap level has a peak at Tm " + std::to_string(peak.Tm) + " K");
        levels.push_back(*level);
    }
    std::vector<double> I;
    TscCurrents(levels, heating, T, I);
    return I;
}

std::vector<std::uint32_t> WholeCounts(const std::vector<double>& I, double height, double offset)
{
    const double largest = I.empty() ? 1 : *std::max_element(I.begin(), I.end());
    std::vector<std::uint32_t> counts;
    counts.reserve(I.size());
    for (double y : I)
        counts.push_back(static_cast<std::uint32_t>(std::lround(offset + y / largest * height)));
    return counts;
}

std::string CurveCsv(const std::vector<double>& T, const std::vector<double>& I)
{
    std::string text = "T,I\n";
    char number[32];
    for (std::size_t i = 0; i < T.size() && i < I.size(); ++i) {
        // Shortest exact digits with '.', whatever the locale.
        text.append(number, std::to_chars(number, number + sizeof number, T[i]).ptr);
        text += ',';
        text.append(number, std::to_chars(number, number + sizeof number, I[i]).ptr);
        text += '\n';
    }
    return text;
}

namespace {

void Put(std::string& bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int k = 0; k < size; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xff);
}

void PutSingle(std::string& bytes, std::size_t at, float value)
{
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    Put(bytes, at, raw, 4);
}

} // namespace

std::string BinTlRecord(int version, const std::vector<std::uint32_t>& counts)
{
    const bool v3 = version == 3;
    const std::size_t header = v3 ? 272 : 507, length = header + 4 * counts.size();
    std::string bytes(length, '\0');
    bytes[0] = static_cast<char>(version);
    Put(bytes, 2, length, v3 ? 2 : 4);
    Put(bytes, v3 ? 6 : 10, counts.size(), v3 ? 2 : 4);
    const std::size_t low = v3 ? 9 : 330;
    PutSingle(bytes, low, 0);
    PutSingle(bytes, low + 4, 400);
    PutSingle(bytes, low + 8, 5);
    for (std::size_t i = 0; i < counts.size(); ++i)
        Put(bytes, header + 4 * i, counts[i], 4);
    return bytes;
}

} // namespace tsc
