// SPDX-License-Identifier: MIT
#include "MeasuredCurve.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

// A finite number in C notation ('.' or, where allowed, ',' as decimal
// point; an optional sign; an exponent), or nothing.
std::optional<double> ParseNumber(std::string_view field, bool decimalComma)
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
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string Shown(std::string_view field)
{
    std::string s(field.substr(0, 40));
    if (field.size() > 40)
        s += "...";
    return "'" + s + "'";
}

} // namespace

TMeasuredCurve ReadMeasuredCurve(std::string_view text, const TReadOptions& options)
{
    TMeasuredCurve curve;
    std::optional<TSeparator> separator;
    bool firstLine = true;
    bool indexColumn = false;
    int tColumn = options.temperatureColumn.value_or(0) - 1; // 0-based, -1: not yet known
    int iColumn = options.currentColumn.value_or(0) - 1;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.find('\0') != std::string_view::npos)
            throw ECurveError(lineNumber, "a NUL byte: this is not a text file");
        if (!separator)
            separator = DetectSeparator(line);
        const bool decimalComma = *separator != TSeparator::Comma;
        const std::vector<std::string_view> fields = Split(line, *separator);

        std::vector<std::optional<double>> numbers(fields.size());
        for (std::size_t k = 0; k < fields.size(); ++k)
            numbers[k] = ParseNumber(fields[k], decimalComma);
        const auto numeric = [&](int column) {
            return column >= 0 && column < static_cast<int>(numbers.size()) &&
                   numbers[static_cast<std::size_t>(column)];
        };
        if (firstLine) {
            firstLine = false;
            // A header: without chosen columns, a line with fewer than two
            // numbers; with them, one where either is not a number.  An empty
            // first name marks a row index (R's and pandas' way).
            const long count =
                std::count_if(numbers.begin(), numbers.end(), [](const auto& n) { return n.has_value(); });
            const bool header = options.temperatureColumn ? !numeric(tColumn) || !numeric(iColumn) : count < 2;
            if (header) {
                indexColumn = !fields.empty() && fields.front().empty();
                continue;
            }
        }
        if (tColumn < 0 || iColumn < 0) {
            std::vector<int> found;
            for (std::size_t k = indexColumn ? 1 : 0; k < numbers.size(); ++k)
                if (numbers[k])
                    found.push_back(static_cast<int>(k));
            if (found.size() < 2)
                throw ECurveError(lineNumber, "fewer than two numbers on the first data line: " + Shown(line) +
                                                  " (choose the columns with --columns)");
            tColumn = found[0];
            iColumn = found[1];
        }
        for (int column : {tColumn, iColumn}) {
            if (column >= static_cast<int>(fields.size()))
                throw ECurveError(lineNumber, "no column " + std::to_string(column + 1) + " on this line");
            if (!numbers[static_cast<std::size_t>(column)])
                throw ECurveError(lineNumber, "column " + std::to_string(column + 1) + " is not a finite number: " +
                                                  Shown(fields[static_cast<std::size_t>(column)]));
        }
        double T = *numbers[static_cast<std::size_t>(tColumn)];
        if (options.celsius)
            T += 273.15;
        if (!(T > 0))
            throw ECurveError(lineNumber, "the temperature " + Shown(fields[static_cast<std::size_t>(tColumn)]) +
                                              " is not above 0 K" + (options.celsius ? "" : " (--celsius for °C)"));
        if (!curve.T.empty() && !(T > curve.T.back()))
            throw ECurveError(lineNumber,
                              "the temperature does not rise: " + Shown(fields[static_cast<std::size_t>(tColumn)]) +
                                  " after the line before");
        curve.T.push_back(T);
        curve.I.push_back(*numbers[static_cast<std::size_t>(iColumn)]);
    }
    if (curve.T.empty())
        throw ECurveError(0, "no data: the file has no line of numbers");
    return curve;
}
