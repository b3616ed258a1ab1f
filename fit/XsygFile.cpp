// SPDX-License-Identifier: MIT
#include "fit/XsygFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "commands/NumberText.h"

namespace tsc {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void Malformed(int line, const std::string& why)
{
    throw ECurveError(line, "not well-formed XML: " + why);
}

// The markup of an XML text walked tag by tag without building a document:
// a file of millions of records is read in memory proportional to what is
// kept of it, not to its elements.  Comments, processing instructions,
// CDATA sections and a DOCTYPE are stepped over; attribute values may hold
// '>'.  What a tag holds is left to pugixml, which reads each tag or
// element handed to it.
class TMarkup {
public:
    enum class TKind { Done, Open, Close, Empty };
    struct TTag {
        TKind kind = TKind::Done;
        std::string_view name;
        std::size_t begin = 0, end = 0; // the tag's text: [begin, end)
    };

    explicit TMarkup(std::string_view text) : text_(text) {}

    TTag Next()
    {
        for (;;) {
            const std::size_t open = text_.find('<', at_);
            if (open == std::string_view::npos)
                return {};
            const std::string_view rest = text_.substr(open);
            if (rest.substr(0, 4) == "<!--")
                at_ = Past(open, "-->", "a comment");
            else if (rest.substr(0, 9) == "<![CDATA[")
                at_ = Past(open, "]]>", "a CDATA section");
            else if (rest.substr(0, 2) == "<?")
                at_ = Past(open, "?>", "a processing instruction");
            else if (rest.substr(0, 2) == "<!")
                at_ = PastDeclaration(open);
            else
                return Tag(open);
        }
    }

    // The line (from 1) of a byte offset, counted on from the last one asked.
    int LineAt(std::size_t offset)
    {
        offset = std::min(offset, text_.size());
        const auto from = text_.begin() + static_cast<std::ptrdiff_t>(std::min(offset, counted_));
        const auto to = text_.begin() + static_cast<std::ptrdiff_t>(std::max(offset, counted_));
        const long between = static_cast<long>(std::count(from, to, '\n'));
        line_ += offset >= counted_ ? between : -between;
        counted_ = offset;
        return static_cast<int>(line_);
    }

    std::string_view Text(std::size_t begin, std::size_t end) const { return text_.substr(begin, end - begin); }

private:
    std::size_t Past(std::size_t open, std::string_view close, const char* what)
    {
        const std::size_t end = text_.find(close, open);
        if (end == std::string_view::npos)
            Malformed(LineAt(open), std::string(what) + " that does not end");
        return end + close.size();
    }

    // <!DOCTYPE ...> with an internal subset in brackets, quotes holding anything.
    std::size_t PastDeclaration(std::size_t open)
    {
        int depth = 0;
        for (std::size_t k = open + 2; k < text_.size(); ++k) {
            const char c = text_[k];
            if (c == '"' || c == '\'') {
                k = text_.find(c, k + 1);
                if (k == std::string_view::npos)
                    break;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                return k + 1;
            }
        }
        Malformed(LineAt(open), "a declaration that does not end");
    }

    TTag Tag(std::size_t open)
    {
        TTag tag;
        tag.begin = open;
        const bool close = open + 1 < text_.size() && text_[open + 1] == '/';
        const std::size_t nameBegin = open + (close ? 2 : 1);
        std::size_t k = nameBegin;
        while (k < text_.size() && !IsSpace(text_[k]) && text_[k] != '>' && text_[k] != '/' && text_[k] != '<')
            ++k;
        tag.name = text_.substr(nameBegin, k - nameBegin);
        if (tag.name.empty())
            Malformed(LineAt(open), "a '<' that begins no tag");
        for (; k < text_.size() && text_[k] != '>'; ++k) {
            if (text_[k] == '<')
                break;
            if (text_[k] == '"' || text_[k] == '\'') {
                k = text_.find(text_[k], k + 1);
                if (k == std::string_view::npos)
                    break;
            }
        }
        if (k >= text_.size() || text_[k] != '>')
            Malformed(LineAt(open), "the tag <" + std::string(tag.name) + " does not end");
        tag.end = k + 1;
        at_ = tag.end;
        tag.kind = close ? TKind::Close : text_[k - 1] == '/' ? TKind::Empty : TKind::Open;
        return tag;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t counted_ = 0;
    long line_ = 1;
};

// Lines of the nodes of one element read alone from the text at `base`.
struct TChunkLines {
    TMarkup& markup;
    std::size_t base;
    int LineOf(const pugi::xml_node& node) const
    {
        const std::ptrdiff_t offset = node.offset_debug();
        return markup.LineAt(base + static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    }
};

struct TPairs {
    std::vector<double> t, value;
};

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
        // '.' whatever the locale: the text is read back as a curve file.
        text += FormatShortest(HeaterAt(heater, t) + kCelsiusToKelvin);
        text += ',';
        text += FormatShortest(counts.value[k]);
        text += '\n';
    }
    try {
        TMeasuredCurve curve = ReadMeasuredCurve(text);
        curve.signalName = "counts"; // the detector's counts per channel
        TMeasuredCurve& kept = r.EditCurve();
        curve.notes.insert(curve.notes.begin(), kept.notes.begin(), kept.notes.end());
        kept = std::move(curve);
    } catch (const ECurveError& e) {
        return std::string("the rising ramp holds no usable curve: ") + e.what();
    }
    TMeasuredCurve& curve = r.EditCurve();
    if (before > 0)
        curve.notes.push_back(Channels(before) + " before the heater's first reading left out");
    if (after > 0)
        curve.notes.push_back(Channels(after) + " after the ramp's top (the hold and the cooling) left out");
    r.lowK = curve.T.front();
    r.highK = curve.T.back();
    r.rate = RampRate(heater, top);
    r.glowCurve = true;
    return {};
}

// One <Record>: listed, with its glow curve for TL; a problem where its
// curves cannot be read.
void ReadRecord(const pugi::xml_node& node, int position, int number, const TChunkLines& lines, TXsygFile& file)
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
        r.EditCurve().notes.push_back("a spectrum (time, wavelength, counts), not a glow curve");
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
            r.EditCurve().notes.push_back("no measured heater temperatures: the " +
                                          std::string(heater.attribute("curveType").as_string()) +
                                          " heating program used");
    }
    std::optional<TPairs> temperatures;
    if (heater)
        temperatures = ReadPairs(heater.child_value());
    std::string why = !heater         ? "no heating element <Curve>"
                      : !temperatures ? "<Curve> of the heating element: a pair that is not 2 numbers"
                                      : MakeGlowCurve(r, *counts, *temperatures);
    // The record stays listed; why it holds no glow curve is its last note.
    if (!why.empty())
        r.EditCurve().notes.push_back("line " + std::to_string(lines.LineOf(heater ? heater : node)) + ": " + why);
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

namespace {

// pugixml's reading of one tag or element cut from the text at `begin`; a
// start tag is read as an empty element for its attributes.
pugi::xml_node ReadAlone(pugi::xml_document& doc, std::string& scratch, TMarkup& markup, std::size_t begin,
                         std::size_t end, bool startTag)
{
    std::string_view text = markup.Text(begin, end);
    scratch.assign(text);
    if (startTag && text.size() >= 2 && text[text.size() - 2] != '/') {
        scratch.back() = '/';
        scratch.push_back('>');
    }
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(scratch.data(), scratch.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        Malformed(markup.LineAt(begin + static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0))),
                  parsed.description());
    return doc.first_child();
}

// Where the element opened by `open` ends, its inner tags stepped over.
std::size_t ElementEnd(TMarkup& markup, const TMarkup::TTag& open)
{
    int depth = 1;
    for (;;) {
        const TMarkup::TTag tag = markup.Next();
        if (tag.kind == TMarkup::TKind::Done)
            Malformed(markup.LineAt(open.begin), "<" + std::string(open.name) + "> is never closed");
        depth += tag.kind == TMarkup::TKind::Open ? 1 : tag.kind == TMarkup::TKind::Close ? -1 : 0;
        if (depth == 0)
            return tag.end;
    }
}

// "</a> closes <b>" (or nothing).
std::string Closing(std::string_view name, const std::vector<std::string_view>& open)
{
    std::string why = "</";
    why.append(name).append("> closes ");
    if (open.empty())
        return why.append("nothing");
    return why.append("<").append(open.back()).append(">");
}

// An upper bound of the records kept, to hold them without regrowing: the
// "<Record" in the text, and no more than fit in it, since a record kept
// names its type (`<Record recordType=""/>`, 23 bytes at least) - a text of
// "<Record" in comments reserves no more than that.
std::size_t RecordsAtMost(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = text.find("<Record"); at != std::string_view::npos; at = text.find("<Record", at + 7))
        ++count;
    return std::min(count, text.size() / 23);
}

} // namespace

TXsygFile ReadXsygFile(std::string_view text, const std::atomic<bool>* cancel)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    TMarkup markup(text);
    TXsygFile file;
    file.records.reserve(RecordsAtMost(text));
    pugi::xml_document doc;
    std::string scratch;
    std::vector<std::string_view> open; // the elements the walk is in
    std::optional<std::size_t> firstElement, sample;
    bool inSample = false, sequenceSeen = false;
    int position = -1, number = 0;
    for (;;) {
        const TMarkup::TTag tag = markup.Next();
        if (tag.kind == TMarkup::TKind::Done)
            break;
        if (tag.kind == TMarkup::TKind::Close) {
            if (open.empty() || open.back() != tag.name)
                Malformed(markup.LineAt(tag.begin), Closing(tag.name, open));
            open.pop_back();
            inSample = inSample && !open.empty();
            continue;
        }
        if (!firstElement)
            firstElement = tag.begin;
        const std::size_t depth = open.size();
        // Only the first top-level <Sample>, its <Sequence>s and their <Record>s.
        if (depth == 0 && tag.name == "Sample" && !sample) {
            sample = tag.begin;
            ReadAlone(doc, scratch, markup, tag.begin, tag.end, true);
            inSample = tag.kind == TMarkup::TKind::Open;
        } else if (inSample && depth == 1 && tag.name == "Sequence") {
            sequenceSeen = true;
            position = ReadAlone(doc, scratch, markup, tag.begin, tag.end, true).attribute("position").as_int(-1);
        } else if (inSample && depth == 2 && open[1] == "Sequence" && tag.name == "Record") {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
                throw ECurveError(0, "reading interrupted");
            const std::size_t end = tag.kind == TMarkup::TKind::Open ? ElementEnd(markup, tag) : tag.end;
            const pugi::xml_node record = ReadAlone(doc, scratch, markup, tag.begin, end, false);
            ReadRecord(record, position, ++number, TChunkLines{markup, tag.begin}, file);
            continue;
        }
        if (tag.kind == TMarkup::TKind::Open)
            open.push_back(tag.name);
    }
    if (!open.empty())
        Malformed(markup.LineAt(text.size()), "the text ends inside <" + std::string(open.back()) + ">");
    if (!sample)
        throw ECurveError(firstElement ? markup.LineAt(*firstElement) : 0, "no <Sample> element: not an XSYG file");
    if (!sequenceSeen)
        throw ECurveError(markup.LineAt(*sample), "<Sample> holds no <Sequence>");
    return file;
}

} // namespace tsc
