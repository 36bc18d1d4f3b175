#pragma once

#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace zentora {

// Replaces the content of `document` with the rich text in `rtf`. Damaged or hostile input
// gives whatever could be read before the damage; reading never fails.
void readRtf(QByteArrayView rtf, QTextDocument* document);

// The same for rich text that reached us as a string (a memo decoded from Windows-1252).
void readRtfText(const QString& rtf, QTextDocument* document);

} // namespace zentora
