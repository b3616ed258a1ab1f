// SPDX-License-Identifier: MIT
#include "fit/BinFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace tsc {

namespace {

// Where a version's fields lie in its header (bytes from the record's start).
// Versions 3 and 4 (BIN) keep 16-bit lengths and one-byte position and run;
// from 5 (BINX) lengths are 32-bit and version 8 inserts RECTYPE after
// NPOINTS, moving every later field by one byte.
struct TLayout {
    std::size_t header;     // bytes before the data
    std::size_t wideCounts; // 2: LENGTH, PREVIOUS and NPOINTS 16-bit; 4: 32-bit
    std::size_t recordType; // RECTYPE, 0: none
    std::size_t position, run, positionBytes;
    std::size_t lumType, low, high, rate;
    // SAMPLE (20 characters) and COMMENT (80), each after a length byte.
    std::size_t sample, comment;
    // IRR_TIME (s) and, from version 5, IRR_DOSERATE (Gy/s), single floats;
    // 0: the version has no dose rate.
    std::size_t irradiationTime, doseRate;
};

std::optional<TLayout> LayoutOf(int version)
{
    switch (version) {
    case 3:
    case 4:
        return TLayout{272, 2, 0, 33, 34, 1, 8, 9, 13, 17, 105, 126, 68, 0};
    case 5:
        return TLayout{423, 4, 0, 18, 14, 2, 323, 329, 333, 337, 28, 49, 359, 364};
    case 6:
    case 7:
        return TLayout{447, 4, 0, 18, 14, 2, 323, 329, 333, 337, 28, 49, 359, 364};
    case 8:
        return TLayout{507, 4, 14, 19, 15, 2, 324, 330, 334, 338, 29, 50, 360, 365};
    default:
        return std::nullopt;
    }
}

// Record type 128 holds region-of-interest definitions of this size instead
// of counts.
constexpr std::uint64_t kRoiBytes = 504;
constexpr int kRoiRecordType = 128;

// The luminescence types by their LTYPE code.
constexpr std::array<const char*, 14> kTypeNames = {"TL",  "OSL", "IRSL", "M-IR", "M-VIS", "TOL", "TRPOSL",
                                                    "RIR", "RBR", "USER", "POSL", "SGOSL", "RL",  "XRF"};

std::uint64_t Unsigned(std::string_view bytes, std::size_t at, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t k = size; k-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

double Single(std::string_view bytes, std::size_t at)
{
    const auto raw = static_cast<std::uint32_t>(Unsigned(bytes, at, 4));
    float value = 0;
    static_assert(sizeof value == sizeof raw);
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// A text field: a length byte, then up to `most` characters of the
// reader's 8-bit code page, taken as Latin-1 into UTF-8; a length beyond the
// field is cut to it, control characters become spaces, trailing spaces go.
std::string ShortText(std::string_view bytes, std::size_t at, std::size_t most)
{
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(bytes[at]), most);
    std::string text;
    for (std::size_t k = 1; k <= length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[at + k]);
        if (c < 0x20 || c == 0x7f) {
            text += ' ';
        } else if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xc0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A record's header as far as the reader needs it, at `at` of `bytes`.
struct THeader {
    int version = 0;
    TLayout layout{};
    std::uint64_t length = 0;  // LENGTH as stored
    std::uint64_t npoints = 0; // NPOINTS
    int recordType = 0;
    std::uint64_t size = 0; // header + data as NPOINTS says
};

// The header at `at`, or nothing when the version is not one of 3 to 8 or
// the header does not fit in the file.
std::optional<THeader> HeaderAt(std::string_view bytes, std::size_t at)
{
    if (bytes.size() - at < 2 || bytes[at + 1] != 0)
        return std::nullopt;
    THeader h;
    h.version = static_cast<unsigned char>(bytes[at]);
    const std::optional<TLayout> layout = LayoutOf(h.version);
    if (!layout || bytes.size() - at < layout->header)
        return std::nullopt;
    h.layout = *layout;
    const std::size_t w = layout->wideCounts;
    h.length = Unsigned(bytes, at + 2, w);
    h.npoints = Unsigned(bytes, at + 2 + 2 * w, w);
    h.recordType = layout->recordType != 0 ? static_cast<unsigned char>(bytes[at + layout->recordType]) : 0;
    h.size = layout->header + h.npoints * (h.recordType == kRoiRecordType ? kRoiBytes : 4);
    return h;
}

// A header whose LENGTH agrees with NPOINTS and whose record lies within
// the file: where reading resumes after damaged bytes.
bool SoundHeaderAt(std::string_view bytes, std::size_t at)
{
    const std::optional<THeader> h = HeaderAt(bytes, at);
    return h && h->length == h->size && h->size <= bytes.size() - at;
}

std::size_t NextSoundHeader(std::string_view bytes, std::size_t from)
{
    for (std::size_t at = from; at + 2 <= bytes.size(); ++at)
        if (SoundHeaderAt(bytes, at))
            return at;
    return bytes.size();
}

std::string TypeName(int lumType, int recordType)
{
    if (recordType == kRoiRecordType)
        return "ROI";
    if (lumType >= 0 && static_cast<std::size_t>(lumType) < kTypeNames.size())
        return kTypeNames[static_cast<std::size_t>(lumType)];
    return "LTYPE" + std::to_string(lumType);
}

// The glow curve of a TL record from its counts: channel centres, kelvin.
void MakeGlowCurve(TCurveRecord& r, double low, double high, const std::vector<double>& counts)
{
    TMeasuredCurve& curve = r.EditCurve();
    curve.wholeCounts = true;
    curve.signalName = "counts";
    if (counts.empty()) {
        curve.notes.push_back("no data points");
        return;
    }
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || low <= -kCelsiusToKelvin) {
        curve.notes.push_back("LOW " + std::to_string(low) + " and HIGH " + std::to_string(high) +
                              " degC make no heating ramp");
        return;
    }
    const double step = (high - low) / static_cast<double>(r.points);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        curve.T.push_back(low + (static_cast<double>(i) + 0.5) * step + kCelsiusToKelvin);
        curve.I.push_back(counts[i]);
        // A ramp too short for its channels leaves neighbours at one temperature.
        if (i > 0 && !(curve.T[i] > curve.T[i - 1])) {
            curve.T.clear();
            curve.I.clear();
            curve.notes.push_back("the ramp from LOW to HIGH is too short to tell its channels apart");
            return;
        }
    }
    r.glowCurve = true;
}

// Reads the record whose header is `h` at `at`; `available` bytes of it are
// in the file (fewer than h.size when the file ends inside it).
TCurveRecord MakeRecord(std::string_view bytes, std::size_t at, const THeader& h, std::uint64_t available, int number)
{
    const TLayout& l = h.layout;
    TCurveRecord r;
    r.number = number;
    r.offset = at;
    r.version = h.version;
    r.points = static_cast<std::size_t>(h.npoints);
    r.type = TypeName(static_cast<unsigned char>(bytes[at + l.lumType]), h.recordType);
    // A region-of-interest record describes the detector's image, no sample.
    if (h.recordType == kRoiRecordType)
        return r;
    r.sample = ShortText(bytes, at + l.sample, 20);
    r.comment = ShortText(bytes, at + l.comment, 80);
    r.position = static_cast<int>(Unsigned(bytes, at + l.position, l.positionBytes));
    r.run = static_cast<int>(Unsigned(bytes, at + l.run, l.positionBytes));
    // The dose the aliquot was given before this measurement: the time of
    // the irradiation and the source's dose rate.  0 (the readers' way of
    // saying none) and values that are no time or rate are left unknown.
    const double irradiation = Single(bytes, at + l.irradiationTime);
    if (irradiation > 0 && std::isfinite(irradiation))
        r.irradiationTime = irradiation;
    const double doseRate = l.doseRate != 0 ? Single(bytes, at + l.doseRate) : 0.0;
    if (doseRate > 0 && std::isfinite(doseRate))
        r.doseRate = doseRate;
    const double low = Single(bytes, at + l.low), high = Single(bytes, at + l.high);
    const double rate = Single(bytes, at + l.rate);
    std::vector<double> counts;
    const std::uint64_t present = std::min<std::uint64_t>(h.npoints, (available - l.header) / 4);
    counts.reserve(static_cast<std::size_t>(present));
    for (std::uint64_t i = 0; i < present; ++i)
        counts.push_back(static_cast<double>(Unsigned(bytes, at + l.header + 4 * i, 4)));
    if (r.type != "TL") {
        r.points = static_cast<std::size_t>(present);
        return r;
    }
    r.lowK = low + kCelsiusToKelvin;
    r.highK = high + kCelsiusToKelvin;
    if (rate > 0 && std::isfinite(rate))
        r.rate = rate;
    else
        r.EditCurve().notes.push_back("RATE " + std::to_string(rate) + " is no heating rate");
    MakeGlowCurve(r, low, high, counts);
    if (present < h.npoints) {
        r.points = static_cast<std::size_t>(present);
        r.EditCurve().notes.push_back("the file ends after channel " + std::to_string(present) + " of " +
                                      std::to_string(h.npoints));
    }
    return r;
}

// The bytes of a record's measurement, for hashing.
std::string_view BytesOf(const std::vector<double>& values)
{
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double)};
}

bool SameMeasurement(const TCurveRecord& a, const TCurveRecord& b)
{
    return a.type == b.type && a.position == b.position && a.run == b.run && a.points == b.points &&
           a.Curve().T == b.Curve().T && a.Curve().I == b.Curve().I &&
           (a.rate == b.rate || (std::isnan(a.rate) && std::isnan(b.rate)));
}

// A later record with the same type, position, run, ramp and counts as an
// earlier one (a sequence written twice) is noted, not dropped.  Records are
// grouped by a hash of all that, so a file of many records of one run and
// ramp costs one pass, not a comparison of every pair.
void NoteDuplicates(std::vector<TCurveRecord>& records)
{
    std::unordered_map<std::size_t, std::vector<std::size_t>> seen;
    const std::hash<std::string_view> hash;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const TCurveRecord& r = records[k];
        if (r.Curve().I.empty())
            continue;
        std::size_t key = hash(r.type) ^ (hash(BytesOf(r.Curve().I)) * 31) ^ (hash(BytesOf(r.Curve().T)) * 131);
        key ^= static_cast<std::size_t>(r.position) * 1000003u + static_cast<std::size_t>(r.run) * 7919u + r.points;
        std::vector<std::size_t>& same = seen[key];
        const auto first =
            std::find_if(same.begin(), same.end(), [&](std::size_t j) { return SameMeasurement(records[j], r); });
        if (first != same.end())
            records[k].EditCurve().notes.push_back("the same measurement as record " +
                                                   std::to_string(records[*first].number));
        else
            same.push_back(k);
    }
}

} // namespace

bool LooksLikeBinFile(std::string_view bytes)
{
    return bytes.size() >= 2 && bytes[0] >= 3 && bytes[0] <= 8 && bytes[1] == 0;
}

TBinFile ReadBinFile(std::string_view bytes)
{
    TBinFile file;
    std::size_t at = 0;
    int number = 0;
    while (at < bytes.size()) {
        ++number;
        const std::size_t left = bytes.size() - at;
        const std::optional<THeader> h = HeaderAt(bytes, at);
        if (!h) {
            const int version = static_cast<unsigned char>(bytes[at]);
            const std::size_t next = NextSoundHeader(bytes, at + 1);
            std::string what;
            if (LayoutOf(version) && left >= 2 && bytes[at + 1] == 0)
                what = "the file ends inside the header (" + std::to_string(left) + " of " +
                       std::to_string(LayoutOf(version)->header) + " bytes)";
            else
                what = "no record header here (version byte " + std::to_string(version) + ")";
            what += next < bytes.size() ? "; bytes " + std::to_string(at) + " to " + std::to_string(next - 1) +
                                              " skipped, reading goes on at the next record"
                                        : "; the last " + std::to_string(left) + " bytes skipped";
            file.problems.push_back({number, at, what});
            at = next;
            continue;
        }
        std::uint64_t size = h->size;
        if (h->length != h->size) {
            // Trust NPOINTS where the next record (or the file's end) follows it,
            // LENGTH where that one lands on a record, else neither.
            const bool byPoints = h->size <= left && (h->size == left || SoundHeaderAt(bytes, at + h->size));
            const bool byLength = h->length >= h->layout.header && h->length <= left &&
                                  (h->length == left || SoundHeaderAt(bytes, at + h->length));
            std::string what = "LENGTH " + std::to_string(h->length) + " disagrees with NPOINTS " +
                               std::to_string(h->npoints) + " (" + std::to_string(h->size) + " bytes)";
            if (!byPoints && !byLength) {
                const std::size_t next = NextSoundHeader(bytes, at + 1);
                file.problems.push_back(
                    {number, at,
                     what + "; bytes " + std::to_string(at) + " to " + std::to_string(next - 1) + " skipped"});
                at = next;
                continue;
            }
            if (!byPoints) {
                size = h->length;
                what += "; the record's " + std::to_string(h->length) + " bytes read by LENGTH, its counts not";
                file.problems.push_back({number, at, what});
                TCurveRecord r = MakeRecord(bytes, at, *h, h->layout.header, number);
                r.points = 0;
                file.records.push_back(std::move(r));
                at += static_cast<std::size_t>(size);
                continue;
            }
            file.problems.push_back({number, at, what + "; read by NPOINTS"});
        }
        if (size > left) {
            file.problems.push_back({number, at,
                                     "the file ends inside the record (" + std::to_string(left) + " of " +
                                         std::to_string(size) + " bytes)"});
            file.records.push_back(MakeRecord(bytes, at, *h, left, number));
            break;
        }
        file.records.push_back(MakeRecord(bytes, at, *h, size, number));
        at += static_cast<std::size_t>(size);
    }
    NoteDuplicates(file.records);
    return file;
}

} // namespace tsc
