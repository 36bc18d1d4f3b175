/*
 * Converts between Qt text and Windows-1252 bytes through one code page, built on first use and
 * shared by all three functions; unmappable characters become '?' when encoding, and
 * fitsWindows1252 tells beforehand whether any occur.
 */
#include "core/data/code_page.h"

#include "xbase/codepage.h"

namespace zentora {

namespace {

const xbase::SingleByteCodePage& windows1252() {
    static const xbase::SingleByteCodePage page(1252);
    return page;
}

} // namespace

QString fromWindows1252(std::string_view bytes) {
    const auto& page = windows1252();
    // Each byte decodes to exactly one QChar, so the string is sized once and filled in place.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    auto* dst = out.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(static_cast<char16_t>(page.decode(static_cast<unsigned char>(bytes[i]))));
    return out;
}

std::string toWindows1252(QStringView text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const int code = windows1252().encode(ch.unicode());
        out.push_back(code < 0 ? '?' : static_cast<char>(code));
    }
    return out;
}

bool fitsWindows1252(QStringView text) {
    for (QChar ch : text)
        if (windows1252().encode(ch.unicode()) < 0)
            return false;
    return true;
}

} // namespace zentora
