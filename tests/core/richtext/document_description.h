#pragma once

#include <QString>

class QTextDocument;

namespace testsupport {

// One line per paragraph and per run with every property the rich-text codec keeps, so
// two documents compare as text and a difference shows where it is.
QString describeDocument(const QTextDocument& document);

} // namespace testsupport
