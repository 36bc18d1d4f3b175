#include "core/richtext/code_page.h"

#include <array>

namespace zentora {

namespace {

// 0x80..0x9F of Windows-1252; the undefined positions map to themselves as Latin-1 does.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
    if (byte >= 0x80 && byte <= 0x9F)
        return kWindows1252High[byte - 0x80];
    return byte;
}

std::optional<unsigned char> unicodeToWindows1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<unsigned char>(unit);
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] == unit)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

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
    if (codePage == codePage_ && (codePage == 1252 || decoder_.isValid()))
        return;
    codePage_ = codePage;
    decoder_ =
        codePage == 1252 ? QStringDecoder() : QStringDecoder(codecName(codePage).constData());
    if (codePage != 1252 && !decoder_.isValid())
        codePage_ = 1252; // an unknown code page reads as the common one
}

QString CodePageDecoder::decode(unsigned char byte) {
    if (codePage_ == 1252 || !decoder_.isValid())
        return QString(QChar(windows1252ToUnicode(byte)));
    const char c = static_cast<char>(byte);
    return decoder_.decode(QByteArrayView(&c, 1));
}

} // namespace zentora
