#pragma once

#include "core/app/prompter.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QWidget;

namespace zentora::gui {

// The window a message box belongs over: the active modal window, the active window, else the
// visible main window (message boxes are centred on it, never left to float on the screen).
QWidget* PromptParent();

// Message boxes and the password prompt as modal windows over the active window.
class WidgetPrompter : public Prompter {
public:
    PromptButton ask(const Prompt& prompt) override;
    std::optional<QString> askPassword(const PasswordPrompt& prompt) override;
    void beep() override;
};

// A masked one-line box that types upper case and stops at its length; Enter confirms.
class PasswordLineEdit;

// The password prompt: caption and label of the level, one masked box, Enter closes it.
class TFrmPassWord : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPassWord(const PasswordPrompt& prompt, QWidget* parent = nullptr);
    QString typed() const;
    QLineEdit* passwordBox() const { return box_; }

private:
    QLineEdit* box_;
};

// Makes a line edit a password box: masked, upper case, at most maxLength characters.
void MakePasswordBox(QLineEdit* box, int maxLength, bool upperCase);

} // namespace zentora::gui
