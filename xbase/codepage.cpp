/*
 * Converts text between a table's code page and UTF-8, and maps a table header's code-page mark
 * byte to a Windows code-page number and back. Code pages that have an entry in
 * detail::kSingleByteTables are converted by hand, one byte to one character. Any other code page
 * goes through iconv when the platform has it; without iconv, a conversion throws Error. Every
 * entry point checks the table lookup before iconv, so a table is used whenever one exists for the
 * number. Characters the target cannot hold are written as '?' and reported through a lossless
 * flag.
 */
#include "xbase/codepage.h"

#include "xbase/codepage_tables.h"
#include "xbase/error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#if __has_include(<iconv.h>)
#include <iconv.h>
// Defined only when the iconv header exists; every iconv path below is compiled only under this
// macro, so without it only table code pages convert.
#define XBASE_HAVE_ICONV 1
#endif

namespace xbase {

namespace {

struct MarkEntry {
    std::uint8_t mark;
    int codePage;
};

// Pairs each header mark byte with a code-page number; both lookups scan it in order and stop at
// the first match.
constexpr MarkEntry kMarks[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252},  {0x04, 10000}, {0x64, 852},
    {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x6A, 737},   {0x6B, 857},
    {0x78, 950},  {0x79, 949},  {0x7A, 936},   {0x7B, 932},   {0x7C, 874},
    {0x7D, 1255}, {0x7E, 1256}, {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
    {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253},  {0xCC, 1257},
};

// Linear search by code-page number; nullptr means the page must go through iconv or is
// unsupported.
const detail::SingleByteTable* singleByte(int codePage) {
    for (const auto& t : detail::kSingleByteTables)
        if (t.codePage == codePage)
            return &t;
    return nullptr;
}

char32_t decodeWith(const detail::SingleByteTable& t, unsigned char b) {
    // Bytes below 0x80 are ASCII in every table, so only the upper 128 entries are stored, indexed
    // from 0.
    return b < 0x80 ? b : t.high[b - 0x80];
}

// Returns the byte for c, or -1. When the in-place check fails, the lowest byte 0x80 to 0xFF that
// maps to c is chosen.
int encodeWith(const detail::SingleByteTable& t, char32_t c) {
    if (c < 0x80)
        return static_cast<int>(c);
    if (c <= 0xFF && t.high[c - 0x80] == c) // Latin-1 pages hold these in place
        return static_cast<int>(c);
    for (int k = 0; k < 128; ++k)
        if (t.high[k] == c)
            return 0x80 + k;
    return -1;
}

// Writes c as one to four UTF-8 bytes by range; for U+00E9, 0xC0|(0xE9>>6) gives 0xC3 and
// 0x80|(0xE9&0x3F) gives 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; malformed input yields U+FFFD and moves one byte on.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // Counts the continuation bytes from the lead byte's high bits; a stray continuation byte
    // (10xxxxxx) or a byte from 0xF8 up gives -1.
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    // For a lead byte the whole sequence must end inside s; the added 1 makes the test never fire
    // for ASCII, which is returned as itself.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return extra == 0 ? b : 0xFFFD;
    }
    // Keeps the lead byte's payload bits (0x1F, 0x0F or 0x07 for one, two or three continuation
    // bytes); C3 A9 gives 0x03, then (0x03<<6)|0x29 = U+00E9.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cb & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the next call restarts at the bad byte instead of
            // swallowing it.
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

#ifdef XBASE_HAVE_ICONV
// iconv's name for the code page: 10000 is asked for as MACINTOSH, any other as CP followed by the
// number.
std::string iconvName(int codePage) {
    if (codePage == 10000)
        return "MACINTOSH";
    return "CP" + std::to_string(codePage);
}

bool convertIconv(std::string_view in, const std::string& from, const std::string& to,
                  std::string& out, bool& lossless) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // iconv takes a non-const input pointer, so the input is copied into a writable buffer.
    std::vector<char> src(in.begin(), in.end());
    char* inPtr = src.data();
    std::size_t inLeft = src.size();
    // Four output bytes per input byte plus slack; if that is still too small, iconv stops with
    // E2BIG and the loop flushes the buffer and continues.
    std::vector<char> buf(in.size() * 4 + 16);
    out.clear();
    while (inLeft > 0) {
        char* outPtr = buf.data();
        std::size_t outLeft = buf.size();
        std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        // Any stop other than a full output buffer (an unconvertible or incomplete sequence)
        // writes '?' and steps past the input, so the loop always makes progress.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Skip one unconvertible input byte (or character) and mark the loss.
            lossless = false;
            out += '?';
            std::size_t skip = 1;
            // From UTF-8 a whole code point is skipped, using the same sequence rules as the table
            // path.
            if (from == "UTF-8") {
                std::size_t i = static_cast<std::size_t>(inPtr - src.data());
                std::size_t j = i;
                nextCodePoint(in, j);
                skip = j - i;
            }
            inPtr += skip;
            // Clamped so a skip longer than the remaining input cannot wrap inLeft around.
            inLeft -= std::min(skip, inLeft);
        }
    }
    iconv_close(cd);
    return true;
}
#endif

} // namespace

// Unknown marks, 0 included, fall back to 1252.
int codePageFromMark(std::uint8_t mark) {
    for (const auto& m : kMarks)
        if (m.mark == mark)
            return m.codePage;
    return 1252;
}

std::uint8_t markFromCodePage(int codePage) {
    for (const auto& m : kMarks)
        if (m.codePage == codePage)
            return m.mark;
    return 0;
}

bool isSupportedCodePage(int codePage) {
    if (singleByte(codePage))
        return true;
#ifdef XBASE_HAVE_ICONV
    // Only the direction from the code page to UTF-8 is probed.
    iconv_t cd = iconv_open("UTF-8", iconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
#else
    return false;
#endif
}

std::string toUtf8(std::string_view bytes, int codePage) {
    std::string out;
    out.reserve(bytes.size());
    if (const auto* t = singleByte(codePage)) {
        for (char ch : bytes)
            appendUtf8(out, decodeWith(*t, static_cast<unsigned char>(ch)));
        return out;
    }
#ifdef XBASE_HAVE_ICONV
    bool lossless = true;
    // The lossless report is not passed on; unconvertible input simply appears as '?'.
    if (convertIconv(bytes, iconvName(codePage), "UTF-8", out, lossless))
        return out;
#endif
    throw Error("code page " + std::to_string(codePage) + " is not supported");
}

std::string fromUtf8(std::string_view utf8, int codePage, bool* lossless) {
    bool ok = true;
    std::string out;
    out.reserve(utf8.size());
    if (const auto* t = singleByte(codePage)) {
        for (std::size_t i = 0; i < utf8.size();) {
            const int b = encodeWith(*t, nextCodePoint(utf8, i));
            // ok stays false once any character needed '?'.
            ok = ok && b >= 0;
            out += b < 0 ? '?' : static_cast<char>(b);
        }
        if (lossless)
            *lossless = ok;
        return out;
    }
#ifdef XBASE_HAVE_ICONV
    if (convertIconv(utf8, "UTF-8", iconvName(codePage), out, ok)) {
        if (lossless)
            *lossless = ok;
        return out;
    }
#endif
    throw Error("code page " + std::to_string(codePage) + " is not supported");
}

// Throwing here keeps table_ non-null for decode and encode.
SingleByteCodePage::SingleByteCodePage(int codePage) : table_(singleByte(codePage)) {
    if (!table_)
        throw Error("code page " + std::to_string(codePage) + " is not a single-byte code page");
}

bool SingleByteCodePage::isSingleByte(int codePage) {
    return singleByte(codePage) != nullptr;
}

char32_t SingleByteCodePage::decode(unsigned char byte) const {
    return decodeWith(*table_, byte);
}

int SingleByteCodePage::encode(char32_t c) const {
    return encodeWith(*table_, c);
}

} // namespace xbase
