// SPDX-License-Identifier: MIT
#include "fit/XsygFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tsc {

namespace {

constexpr double kCelsiusToKelvin = 273.15;

// Lines of the text by byte offset: pugixml reports offsets, people lines.
class TLines {
public:
    explicit TLines(std::string_view text)
    {
        for (std::size_t k = 0; k < text.size(); ++k)
            if (text[k] == '\n')
                breaks_.push_back(k);
    }
    int LineOf(std::ptrdiff_t offset) const
    {
        if (offset < 0)
            return 0;
        const auto before = std::lower_bound(breaks_.begin(), breaks_.end(), static_cast<std::size_t>(offset));
        return static_cast<int>(before - breaks_.begin()) + 1;
    }
    int LineOf(const pugi::xml_node& node) const { return LineOf(node.offset_debug()); }

private:
    std::vector<std::size_t> breaks_;
};

struct TPairs {
    std::vector<double> t, value;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<double> Number(std::string_view s)
{
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "t,v;t,v;..." (white space anywhere, an empty last pair allowed).
// Nothing when an entry is not two numbers.
std::optional<TPairs> ReadPairs(std::string_view text)
{
    TPairs pairs;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view pair = Trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (pair.empty())
            continue;
        const std::size_t comma = pair.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        const std::optional<double> t = Number(pair.substr(0, comma)), v = Number(pair.substr(comma + 1));
        if (!t || !v)
            return std::nullopt;
        pairs.t.push_back(*t);
        pairs.value.push_back(*v);
    }
    return pairs;
}

std::size_t FieldsOf(const pugi::xml_node& curve)
{
    const std::string_view described = curve.attribute("curveDescripter").as_string();
    return 1 + static_cast<std::size_t>(std::count(described.begin(), described.end(), ';'));
}

// The record's curve of a detector or of the heating element, measured
// where there is one.
pugi::xml_node FindCurve(const pugi::xml_node& record, bool detector, bool measured)
{
    for (const pugi::xml_node& c : record.children("Curve")) {
        const bool isDetector = !c.attribute("detector").empty();
        const bool isHeater = std::strcmp(c.attribute("stimulator").as_string(), "heating element") == 0;
        const bool isMeasured = std::strcmp(c.attribute("curveType").as_string(), "measured") == 0;
        if ((detector ? isDetector : isHeater) && isMeasured == measured)
            return c;
    }
    return {};
}

// Temperature (degC) at time t by linear interpolation; t within the curve.
double HeaterAt(const TPairs& heater, double t)
{
    const auto after = std::upper_bound(heater.t.begin(), heater.t.end(), t);
    const std::size_t k = static_cast<std::size_t>(after - heater.t.begin());
    if (k == 0)
        return heater.value.front();
    if (k == heater.t.size())
        return heater.value.back();
    const double t0 = heater.t[k - 1], t1 = heater.t[k];
    return heater.value[k - 1] + (heater.value[k] - heater.value[k - 1]) * (t - t0) / (t1 - t0);
}

// The ramp's mean slope between 10 % and 90 % of its rise, K/s.
double RampRate(const TPairs& heater, std::size_t top)
{
    const double start = heater.value.front(), rise = heater.value[top] - start;
    std::optional<double> t10, t90;
    for (std::size_t k = 0; k <= top; ++k) {
        if (!t10 && heater.value[k] >= start + 0.1 * rise)
            t10 = heater.t[k];
        if (!t90 && heater.value[k] >= start + 0.9 * rise)
            t90 = heater.t[k];
    }
    if (!t10 || !t90 || !(*t90 > *t10))
        return NAN;
    return 0.8 * rise / (*t90 - *t10);
}

std::string Channels(std::size_t count) { return std::to_string(count) + (count == 1 ? " channel" : " channels"); }

// The TL record's glow curve, or why there is none.
std::string MakeGlowCurve(TCurveRecord& r, const TPairs& counts, const TPairs& heater)
{
    for (std::size_t k = 1; k < heater.t.size(); ++k)
        if (!(heater.t[k] > heater.t[k - 1]))
            return "the heater's times do not rise at point " + std::to_string(k + 1);
    if (heater.t.size() < 2)
        return "the heater curve has fewer than two points";
    const std::size_t top =
        static_cast<std::size_t>(std::max_element(heater.value.begin(), heater.value.end()) - heater.value.begin());
    const double rampEnd = heater.t[top];
    std::string text = "T,I\n";
    std::size_t before = 0, after = 0;
    for (std::size_t k = 0; k < counts.t.size(); ++k) {
        // A channel's counts belong to its middle: half a channel before its time.
        const double width = k > 0                 ? counts.t[k] - counts.t[k - 1]
                             : counts.t.size() > 1 ? counts.t[1] - counts.t[0]
                                                   : 0;
        const double t = counts.t[k] - width / 2;
        if (t < heater.t.front()) {
            ++before;
            continue;
        }
        if (t > rampEnd) {
            ++after;
            continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", HeaterAt(heater, t) + kCelsiusToKelvin, counts.value[k]);
        text += line;
    }
    try {
        TMeasuredCurve curve = ReadMeasuredCurve(text);
        curve.notes.insert(curve.notes.begin(), r.curve.notes.begin(), r.curve.notes.end());
        r.curve = std::move(curve);
    } catch (const ECurveError& e) {
        return std::string("the rising ramp holds no usable curve: ") + e.what();
    }
    if (before > 0)
        r.curve.notes.push_back(Channels(before) + " before the heater's first reading left out");
    if (after > 0)
        r.curve.notes.push_back(Channels(after) + " after the ramp's top (the hold and the cooling) left out");
    r.lowK = r.curve.T.front();
    r.highK = r.curve.T.back();
    r.rate = RampRate(heater, top);
    r.glowCurve = true;
    return {};
}

// One <Record>: listed, with its glow curve for TL; a problem where its
// curves cannot be read.
void ReadRecord(const pugi::xml_node& node, int position, int number, const TLines& lines, TXsygFile& file)
{
    const int line = lines.LineOf(node);
    const pugi::xml_attribute type = node.attribute("recordType");
    if (type.empty()) {
        file.problems.push_back({number, static_cast<std::size_t>(line), "<Record> has no recordType"});
        return;
    }
    TCurveRecord r;
    r.number = number;
    r.type = Trim(type.as_string());
    r.position = position;
    r.run = node.attribute("sequenceStepNumber").as_int(-1);
    const pugi::xml_node detector = FindCurve(node, true, true);
    if (!detector) {
        file.records.push_back(std::move(r));
        return;
    }
    if (FieldsOf(detector) != 2) {
        // A spectrometer's curve: per time a bracketed list of counts by wavelength.
        const std::string_view data = Trim(detector.child_value());
        r.points = data.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(data.begin(), data.end() - 1, ';'));
        r.curve.notes.push_back("a spectrum (time, wavelength, counts), not a glow curve");
        file.records.push_back(std::move(r));
        return;
    }
    const std::optional<TPairs> counts = ReadPairs(detector.child_value());
    if (!counts) {
        file.problems.push_back({number, static_cast<std::size_t>(lines.LineOf(detector)),
                                 "<Curve> of the detector: an entry that is not a pair of numbers"});
        return;
    }
    r.points = counts->t.size();
    if (r.type != "TL") {
        file.records.push_back(std::move(r));
        return;
    }
    pugi::xml_node heater = FindCurve(node, false, true);
    if (!heater) {
        heater = FindCurve(node, false, false);
        if (heater)
            r.curve.notes.push_back("no measured heater temperatures: the " +
                                    std::string(heater.attribute("curveType").as_string()) + " heating program used");
    }
    std::optional<TPairs> temperatures;
    if (heater)
        temperatures = ReadPairs(heater.child_value());
    std::string why = !heater         ? "no heating element <Curve>"
                      : !temperatures ? "<Curve> of the heating element: a pair that is not 2 numbers"
                                      : MakeGlowCurve(r, *counts, *temperatures);
    // The record stays listed; why it holds no glow curve is its last note.
    if (!why.empty())
        r.curve.notes.push_back("line " + std::to_string(lines.LineOf(heater ? heater : node)) + ": " + why);
    file.records.push_back(std::move(r));
}

} // namespace

bool LooksLikeXml(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    text = Trim(text);
    return !text.empty() && text.front() == '<';
}

TXsygFile ReadXsygFile(std::string_view text)
{
    const TLines lines(text);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed)
        throw ECurveError(lines.LineOf(parsed.offset), std::string("not well-formed XML: ") + parsed.description());
    const pugi::xml_node sample = doc.child("Sample");
    if (!sample)
        throw ECurveError(lines.LineOf(doc.document_element()), "no <Sample> element: not an XSYG file");
    if (!sample.child("Sequence"))
        throw ECurveError(lines.LineOf(sample), "<Sample> holds no <Sequence>");
    TXsygFile file;
    int number = 0;
    for (const pugi::xml_node& sequence : sample.children("Sequence")) {
        const int position = sequence.attribute("position").as_int(-1);
        for (const pugi::xml_node& record : sequence.children("Record"))
            ReadRecord(record, position, ++number, lines, file);
    }
    return file;
}

} // namespace tsc
