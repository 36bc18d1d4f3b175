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

} // namespace xbase
