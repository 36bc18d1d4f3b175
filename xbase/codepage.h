#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

// Tables keep character data as bytes in their code page; these helpers convert at the
// edges (command line, data module). Code pages are Windows numbers: 1252, 437, 850, ...

// The code page a table's code-page mark (header byte 29) names; a table without a mark
// is read as Windows-1252, the code page of the tables this system writes.
int codePageFromMark(std::uint8_t mark);
// The mark for a code page, or 0 when it has none.
std::uint8_t markFromCodePage(int codePage);
// Whether conversions to and from this code page are available.
bool isSupportedCodePage(int codePage);

std::string toUtf8(std::string_view bytes, int codePage);
// Characters the code page cannot hold become '?'; `lossless` reports whether any did.
std::string fromUtf8(std::string_view utf8, int codePage, bool* lossless = nullptr);

namespace detail {
struct SingleByteTable;
}

// A single-byte code page (1252, 437, 850, ...) one character at a time, for callers that
// convert to other string types without going through UTF-8.
class SingleByteCodePage {
public:
    // Throws Error for a code page that is not single-byte.
    explicit SingleByteCodePage(int codePage);
    static bool isSingleByte(int codePage);

    char32_t decode(unsigned char byte) const;
    // The byte of a character, or -1 when the code page cannot hold it.
    int encode(char32_t c) const;

private:
    const detail::SingleByteTable* table_;
};

} // namespace xbase
