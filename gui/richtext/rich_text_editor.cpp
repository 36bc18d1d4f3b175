/*
 * RichTextEdit is a QTextEdit that copies and pastes RTF under two MIME names and has its own
 * context menu. RichTextEditor puts it under a formatting toolbar and a command bar, above a
 * status line that shows the caret's visual line and column, and attaches a spelling highlighter
 * to its document. Memo text goes in through loadMemoText and comes out through
 * memoTextFromDocument. updateControls copies the caret's format into the controls with updating_
 * set, so the font and size boxes do not write it back. A dialog, made once, drives findNext,
 * replace and replaceAll through FindReplace, and messages go to the injected prompter or to the
 * application's.
 */
#include "gui/richtext/rich_text_editor.h"

#include "core/app/prompter.h"
#include "core/richtext/memo_text.h"
#include "core/richtext/rtf_reader.h"
#include "core/richtext/rtf_writer.h"
#include "core/richtext/spell_checker.h"
#include "core/richtext/spelling_highlighter.h"
#include "gui/richtext/find_replace_dialog.h"
#include "gui/richtext/spell_check_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFontComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zentora::gui {

namespace {

// Both RTF MIME names are written on copy and accepted on paste.
const QString kRtfMime = QStringLiteral("text/rtf");
const QString kApplicationRtfMime = QStringLiteral("application/rtf");

// The first entry of the FontFamilies property is used; with no entry or an empty name the
// fallback's family is returned.
QString familyOf(const QTextCharFormat& format, const QFont& fallback) {
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return fallback.family();
}

// A document to carry rich text between the editor and the clipboard or a stored paragraph.
void readIntoScratch(const QByteArray& rtf, const QFont& font, QTextDocument* scratch) {
    // The default font is set before reading, so text without a font of its own takes the editor's
    // font.
    scratch->setDefaultFont(font);
    readRtf(rtf, scratch);
}

} // namespace

RichTextEdit::RichTextEdit(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("richTextEdit"));
    // Tab inserts a tab character instead of moving focus.
    setTabChangesFocus(false);
}

QMenu* RichTextEdit::createEditorMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Enabled states are worked out when the menu is built, from the selection, read-only mode,
    // paste availability and the undo stack.
    const bool selection = textCursor().hasSelection();
    QAction* cut = menu->addAction(tr("Cut"), this, &QTextEdit::cut);
    cut->setEnabled(selection && !isReadOnly());
    menu->addAction(tr("Copy"), this, &QTextEdit::copy)->setEnabled(selection);
    menu->addAction(tr("Paste"), this, &QTextEdit::paste)->setEnabled(!isReadOnly() && canPaste());
    menu->addAction(tr("Undo"), this, &QTextEdit::undo)
        ->setEnabled(!isReadOnly() && document()->isUndoAvailable());
    // Find && Replace is always enabled and only emits the signal; RichTextEditor opens the
    // dialog.
    menu->addAction(tr("Find && Replace"), this, &RichTextEdit::findReplaceRequested);
    return menu;
}

void RichTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createEditorMenu(this);
    // WA_DeleteOnClose frees each menu when it closes; otherwise every right-click would leave a
    // menu parented to the editor.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMimeData* RichTextEdit::createMimeDataFromSelection() const {
    // The formats QTextEdit already provides are kept and RTF is added. The selection is first
    // copied into a scratch document with the editor's default font, so writeRtf sees only the
    // selected fragment.
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    QTextDocument scratch;
    scratch.setDefaultFont(document()->defaultFont());
    QTextCursor(&scratch).insertFragment(textCursor().selection());
    const QByteArray rtf = writeRtf(scratch);
    data->setData(kRtfMime, rtf);
    data->setData(kApplicationRtfMime, rtf);
    return data;
}

bool RichTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(kRtfMime) || source->hasFormat(kApplicationRtfMime) ||
           QTextEdit::canInsertFromMimeData(source);
}

void RichTextEdit::insertFromMimeData(const QMimeData* source) {
    // text/rtf is preferred over application/rtf.
    const QString format = source->hasFormat(kRtfMime)              ? kRtfMime
                           : source->hasFormat(kApplicationRtfMime) ? kApplicationRtfMime
                                                                    : QString();
    // Without RTF, or when rich text is refused, the base class pastes as usual.
    if (format.isEmpty() || !acceptRichText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QTextDocument scratch;
    readIntoScratch(source->data(format), document()->defaultFont(), &scratch);
    textCursor().insertFragment(QTextDocumentFragment(&scratch));
    ensureCursorVisible();
}

// buildToolBar creates undo_ and the other actions, so it must run before the connections below
// use them.
RichTextEditor::RichTextEditor(QWidget* parent)
    : QWidget(parent), toolBar_(new QToolBar(this)), commandBar_(new QToolBar(this)),
      edit_(new RichTextEdit(this)), status_(new QLabel(this)), fontBox_(new QFontComboBox(this)),
      sizeBox_(new QSpinBox(this)),
      highlighter_(new SpellingHighlighter(edit_->document(), nullptr)) {
    setObjectName(QStringLiteral("richTextEditor"));
    toolBar_->setObjectName(QStringLiteral("richTextToolBar"));
    commandBar_->setObjectName(QStringLiteral("richTextCommandBar"));
    status_->setObjectName(QStringLiteral("statusLabel"));
    fontBox_->setObjectName(QStringLiteral("fontComboBox"));
    sizeBox_->setObjectName(QStringLiteral("sizeSpinBox"));
    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(toolBar_);
    layout->addWidget(commandBar_);
    layout->addWidget(edit_, 1);
    // Narrower than its tools, a bar would hide some behind its overflow button.
    setMinimumWidth(std::max(toolBar_->sizeHint().width(), commandBar_->sizeHint().width()));
    layout->addWidget(status_);

    connect(edit_, &QTextEdit::currentCharFormatChanged, this, &RichTextEditor::updateControls);
    connect(edit_, &QTextEdit::cursorPositionChanged, this, &RichTextEditor::updateControls);
    // The Undo action follows the document's undo state; it starts disabled because no signal
    // arrives before the first edit.
    connect(edit_, &QTextEdit::undoAvailable, undo_, &QAction::setEnabled);
    connect(edit_, &RichTextEdit::findReplaceRequested, this, &RichTextEditor::showFindReplace);
    undo_->setEnabled(false);
    // Loading empty memo text starts a new document in the default memo font with the modified
    // flag cleared.
    setMemoText(QString());
}

RichTextEditor::~RichTextEditor() = default;

QAction* RichTextEditor::addToggle(const QString& text, const char* name, const QString& icon,
                                   const QKeySequence& shortcut) {
    QAction* action = toolBar_->addAction(QIcon::fromTheme(icon), text);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setToolTip(text);
    // Actions with a shortcut are also added to the editor with WidgetWithChildrenShortcut, so
    // Ctrl+B and similar keys work only while focus is inside the editor; actions without one can
    // only be clicked.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    return action;
}

void RichTextEditor::buildToolBar() {
    toolBar_->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    commandBar_->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    fontBox_->setToolTip(tr("Font name"));
    fontBox_->setMinimumContentsLength(14);
    toolBar_->addWidget(fontBox_);
    sizeBox_->setRange(1, 1638);
    sizeBox_->setToolTip(tr("Font size"));
    toolBar_->addWidget(sizeBox_);
    fontDialog_ = toolBar_->addAction(QIcon::fromTheme(QStringLiteral("preferences-desktop-font")),
                                      tr("Font..."), this, &RichTextEditor::chooseFont);
    fontDialog_->setObjectName(QStringLiteral("fontDialogAction"));
    toolBar_->addSeparator();

    bold_ =
        addToggle(tr("Bold"), "boldAction", QStringLiteral("format-text-bold"), QKeySequence::Bold);
    italic_ = addToggle(tr("Italic"), "italicAction", QStringLiteral("format-text-italic"),
                        QKeySequence::Italic);
    underline_ = addToggle(tr("Underline"), "underlineAction",
                           QStringLiteral("format-text-underline"), QKeySequence::Underline);
    toolBar_->addSeparator();
    alignLeft_ =
        addToggle(tr("Align left"), "alignLeftAction", QStringLiteral("format-justify-left"), {});
    alignCenter_ =
        addToggle(tr("Center"), "alignCenterAction", QStringLiteral("format-justify-center"), {});
    alignRight_ = addToggle(tr("Align right"), "alignRightAction",
                            QStringLiteral("format-justify-right"), {});
    // A QActionGroup is exclusive by default, so checking one alignment unchecks the other two;
    // Bullets stays outside the group.
    auto* alignment = new QActionGroup(this);
    for (QAction* a : {alignLeft_, alignCenter_, alignRight_})
        alignment->addAction(a);
    bullets_ =
        addToggle(tr("Bullets"), "bulletsAction", QStringLiteral("format-list-unordered"), {});
    toolBar_->addSeparator();

    const auto addCommand = [this](const QString& text, const char* name, const QString& icon) {
        QAction* action = commandBar_->addAction(QIcon::fromTheme(icon), text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(text);
        return action;
    };
    spellCheck_ =
        addCommand(tr("Spell check"), "spellCheckAction", QStringLiteral("tools-check-spelling"));
    undo_ = addCommand(tr("Undo"), "undoAction", QStringLiteral("edit-undo"));
    findReplace_ = addCommand(tr("Find and replace"), "findReplaceAction",
                              QStringLiteral("edit-find-replace"));
    insertParagraph_ = addCommand(tr("Insert a paragraph"), "insertParagraphAction",
                                  QStringLiteral("insert-text"));
    help_ = addCommand(tr("Help"), "helpAction", QStringLiteral("help-contents"));

    // updating_ is set while updateControls puts values into these boxes; without the guard,
    // showing the caret's font would merge it back into the text.
    connect(fontBox_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        if (updating_)
            return;
        QTextCharFormat format;
        format.setFontFamilies(QStringList{font.family()});
        mergeFormat(format);
    });
    // valueChanged fires on each step of the spin box, so each step merges a size.
    connect(sizeBox_, &QSpinBox::valueChanged, this, [this](int size) {
        if (updating_)
            return;
        QTextCharFormat format;
        format.setFontPointSize(size);
        mergeFormat(format);
    });
    // triggered fires only on user action and not on setChecked, so the toggles need no updating_
    // guard.
    connect(bold_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(format);
    });
    connect(italic_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        mergeFormat(format);
    });
    connect(underline_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        mergeFormat(format);
    });
    connect(alignLeft_, &QAction::triggered, this, [this] { edit_->setAlignment(Qt::AlignLeft); });
    connect(alignCenter_, &QAction::triggered, this,
            [this] { edit_->setAlignment(Qt::AlignHCenter); });
    connect(alignRight_, &QAction::triggered, this,
            [this] { edit_->setAlignment(Qt::AlignRight); });
    connect(bullets_, &QAction::triggered, this, &RichTextEditor::toggleBullets);
    connect(spellCheck_, &QAction::triggered, this, &RichTextEditor::checkSpelling);
    connect(undo_, &QAction::triggered, edit_, &QTextEdit::undo);
    connect(findReplace_, &QAction::triggered, this, &RichTextEditor::showFindReplace);
    connect(insertParagraph_, &QAction::triggered, this, &RichTextEditor::insertParagraphRequested);
    connect(help_, &QAction::triggered, this, [this] { emit helpRequested(helpFileName()); });
}

QString RichTextEditor::helpFileName() {
    return QStringLiteral("PARAGRAPH.HLP");
}

void RichTextEditor::startNewText() {
    // The first block's char format and the typing format both get the memo font's family and
    // point size, so typing into an empty document starts in that font.
    QTextCharFormat format;
    const QFont font = defaultMemoFont();
    format.setFontFamilies(QStringList{font.family()});
    format.setFontPointSize(font.pointSizeF());
    QTextCursor cursor(edit_->document());
    cursor.setBlockCharFormat(format);
    edit_->setTextCursor(cursor);
    edit_->setCurrentCharFormat(format);
}

void RichTextEditor::setMemoText(const QString& memo) {
    QTextDocument* document = edit_->document();
    // The widget font and the document default are set before loading, so text without an explicit
    // font shows in the memo font.
    edit_->setFont(defaultMemoFont());
    document->setDefaultFont(defaultMemoFont());
    loadMemoText(memo, document);
    // An empty result starts new text; otherwise the caret goes to the end of the loaded text.
    if (document->isEmpty()) {
        startNewText();
    } else {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        edit_->setTextCursor(cursor);
    }
    // The modified flag is cleared after loading, so the loaded text does not count as an edit.
    document->setModified(false);
    updateControls();
}

QString RichTextEditor::memoText() const {
    return memoTextFromDocument(*edit_->document());
}

void RichTextEditor::insertMemoText(const QString& memo) {
    // The memo is read into a scratch document with the editor's default font and inserted at the
    // caret as one fragment; focus then returns to the text.
    QTextDocument scratch;
    scratch.setDefaultFont(edit_->document()->defaultFont());
    readRtfText(memo, &scratch);
    edit_->textCursor().insertFragment(QTextDocumentFragment(&scratch));
    edit_->setFocus();
}

void RichTextEditor::setReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
    // Both bars are disabled along with the text.
    toolBar_->setEnabled(!readOnly);
    commandBar_->setEnabled(!readOnly);
}

bool RichTextEditor::isModified() const {
    return edit_->document()->isModified();
}

void RichTextEditor::setSpellChecker(SpellChecker* checker) {
    // The dialog and the live highlighter use the same checker; with null, checkSpelling reports
    // that no dictionary is installed.
    checker_ = checker;
    highlighter_->setSpellChecker(checker);
}

void RichTextEditor::setLiveSpelling(bool on) {
    highlighter_->setChecking(on);
}

bool RichTextEditor::liveSpelling() const {
    return highlighter_->isChecking();
}

void RichTextEditor::setPrompter(Prompter* prompter) {
    prompter_ = prompter;
}

Prompter& RichTextEditor::prompter() const {
    // Without an injected prompter the application's prompter is used.
    return prompter_ ? *prompter_ : appPrompter();
}

void RichTextEditor::mergeFormat(const QTextCharFormat& format) {
    // With a selection the format goes to the selection, otherwise to the typing format.
    edit_->mergeCurrentCharFormat(format);
    // Focus goes back to the text, so typing goes on after a toolbar click.
    edit_->setFocus();
}

void RichTextEditor::chooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, edit_->currentFont(), this);
    // A cancelled font dialog changes nothing.
    if (!ok)
        return;
    QTextCharFormat format;
    // Only the properties the chosen font sets explicitly are merged, and the family is then set
    // as a list of one entry.
    format.setFont(chosen, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setFontFamilies(QStringList{chosen.family()});
    mergeFormat(format);
}

void RichTextEditor::toggleBullets() {
    QTextCursor cursor = edit_->textCursor();
    // The edit block makes the whole toggle a single undo step.
    cursor.beginEditBlock();
    // Only the caret position is checked: if it is inside a list, each block from the selection's
    // first to last block leaves its list with its indent reset to 0, and blocks outside a list
    // are skipped. For example, three bulleted paragraphs selected all lose their bullets in one
    // Undo. Otherwise the selection becomes a disc list.
    if (cursor.currentList()) {
        const QTextBlock first = edit_->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = edit_->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (QTextList* list = block.textList()) {
                list->remove(block);
                QTextCursor at(block);
                QTextBlockFormat format = block.blockFormat();
                format.setIndent(0);
                at.setBlockFormat(format);
            }
            // The walk stops after the selection's last block; isValid stops it at the end of the
            // document.
            if (block == last)
                break;
        }
    } else {
        cursor.createList(QTextListFormat::ListDisc);
    }
    cursor.endEditBlock();
    updateControls();
    edit_->setFocus();
}

void RichTextEditor::updateControls() {
    // updating_ stops the font and size handlers from writing the values set here back into the
    // text.
    updating_ = true;
    const QTextCharFormat format = edit_->currentCharFormat();
    const QFont fallback = edit_->document()->defaultFont();
    const QString family = familyOf(format, fallback);
    fontBox_->setCurrentFont(QFont(family));
    fontBox_->setEditText(family); // the name is shown even where that font is not installed
    // A size of 0 means the format has none, so the default font's size is used; for example 10.6
    // is shown as 11 after lround.
    const qreal size = format.fontPointSize() > 0 ? format.fontPointSize() : fallback.pointSizeF();
    sizeBox_->setValue(static_cast<int>(std::lround(size)));
    // Any weight from DemiBold up shows as bold, so semi-bold text checks the button.
    bold_->setChecked(format.fontWeight() >= QFont::DemiBold);
    italic_->setChecked(format.fontItalic());
    underline_->setChecked(format.fontUnderline());
    // Only horizontal alignment is kept and AlignAbsolute is dropped, so AlignLeft|AlignAbsolute
    // counts as left. Justified text, and anything else that is neither centre nor right, checks
    // Align left.
    const Qt::Alignment alignment =
        edit_->alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    alignCenter_->setChecked(alignment == Qt::AlignHCenter);
    alignRight_->setChecked(alignment == Qt::AlignRight);
    alignLeft_->setChecked(alignment != Qt::AlignHCenter && alignment != Qt::AlignRight);
    bullets_->setChecked(edit_->textCursor().currentList() != nullptr);
    // updating_ is cleared before the status update, which touches no format control.
    updating_ = false;
    updateStatus();
}

void RichTextEditor::updateStatus() {
    status_->setText(statusText());
}

QString RichTextEditor::statusText() const {
    // Lines as the user sees them: wrapped lines count.
    const QTextCursor cursor = edit_->textCursor();
    const QTextBlock current = cursor.block();
    int line = 0;
    // Each earlier block adds its layout's line count, at least 1 so that a block not yet laid out
    // still counts as one line.
    for (QTextBlock block = edit_->document()->begin(); block.isValid() && block != current;
         block = block.next())
        line += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    int column = cursor.positionInBlock();
    // The visual line inside the current block is added, and the column is counted from that
    // line's start. For example, at block position 50 on a block wrapped after 40 characters: line
    // index 1, textStart 40, column 10, shown as Col 11.
    if (const QTextLayout* layout = current.layout()) {
        const QTextLine textLine = layout->lineForTextPosition(cursor.positionInBlock());
        if (textLine.isValid()) {
            line += textLine.lineNumber();
            column -= textLine.textStart();
        }
    }
    return QString::asprintf("Line: %3d   Col: %3d", line + 1, column + 1);
}

void RichTextEditor::checkSpelling() {
    // With no checker, the fixed message is shown; a checker that is not ready supplies its own
    // error text. Both cases beep first.
    if (!checker_ || !checker_->isReady()) {
        prompter().beep();
        prompter().error(checker_ ? checker_->errorText()
                                  : tr("No spelling dictionary is installed, so spelling "
                                       "cannot be checked."));
        return;
    }
    SpellCheckDialog dialog(edit_->document(), checker_, prompter(), this);
    // Each word the dialog reports is selected in the editor and scrolled into view.
    connect(&dialog, &SpellCheckDialog::wordSelected, this, [this](const QTextCursor& cursor) {
        edit_->setTextCursor(cursor);
        edit_->ensureCursorVisible();
    });
    // The dialog is shown modally only when start() returns true; focus goes back to the text
    // either way.
    if (dialog.start())
        dialog.exec();
    edit_->setFocus();
}

FindReplaceDialog* RichTextEditor::findReplaceDialog() {
    // The dialog is made once, parented to the editor, and reused, so its text and options stay
    // between openings and its signals are connected only once.
    if (!findDialog_) {
        findDialog_ = new FindReplaceDialog(this);
        connect(findDialog_, &FindReplaceDialog::findNextRequested, this,
                &RichTextEditor::findNext);
        connect(findDialog_, &FindReplaceDialog::replaceRequested, this, &RichTextEditor::replace);
        connect(findDialog_, &FindReplaceDialog::replaceAllRequested, this,
                &RichTextEditor::replaceAll);
    }
    return findDialog_;
}

void RichTextEditor::showFindReplace() {
    FindReplaceDialog* dialog = findReplaceDialog();
    const QString selected = edit_->textCursor().selectedText();
    // selectedText marks paragraph breaks with U+2029, so only a selection within one paragraph is
    // offered as the search text.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        dialog->setFindText(selected);
    // The dialog is modeless: it is shown, raised and activated, never exec'd.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void RichTextEditor::showNotFound(const QString& text, bool afterReplaceAll) {
    // After Replace All with a non-empty replacement, the end of replacing is reported; a search
    // with no match, or Replace All with an empty replacement, beeps and reports the text as not
    // found.
    if (afterReplaceAll && !findReplaceDialog()->replaceText().isEmpty()) {
        prompter().inform(FindReplace::endOfReplaceMessage());
    } else {
        prompter().beep();
        prompter().error(FindReplace::notFoundMessage(text));
    }
}

void RichTextEditor::findNext() {
    FindReplaceDialog* dialog = findReplaceDialog();
    const FindReplace finder(edit_->document());
    const QTextCursor match =
        finder.findNext(edit_->textCursor(), dialog->findText(), dialog->options());
    // A null cursor means there is no match; otherwise the match becomes the selection.
    if (match.isNull()) {
        showNotFound(dialog->findText(), false);
        return;
    }
    edit_->setTextCursor(match);
    edit_->ensureCursorVisible();
}

void RichTextEditor::replace() {
    FindReplaceDialog* dialog = findReplaceDialog();
    if (edit_->isReadOnly())
        return;
    const FindReplace finder(edit_->document());
    const QTextCursor selection = edit_->textCursor();
    // If the selection is not already a match, Replace acts as Find Next, so the first click
    // selects a match and the next one replaces it.
    if (!finder.isMatch(selection, dialog->findText(), dialog->options())) {
        findNext();
        return;
    }
    edit_->setTextCursor(finder.replace(selection, dialog->replaceText()));
}

void RichTextEditor::replaceAll() {
    FindReplaceDialog* dialog = findReplaceDialog();
    if (edit_->isReadOnly())
        return;
    const FindReplace finder(edit_->document());
    // The walk starts at the caret and includes a match that is selected now.
    QTextCursor from = edit_->textCursor();
    // The cursor is collapsed to the selection's start.
    from.setPosition(from.selectionStart());
    bool stopped = false;
    finder.replaceAll(from, dialog->findText(), dialog->replaceText(), dialog->options(),
                      [&](const QTextCursor& match) {
                          edit_->setTextCursor(match);
                          edit_->ensureCursorVisible();
                          // Each match is selected and scrolled into view before the question; Yes
                          // replaces it, No skips it, and Cancel or any other answer stops the
                          // walk.
                          const Prompt question{FindReplace::replaceQuestion(), QString(),
                                                PromptIcon::Question,
                                                PromptButton::Yes | PromptButton::No |
                                                    static_cast<unsigned>(PromptButton::Cancel)};
                          switch (prompter().ask(question)) {
                          case PromptButton::Yes:
                              return FindReplace::Answer::Replace;
                          case PromptButton::No:
                              return FindReplace::Answer::Skip;
                          default:
                              stopped = true;
                              return FindReplace::Answer::Stop;
                          }
                      });
    // The caret goes back to the start position. A walk stopped by the user shows no closing
    // message.
    edit_->setTextCursor(from);
    if (!stopped)
        showNotFound(dialog->findText(), true);
}

} // namespace zentora::gui
