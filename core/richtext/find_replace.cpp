/*
 * Searches and replaces in a QTextDocument, going forward only. findNext starts after the given
 * cursor's selection, replace swaps one match while keeping its formatting, and replaceAll repeats
 * the two while asking a callback about each match. The document pointer is held, not owned.
 */
#include "core/richtext/find_replace.h"

namespace zentora {

namespace {

// Empty options give a case-insensitive search that also matches inside words.
QTextDocument::FindFlags flagsFor(FindReplace::Options options) {
    QTextDocument::FindFlags flags;
    if (options.wholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

} // namespace

QTextCursor FindReplace::findNext(const QTextCursor& from, const QString& text,
                                  Options options) const {
    // An empty search text finds nothing rather than matching everywhere.
    if (text.isEmpty())
        return {};
    // Starting at the selection end keeps the current match from being found again. A null cursor
    // searches from the start of the document.
    const int start = from.isNull() ? 0 : from.selectionEnd();
    return document_->find(text, start, flagsFor(options));
}

bool FindReplace::isMatch(const QTextCursor& selection, const QString& text,
                          Options options) const {
    if (selection.isNull() || !selection.hasSelection() || text.isEmpty())
        return false;
    // Searches from the selection start and accepts only a match with exactly the same bounds, so
    // a selection that merely contains the text is not a match.
    const QTextCursor found = document_->find(text, selection.selectionStart(), flagsFor(options));
    return !found.isNull() && found.selectionStart() == selection.selectionStart() &&
           found.selectionEnd() == selection.selectionEnd();
}

QTextCursor FindReplace::replace(const QTextCursor& match, const QString& replacement) const {
    QTextCursor first(document_);
    // charFormat gives the format of the character before the position, so start + 1 reads the
    // first character of the match.
    first.setPosition(match.selectionStart() + 1);
    const QTextCharFormat format = first.charFormat();
    QTextCursor edit = match;
    const int start = edit.selectionStart();
    // A single edit block, so one undo reverses the whole replacement.
    edit.beginEditBlock();
    edit.insertText(replacement, format);
    edit.endEditBlock();
    edit.setPosition(start);
    edit.setPosition(start + static_cast<int>(replacement.size()), QTextCursor::KeepAnchor);
    return edit;
}

int FindReplace::replaceAll(QTextCursor& from, const QString& text, const QString& replacement,
                            Options options,
                            const std::function<Answer(const QTextCursor&)>& ask) const {
    int replaced = 0;
    for (QTextCursor match = findNext(from, text, options); !match.isNull();
         match = findNext(from, text, options)) {
        // from follows each match, so after a skipped match the search resumes just past it.
        from = match;
        const Answer answer = ask(match);
        if (answer == Answer::Stop)
            break;
        if (answer == Answer::Replace) {
            // After a replacement the search resumes after the inserted text, so replacing "a"
            // with "aa" does not find its own output again.
            from = replace(match, replacement);
            ++replaced;
        }
    }
    return replaced;
}

QString FindReplace::notFoundMessage(const QString& text) {
    return QStringLiteral("No more instances of \"%1\" could be found").arg(text);
}

QString FindReplace::endOfReplaceMessage() {
    return QStringLiteral("End of search && replace");
}

QString FindReplace::replaceQuestion() {
    return QStringLiteral("Replace ?");
}

} // namespace zentora
