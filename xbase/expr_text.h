#pragma once

// Conversions between numbers, dates and text as the expression functions define them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xbase::exprtext {

// Longest string an expression may build (the xBase limit).
constexpr std::size_t maxStringLength = 16'777'184;
// 9999-12-31, the last day a date field can hold.
constexpr std::int32_t maxJulian = 5'373'484;

// STR(): right-aligned in `length`, rounded half away from zero; decimals are dropped one by
// one when the number does not fit, then the text is all '*'.
std::string formatStr(double value, int length, int decimals);
// ROUND(): half away from zero on the decimal digits the number shows (2.675 -> 2.68).
double roundDecimal(double value, int decimals);
// VAL(): leading blanks, sign, digits, decimals and exponent; stops at the first other byte.
double parseVal(std::string_view text);
// DTOC() as MM/DD/YY; the empty date gives "  /  /  ".
std::string formatDtoc(std::int32_t julian);
// CTOD(): MM/DD/YY or MM/DD/YYYY (two-digit years are 19xx) or ^YYYY-MM-DD; else 0.
std::int32_t parseCtod(std::string_view text);
// Shortest decimal text that reads back as the same double.
std::string shortestDecimal(double value);

// Windows-1252 case mapping, as UPPER() and LOWER() apply it.
namespace detail {
constexpr unsigned char mapUpper(unsigned c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A:
        return 0x8A; // s caron
    case 0x9C:
        return 0x8C; // oe
    case 0x9E:
        return 0x8E; // z caron
    case 0xFF:
        return 0x9F; // y diaeresis
    default:
        return static_cast<unsigned char>(c);
    }
}
constexpr unsigned char mapLower(unsigned c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return static_cast<unsigned char>(c);
    }
}
template <unsigned char (*Map)(unsigned)> constexpr std::array<unsigned char, 256> table() {
    std::array<unsigned char, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = Map(c);
    return t;
}
inline constexpr std::array<unsigned char, 256> upperTable = table<mapUpper>();
inline constexpr std::array<unsigned char, 256> lowerTable = table<mapLower>();
} // namespace detail

inline unsigned char upperByte(unsigned char c) {
    return detail::upperTable[c];
}
inline unsigned char lowerByte(unsigned char c) {
    return detail::lowerTable[c];
}

} // namespace xbase::exprtext
