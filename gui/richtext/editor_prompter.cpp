/*
 * Shows the rich-text editor's errors, information and questions as Qt message boxes titled with
 * the application's display name, through one function-local static instance.
 */
#include "gui/richtext/editor_prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace zentora::gui {

namespace {

class MessageBoxPrompter : public EditorPrompter {
public:
    void error(QWidget* parent, const QString& text) override {
        // Errors beep before the critical box opens; information does not.
        QApplication::beep();
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
    }

    void information(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
    }

    Answer question(QWidget* parent, const QString& text, bool withCancel) override {
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        // Cancel is offered only when withCancel is set.
        if (withCancel)
            buttons |= QMessageBox::Cancel;
        switch (
            QMessageBox::question(parent, QApplication::applicationDisplayName(), text, buttons)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // Any other result, such as Cancel or a box closed with Escape, maps to Cancel.
        default:
            return Answer::Cancel;
        }
    }
};

} // namespace

// The static is built on the first call, and the same instance is returned every time.
EditorPrompter& messageBoxPrompter() {
    static MessageBoxPrompter prompter;
    return prompter;
}

} // namespace zentora::gui
