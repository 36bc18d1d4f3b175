#pragma once

#include <QHash>
#include <QPointer>
#include <QTextCursor>

namespace zentora {

class SpellChecker;

// One pass of the spell-check dialog over a document: finds each misspelt word in turn
// and applies the user's choice. Changes are ordinary edits, so the editor can undo them.
class SpellCheckSession {
public:
    SpellCheckSession(QTextDocument* document, SpellChecker* checker);

    // Moves to the next misspelt word, applying earlier "change all" choices on the way.
    // False when the end of the document is reached.
    bool next();
    QTextCursor current() const { return current_; }
    QString word() const { return current_.selectedText(); }
    QStringList suggestions() const;

    void change(const QString& replacement);
    void changeAll(const QString& replacement);
    void ignore();
    void ignoreAll();
    // False when the learning file could not be written (see SpellChecker::errorText()).
    bool add();
    // Why the last add failed.
    QString checkerError() const;

private:
    void replaceCurrent(const QString& replacement);

    QTextDocument* document_;
    QPointer<SpellChecker> checker_;
    int position_ = 0;
    QTextCursor current_;
    QHash<QString, QString> changeAll_;
};

} // namespace zentora
