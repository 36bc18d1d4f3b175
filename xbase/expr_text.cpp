/*
 * Converts between numbers or dates and their xBase text forms. toDecimal reduces a double to at
 * most fifteen significant decimal digits. roundAt then rounds those digits half away from zero,
 * and fixedText lays them out. formatStr and roundDecimal both work on this digit form, so
 * rounding follows the decimal text and not the binary value. parseVal reads a leading number from
 * text, and formatDtoc and parseCtod convert dates using the julianFromYmd and ymdFromJulian
 * helpers. The expression lexer also calls parseCtod to check date literals.
 */
#include "xbase/expr_text.h"

#include "xbase/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace xbase::exprtext {

namespace {

// A finite number as 0.digits x 10^exponent; no digits means zero. Fifteen significant digits,
// the precision an xBase number carries, so 2.675 rounds the way its text suggests.
struct Decimal {
    // For a value other than zero, the first digit is non-zero. 2.675 is held as digits "2675"
    // with exponent 1.
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

Decimal toDecimal(double value) {
    Decimal d;
    if (value == 0 || !std::isfinite(value))
        return d;
    d.negative = value < 0;
    char buf[64];
    // Scientific form with 14 digits after the point gives 15 significant digits, such as
    // "2.67500000000000e+00".
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            d.digits.push_back(text[i]);
    int exp10 = 0;
    std::string_view expText = text.substr(e + 1);
    if (!expText.empty() && expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
    d.exponent = exp10 + 1;
    stripTrailingZeros(d);
    return d;
}

// Keep digits down to 10^-decimals, half away from zero.
void roundAt(Decimal& d, int decimals) {
    // keep is how many leading digits survive. For 2675 with exponent 1 and 2 decimals, keep is 3;
    // the next digit is '5', so the result is "268", meaning 2.68. With keep at 0, 0.6 rounded to
    // 0 decimals becomes "1" with exponent 1.
    long keep = static_cast<long>(d.exponent) + decimals;
    if (keep >= static_cast<long>(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        // The carry ran through every digit, as in 999.5 rounding to "1000", so a 1 is prefixed
        // and the exponent grows by one.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    stripTrailingZeros(d);
}

// Indexes outside the stored digits read as '0'. This supplies both the zeros after the point
// (0.05 is digits "5", exponent -1) and the trailing zeros.
char digitAt(const Decimal& d, long index) {
    if (index < 0 || index >= static_cast<long>(d.digits.size()))
        return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

std::string fixedText(const Decimal& d, int decimals) {
    std::string s;
    // The minus sign appears only when digits remain, so -0.001 at 2 decimals prints as "0.00".
    if (d.negative && !d.digits.empty())
        s.push_back('-');
    int intDigits = d.digits.empty() ? 0 : d.exponent;
    if (intDigits <= 0)
        s.push_back('0');
    for (int i = 0; i < intDigits; ++i)
        s.push_back(digitAt(d, i));
    if (decimals > 0) {
        s.push_back('.');
        for (int k = 0; k < decimals; ++k)
            s.push_back(digitAt(d, static_cast<long>(intDigits) + k));
    }
    return s;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Reads up to maxDigits digits; false when there are none.
bool readNumber(std::string_view s, std::size_t& pos, int maxDigits, int& value, int& count) {
    value = 0;
    count = 0;
    while (pos < s.size() && isDigit(s[pos]) && count < maxDigits) {
        value = value * 10 + (s[pos++] - '0');
        ++count;
    }
    return count > 0;
}

bool readSeparator(std::string_view s, std::size_t& pos) {
    if (pos < s.size() && (s[pos] == '/' || s[pos] == '-' || s[pos] == '.')) {
        ++pos;
        return true;
    }
    return false;
}

std::int32_t validJulian(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    // The date is converted and converted back, and any mismatch returns 0. This rejects days that
    // their month does not have.
    std::int32_t j = julianFromYmd(year, month, day);
    int y, m, d;
    ymdFromJulian(j, y, m, d);
    return (y == year && m == month && d == day) ? j : 0;
}

bool restIsBlankOrTime(std::string_view s, std::size_t pos) {
    return pos >= s.size() || s[pos] == ' ' || s[pos] == 'T' || s[pos] == ',';
}

} // namespace

// The result is always length characters wide, right-aligned. Decimals are dropped one at a time
// until the text fits: 123.456 with length 5 and 2 decimals gives "123.5". When even 0 decimals do
// not fit, the result is all stars.
std::string formatStr(double value, int length, int decimals) {
    std::size_t width = static_cast<std::size_t>(length);
    if (!std::isfinite(value))
        return std::string(width, '*');
    if (decimals < 0)
        decimals = 0;
    if (decimals > length)
        decimals = length;
    Decimal base = toDecimal(value);
    // The exponent is the count of integer digits, so a value with more integer digits than the
    // width cannot fit at any precision.
    if (!base.digits.empty() && base.exponent > length)
        return std::string(width, '*');
    for (int d = decimals; d >= 0; --d) {
        Decimal x = base;
        roundAt(x, d);
        std::string s = fixedText(x, d);
        if (s.size() > width && d > 0) {
            // ".50" rather than "0.50" when the leading zero is what does not fit
            std::size_t zero = (s[0] == '-') ? 1 : 0;
            if (s[zero] == '0' && s[zero + 1] == '.')
                s.erase(zero, 1);
        }
        if (s.size() <= width)
            return std::string(width - s.size(), ' ') + s;
    }
    return std::string(width, '*');
}

// Rounds in decimal and reads the digits back as "0.<digits>e<exponent>": 2.675 at 2 decimals
// becomes "0.268e1", which is 2.68.
double roundDecimal(double value, int decimals) {
    if (!std::isfinite(value) || value == 0)
        return value;
    Decimal d = toDecimal(value);
    roundAt(d, decimals);
    if (d.digits.empty())
        return 0.0;
    std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
    double result = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), result);
    if (res.ec == std::errc::result_out_of_range)
        result = d.exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return d.negative ? -result : result;
}

// Reads an optional sign, digits, an optional fraction and an exponent only when digits follow it.
// Any trailing text is ignored, so "12abc" gives 12. Text with no digits, such as "abc" or ".",
// gives 0.
double parseVal(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
        negative = s[pos++] == '-';
    std::size_t start = pos;
    while (pos < s.size() && isDigit(s[pos]))
        ++pos;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        while (pos < s.size() && isDigit(s[pos]))
            ++pos;
    }
    if (pos == start || (pos == start + 1 && s[start] == '.'))
        return 0.0;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        std::size_t e = pos + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        if (e < s.size() && isDigit(s[e])) {
            while (e < s.size() && isDigit(s[e]))
                ++e;
            pos = e;
        }
    }
    double value = 0;
    auto res = std::from_chars(s.data() + start, s.data() + pos, value);
    if (res.ec == std::errc::result_out_of_range) {
        std::string_view number = s.substr(start, pos - start);
        // Out of range with a negative exponent means underflow to 0; otherwise the value
        // overflows to infinity.
        bool tiny = number.find("e-") != std::string_view::npos ||
                    number.find("E-") != std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

std::string formatDtoc(std::int32_t julian) {
    // A day outside 1 to maxJulian gives the blank date text.
    if (julian <= 0 || julian > maxJulian)
        return "  /  /  ";
    int y, m, d;
    ymdFromJulian(julian, y, m, d);
    char buf[16];
    // Month first, with the year cut to two digits by y % 100.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
    return buf;
}

// Accepts "^YYYY-MM-DD" or month-first "MM/DD/YY[YY]", with '/', '-' or '.' as separators. Any
// failure returns 0. After the date, only the end, a space, 'T' or ',' may follow; the rest is
// left unread.
std::int32_t parseCtod(std::string_view text) {
    std::string_view s = trimBlanks(text);
    std::size_t pos = 0;
    int a, b, c, na, nb, nc;
    if (!s.empty() && s.front() == '^') {
        pos = 1;
        if (!readNumber(s, pos, 4, a, na) || !readSeparator(s, pos) ||
            !readNumber(s, pos, 2, b, nb) || !readSeparator(s, pos) ||
            !readNumber(s, pos, 2, c, nc) || !restIsBlankOrTime(s, pos))
            return 0;
        return validJulian(a, b, c);
    }
    if (!readNumber(s, pos, 2, a, na) || !readSeparator(s, pos) || !readNumber(s, pos, 2, b, nb) ||
        !readSeparator(s, pos) || !readNumber(s, pos, 4, c, nc) || !restIsBlankOrTime(s, pos))
        return 0;
    // A one- or two-digit year falls in the 1900s, so "1/2/5" is year 1905; a three- or four-digit
    // year is taken as written.
    int year = nc <= 2 ? 1900 + c : c;
    return validJulian(year, a, b);
}

std::string shortestDecimal(double value) {
    char buf[64];
    // to_chars with no format gives the shortest text that reads back as the same double.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace xbase::exprtext
