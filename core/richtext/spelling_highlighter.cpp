/*
 * Ties a SpellChecker to a document's highlighter. Each block is split into words by wordsToCheck,
 * and every word the checker rejects gets a red spell-check underline. Swapping the checker,
 * toggling checking, or the checker's wordsChanged signal all lead to a rehighlight.
 */
#include "core/richtext/spelling_highlighter.h"

#include "core/richtext/spell_checker.h"
#include "core/richtext/spelling_words.h"

namespace zentora {

SpellingHighlighter::SpellingHighlighter(QTextDocument* document, SpellChecker* checker)
    : QSyntaxHighlighter(document) {
    setSpellChecker(checker);
}

void SpellingHighlighter::setSpellChecker(SpellChecker* checker) {
    // The old checker's connections to this highlighter are dropped first, so a replaced checker's
    // wordsChanged no longer triggers a rehighlight here.
    if (checker_)
        disconnect(checker_, nullptr, this, nullptr);
    checker_ = checker;
    if (checker_)
        connect(checker_, &SpellChecker::wordsChanged, this, &SpellingHighlighter::rehighlight);
    if (checking_)
        rehighlight();
}

void SpellingHighlighter::setChecking(bool on) {
    if (checking_ == on)
        return;
    checking_ = on;
    rehighlight();
}

void SpellingHighlighter::highlightBlock(const QString& text) {
    // Returning without setting formats also clears earlier marks, so a rehighlight after checking
    // is turned off removes every underline.
    if (!checking_ || !checker_ || !checker_->isReady())
        return;
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    for (const WordSpan& span : wordsToCheck(text)) {
        if (!checker_->isCorrect(text.mid(span.start, span.length)))
            setFormat(static_cast<int>(span.start), static_cast<int>(span.length), mark);
    }
}

} // namespace zentora
