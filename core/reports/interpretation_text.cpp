/*
 * Turns an interpretation memo into a QTextDocument that prints inside a band of a given width.
 * InterpretationDocument first sets the default font and a zero margin. Plain text then goes in as
 * it is; rich text is loaded through loadMemoText and checked against the raw memo by
 * IsDamagedRtf, and a failing load is rebuilt from RtfPlainWords. All rich text, loaded or
 * rebuilt, is then passed to FitToBand, which clamps each block with fittedBlock and each explicit
 * font size with fittedPoints, in the document's 96-dpi units.
 */
#include "core/reports/interpretation_text.h"

#include "core/richtext/memo_text.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace zentora {

// Walks the raw memo keeping the brace depth, so a closing brace with no open group, or depth left
// over at the end, marks damage. A backslash skips the character after it, so escaped braces are
// not counted. When the braces balance, the memo is still damaged if the loaded document shows no
// visible text while stripping finds words.
bool IsDamagedRtf(const QString& memo, const QTextDocument& read) {
    int depth = 0;
    for (qsizetype i = 0; i < memo.size(); ++i) {
        const QChar c = memo[i];
        if (c == u'\\') {
            ++i; // an escaped brace does not open or close a group
            continue;
        }
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth < 0)
            return true;
    }
    if (depth != 0)
        return true;
    return read.toPlainText().trimmed().isEmpty() && !RtfPlainWords(memo).isEmpty();
}

// Works in a fixed order: table-like groups (with at most one level of inner groups), then breaks,
// then control words, hex escapes and escaped characters, then stray braces. Breaks must come
// before controls, which would otherwise drop \par as an ordinary control word. Example: "{\rtf1
// Hello\par World}" becomes "{\rtf1 Hello\nWorld}", then "{Hello\nWorld}", then "Hello\nWorld".
QString RtfPlainWords(const QString& rtf) {
    QString text = rtf;
    // Groups that hold no text of the document: font and colour tables, style sheets, pictures.
    static const QRegularExpression tables(QStringLiteral(
        R"(\{\\(\*|fonttbl|colortbl|stylesheet|info|pict)[^{}]*(\{[^{}]*\}[^{}]*)*\})"));
    text.remove(tables);
    static const QRegularExpression breaks(QStringLiteral(R"(\\(par|line)\b ?)"));
    text.replace(breaks, QStringLiteral("\n"));
    static const QRegularExpression controls(
        QStringLiteral(R"(\\[a-zA-Z]+-?\d* ?|\\'[0-9a-fA-F]{2}|\\.)"));
    text.remove(controls);
    text.remove(u'{');
    text.remove(u'}');
    return text.trimmed();
}

namespace {

// Limits used by fittedPoints and fittedBlock: sizes are in points, and spacing is in document
// pixels.
constexpr qreal kMinPoints = 4;
constexpr qreal kMaxPoints = 72;
constexpr qreal kMaxSpacingPx = 96;    // one inch in the document's 96-dpi units
constexpr qreal kMaxLinePercent = 300; // proportional line height
constexpr qreal kDocumentDpi = 96;

// Returns a copy of the format in which both side margins are scaled by the same factor until they
// leave a third of the width, plus any list indent, free. Example: width 600, no list, margins 400
// and 200: most is 400, so both scale by 2/3 to 266.7 and 133.3. firstMost then becomes 0, so any
// positive first-line indent drops to 0.
QTextBlockFormat fittedBlock(QTextBlockFormat f, qreal width, qreal listIndent) {
    // Room the text keeps whatever the margins ask: a third of the band.
    const qreal room = width / 3;
    qreal left = std::max<qreal>(0, f.leftMargin());
    qreal right = std::max<qreal>(0, f.rightMargin());
    const qreal most = std::max<qreal>(0, width - room - listIndent);
    if (left + right > most) {
        const qreal scale = most / (left + right);
        left *= scale;
        right *= scale;
    }
    // The first line starts no further left than the band and keeps the same room.
    const qreal firstMost = std::max<qreal>(0, width - room - listIndent - left - right);
    const qreal indent = std::clamp(f.textIndent(), -left, firstMost);
    f.setLeftMargin(left);
    f.setRightMargin(right);
    f.setTextIndent(indent);
    f.setTopMargin(std::clamp(f.topMargin(), 0.0, kMaxSpacingPx));
    f.setBottomMargin(std::clamp(f.bottomMargin(), 0.0, kMaxSpacingPx));
    // Line height changes only when the block sets one. Proportional heights are percentages kept
    // between 50 and 300, single height carries no value, and every other kind is a length capped
    // at an inch.
    if (f.hasProperty(QTextFormat::LineHeight)) {
        const auto type = static_cast<QTextBlockFormat::LineHeightTypes>(f.lineHeightType());
        if (type == QTextBlockFormat::ProportionalHeight)
            f.setLineHeight(std::clamp(f.lineHeight(), 50.0, kMaxLinePercent), type);
        else if (type != QTextBlockFormat::SingleHeight)
            f.setLineHeight(std::clamp(f.lineHeight(), 0.0, kMaxSpacingPx), type);
    }
    return f;
}

// Point size for a format that sets one out of range; 0 when it is fine as it is.
qreal fittedPoints(const QTextCharFormat& f) {
    // Only an explicit size is checked; a format that inherits its size gives 0 and is left alone.
    if (!f.hasProperty(QTextFormat::FontPointSize))
        return 0;
    const qreal points = f.fontPointSize();
    const qreal fitted = std::clamp(points, kMinPoints, kMaxPoints);
    // 0 can mean no change because every fitted size is at least kMinPoints.
    return fitted == points ? 0 : fitted;
}

} // namespace

void FitToBand(QTextDocument& document, double widthMm) {
    // Millimetres to document pixels: 180 mm is 180 / 25.4 * 96, about 680 px.
    const qreal width = widthMm / 25.4 * kDocumentDpi;
    struct Range {
        int from;
        int to;
        qreal points;
    };
    // Fragment sizes are collected during the walk and applied after it, because merging char
    // formats can split or join the fragments being iterated.
    std::vector<Range> fonts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        qreal listIndent = 0;
        // A list block loses its nesting level times the document's indent width from the room it
        // has.
        if (const QTextList* list = block.textList())
            listIndent = list->format().indent() * document.indentWidth();
        cursor.setBlockFormat(fittedBlock(block.blockFormat(), width, listIndent));
        // The block's own char format is fitted apart from its fragments.
        if (const qreal points = fittedPoints(block.charFormat())) {
            QTextCharFormat f;
            f.setFontPointSize(points);
            cursor.mergeBlockCharFormat(f);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (const qreal points = fittedPoints(fragment.charFormat()))
                fonts.push_back(
                    {fragment.position(), fragment.position() + fragment.length(), points});
        }
    }
    // The collected positions stay valid because only formats change here, never text.
    for (const Range& r : fonts) {
        QTextCursor cursor(&document);
        cursor.setPosition(r.from);
        cursor.setPosition(r.to, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setFontPointSize(r.points);
        cursor.mergeCharFormat(f);
    }
}

std::unique_ptr<QTextDocument> InterpretationDocument(const QString& memo,
                                                      const QString& fontFamily, double widthMm) {
    auto document = std::make_unique<QTextDocument>();
    QFont font(fontFamily);
    font.setPointSizeF(10);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    // A blank memo gives the empty document with the default font already set.
    if (memo.trimmed().isEmpty())
        return document;
    // Plain text is neither checked nor fitted.
    if (!isRtfText(memo)) {
        document->setPlainText(memo);
        return document;
    }
    loadMemoText(memo, document.get());
    if (IsDamagedRtf(memo, *document)) {
        document->clear();
        document->setPlainText(RtfPlainWords(memo));
    }
    FitToBand(*document, widthMm);
    return document;
}

} // namespace zentora
