#pragma once

#include "core/richtext/find_replace.h"

#include <QPointer>
#include <QTextEdit>
#include <QWidget>

class QAction;
class QActionGroup;
class QFontComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QToolBar;

namespace zentora {
class Prompter;
class SpellChecker;
class SpellingHighlighter;
} // namespace zentora

namespace zentora::gui {

class FindReplaceDialog;

// The text area of the editor: rich text on the clipboard travels as RTF too, so text
// copied to and from word processors keeps its formatting.
class RichTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit RichTextEdit(QWidget* parent = nullptr);

    // The context menu: "Cut", "Copy", "Paste", "Undo" and "Find && Replace".
    QMenu* createEditorMenu(QWidget* parent);

signals:
    void findReplaceRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The word processor of interpretations and stored paragraphs: tool bar, text area with
// live spelling, and the "Line: ... Col: ..." status line. The text goes in and out as the
// memo text the tables store.
class RichTextEditor : public QWidget {
    Q_OBJECT

public:
    explicit RichTextEditor(QWidget* parent = nullptr);
    ~RichTextEditor() override;

    // Empty or new text starts in the default memo font with the caret at the start;
    // existing text puts the caret at its end.
    void setMemoText(const QString& memo);
    QString memoText() const;
    // Pastes a stored paragraph's rich text at the caret.
    void insertMemoText(const QString& memo);

    void setReadOnly(bool readOnly);
    bool isModified() const;

    void setSpellChecker(SpellChecker* checker);
    void setLiveSpelling(bool on);
    bool liveSpelling() const;
    // Messages and questions go to the application prompter unless one is set here.
    void setPrompter(Prompter* prompter);

    RichTextEdit* textEdit() const { return edit_; }
    // Formatting tools on the first row, commands (spelling, undo, find, paragraphs, help) on
    // the second, so that no tool hides behind an overflow button.
    QToolBar* toolBar() const { return toolBar_; }
    QToolBar* commandBar() const { return commandBar_; }
    QString statusText() const;
    FindReplaceDialog* findReplaceDialog();
    static QString helpFileName();

public slots:
    void checkSpelling();
    void showFindReplace();
    void findNext();
    void replace();
    void replaceAll();

signals:
    // "Insert a paragraph": the host opens the paragraph library and calls insertMemoText().
    void insertParagraphRequested();
    void helpRequested(const QString& helpFile);

private:
    void buildToolBar();
    QAction* addToggle(const QString& text, const char* name, const QString& icon,
                       const QKeySequence& shortcut);
    void startNewText();
    void mergeFormat(const QTextCharFormat& format);
    void chooseFont();
    void toggleBullets();
    void updateControls();
    void updateStatus();
    void showNotFound(const QString& text, bool afterReplaceAll);
    Prompter& prompter() const;

    QToolBar* toolBar_;
    QToolBar* commandBar_;
    RichTextEdit* edit_;
    QLabel* status_;
    QFontComboBox* fontBox_;
    QSpinBox* sizeBox_;
    QAction* bold_;
    QAction* italic_;
    QAction* underline_;
    QAction* alignLeft_;
    QAction* alignCenter_;
    QAction* alignRight_;
    QAction* bullets_;
    QAction* spellCheck_;
    QAction* undo_;
    QAction* findReplace_;
    QAction* insertParagraph_;
    QAction* help_;
    QAction* fontDialog_;
    QPointer<FindReplaceDialog> findDialog_;
    QPointer<SpellChecker> checker_;
    SpellingHighlighter* highlighter_;
    Prompter* prompter_ = nullptr;
    bool updating_ = false;
};

} // namespace zentora::gui
