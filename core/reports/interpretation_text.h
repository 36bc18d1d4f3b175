#pragma once

#include <QString>

#include <memory>

class QTextDocument;

namespace zentora {

// The interpretation memo as a document to print: rich text as written, plain text as it is,
// and rich text too damaged to read as the plain words it holds. Text without a font of its
// own prints in the report font at 10 pt.
// Formatting that cannot fit a band `widthMm` wide is brought inside it (see FitToBand).
std::unique_ptr<QTextDocument>
InterpretationDocument(const QString& memo, const QString& fontFamily, double widthMm = 180);

// Brings formatting that valid rich text may carry but no band can hold back within reach, so
// every word prints: margins and indents leave the text at least a third of the width and
// never start left of the band, fonts stay between 4 and 72 points, spacing above, below and
// between lines stays under an inch.
void FitToBand(QTextDocument& document, double widthMm);

// Whether rich text is too damaged to trust: unbalanced groups, or nothing readable.
bool IsDamagedRtf(const QString& memo, const QTextDocument& read);
// The words of rich text without its control words and groups.
QString RtfPlainWords(const QString& rtf);

} // namespace zentora
