#include "core/reports/interpretation_text.h"

#include "core/richtext/memo_text.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextDocument>

namespace zentora {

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

std::unique_ptr<QTextDocument> InterpretationDocument(const QString& memo,
                                                      const QString& fontFamily) {
    auto document = std::make_unique<QTextDocument>();
    QFont font(fontFamily);
    font.setPointSizeF(10);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    if (memo.trimmed().isEmpty())
        return document;
    if (!isRtfText(memo)) {
        document->setPlainText(memo);
        return document;
    }
    loadMemoText(memo, document.get());
    if (IsDamagedRtf(memo, *document)) {
        document->clear();
        document->setPlainText(RtfPlainWords(memo));
    }
    return document;
}

} // namespace zentora
