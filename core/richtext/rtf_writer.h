#pragma once

#include <QByteArray>

class QTextDocument;

namespace zentora {

// The document as compact rich text in the dialect the Windows rich-text control, WordPad
// and LibreOffice read: Windows-1252 with Unicode escapes, lists as \pn groups.
QByteArray writeRtf(const QTextDocument& document);

} // namespace zentora
