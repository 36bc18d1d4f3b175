/*
 * Bridges memo strings and QTextDocument: the default font, rich-text detection, and reading and
 * writing through the RTF reader and writer.
 */
#include "core/richtext/memo_text.h"

#include "core/richtext/rtf_reader.h"
#include "core/richtext/rtf_writer.h"

#include <QTextDocument>

namespace zentora {

QFont defaultMemoFont() {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(10);
    font.setStyleHint(QFont::Serif);
    return font;
}

bool isRtfText(const QString& memo) {
    // Leading whitespace is ignored.
    return QStringView(memo).trimmed().startsWith(u"{\\rtf");
}

void loadMemoText(const QString& memo, QTextDocument* document) {
    readRtfText(memo, document);
}

QString memoTextFromDocument(const QTextDocument& document) {
    if (document.isEmpty())
        return {};
    // Each byte of the writer's output becomes one character.
    return QString::fromLatin1(writeRtf(document));
}

} // namespace zentora
