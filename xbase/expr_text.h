#pragma once

// Conversions between numbers, dates and text as the expression functions define them.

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
unsigned char upperByte(unsigned char c);
unsigned char lowerByte(unsigned char c);

} // namespace xbase::exprtext
