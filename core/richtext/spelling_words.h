#pragma once

#include <QList>
#include <QStringView>

namespace zentora {

struct WordSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const WordSpan&) const = default;
};

// The words of `text` worth a spelling check: runs of letters with inner apostrophes.
// Tokens holding digits ("4kHz", "2nd") are measurements or codes and are left alone.
QList<WordSpan> wordsToCheck(QStringView text);

} // namespace zentora
