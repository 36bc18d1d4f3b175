#include "core/richtext/rtf_writer.h"

#include "core/richtext/code_page.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

namespace zentora {

namespace {

// RTF has 1440 twips per inch, so 15 twips per pixel is 96 pixels per inch; 24 px gives 360 twips.
constexpr qreal kTwipsPerPixel = 15.0;
// Hanging indent for a list item's marker, in twips; paragraphProps caps it at the item's left
// indent.
constexpr int kBulletIndentTwips = 360;

enum class Vertical { Normal, Super, Sub };

// Character state as an RTF reader holds it; the defaults match what the header leaves in force:
// font 0, 24 half-points (12 pt), and colour index 0, the auto entry of the colour table.
struct RunProps {
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;
    int background = 0;
    Vertical vertical = Vertical::Normal;
};

int twips(qreal pixels) {
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

// Prefers the first entry of the families list, then the single family, then the document's
// default font, so every run resolves to some name in the font table.
QString familyOf(const QTextCharFormat& format, const QFont& fallback) {
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    const QString family = format.property(QTextFormat::FontFamily).toString();
    return family.isEmpty() ? fallback.family() : family;
}

// Pixel sizes become points at 0.75 points per pixel (16 px gives 12 pt); with neither size set
// and no positive default point size, 12 pt is used.
qreal pointSizeOf(const QTextCharFormat& format, const QFont& fallback) {
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize();
    if (format.hasProperty(QTextFormat::FontPixelSize) &&
        format.intProperty(QTextFormat::FontPixelSize) > 0)
        return format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    return fallback.pointSizeF() > 0 ? fallback.pointSizeF() : 12.0;
}

// A brush set to NoBrush counts as no colour, so the run keeps the auto colour instead of adding a
// table entry.
bool hasColor(const QTextCharFormat& format, QTextFormat::Property property) {
    return format.hasProperty(property) && format.brushProperty(property).style() != Qt::NoBrush;
}

class Writer {
public:
    explicit Writer(const QTextDocument& document)
        : document_(document), defaultFont_(document.defaultFont()) {}

    QByteArray write();

private:
    void collectTables();
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    void writeHeader();
    void writeBlock(const QTextBlock& block);
    QByteArray paragraphProps(const QTextBlock& block);
    QByteArray numberingGroup(const QTextList& list);
    QByteArray numberingText(const QTextBlock& block, const QTextList& list);
    void writeRunProps(const QTextCharFormat& format);
    void word(const QByteArray& controlWord);
    void text(const QString& text);
    QByteArray escaped(const QString& text);

    const QTextDocument& document_;
    const QFont defaultFont_;
    // The position in this list is the \f number; collectTables puts the default font first so it
    // is index 0, matching \deff0.
    QStringList fonts_;
    // Colours as 24-bit RGB; the \cf or \highlight number is the list index plus one, because
    // entry 0 of the colour table is the empty auto entry.
    QList<QRgb> colors_;
    QByteArray out_;
    // True when the last output was a control word, so a following ASCII character needs a space
    // to avoid being read as part of it.
    bool needDelimiter_ = false;
    RunProps current_;
    // Control words of the last \pard, compared byte for byte to decide whether the next paragraph
    // must restate them.
    QByteArray lastParagraph_;
    bool firstParagraph_ = true;
};

// collectTables must run before writeHeader so both tables are complete before any body text
// refers to them; the closing brace ends the group the header opens.
QByteArray Writer::write() {
    collectTables();
    writeHeader();
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next())
        writeBlock(block);
    out_.append('}');
    return out_;
}

// Linear lookup; a new family is appended, so an index once given never changes.
int Writer::fontIndex(const QString& family) {
    const qsizetype i = fonts_.indexOf(family);
    if (i >= 0)
        return static_cast<int>(i);
    fonts_.append(family);
    return static_cast<int>(fonts_.size() - 1);
}

int Writer::colorIndex(const QColor& color) {
    // Alpha is masked off, so colours differing only in transparency share one entry.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    const qsizetype i = colors_.indexOf(rgb);
    if (i >= 0)
        return static_cast<int>(i + 1);
    colors_.append(rgb);
    return static_cast<int>(colors_.size());
}

// Registers everything writeBlock will reference, including the empty-paragraph format and the
// bullet marker fonts, because the tables are written before the body and later fontIndex calls
// must find existing entries rather than append unlisted ones.
void Writer::collectTables() {
    fontIndex(defaultFont_.family());
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        QList<QTextCharFormat> formats;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            formats.append(it.fragment().charFormat());
        if (formats.isEmpty())
            formats.append(block.charFormat()); // an empty paragraph writes its mark
        for (const QTextCharFormat& format : formats) {
            fontIndex(familyOf(format, defaultFont_));
            if (hasColor(format, QTextFormat::ForegroundBrush))
                colorIndex(format.foreground().color());
            if (hasColor(format, QTextFormat::BackgroundBrush))
                colorIndex(format.background().color());
        }
        if (const QTextList* list = block.textList()) {
            switch (list->format().style()) {
            case QTextListFormat::ListCircle:
                fontIndex(QStringLiteral("Courier New"));
                break;
            case QTextListFormat::ListSquare:
                fontIndex(QStringLiteral("Wingdings"));
                break;
            case QTextListFormat::ListDisc:
                fontIndex(QStringLiteral("Symbol"));
                break;
            default:
                break;
            }
        }
    }
}

void Writer::writeHeader() {
    out_.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl");
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        // Symbol and Wingdings take character set 2, the symbol charset, so their marker bytes are
        // read as glyph codes rather than Windows-1252 text.
        const bool symbol = fonts_[i] == u"Symbol" || fonts_[i] == u"Wingdings";
        // Semicolons are removed from the name because a semicolon ends a font-table entry.
        out_.append("{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + (symbol ? "2" : "0") +
                    ' ' + escaped(QString(fonts_[i]).remove(u';')) + ";}");
    }
    out_.append("}\r\n");
    if (!colors_.isEmpty()) {
        // The leading ';' is the empty auto entry at index 0.
        out_.append("{\\colortbl ;");
        for (const QRgb rgb : colors_) {
            out_.append("\\red" + QByteArray::number(qRed(rgb)) + "\\green" +
                        QByteArray::number(qGreen(rgb)) + "\\blue" +
                        QByteArray::number(qBlue(rgb)) + ';');
        }
        out_.append("}\r\n");
    }
    out_.append("\\viewkind4\\uc1");
    needDelimiter_ = true;
}

// Circle, square and disc styles produce a \pnlvlblt group naming a marker font and marker text;
// every other style is numbered from 1 in font 0 with a letter, Roman or decimal format and
// optional text before and after the number.
QByteArray Writer::numberingGroup(const QTextList& list) {
    const QTextListFormat format = list.format();
    switch (format.style()) {
    case QTextListFormat::ListCircle:
        return "{\\*\\pn\\pnlvlblt\\pnf" +
               QByteArray::number(fontIndex(QStringLiteral("Courier New"))) +
               "\\pnindent0{\\pntxtb o}}";
    case QTextListFormat::ListSquare:
        return "{\\*\\pn\\pnlvlblt\\pnf" +
               QByteArray::number(fontIndex(QStringLiteral("Wingdings"))) +
               "\\pnindent0{\\pntxtb\\'a7}}";
    case QTextListFormat::ListDisc:
        return "{\\*\\pn\\pnlvlblt\\pnf" + QByteArray::number(fontIndex(QStringLiteral("Symbol"))) +
               "\\pnindent0{\\pntxtb\\'b7}}";
    default:
        break;
    }
    QByteArray group = "{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1";
    switch (format.style()) {
    case QTextListFormat::ListLowerAlpha:
        group += "\\pnlcltr";
        break;
    case QTextListFormat::ListUpperAlpha:
        group += "\\pnucltr";
        break;
    case QTextListFormat::ListLowerRoman:
        group += "\\pnlcrm";
        break;
    case QTextListFormat::ListUpperRoman:
        group += "\\pnucrm";
        break;
    default:
        group += "\\pndec";
        break;
    }
    // An unset suffix means '.', but a suffix explicitly set to empty writes no \pntxta, so the
    // marker is "1" instead of "1.".
    const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                             : QStringLiteral(".");
    if (!format.numberPrefix().isEmpty())
        group += "{\\pntxtb " + escaped(format.numberPrefix()) + '}';
    if (!suffix.isEmpty())
        group += "{\\pntxta " + escaped(suffix) + '}';
    return group + '}';
}

// Plain marker text followed by a tab, for readers that ignore the \pn group; numbered lists use
// the text QTextList gives for this item.
QByteArray Writer::numberingText(const QTextBlock& block, const QTextList& list) {
    switch (list.format().style()) {
    case QTextListFormat::ListCircle:
        return "{\\pntext\\f" + QByteArray::number(fontIndex(QStringLiteral("Courier New"))) +
               " o\\tab}";
    case QTextListFormat::ListSquare:
        return "{\\pntext\\f" + QByteArray::number(fontIndex(QStringLiteral("Wingdings"))) +
               "\\'a7\\tab}";
    case QTextListFormat::ListDisc:
        return "{\\pntext\\f" + QByteArray::number(fontIndex(QStringLiteral("Symbol"))) +
               "\\'b7\\tab}";
    default:
        return "{\\pntext\\f0 " + escaped(list.itemText(block)) + "\\tab}";
    }
}

// Builds the paragraph's control words without \pard, so writeBlock can compare them with the
// previous paragraph's.
QByteArray Writer::paragraphProps(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    const QTextList* list = block.textList();
    QByteArray props;
    if (list)
        props += numberingGroup(*list);
    // Left and right are absolute here: our text runs left to right.
    switch (format.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignHCenter:
        props += "\\qc";
        break;
    case Qt::AlignRight:
        props += "\\qr";
        break;
    case Qt::AlignJustify:
        props += "\\qj";
        break;
    default:
        break;
    }
    // Indent levels of the block and its list add up and are scaled by the document's indent
    // width: one level with a 40 px width gives \li600, and a list item there gets \fi-360.
    const int indentLevels = format.indent() + (list ? list->format().indent() : 0);
    const int left = twips(format.leftMargin() + indentLevels * document_.indentWidth());
    // List items hang their marker: the first line moves left by 360 twips, or by the whole left
    // indent when that is smaller, so the marker never passes the margin; without a list the
    // block's own text indent is used.
    const int first = list ? -std::min(kBulletIndentTwips, left) : twips(format.textIndent());
    if (first != 0)
        props += "\\fi" + QByteArray::number(first);
    if (left != 0)
        props += "\\li" + QByteArray::number(left);
    if (const int right = twips(format.rightMargin()))
        props += "\\ri" + QByteArray::number(right);
    if (const int before = twips(format.topMargin()))
        props += "\\sb" + QByteArray::number(before);
    if (const int after = twips(format.bottomMargin()))
        props += "\\sa" + QByteArray::number(after);
    // Proportional spacing is written in 240ths of a line with \slmult1, hence percent times 2.4:
    // 150% gives \sl360. Fixed heights write a negative \sl (exact), minimum heights a positive
    // one, both with \slmult0.
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (format.lineHeight() != 100)
            props +=
                "\\sl" + QByteArray::number(std::lround(format.lineHeight() * 2.4)) + "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        props += "\\sl-" + QByteArray::number(twips(format.lineHeight())) + "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        props += "\\sl" + QByteArray::number(twips(format.lineHeight())) + "\\slmult0";
        break;
    default:
        break;
    }
    // Each tab's alignment word must come before its \tx position; left tabs write only \tx.
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            props += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            props += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            props += "\\tqdec";
        props += "\\tx" + QByteArray::number(twips(tab.position));
    }
    return props;
}

void Writer::writeBlock(const QTextBlock& block) {
    const QByteArray props = paragraphProps(block);
    const QTextList* list = block.textList();
    // The first paragraph always writes \pard; later ones only when their properties differ,
    // otherwise the previous paragraph's settings stay in force.
    if (firstParagraph_ || props != lastParagraph_) {
        out_.append("\\pard");
        if (list)
            out_.append(numberingText(block, *list));
        // The numbering group leads the properties, as the Windows control writes it.
        out_.append(props);
        needDelimiter_ = true;
        lastParagraph_ = props;
        firstParagraph_ = false;
    } else if (list) {
        out_.append(numberingText(block, *list));
        needDelimiter_ = false;
    }
    bool empty = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Empty fragments are skipped, so a block with no text falls back to the block's char
        // format below.
        if (!fragment.isValid() || fragment.text().isEmpty())
            continue;
        empty = false;
        writeRunProps(fragment.charFormat());
        text(fragment.text());
    }
    if (empty)
        writeRunProps(block.charFormat()); // the paragraph mark keeps the typing format
    // The CRLF after \par is only line layout for readers of the file; it also ends any control
    // word, so no delimiter is owed.
    out_.append("\\par\r\n");
    needDelimiter_ = false;
}

// Writes a control word and notes that the next ASCII text needs a separating space.
void Writer::word(const QByteArray& controlWord) {
    out_.append('\\');
    out_.append(controlWord);
    needDelimiter_ = true;
}

// Computes the run's full state, then emits only the words that differ from current_; current_
// carries over between paragraphs because \pard resets paragraph properties, not character ones.
void Writer::writeRunProps(const QTextCharFormat& format) {
    RunProps next;
    next.font = fontIndex(familyOf(format, defaultFont_));
    // Half-points: 10.5 pt gives \fs21.
    next.halfPoints = static_cast<int>(std::lround(pointSizeOf(format, defaultFont_) * 2));
    // Weights from DemiBold upwards are written as bold.
    next.bold = format.fontWeight() >= QFont::DemiBold;
    next.italic = format.fontItalic();
    next.underline = format.fontUnderline();
    next.strike = format.fontStrikeOut();
    if (hasColor(format, QTextFormat::ForegroundBrush))
        next.color = colorIndex(format.foreground().color());
    if (hasColor(format, QTextFormat::BackgroundBrush))
        next.background = colorIndex(format.background().color());
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        next.vertical = Vertical::Super;
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        next.vertical = Vertical::Sub;

    if (next.font != current_.font)
        word("f" + QByteArray::number(next.font));
    if (next.halfPoints != current_.halfPoints)
        word("fs" + QByteArray::number(next.halfPoints));
    if (next.bold != current_.bold)
        word(next.bold ? "b" : "b0");
    if (next.italic != current_.italic)
        word(next.italic ? "i" : "i0");
    if (next.underline != current_.underline)
        word(next.underline ? "ul" : "ulnone");
    if (next.strike != current_.strike)
        word(next.strike ? "strike" : "strike0");
    if (next.color != current_.color)
        word("cf" + QByteArray::number(next.color));
    if (next.background != current_.background)
        word("highlight" + QByteArray::number(next.background));
    if (next.vertical != current_.vertical)
        word(next.vertical == Vertical::Super ? "super"
             : next.vertical == Vertical::Sub ? "sub"
                                              : "nosupersub");
    current_ = next;
}

// Escapes RTF's three special characters, turns tabs and line separators into control words, and
// writes no-break space, soft hyphen and non-breaking hyphen as control symbols; a control symbol
// such as \{ ends itself, so it clears needDelimiter_.
void Writer::text(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
        case u'{':
        case u'}':
            out_.append('\\');
            out_.append(static_cast<char>(u));
            needDelimiter_ = false;
            continue;
        case u'\t':
            word("tab");
            continue;
        case QChar::LineSeparator:
            word("line");
            continue;
        case 0x00A0:
            out_.append("\\~");
            needDelimiter_ = false;
            continue;
        case 0x00AD:
            out_.append("\\-");
            needDelimiter_ = false;
            continue;
        case 0x2011:
            out_.append("\\_");
            needDelimiter_ = false;
            continue;
        default:
            break;
        }
        if (u < 0x20 || u == QChar::ObjectReplacementCharacter || u == QChar::ParagraphSeparator ||
            u == 0xFDD0 || u == 0xFDD1)
            continue; // pictures and structure have no place in the text
        // ASCII goes out literally, preceded by a space only if a control word has just ended.
        if (u < 0x80) {
            if (needDelimiter_)
                out_.append(' ');
            out_.append(static_cast<char>(u));
            needDelimiter_ = false;
            continue;
        }
        out_.append(escaped(QString(c)));
        needDelimiter_ = false;
    }
}

QByteArray Writer::escaped(const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            bytes.append('\\');
            bytes.append(static_cast<char>(u));
        } else if (u >= 0x20 && u < 0x80) {
            bytes.append(static_cast<char>(u));
        } else if (const auto b = unicodeToWindows1252(u); b && u >= 0x80) {
            bytes.append("\\'");
            bytes.append(kHex[*b >> 4]);
            bytes.append(kHex[*b & 0xF]);
        } else if (u >= 0x20) {
            bytes.append("\\u" + QByteArray::number(static_cast<short>(u)) + '?');
        }
    }
    return bytes;
}

} // namespace

// Each call uses a fresh Writer, so tables and run state start empty.
QByteArray writeRtf(const QTextDocument& document) {
    return Writer(document).write();
}

} // namespace zentora
