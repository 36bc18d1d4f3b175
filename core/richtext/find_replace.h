#pragma once

#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace zentora {

// Find and replace over a rich-text document, forward from the caret, as the editors'
// find and replace dialog drives it. The messages are the editor's own texts.
class FindReplace {
public:
    enum class Answer { Replace, Skip, Stop };

    struct Options {
        bool wholeWords = false;
        bool matchCase = false;
    };

    explicit FindReplace(QTextDocument* document) : document_(document) {}

    // The next match after the end of `from`'s selection; a null cursor when there is none.
    QTextCursor findNext(const QTextCursor& from, const QString& text, Options options) const;
    // Whether `selection` is exactly a match of `text`.
    bool isMatch(const QTextCursor& selection, const QString& text, Options options) const;
    // Replaces the selected match, keeping its character format; the result selects the
    // replacement.
    QTextCursor replace(const QTextCursor& match, const QString& replacement) const;
    // Walks every match after `from`, asking about each; returns how many were replaced and
    // leaves `from` on the last match seen.
    int replaceAll(QTextCursor& from, const QString& text, const QString& replacement,
                   Options options, const std::function<Answer(const QTextCursor&)>& ask) const;

    static QString notFoundMessage(const QString& text);
    static QString endOfReplaceMessage();
    static QString replaceQuestion();

private:
    QTextDocument* document_;
};

} // namespace zentora
