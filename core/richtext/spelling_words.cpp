/*
 * Splits text into the spans a spelling check should see. These are runs of letters, numbers and
 * marks, joined across an apostrophe only when a word character follows it. Runs holding a digit
 * are dropped, and so are runs inside an address-like chunk.
 */
#include "core/richtext/spelling_words.h"

namespace zentora {

namespace {

bool isApostrophe(QChar c) {
    return c == u'\'' || c == QChar(0x2019);
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// Words of an e-mail address, a web address or a path are not words of the language.
bool insideAddress(QStringView text, qsizetype start, qsizetype end) {
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    const QStringView chunk = text.sliced(start, end - start);
    return chunk.contains(u'@') || chunk.contains(u'/') || chunk.contains(u'\\');
}

} // namespace

QList<WordSpan> wordsToCheck(QStringView text) {
    QList<WordSpan> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (!isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool hasDigit = false;
        while (i < n) {
            if (isWordCharacter(text[i])) {
                hasDigit = hasDigit || text[i].isDigit();
                ++i;
            } else if (isApostrophe(text[i]) && i + 1 < n && isWordCharacter(text[i + 1])) {
                ++i;
            } else {
                break;
            }
        }
        if (!hasDigit && !insideAddress(text, start, i))
            words.append(WordSpan{start, i - start});
    }
    return words;
}

} // namespace zentora
