#pragma once

#include <QString>

class QWidget;

namespace zentora::gui {

// The questions and messages of the rich-text editor and its dialogs, so that tests can
// answer them.
class EditorPrompter {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~EditorPrompter() = default;
    virtual void error(QWidget* parent, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& text) = 0;
    // Yes and No, and Cancel when `withCancel` is set.
    virtual Answer question(QWidget* parent, const QString& text, bool withCancel) = 0;
};

// Message boxes titled with the application's name.
EditorPrompter& messageBoxPrompter();

} // namespace zentora::gui
