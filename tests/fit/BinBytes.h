// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tsc {

// BIN/BINX records written byte by byte from the published layout, for the
// readers' tests: only the fields the reader uses are set, the rest zero.
struct TBinRecordBytes {
    int version = 8;
    int lumType = 0;    // LTYPE: 0 TL, 1 OSL, 2 IRSL, ...
    int recordType = 0; // RECTYPE (version 8): 128 a region of interest
    int position = 1;
    int run = 1;
    float low = 0, high = 200, rate = 5; // degC, degC, degC/s
    std::vector<std::uint32_t> counts{};
    int roiDefinitions = 0; // NPOINTS of a region-of-interest record
    long lengthChange = 0;  // added to the LENGTH field (a corrupt length)
    // SAMPLE and COMMENT as stored (8-bit characters), and their length
    // bytes where they should differ from the text's length.
    std::string sample{}, comment{};
    int sampleLength = -1, commentLength = -1;
    float irradiationTime = 0, doseRate = 0; // IRR_TIME s, IRR_DOSERATE Gy/s (from version 5)
};

inline void PutUnsigned(std::string& bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int k = 0; k < size; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xff);
}

inline void PutSingle(std::string& bytes, std::size_t at, float value)
{
    std::uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    PutUnsigned(bytes, at, raw, 4);
}

inline std::string BinRecord(const TBinRecordBytes& r)
{
    const bool bin = r.version <= 4, v8 = r.version == 8;
    const std::size_t header = bin ? 272 : r.version == 5 ? 423 : v8 ? 507 : 447;
    const bool roi = r.recordType == 128;
    const std::size_t npoints = roi ? static_cast<std::size_t>(r.roiDefinitions) : r.counts.size();
    const std::size_t length = header + npoints * (roi ? 504 : 4);
    std::string bytes(length, '\0');
    bytes[0] = static_cast<char>(r.version);
    const int wide = bin ? 2 : 4;
    PutUnsigned(bytes, 2, static_cast<std::uint64_t>(static_cast<long>(length) + r.lengthChange), wide);
    PutUnsigned(bytes, 2 + 2 * static_cast<std::size_t>(wide), npoints, wide);
    if (bin) {
        bytes[8] = static_cast<char>(r.lumType);
        PutSingle(bytes, 9, r.low);
        PutSingle(bytes, 13, r.high);
        PutSingle(bytes, 17, r.rate);
        bytes[33] = static_cast<char>(r.position);
        bytes[34] = static_cast<char>(r.run);
        PutSingle(bytes, 68, r.irradiationTime);
    } else {
        const std::size_t shift = v8 ? 1 : 0;
        if (v8)
            bytes[14] = static_cast<char>(r.recordType);
        PutUnsigned(bytes, 14 + shift, static_cast<std::uint64_t>(r.run), 2);
        PutUnsigned(bytes, 18 + shift, static_cast<std::uint64_t>(r.position), 2);
        bytes[323 + shift] = static_cast<char>(r.lumType);
        PutSingle(bytes, 329 + shift, r.low);
        PutSingle(bytes, 333 + shift, r.high);
        PutSingle(bytes, 337 + shift, r.rate);
        PutSingle(bytes, 359 + shift, r.irradiationTime);
        PutSingle(bytes, 364 + shift, r.doseRate);
    }
    // The length byte, then the characters (as many as the field holds).
    const auto text = [&](std::size_t at, const std::string& value, int length, std::size_t field) {
        bytes[at] = static_cast<char>(length >= 0 ? length : static_cast<int>(value.size()));
        bytes.replace(at + 1, std::min(value.size(), field), value.substr(0, field));
    };
    const std::size_t sampleAt = bin ? 105 : v8 ? 29 : 28;
    text(sampleAt, r.sample, r.sampleLength, 20);
    text(sampleAt + 21, r.comment, r.commentLength, 80);
    if (!roi)
        for (std::size_t i = 0; i < r.counts.size(); ++i)
            PutUnsigned(bytes, header + 4 * i, r.counts[i], 4);
    return bytes;
}

} // namespace tsc
