/*
 * Shows the program's prompts as Qt dialogs: message boxes for questions and notices, and
 * TFrmPassWord for typed passwords. PromptParent picks the window each box sits over. The kButtons
 * table translates button flags both ways, into the box's buttons and back from its result.
 * MakePasswordBox sets up masked entry boxes, both here and for the set-password window.
 */
#include "gui/app/widget_prompter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    // None, and any value outside the listed cases, gives no icon.
    return QMessageBox::NoIcon;
}

constexpr std::pair<PromptButton, QMessageBox::StandardButton> kButtons[] = {
    {PromptButton::Ok, QMessageBox::Ok},
    {PromptButton::Cancel, QMessageBox::Cancel},
    {PromptButton::Yes, QMessageBox::Yes},
    {PromptButton::No, QMessageBox::No},
};

} // namespace

QWidget* PromptParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // The window system may not have activated any window yet (or a menu just closed): the
    // box still belongs over the window the user works in, the top modal one first.
    QWidget* main = nullptr;
    // Hidden windows, popups and tooltips are skipped. The first visible modal window wins at
    // once; otherwise the last main window found is used, and failing that the first visible
    // window. With nothing visible the result is null.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowType() == Qt::Popup ||
            widget->windowType() == Qt::ToolTip)
            continue;
        if (widget->isModal())
            return widget;
        if (!main || qobject_cast<QMainWindow*>(widget))
            main = widget;
    }
    return main;
}

PromptButton WidgetPrompter::ask(const Prompt& prompt) {
    QMessageBox box(PromptParent());
    box.setIcon(boxIcon(prompt.icon));
    box.setWindowTitle(prompt.caption.isEmpty() ? QStringLiteral("Zentora") : prompt.caption);
    box.setText(prompt.text);
    QMessageBox::StandardButtons buttons;
    for (auto [ours, theirs] : kButtons)
        if (prompt.buttons & static_cast<unsigned>(ours))
            buttons |= theirs;
    // A prompt with no button flags still gets an Ok button.
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    for (auto [ours, theirs] : kButtons)
        if (prompt.defaultButton == ours)
            box.setDefaultButton(theirs);
    const int result = box.exec();
    for (auto [ours, theirs] : kButtons)
        if (result == theirs)
            return ours;
    // A result outside the table maps to Cancel when the prompt offered Cancel, and to No
    // otherwise.
    return (prompt.buttons & static_cast<unsigned>(PromptButton::Cancel)) ? PromptButton::Cancel
                                                                          : PromptButton::No;
}

std::optional<QString> WidgetPrompter::askPassword(const PasswordPrompt& prompt) {
    TFrmPassWord dialog(prompt, PromptParent());
    // Any way the dialog ends other than accept, Escape included, yields no value.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.typed();
}

void WidgetPrompter::beep() {
    QApplication::beep();
}

void MakePasswordBox(QLineEdit* box, int maxLength, bool upperCase) {
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(maxLength);
    if (upperCase) {
        // textEdited fires only on the user's own typing, so the setText below does not trigger
        // this handler again. The cursor is put back because setText moves it to the end. Typing
        // "a" in the middle of "XY" leaves "XAY" with the cursor after the A.
        QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                const int cursor = box->cursorPosition();
                box->setText(upper);
                box->setCursorPosition(cursor);
            }
        });
    }
}

TFrmPassWord::TFrmPassWord(const PasswordPrompt& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FrmPassWord"));
    setWindowTitle(prompt.caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt.label, this);
    label->setObjectName(QStringLiteral("LblPassword"));
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("EdtPassword"));
    MakePasswordBox(box_, prompt.maxLength, prompt.upperCase);
    layout->addWidget(label);
    layout->addWidget(box_);
    // Enter accepts the dialog whatever the box holds, even when it is empty.
    connect(box_, &QLineEdit::returnPressed, this, &QDialog::accept);
    box_->setFocus();
}

QString TFrmPassWord::typed() const {
    return box_->text();
}

} // namespace zentora::gui
