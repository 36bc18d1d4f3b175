#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase::cdxkey {

// Index keys as FoxPro writes them: plain byte strings whose memcmp order is the value order.

// Character bytes blank-padded (or cut) to the key length.
std::string character(std::string_view text, std::size_t length);
// Numeric, date and datetime keys: big-endian IEEE double, sign bit flipped for values >= 0,
// every bit inverted for negative ones.
std::string number(double value);
std::string date(std::int32_t julian);
std::string dateTime(std::int32_t julian, std::int32_t millis);
// Integer fields: big-endian value XOR 0x80000000.
std::string integer(std::int32_t value);
std::string logical(bool value);
// Keys of a nullable tag carry a leading marker: 0x80 for a value, 0x00 for null (followed by
// `length` pad bytes).
std::string withNullMarker(std::string key);
std::string nullKey(std::size_t length, char pad);

double decodeNumber(std::string_view key);
std::int32_t decodeInteger(std::string_view key);

// Prefix order used by seeks and scopes: only the first min(|key|, |probe|) bytes count, so a
// partial probe matches every key that begins with it.
int comparePrefix(std::string_view key, std::string_view probe);

} // namespace xbase::cdxkey
