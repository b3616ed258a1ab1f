// SPDX-License-Identifier: MIT
#include "commands/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tsc {

namespace {

constexpr int kDigits = 15;

// Decimal digits of |value| (no leading zero) and the power of ten of the
// first one, as to_chars writes them with `precision` digits after the first.
struct TDecimal {
    std::string digits;
    int exponent = 0;
};

TDecimal Scientific(double magnitude, int precision)
{
    std::string buf(static_cast<std::size_t>(precision) + 16, '\0');
    const auto result =
        std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, precision);
    const std::string_view text(buf.data(), static_cast<std::size_t>(result.ptr - buf.data()));
    TDecimal d;
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            d.digits += c;
    std::string_view exp = text.substr(e + 1);
    if (exp.front() == '+')
        exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), d.exponent);
    return d;
}

// Whether the exact digits after the 15th, read as a fraction, are at least
// one half.  A 31-digit rounding decides unless it shows an exact half, which
// only the full expansion (at most 767 digits for a double) can confirm.
bool RoundsUp(double magnitude, const TDecimal& d31)
{
    const std::string_view tail = std::string_view(d31.digits).substr(kDigits);
    const std::string_view half = "5000000000000000";
    if (tail != half)
        return tail > half;
    const TDecimal exact = Scientific(magnitude, 780);
    return exact.digits[kDigits] >= '5';
}

std::string NotANumberMessage(std::string_view text)
{
    std::string message = "'";
    message += text;
    message += "' は浮動小数点数ではありません";
    return message;
}

} // namespace

EConvertError::EConvertError(std::string_view text) : Exception(NotANumberMessage(text)) {}

std::string FormatNumber(double value, std::string_view separator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";

    const double magnitude = std::fabs(value);
    TDecimal d = Scientific(magnitude, 30);
    const bool up = RoundsUp(magnitude, d);
    d.digits.resize(kDigits);
    if (up) {
        int i = kDigits - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            // 99...9 rounds up to 10...0: one digit more in the exponent.
            d.digits.assign(kDigits, '0');
            d.digits[0] = '1';
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    d.digits.erase(d.digits.find_last_not_of('0') + 1);

    std::string out = value < 0 ? "-" : "";
    const std::string& s = d.digits;
    const int e = d.exponent;
    if (e >= -4 && e < 15) {
        if (e >= 0) {
            const auto whole = static_cast<std::size_t>(e) + 1;
            if (s.size() <= whole) {
                out += s;
                out.append(whole - s.size(), '0');
            } else {
                out.append(s, 0, whole);
                out += separator;
                out.append(s, whole);
            }
        } else {
            out += '0';
            out += separator;
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += s;
        }
    } else {
        out += s[0];
        if (s.size() > 1) {
            out += separator;
            out.append(s, 1);
        }
        out += 'E';
        out += std::to_string(e);
    }
    return out;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Power of ten of the first non-zero digit of int.frac (digits only), before
// the exponent is applied; used to tell overflow from underflow.
long LeadingPower(std::string_view whole, std::string_view fraction)
{
    const std::size_t w = whole.find_first_not_of('0');
    if (w != std::string_view::npos)
        return static_cast<long>(whole.size() - w) - 1;
    const std::size_t f = fraction.find_first_not_of('0');
    return -static_cast<long>(f) - 1;
}

} // namespace

double ReadNumber(std::string_view text, std::string_view separator)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    const auto fail = [&]() -> double { throw EConvertError(text); };

    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    const std::size_t wholeStart = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    const std::string_view whole = text.substr(wholeStart, i - wholeStart);

    bool hasSeparator = false;
    std::string_view fraction;
    if (!separator.empty() && text.substr(i).starts_with(separator)) {
        hasSeparator = true;
        i += separator.size();
        const std::size_t fractionStart = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        fraction = text.substr(fractionStart, i - fractionStart);
    }
    if (whole.empty() && !hasSeparator)
        return fail();

    // Exponent digits are taken only while the exponent is below 500, so a
    // longer exponent leaves a digit over and the text fails below.
    long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        while (i < n && IsDigit(text[i]) && exponent < 500)
            exponent = exponent * 10 + (text[i++] - '0');
        if (exponentNegative)
            exponent = -exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return fail();

    const bool allZero = whole.find_first_not_of('0') == std::string_view::npos &&
                         fraction.find_first_not_of('0') == std::string_view::npos;
    if (allZero)
        return negative ? -0.0 : 0.0;

    std::string canonical;
    canonical.reserve(whole.size() + fraction.size() + 16);
    canonical.append(whole.empty() ? "0" : whole);
    canonical += '.';
    canonical.append(fraction);
    canonical += 'e';
    canonical += std::to_string(exponent);

    double value = 0;
    const auto result =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range || std::isinf(value) || value == 0) {
        if (LeadingPower(whole, fraction) + exponent > 0)
            throw EOverflow();
        if (result.ec == std::errc::result_out_of_range)
            value = 0; // below the double range
    }
    return negative ? -value : value;
}

std::string FormatShortest(double value)
{
    if (std::isnan(value))
        return "nan";
    char buffer[32]; // the longest shortest form, -2.2250738585072014e-308, has 24
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

double ReadCommandLineNumber(std::string_view text, std::string_view separator)
{
    if (separator == ".")
        return ReadNumber(text, ".");
    try {
        return ReadNumber(text, ".");
    } catch (const Exception&) {
        // not a number with '.'; the locale's separator has the last word
    }
    return ReadNumber(text, separator);
}

std::string RangeWords(const TSettingRange& range)
{
    std::string words =
        std::string(range.what) + " from " + FormatShortest(range.least) + " to " + FormatShortest(range.most);
    if (*range.unit != '\0')
        words.append(" ").append(range.unit);
    return words;
}

} // namespace tsc
