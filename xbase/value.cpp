/*
 * Converts between calendar dates, Julian day numbers and eight-character YYYYMMDD text; parsing
 * validates by converting back to the calendar, and formatting writes digits by hand for
 * four-digit years.
 */
#include "xbase/value.h"

#include <cstdio>

namespace xbase {

std::int32_t julianFromYmd(int year, int month, int day) {
    // Fliegel and Van Flandern's integer form of the Gregorian calendar.
    int a = (14 - month) / 12;
    int y = year + 4800 - a;
    int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Inverse of julianFromYmd: 2450269 gives 1996, 7, 4.
void ymdFromJulian(std::int32_t julian, int& year, int& month, int& day) {
    int a = julian + 32044;
    int b = (4 * a + 3) / 146097;
    int c = a - 146097 * b / 4;
    int d = (4 * c + 3) / 1461;
    int e = c - 1461 * d / 4;
    int m = (5 * e + 2) / 153;
    day = e - (153 * m + 2) / 5 + 1;
    month = m + 3 - 12 * (m / 10);
    year = 100 * b + d - 4800 + m / 10;
}

// Text shorter than eight bytes, or a non-digit among the first eight, gives 0; bytes after the
// eighth are ignored.
std::int32_t julianFromDtos(std::string_view s) {
    if (s.size() < 8)
        return 0;
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < widths[i]; ++k, ++pos) {
            char c = s[pos];
            if (c < '0' || c > '9')
                return 0;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    }
    int year = parts[0], month = parts[1], day = parts[2];
    // This coarse test lets day 31 through in every month; the round trip below rejects such days.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    std::int32_t j = julianFromYmd(year, month, day);
    int y2, m2, d2;
    ymdFromJulian(j, y2, m2, d2);
    if (y2 != year || m2 != month || d2 != day)
        return 0; // 31 April and the like
    return j;
}

std::string dtosFromJulian(std::int32_t julian) {
    // 0 is the empty date, so it and negative numbers give eight blanks.
    if (julian <= 0)
        return std::string(8, ' ');
    int y, m, d;
    ymdFromJulian(julian, y, m, d);
    // Years outside four digits go through snprintf, so the text can then be longer than eight
    // characters.
    if (y < 0 || y > 9999) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return buf;
    }
    // Millions of rows are stamped in a pass: digits by hand rather than through printf.
    std::string s(8, '0');
    // Fills the year's four places from the right, dividing y by ten each step.
    for (int i = 3; i >= 0; --i, y /= 10)
        s[std::size_t(i)] = static_cast<char>('0' + y % 10);
    s[4] = static_cast<char>('0' + m / 10);
    s[5] = static_cast<char>('0' + m % 10);
    s[6] = static_cast<char>('0' + d / 10);
    s[7] = static_cast<char>('0' + d % 10);
    return s;
}

} // namespace xbase
