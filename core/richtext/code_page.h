#pragma once

#include <QString>
#include <QStringDecoder>

#include <optional>

namespace zentora {

// Windows-1252, the code page of our tables and of most stored rich text.
char16_t windows1252ToUnicode(unsigned char byte);
std::optional<unsigned char> unicodeToWindows1252(char16_t unit);

// The Windows code page that a font's character set number stands for (0 when the
// document's own code page applies).
int codePageForCharset(int charset);

// Decodes single bytes of one Windows code page; lead bytes of the double-byte code pages
// wait for their trail byte.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage = 1252);

    int codePage() const { return codePage_; }
    void setCodePage(int codePage);
    QString decode(unsigned char byte);

private:
    int codePage_ = 1252;
    QStringDecoder decoder_;
};

} // namespace zentora
