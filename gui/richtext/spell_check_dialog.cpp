/*
 * Runs a spell check one word at a time. The dialog wraps a SpellCheckSession over the document,
 * and each button passes one action to that session and then calls advance(), which asks the
 * session for the next word. showCurrent() fills the word, the suggestion list and the change-to
 * box from the session, then emits wordSelected with the session's cursor so the host can select
 * the word. start() fetches the first word; without it the fields stay empty.
 */
#include "gui/richtext/spell_check_dialog.h"

#include "core/app/prompter.h"
#include "core/richtext/spell_checker.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentora::gui {

SpellCheckDialog::SpellCheckDialog(QTextDocument* document, SpellChecker* checker,
                                   Prompter& prompter, QWidget* parent)
    : QDialog(parent), session_(document, checker), prompter_(prompter), word_(new QLineEdit(this)),
      changeTo_(new QLineEdit(this)), suggestions_(new QListWidget(this)) {
    setWindowTitle(tr("Spell check"));
    word_->setReadOnly(true);
    word_->setObjectName(QStringLiteral("notInDictionaryLineEdit"));
    changeTo_->setObjectName(QStringLiteral("changeToLineEdit"));
    suggestions_->setObjectName(QStringLiteral("suggestionsListWidget"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Not in dictionary:"), this), 0, 0);
    grid->addWidget(word_, 0, 1);
    grid->addWidget(new QLabel(tr("Change to:"), this), 1, 0);
    grid->addWidget(changeTo_, 1, 1);
    grid->addWidget(new QLabel(tr("Suggestions:"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(suggestions_, 2, 1);

    auto* buttons = new QVBoxLayout;
    const auto addButton = [&](const QString& text, const char* name,
                               void (SpellCheckDialog::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    addButton(tr("&Ignore"), "ignorePushButton", &SpellCheckDialog::ignore);
    addButton(tr("I&gnore All"), "ignoreAllPushButton", &SpellCheckDialog::ignoreAll);
    // Change is the default button, so pressing Enter applies whatever the change-to box holds.
    addButton(tr("&Change"), "changePushButton", &SpellCheckDialog::change)->setDefault(true);
    addButton(tr("Change A&ll"), "changeAllPushButton", &SpellCheckDialog::changeAll);
    addButton(tr("&Add"), "addPushButton", &SpellCheckDialog::add);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closePushButton"));
    // Close rejects the dialog, while reaching the last word accepts it in advance(), so the two
    // endings return different results.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // Picking a suggestion copies it into the change-to box, so Change uses either the chosen
    // suggestion or whatever was typed into the box afterwards.
    connect(suggestions_, &QListWidget::currentTextChanged, changeTo_, &QLineEdit::setText);
    // The click before a double-click has already made the item current and copied it, so this
    // changes the word to the clicked suggestion.
    connect(suggestions_, &QListWidget::itemDoubleClicked, this, &SpellCheckDialog::change);
}

QString SpellCheckDialog::completeMessage() {
    return tr("The spelling check is complete.");
}

bool SpellCheckDialog::start() {
    if (!session_.next()) {
        prompter_.inform(completeMessage());
        return false;
    }
    showCurrent();
    return true;
}

QString SpellCheckDialog::currentWord() const {
    return session_.word();
}

void SpellCheckDialog::showCurrent() {
    word_->setText(session_.word());
    suggestions_->clear();
    const QStringList suggestions = session_.suggestions();
    suggestions_->addItems(suggestions);
    // Selecting row 0 fires currentTextChanged, which puts the first suggestion in the change-to
    // box. With no suggestions the box gets the word itself, so pressing Change without typing
    // replaces the word with itself.
    if (!suggestions.isEmpty())
        suggestions_->setCurrentRow(0);
    else
        changeTo_->setText(session_.word());
    emit wordSelected(session_.current());
}

// Every action ends here. When no word is left, the completion message is shown and the dialog
// closes as accepted.
void SpellCheckDialog::advance() {
    if (session_.next()) {
        showCurrent();
        return;
    }
    prompter_.inform(completeMessage());
    accept();
}

void SpellCheckDialog::ignore() {
    session_.ignore();
    advance();
}

void SpellCheckDialog::ignoreAll() {
    session_.ignoreAll();
    advance();
}

void SpellCheckDialog::change() {
    session_.change(changeTo_->text());
    advance();
}

void SpellCheckDialog::changeAll() {
    session_.changeAll(changeTo_->text());
    advance();
}

void SpellCheckDialog::add() {
    // A failed add beeps and shows the checker's error, but the check still moves on to the next
    // word.
    if (!session_.add()) {
        // The word is accepted for this session even though the file refused it.
        prompter_.beep();
        prompter_.error(session_.checkerError());
    }
    advance();
}

} // namespace zentora::gui
