/*
 * Converts bytes of Windows code pages to Unicode text. Windows-1252 goes through one static
 * table. Other code pages go through a Qt QStringDecoder named after the code page, which
 * CodePageDecoder keeps between calls so that a double-byte character split over two calls still
 * decodes. codePageForCharset maps a font's character-set number to the code page used for its
 * bytes.
 */
#include "core/richtext/code_page.h"

#include "xbase/codepage.h"

namespace zentora {

namespace {

// Built on first use and shared by every later call.
const xbase::SingleByteCodePage& windows1252() {
    static const xbase::SingleByteCodePage page(1252);
    return page;
}

// Gives names Qt's decoder understands for the listed code pages. Any other number becomes
// "windows-" followed by that number, which may not name any decoder.
QByteArray codecName(int codePage) {
    switch (codePage) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "EUC-KR";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

} // namespace

char16_t windows1252ToUnicode(unsigned char byte) {
    return static_cast<char16_t>(windows1252().decode(byte));
}

// A character the table cannot encode gives nullopt.
std::optional<unsigned char> unicodeToWindows1252(char16_t unit) {
    const int byte = windows1252().encode(unit);
    if (byte < 0)
        return std::nullopt;
    return static_cast<unsigned char>(byte);
}

// Follows the switch's table, and any number not listed gives 0.
int codePageForCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

CodePageDecoder::CodePageDecoder(int codePage) {
    setCodePage(codePage);
}

void CodePageDecoder::setCodePage(int codePage) {
    // Returns without rebuilding when nothing changed, so a lead byte already fed to the decoder
    // still waits for its trail byte.
    if (codePage == codePage_ && (codePage == 1252 || decoder_.isValid()))
        return;
    codePage_ = codePage;
    decoder_ =
        codePage == 1252 ? QStringDecoder() : QStringDecoder(codecName(codePage).constData());
    if (codePage != 1252 && !decoder_.isValid())
        codePage_ = 1252; // an unknown code page reads as the common one
}

QString CodePageDecoder::decode(unsigned char byte) {
    // Windows-1252 bytes go through the table, one character per byte.
    if (codePage_ == 1252 || !decoder_.isValid())
        return QString(QChar(windows1252ToUnicode(byte)));
    const char c = static_cast<char>(byte);
    // A lead byte gives an empty string, and its character comes with the next call.
    return decoder_.decode(QByteArrayView(&c, 1));
}

} // namespace zentora
