#pragma once

#include <QFont>
#include <QString>

class QTextDocument;

namespace zentora {

// New or empty interpretations and paragraphs start in this font. Where Times New Roman is
// not installed the name is kept (other workstations open the text in it) and the font
// system draws it with its closest match.
QFont defaultMemoFont();

// Whether a memo holds rich text rather than plain text.
bool isRtfText(const QString& memo);

// Fills `document` from a memo: rich text when it is one, otherwise plain text.
void loadMemoText(const QString& memo, QTextDocument* document);

// The memo text for `document`: empty for an empty document, otherwise rich text.
QString memoTextFromDocument(const QTextDocument& document);

} // namespace zentora
