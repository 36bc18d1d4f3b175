#pragma once

#include <QString>

#include <memory>

class QTextDocument;

namespace zentora {

// The interpretation memo as a document to print: rich text as written, plain text as it is,
// and rich text too damaged to read as the plain words it holds. Text without a font of its
// own prints in the report font at 10 pt.
std::unique_ptr<QTextDocument> InterpretationDocument(const QString& memo,
                                                      const QString& fontFamily);

// Whether rich text is too damaged to trust: unbalanced groups, or nothing readable.
bool IsDamagedRtf(const QString& memo, const QTextDocument& read);
// The words of rich text without its control words and groups.
QString RtfPlainWords(const QString& rtf);

} // namespace zentora
