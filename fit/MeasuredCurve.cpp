// SPDX-License-Identifier: MIT
#include "fit/MeasuredCurve.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace tsc {

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s)
{
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = Trim(s.substr(1, s.size() - 2));
    return s;
}

enum class TSeparator { Comma, Semicolon, Tab, Space };

TSeparator DetectSeparator(std::string_view line)
{
    if (line.find(';') != std::string_view::npos)
        return TSeparator::Semicolon;
    if (line.find('\t') != std::string_view::npos)
        return TSeparator::Tab;
    if (line.find(',') != std::string_view::npos)
        return TSeparator::Comma;
    return TSeparator::Space;
}

std::vector<std::string_view> Split(std::string_view line, TSeparator separator)
{
    std::vector<std::string_view> fields;
    if (separator == TSeparator::Space) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            if (i > start)
                fields.push_back(line.substr(start, i - start));
        }
        return fields;
    }
    const char c = separator == TSeparator::Comma ? ',' : separator == TSeparator::Semicolon ? ';' : '\t';
    std::size_t start = 0;
    for (std::size_t at; (at = line.find(c, start)) != std::string_view::npos; start = at + 1)
        fields.push_back(Unquote(line.substr(start, at - start)));
    fields.push_back(Unquote(line.substr(start)));
    return fields;
}

// A field read as a number in C notation ('.' or, where allowed, ',' as
// decimal point; an optional sign; an exponent): its value when finite;
// `numberLike` also for what only looks like a number and is none
// ("nan", "inf", "1e400").
struct TField {
    std::optional<double> value;
    bool numberLike = false;
};

// A number too large or too small for a double: the small ones have a
// negative exponent or no digit before the point but zeros.
bool Underflows(std::string_view number)
{
    if (number.empty())
        return false;
    if (number.front() == '-')
        number.remove_prefix(1);
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos)
        return e + 1 < number.size() && number[e + 1] == '-';
    return number.find_first_not_of("0.") == std::string_view::npos || number.front() == '.' ||
           number.substr(0, 2) == "0.";
}

TField ParseNumber(std::string_view field, bool decimalComma)
{
    std::string text(Unquote(field));
    if (decimalComma)
        for (char& c : text)
            if (c == ',')
                c = '.';
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+')
        start = 1;
    if (start == text.size())
        return {};
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (end != text.data() + text.size() || (error != std::errc() && error != std::errc::result_out_of_range))
        return {};
    // Out of range with a negative exponent, or a fraction of hundreds of
    // leading zeros: too small for a double, read as the zero it is.
    if (error == std::errc::result_out_of_range && Underflows(std::string_view(text).substr(start)))
        return {0.0, true};
    if (error != std::errc() || !std::isfinite(value))
        return {std::nullopt, true};
    return {value, true};
}

// How far one file's temperatures may stray from a steadily rising ramp and
// still be read as one heating.
struct TRampTolerances {
    // Below the highest temperature so far (K).  A heater's controller
    // overshoots at the start of a ramp by a few kelvin (up to 4 K in the
    // whole-degree logs of a commercial TL reader) and a thermocouple jitters
    // by tenths; a cooling or a second heating in the same file falls back
    // by tens of kelvin.
    double fallBack = 8;
    // A hold at the end of the ramp: readings this close to the final
    // maximum (K), a little more than a thermocouple's jitter.
    double holdBand = 0.5;
    // ... more of them than this, so a ramp that merely ends is no hold ...
    int holdMinReadings = 5;
    // ... and more than this many times the readings per temperature on the
    // ramp before, so the flat top of a whole-degree log (several readings
    // at every degree) is no hold either, nor the last half kelvin of a
    // dense ramp (hundreds of readings per kelvin).
    double holdOverTypical = 3;
};
constexpr TRampTolerances kRamp;

std::string Number(double value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

std::string Counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The readings, in file order, made into one rising curve: a hold at the end of the
// ramp left out but for its first reading, the points ordered by temperature
// (stable: equal temperatures keep their order), readings at one temperature
// merged into one point with their mean signal.  Each step says what it did.
void TidyRamp(TMeasuredCurve& curve)
{
    std::vector<double>& T = curve.T;
    std::vector<double>& I = curve.I;
    const std::size_t n = T.size();

    // The hold: the last run of readings within the band of the highest
    // temperature, long against the readings per temperature before it.
    const double highest = *std::max_element(T.begin(), T.end());
    std::size_t holdStart = n;
    while (holdStart > 0 && T[holdStart - 1] >= highest - kRamp.holdBand)
        --holdStart;
    if (holdStart > 0 && holdStart < n) {
        std::vector<double> before(T.begin(), T.begin() + static_cast<std::ptrdiff_t>(holdStart));
        std::sort(before.begin(), before.end());
        const auto distinct = std::unique(before.begin(), before.end()) - before.begin();
        // What the ramp itself puts into the band: the readings per
        // temperature of a whole-degree log, or the readings per kelvin of a
        // dense one across the band's width.
        const double span = before.back() - before.front();
        const double perTemperature = static_cast<double>(holdStart) / static_cast<double>(distinct);
        const double perBand = span > 0 ? static_cast<double>(holdStart) / span * kRamp.holdBand : 0;
        const double typical = std::max(perTemperature, perBand);
        const std::size_t run = n - holdStart;
        if (distinct >= 2 && run > static_cast<std::size_t>(kRamp.holdMinReadings) &&
            static_cast<double>(run) > kRamp.holdOverTypical * typical) {
            curve.notes.push_back("a hold at " + Number(T[holdStart], 4) + " K ends the ramp: " +
                                  Counted(run - 1, "reading", "readings") + " after its first left out of the fit");
            T.resize(holdStart + 1);
            I.resize(holdStart + 1);
        }
    }

    // Readings below the highest before them: jitter, or the overshoot at
    // the start of the heating.
    std::size_t behind = 0;
    double deepest = 0, top = T.front();
    for (double t : T) {
        if (t < top) {
            ++behind;
            deepest = std::max(deepest, top - t);
        }
        top = std::max(top, t);
    }
    if (behind > 0) {
        std::vector<std::size_t> order(T.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return T[a] < T[b]; });
        std::vector<double> sortedT, sortedI;
        for (std::size_t k : order) {
            sortedT.push_back(T[k]);
            sortedI.push_back(I[k]);
        }
        T = std::move(sortedT);
        I = std::move(sortedI);
        curve.notes.push_back(Counted(behind, "point", "points") +
                              " reordered by temperature (the temperature falls back by up to " + Number(deepest, 3) +
                              " K below the highest before)");
    }

    // Readings at one temperature (a whole-degree log): one point each, the
    // mean of their signals.
    if (std::adjacent_find(T.begin(), T.end()) == T.end())
        return;
    std::vector<double> mergedT, mergedI;
    std::vector<int> readings;
    std::size_t mergedReadings = 0, mergedPoints = 0;
    for (std::size_t i = 0; i < T.size();) {
        std::size_t j = i;
        while (j < T.size() && T[j] == T[i])
            ++j;
        const std::size_t count = j - i;
        // Each reading divided first: the mean of readings near the largest
        // double stays finite.
        double mean = 0;
        for (std::size_t k = i; k < j; ++k)
            mean += I[k] / static_cast<double>(count);
        if (count > 1) {
            mergedReadings += count;
            ++mergedPoints;
        }
        mergedT.push_back(T[i]);
        mergedI.push_back(mean);
        readings.push_back(static_cast<int>(count));
        i = j;
    }
    if (mergedPoints > 0) {
        T = std::move(mergedT);
        I = std::move(mergedI);
        curve.readings = std::move(readings);
        curve.notes.push_back(Counted(mergedReadings, "reading", "readings") +
                              " at repeated temperatures merged into " + Counted(mergedPoints, "point", "points"));
    }
}

// Ramps logged densely (a reading every few millikelvin, thousands per
// peak) are merged into bins of equal width before the fit: its cost grows
// with the points, its information does not once the bins are narrow
// against every peak.
struct TThinning {
    // A curve of more points than this is binned ...
    std::size_t densePoints = 4000;
    // ... into this many bins across its range ...
    double bins = 2000;
    // ... or more, so that no bin is wider than T / resolution at the first
    // temperature T.  The narrowest peak of a trap level (E/kTm = 60) is
    // about Tm / 24 wide at half height (Chen: 2.52 k Tm^2 / E), a Gaussian
    // sigma of Tm / 56; a bin of a twentieth of that lowers the top of such a
    // peak by (1/20)^2 / 24, 1e-4 of its height, and wider peaks less.
    double resolution = 1120;
};
constexpr TThinning kThinning;

// Each bin's point: the mean temperature and the mean signal of its
// readings (each point weighted by the readings it stands for), with their
// number, so the fit weights it as the mean it is.
void ThinDenseRamp(TMeasuredCurve& curve)
{
    const std::size_t n = curve.T.size();
    if (n <= kThinning.densePoints)
        return;
    const double first = curve.T.front(), range = curve.T.back() - first;
    const double width = std::min(range / kThinning.bins, first / kThinning.resolution);
    if (!(width > 0))
        return;
    std::vector<double> T, I;
    std::vector<int> readings;
    double binT = 0, binI = 0, binReadings = 0;
    long long bin = -1;
    const auto close = [&] {
        if (binReadings > 0) {
            T.push_back(binT);
            I.push_back(binI);
            readings.push_back(static_cast<int>(std::min(binReadings, 2e9)));
        }
        binT = binI = binReadings = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = static_cast<long long>(std::floor((curve.T[i] - first) / width));
        if (at != bin) {
            close();
            bin = at;
        }
        const double w = curve.readings.size() == n ? curve.readings[i] : 1;
        binReadings += w;
        // Running means: no sum of readings near the largest double overflows.
        binT += (curve.T[i] - binT) * w / binReadings;
        binI += (curve.I[i] - binI) * w / binReadings;
    }
    close();
    curve.notes.push_back(Counted(n, "point", "points") + " of a dense ramp merged into " +
                          Counted(T.size(), "bin", "bins") + " of " + Number(width, 3) +
                          " K, each the mean of its readings (narrow against any peak)");
    curve.T = std::move(T);
    curve.I = std::move(I);
    curve.readings = std::move(readings);
}

std::string Shown(std::string_view field)
{
    std::string s(field.substr(0, 40));
    if (field.size() > 40)
        s += "...";
    return "'" + s + "'";
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool StartsWith(const std::string& text, std::string_view start) { return text.rfind(start, 0) == 0; }

// Column names as instruments and spreadsheets write them (lower case).
bool IsTemperatureName(const std::string& name)
{
    return name == "t" || StartsWith(name, "t_") || StartsWith(name, "t (") || StartsWith(name, "t(") ||
           StartsWith(name, "t[") || StartsWith(name, "t /") || StartsWith(name, "t/") ||
           name.find("temp") != std::string::npos;
}

bool IsSignalName(const std::string& name)
{
    for (const char* part : {"count", "intensity", "signal", "current", "cps", "photon", "glow"})
        if (name.find(part) != std::string::npos)
            return true;
    return name == "i" || name == "tl" || StartsWith(name, "i_") || StartsWith(name, "i (") || StartsWith(name, "i(") ||
           StartsWith(name, "i[") || StartsWith(name, "i /") || StartsWith(name, "i/");
}

bool InCelsius(const std::string& name)
{
    for (const char* part : {"\u00b0c", "(c)", "[c]", "deg c", "degc", "celsius", "/c", "/ c"})
        if (name.find(part) != std::string::npos)
            return true;
    return name.size() > 2 && name.compare(name.size() - 2, 2, "_c") == 0;
}

// The lines of one file, read one at a time.
class TCurveParser {
public:
    explicit TCurveParser(const TReadOptions& options)
        : options_(options), tColumn_(options.temperatureColumn.value_or(0) - 1),
          iColumn_(options.currentColumn.value_or(0) - 1)
    {
    }

    // One line without its '\n'.
    void Line(std::string_view raw)
    {
        const std::string_view line = Trim(raw);
        ++lineNumber_;
        if (line.empty() || line.front() == '#')
            return;
        if (firstLineNumber_ == 0)
            firstLineNumber_ = lineNumber_;
        if (line.find('\0') != std::string_view::npos)
            throw ECurveError(lineNumber_, "a NUL byte: this is not a text file");
        // Lines before the data (an instrument's preamble, the column names)
        // may be written with other separators than the data: each is split
        // by its own until the first data line fixes the separator.
        const TSeparator separator = separator_.value_or(DetectSeparator(line));
        const bool decimalComma = separator != TSeparator::Comma;
        const std::vector<std::string_view> fields = Split(line, separator);

        std::vector<std::optional<double>> numbers(fields.size());
        std::vector<bool> numberLike(fields.size());
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const TField parsed = ParseNumber(fields[k], decimalComma);
            numbers[k] = parsed.value;
            numberLike[k] = parsed.numberLike;
        }
        const auto numeric = [&](int column) {
            return column >= 0 && column < static_cast<int>(numbers.size()) &&
                   numberLike[static_cast<std::size_t>(column)];
        };
        if (!separator_) {
            // Header lines: without chosen columns, a line with fewer than
            // two numbers; with them, one where either is not a number; after
            // the first line, only one that also holds some text (a line of
            // numbers alone is data, too short or not).  The last before the data names the
            // columns; an empty first name marks a row index (R's and
            // pandas' way).  "nan", "inf" and "1e400" count as numbers here:
            // a row of them is data, refused below for what it holds, not
            // dropped as a header.
            const long count = std::count(numberLike.begin(), numberLike.end(), true);
            bool text = lineNumber_ == firstLineNumber_;
            for (std::size_t k = 0; k < fields.size(); ++k)
                text = text || (!numberLike[k] && !Unquote(fields[k]).empty());
            const bool header =
                text && (options_.temperatureColumn ? !numeric(tColumn_) || !numeric(iColumn_) : count < 2);
            if (header) {
                indexColumn_ = !fields.empty() && fields.front().empty();
                headerNames_.clear();
                for (std::string_view field : fields)
                    headerNames_.emplace_back(Unquote(field));
                return;
            }
            separator_ = separator;
            if (!options_.temperatureColumn)
                ColumnsByName(numberLike);
        }
        if (tColumn_ < 0 || iColumn_ < 0) {
            std::vector<int> found;
            for (std::size_t k = indexColumn_ ? 1 : 0; k < numbers.size(); ++k)
                if (numberLike[k])
                    found.push_back(static_cast<int>(k));
            if (found.size() < 2)
                throw ECurveError(lineNumber_, "fewer than two numbers on the first data line: " + Shown(line) +
                                                   " (choose the columns with --columns)");
            tColumn_ = found[0];
            iColumn_ = found[1];
        }
        if (curve_.T.empty() && headerNames_.size() == fields.size() &&
            static_cast<std::size_t>(iColumn_) < headerNames_.size())
            curve_.signalName = headerNames_[static_cast<std::size_t>(iColumn_)];
        for (int column : {tColumn_, iColumn_}) {
            if (column >= static_cast<int>(fields.size()))
                throw ECurveError(lineNumber_, "no column " + std::to_string(column + 1) + " on this line");
            if (!numbers[static_cast<std::size_t>(column)])
                throw ECurveError(lineNumber_, "column " + std::to_string(column + 1) + " is not a finite number: " +
                                                   Shown(fields[static_cast<std::size_t>(column)]));
        }
        double T = *numbers[static_cast<std::size_t>(tColumn_)];
        if (celsius_)
            T += kCelsiusToKelvin;
        if (!(T > 0))
            throw ECurveError(lineNumber_, "the temperature " + Shown(fields[static_cast<std::size_t>(tColumn_)]) +
                                               " is not above 0 K" + (celsius_ ? "" : " (--celsius for °C)"));
        if (cooling_ || (!curve_.T.empty() && highest_ - T > kRamp.fallBack)) {
            Cooling(T);
            return;
        }
        highest_ = std::max(highest_, T);
        const double signal = *numbers[static_cast<std::size_t>(iColumn_)];
        counts_ = counts_ && signal >= 0 && signal == std::floor(signal);
        curve_.T.push_back(T);
        curve_.I.push_back(signal);
        if (curve_.T.size() > options_.maxPoints)
            throw ECurveError(lineNumber_, "more than " + std::to_string(options_.maxPoints) +
                                               " readings (the limit; --max-points raises it)");
    }

    int LineNumber() const { return lineNumber_; }

private:
    // Columns found by their names in the header (an instrument's export
    // with a sample number, a barcode and a time before them), where both
    // hold numbers on the first data line; a temperature named in degrees
    // Celsius is read so, with a note.
    void ColumnsByName(const std::vector<bool>& numberLike)
    {
        int t = -1, i = -1;
        for (std::size_t k = 0; k < headerNames_.size() && k < numberLike.size(); ++k) {
            if (!numberLike[k])
                continue;
            const std::string name = Lower(headerNames_[k]);
            if (t < 0 && IsTemperatureName(name))
                t = static_cast<int>(k);
            else if (i < 0 && IsSignalName(name))
                i = static_cast<int>(k);
        }
        if (t < 0 || i < 0)
            return;
        tColumn_ = t;
        iColumn_ = i;
        std::vector<int> firstTwo;
        for (std::size_t k = indexColumn_ ? 1 : 0; k < numberLike.size() && firstTwo.size() < 2; ++k)
            if (numberLike[k])
                firstTwo.push_back(static_cast<int>(k));
        if (firstTwo != std::vector<int>{t, i}) // said where the names changed the choice
            curve_.notes.push_back("columns " + std::to_string(t + 1) + " and " + std::to_string(i + 1) + " read as '" +
                                   headerNames_[static_cast<std::size_t>(t)] + "' and '" +
                                   headerNames_[static_cast<std::size_t>(i)] + "' by their names");
        if (!celsius_ && InCelsius(Lower(headerNames_[static_cast<std::size_t>(t)]))) {
            celsius_ = true;
            curve_.notes.push_back("temperatures in degrees Celsius, as the column's name says");
        }
    }

    // A reading below the ramp's highest temperature by more than a
    // controller's overshoot: the heater cooling at the end of the run.  The
    // ramp is kept up to its highest temperature (and the hold there), what
    // follows is left out while it only falls; a rise after it is a second
    // heating, which is no one glow curve.
    void Cooling(double T)
    {
        if (!cooling_) {
            cooling_ = true;
            coolest_ = T;
            while (curve_.T.back() < highest_ - kRamp.holdBand) {
                curve_.T.pop_back();
                curve_.I.pop_back();
                ++cooled_;
            }
        }
        coolest_ = std::min(coolest_, T);
        if (T - coolest_ > kRamp.fallBack)
            throw ECurveError(lineNumber_, "the temperature rises again by " + Number(T - coolest_, 3) +
                                               " K after falling from " + Number(highest_, 4) +
                                               " K (a second heating ramp in one file?)");
        ++cooled_;
    }

public:
    TMeasuredCurve Finish()
    {
        if (curve_.T.empty())
            throw ECurveError(0, "no data: the file has no line of numbers");
        if (cooling_)
            curve_.notes.push_back(std::to_string(cooled_) + " readings after the ramp's highest temperature (" +
                                   Number(highest_, 4) + " K), cooling to " + Number(coolest_, 4) + " K, left out");
        curve_.wholeCounts = counts_;
        TidyRamp(curve_);
        ThinDenseRamp(curve_);
        return std::move(curve_);
    }

private:
    const TReadOptions& options_;
    TMeasuredCurve curve_;
    std::optional<TSeparator> separator_; // fixed by the first data line
    int firstLineNumber_ = 0;             // of the first line that is no comment
    bool celsius_ = options_.celsius;
    bool indexColumn_ = false;
    int tColumn_; // 0-based, -1: not yet known
    int iColumn_;
    int lineNumber_ = 0;
    std::vector<std::string> headerNames_;
    double highest_ = 0;
    bool counts_ = true;
    bool cooling_ = false;   // the ramp has ended: readings are left out
    double coolest_ = 0;     // the lowest temperature since (K)
    std::size_t cooled_ = 0; // readings left out
};

} // namespace

TMeasuredCurve ReadMeasuredCurve(std::string_view text, const TReadOptions& options)
{
    TCurveParser parser(options);
    if (text.size() > options.maxBytes)
        throw ECurveError(0, "the input is larger than " + std::to_string(options.maxBytes) +
                                 " bytes (the limit; --max-input raises it)");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end - start > kMaxLineLength)
            throw ECurveError(parser.LineNumber() + 1,
                              "a line longer than " + std::to_string(kMaxLineLength) + " bytes: this is no curve file");
        parser.Line(text.substr(start, end - start));
        start = end + 1;
    }
    return parser.Finish();
}

TMeasuredCurve ReadMeasuredCurve(std::FILE* file, const TReadOptions& options, std::string_view alreadyRead)
{
    TCurveParser parser(options);
    std::vector<char> buffer(std::max<std::size_t>(1 << 16, alreadyRead.size()));
    std::string pending; // the part of a line read so far
    std::uint64_t total = 0;
    for (bool first = true;; first = false) {
        std::size_t got = 0;
        if (first && !alreadyRead.empty()) {
            std::copy(alreadyRead.begin(), alreadyRead.end(), buffer.begin());
            got = alreadyRead.size();
        } else {
            got = std::fread(buffer.data(), 1, buffer.size(), file);
        }
        if (got == 0) {
            if (std::ferror(file))
                throw ECurveError(0, std::string("reading failed: ") + std::strerror(errno));
            break;
        }
        total += got;
        if (total > options.maxBytes)
            throw ECurveError(parser.LineNumber() + 1, "the input is larger than " + std::to_string(options.maxBytes) +
                                                           " bytes (the limit; --max-input raises it)");
        std::string_view chunk(buffer.data(), got);
        for (std::size_t at; (at = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(at + 1)) {
            if (pending.empty()) {
                parser.Line(chunk.substr(0, at));
            } else {
                pending.append(chunk.substr(0, at));
                parser.Line(pending);
                pending.clear();
            }
        }
        if (chunk.find('\0') != std::string_view::npos)
            throw ECurveError(parser.LineNumber() + 1, "a NUL byte: this is not a text file");
        pending.append(chunk);
        if (pending.size() > kMaxLineLength)
            throw ECurveError(parser.LineNumber() + 1,
                              "a line longer than " + std::to_string(kMaxLineLength) + " bytes: this is no curve file");
    }
    if (!pending.empty())
        parser.Line(pending);
    return parser.Finish();
}

std::FILE* OpenCurveFile(const std::string& path, std::string& why)
{
    if (path == "-")
        return stdin;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        why = "it is a directory, not a curve file";
        return nullptr;
    }
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) {
        why = "it is a device or a socket, not a curve file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        why = std::strerror(errno);
    return file;
}

void CloseCurveFile(std::FILE* file)
{
    if (file != nullptr && file != stdin)
        std::fclose(file);
}

std::string ReadUpTo(std::FILE* file, std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const std::size_t n = std::fread(bytes.data() + got, 1, count - got, file);
        if (n == 0)
            break;
        got += n;
    }
    if (std::ferror(file))
        throw ECurveError(0, std::string("reading failed: ") + std::strerror(errno));
    bytes.resize(got);
    return bytes;
}

std::string ReadAllBytes(std::FILE* file, std::uint64_t maxBytes, std::string alreadyRead)
{
    std::string all = std::move(alreadyRead);
    std::vector<char> buffer(1 << 16);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
        if (all.size() + n > maxBytes)
            throw ECurveError(0, "the input is larger than " + std::to_string(maxBytes) +
                                     " bytes (the limit; --max-input raises it)");
        all.append(buffer.data(), n);
    }
    if (std::ferror(file))
        throw ECurveError(0, std::string("reading failed: ") + std::strerror(errno));
    return all;
}

std::optional<std::string> ReadFileBytes(const std::string& path, std::uint64_t maxBytes, std::string& why)
{
    std::FILE* file = OpenCurveFile(path, why);
    if (file == nullptr)
        return std::nullopt;
    std::optional<std::string> bytes;
    try {
        bytes = ReadAllBytes(file, maxBytes);
    } catch (const ECurveError& e) {
        why = e.what();
    }
    CloseCurveFile(file);
    return bytes;
}

} // namespace tsc
