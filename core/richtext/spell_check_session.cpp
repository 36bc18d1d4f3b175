/*
 * Walks a document from position_ onwards, using wordsToCheck to split each block and the
 * SpellChecker to test each word, and leaves the first misspelt one selected in current_. The
 * dialog then calls one of change, changeAll, ignore, ignoreAll or add, each moving position_ past
 * the word, and calls next again. Words recorded by changeAll are replaced automatically when
 * later occurrences turn up.
 */
#include "core/richtext/spell_check_session.h"

#include "core/richtext/spell_checker.h"
#include "core/richtext/spelling_words.h"

#include <QTextBlock>
#include <QTextDocument>

namespace zentora {

SpellCheckSession::SpellCheckSession(QTextDocument* document, SpellChecker* checker)
    : document_(document), checker_(checker) {}

bool SpellCheckSession::next() {
    current_ = QTextCursor();
    if (!checker_ || !checker_->isReady())
        return false;
    // Restarts after each automatic "change all" replacement, since the block changed.
    for (bool replaced = true; replaced;) {
        replaced = false;
        for (QTextBlock block = document_->findBlock(position_); block.isValid() && !replaced;
             block = block.next()) {
            const QString text = block.text();
            for (const WordSpan& span : wordsToCheck(text)) {
                const int start = block.position() + static_cast<int>(span.start);
                // Words starting before position_ were handled already; after a replacement the
                // block is rescanned from its start, and this skips them.
                if (start < position_)
                    continue;
                const QString word = text.mid(span.start, span.length);
                if (checker_->isCorrect(word))
                    continue;
                QTextCursor cursor(document_);
                cursor.setPosition(start);
                cursor.setPosition(start + static_cast<int>(span.length), QTextCursor::KeepAnchor);
                if (const auto it = changeAll_.constFind(word); it != changeAll_.constEnd()) {
                    current_ = cursor;
                    replaceCurrent(*it);
                    current_ = QTextCursor();
                    replaced = true;
                    break;
                }
                current_ = cursor;
                return true;
            }
        }
    }
    // Every word starts before this position, so later calls return false without a match.
    position_ = document_->characterCount();
    return false;
}

QStringList SpellCheckSession::suggestions() const {
    return checker_ && !current_.isNull() ? checker_->suggestions(word()) : QStringList();
}

// Takes the format of the word's first character (charFormat reads the character before the
// cursor) so the replacement keeps it, and wraps the insert in one edit block so it undoes as one
// step; position_ then points just after the new text.
void SpellCheckSession::replaceCurrent(const QString& replacement) {
    QTextCursor first(document_);
    first.setPosition(current_.selectionStart() + 1);
    const QTextCharFormat format = first.charFormat();
    current_.beginEditBlock();
    current_.insertText(replacement, format);
    current_.endEditBlock();
    position_ = current_.position();
}

void SpellCheckSession::change(const QString& replacement) {
    if (!current_.isNull())
        replaceCurrent(replacement);
}

void SpellCheckSession::changeAll(const QString& replacement) {
    if (current_.isNull())
        return;
    changeAll_.insert(word(), replacement);
    replaceCurrent(replacement);
}

void SpellCheckSession::ignore() {
    if (!current_.isNull())
        position_ = current_.selectionEnd();
}

void SpellCheckSession::ignoreAll() {
    if (current_.isNull() || !checker_)
        return;
    checker_->ignoreAll(word());
    position_ = current_.selectionEnd();
}

bool SpellCheckSession::add() {
    // Nothing selected counts as success, so the dialog shows no error.
    if (current_.isNull() || !checker_)
        return true;
    position_ = current_.selectionEnd();
    return checker_->addWord(word());
}

} // namespace zentora

namespace zentora {

QString SpellCheckSession::checkerError() const {
    return checker_ ? checker_->errorText() : QString();
}

} // namespace zentora
