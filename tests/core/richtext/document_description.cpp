/*
 * Renders a QTextDocument as comparable text: one line per block with its paragraph format and
 * list membership, then one indented line per fragment with its text and character format, or a
 * "mark" line giving an empty block's own character format. Numbers are rounded to hundredths, and
 * lists are numbered in order of first appearance, so two documents with the same structure
 * describe identically even though their list objects differ.
 */
#include "tests/core/richtext/document_description.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

namespace testsupport {

namespace {

// Rounds to two decimals so tiny floating-point differences vanish: 13.3333 gives "13.33", and
// 48.0 gives "48".
QString number(qreal value) {
    return QString::number(std::round(value * 100) / 100);
}

// Takes the first entry of the FontFamilies property, or the document's default family when the
// format sets none.
QString family(const QTextCharFormat& format, const QFont& fallback) {
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty())
        return families.first();
    return fallback.family();
}

// An unset point size reads as 0 and falls back to the default font's size; any weight from
// DemiBold up counts as bold; colours are listed only when set, so an unset colour and explicit
// black describe differently.
QString describeChars(const QTextCharFormat& f, const QFont& fallback) {
    QString d = family(f, fallback) + u' ' +
                number(f.fontPointSize() > 0 ? f.fontPointSize() : fallback.pointSizeF());
    if (f.fontWeight() >= QFont::DemiBold)
        d += u" bold";
    if (f.fontItalic())
        d += u" italic";
    if (f.fontUnderline())
        d += u" underline";
    if (f.fontStrikeOut())
        d += u" strike";
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        d += QStringLiteral(" fg=") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        d += QStringLiteral(" bg=") + f.background().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        d += u" super";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        d += u" sub";
    return d;
}

// Alignment keeps only the horizontal bits. lists is shared across every block of one document, so
// a list's index is the order it was first met, stable across documents.
QString describeBlock(const QTextBlock& block, QList<const QTextList*>& lists) {
    const QTextBlockFormat f = block.blockFormat();
    QString d = QStringLiteral("P align=%1 left=%2 right=%3 first=%4 before=%5 after=%6")
                    .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                    .arg(number(f.leftMargin()), number(f.rightMargin()), number(f.textIndent()),
                         number(f.topMargin()), number(f.bottomMargin()));
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        d += QStringLiteral(" line=%1:%2").arg(f.lineHeightType()).arg(number(f.lineHeight()));
    for (const QTextOption::Tab& tab : f.tabPositions())
        d += QStringLiteral(" tab=%1:%2").arg(tab.type).arg(number(tab.position));
    if (const QTextList* list = block.textList()) {
        if (!lists.contains(list))
            lists.append(list);
        const QTextListFormat lf = list->format();
        d += QStringLiteral(" list#%1 style=%2 indent=%3 text='%4'")
                 .arg(lists.indexOf(list))
                 .arg(lf.style())
                 .arg(lf.indent())
                 .arg(list->itemText(block));
    }
    return d;
}

} // namespace

QString describeDocument(const QTextDocument& document) {
    const QFont fallback = document.defaultFont();
    QStringList lines;
    QList<const QTextList*> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines.append(describeBlock(block, lists));
        bool empty = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            empty = false;
            QString text = fragment.text();
            // A line break inside a paragraph shows as "<line>" so each fragment stays on one
            // output line.
            text.replace(QChar::LineSeparator, QStringLiteral("<line>"));
            lines.append(QStringLiteral("  '%1' %2")
                             .arg(text, describeChars(fragment.charFormat(), fallback)));
        }
        // A block without fragments still reports its character format, so formatting kept on
        // empty paragraphs is compared too.
        if (empty)
            lines.append(QStringLiteral("  mark ") + describeChars(block.charFormat(), fallback));
    }
    return lines.join(u'\n');
}

} // namespace testsupport
