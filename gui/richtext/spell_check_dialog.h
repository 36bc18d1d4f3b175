#pragma once

#include "core/richtext/spell_check_session.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zentora {
class Prompter;
} // namespace zentora

namespace zentora::gui {

// The spell-check dialog over a document: one misspelt word at a time with suggestions,
// and Ignore, Ignore All, Change, Change All and Add.
class SpellCheckDialog : public QDialog {
    Q_OBJECT

public:
    SpellCheckDialog(QTextDocument* document, SpellChecker* checker, Prompter& prompter,
                     QWidget* parent = nullptr);

    // Moves to the first misspelt word; false (with the closing message shown) when there
    // is none.
    bool start();
    QString currentWord() const;

    static QString completeMessage();

signals:
    // The word being asked about, for the host editor to select and show.
    void wordSelected(const QTextCursor& cursor);

private:
    void advance();
    void showCurrent();
    void ignore();
    void ignoreAll();
    void change();
    void changeAll();
    void add();

    SpellCheckSession session_;
    Prompter& prompter_;
    QLineEdit* word_;
    QLineEdit* changeTo_;
    QListWidget* suggestions_;
};

} // namespace zentora::gui
