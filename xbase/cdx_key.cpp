/*
 * Builds index keys as byte strings whose plain byte order matches value order, and decodes
 * numeric and integer keys back to values. number carries the shared double encoding used by date
 * and dateTime, and decodeNumber and decodeInteger undo number and integer through the big-endian
 * helpers.
 */
#include "xbase/cdx_key.h"

#include <bit>
#include <cstring>

namespace xbase::cdxkey {

namespace {

// Fills from the last byte backwards, so 0x0102 with bytes 2 gives "\x01\x02"; bits above `bytes`
// bytes are dropped.
std::string bigEndian(std::uint64_t v, int bytes) {
    std::string out(static_cast<std::size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    return out;
}

// Stops at the key's end, so a short key yields a value built from fewer bytes and not shifted up.
std::uint64_t readBigEndian(std::string_view key, std::size_t bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes && i < key.size(); ++i)
        v = (v << 8) | static_cast<unsigned char>(key[i]);
    return v;
}

} // namespace

// Longer text is cut and shorter text blank-padded: "AB" with length 4 gives "AB  ".
std::string character(std::string_view text, std::size_t length) {
    std::string out(text.substr(0, length));
    out.resize(length, ' ');
    return out;
}

std::string number(double value) {
    if (value == 0)
        value = 0; // -0 sorts with +0
    // 1.0 (0x3FF0…) becomes 0xBFF0…, while -1.0 (0xBFF0…) is inverted to 0x400F…, so negatives
    // sort below positives and larger magnitudes sort lower.
    auto bits = std::bit_cast<std::uint64_t>(value);
    if (bits & 0x8000000000000000ULL)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ULL;
    return bigEndian(bits, 8);
}

std::string date(std::int32_t julian) {
    return number(static_cast<double>(julian));
}

std::string dateTime(std::int32_t julian, std::int32_t millis) {
    // The milliseconds become a fraction of a day: julian 2451545 with 43200000 ms encodes
    // 2451545.5.
    return number(static_cast<double>(julian) + static_cast<double>(millis) / 86400000.0);
}

std::string integer(std::int32_t value) {
    // Flipping the sign bit puts -1 at 0x7FFFFFFF and 0 at 0x80000000, so negatives sort first.
    return bigEndian(static_cast<std::uint32_t>(value) ^ 0x80000000U, 4);
}

std::string logical(bool value) {
    return std::string(1, value ? 'T' : 'F');
}

std::string withNullMarker(std::string key) {
    return std::string(1, '\x80') + key;
}

std::string nullKey(std::size_t length, char pad) {
    return std::string(1, '\0') + std::string(length, pad);
}

double decodeNumber(std::string_view key) {
    std::uint64_t bits = readBigEndian(key, 8);
    // A set high bit means the value was non-negative, so clearing it restores the bits; otherwise
    // every bit was inverted.
    if (bits & 0x8000000000000000ULL)
        bits &= ~0x8000000000000000ULL;
    else
        bits = ~bits;
    return std::bit_cast<double>(bits);
}

std::int32_t decodeInteger(std::string_view key) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(readBigEndian(key, 4)) ^
                                     0x80000000U);
}

int comparePrefix(std::string_view key, std::string_view probe) {
    std::size_t n = std::min(key.size(), probe.size());
    // Only the shared length is compared, so "AB" against "ABC" gives 0.
    int c = std::memcmp(key.data(), probe.data(), n);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return 0;
}

} // namespace xbase::cdxkey
