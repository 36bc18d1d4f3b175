/*
 * Exercises RichTextEditor through its named actions, tool widgets and text edit, together with
 * the find and replace, spell check and spelling configuration dialogs. init builds a fresh, shown
 * editor that is wired to the member ScriptedPrompter before each test, and cleanup destroys it,
 * so no text or format carries over between tests. Prompts are read back through messages(), which
 * tags each with the kind of its icon, and answers queued on the prompter script the Yes, No and
 * Cancel replies. The tests that need a Hunspell dictionary skip when none opens.
 */
#include "core/app/prompter.h"
#include "core/richtext/spell_checker.h"
#include "gui/richtext/find_replace_dialog.h"
#include "gui/richtext/rich_text_editor.h"
#include "gui/richtext/spell_check_dialog.h"
#include "gui/richtext/spelling_config_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QToolBar>

#include <functional>

using namespace zentora;
using namespace zentora::gui;

namespace {

// Every message as "kind: text", where kind follows the icon.
QStringList messages(const ScriptedPrompter& prompter) {
    QStringList list;
    for (const Prompt& p : prompter.shown) {
        // Any icon other than Error or Question is reported as info.
        const char* kind = p.icon == PromptIcon::Error      ? "error"
                           : p.icon == PromptIcon::Question ? "question"
                                                            : "info";
        list << QString::fromLatin1(kind) + QStringLiteral(": ") + p.text;
    }
    return list;
}

QAction* action(RichTextEditor& editor, const char* name) {
    // Actions are found by object name, and a misspelt name gives null.
    return editor.findChild<QAction*>(QString::fromLatin1(name));
}

// from becomes the anchor and to becomes the caret, so a selection can run in either direction.
void select(RichTextEditor& editor, int from, int to) {
    QTextCursor cursor = editor.textEdit()->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor.textEdit()->setTextCursor(cursor);
}

void placeCaret(RichTextEditor& editor, int position) {
    select(editor, position, position);
}

QTextCharFormat formatAt(RichTextEditor& editor, int position) {
    QTextCursor cursor(editor.textEdit()->document());
    // charFormat reads the character just before the cursor, so the cursor moves to position + 1
    // to read the character at position.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// The ranges of the block that the live spelling marked.
QList<QPair<int, int>> spellingMarks(const QTextBlock& block) {
    QList<QPair<int, int>> marks;
    // Live spelling marks sit in the block layout's extra formats and not in the document. Only
    // the ranges with the spell-check underline are collected.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            marks.append({range.start, range.length});
    }
    return marks;
}

using FormatCheck = std::function<bool(const QTextCharFormat&)>;

} // namespace

// Registers the std::function type so that QTest data columns can hold it.
Q_DECLARE_METATYPE(FormatCheck)

class RichTextEditorTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        editor = std::make_unique<RichTextEditor>();
        editor->setPrompter(&prompter);
        // The prompter is a member that outlives each editor, so its record of prompts is cleared
        // here.
        prompter.clear();
        editor->resize(600, 300);
        editor->show();
        // Waiting for the window to be exposed lets the visibility and layout checks see a real
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }
    void cleanup() { editor.reset(); }

    void newTextStartsInTheMemoFont() {
        // Even an empty memo gives a typing format of Times New Roman at 10 points, and the font
        // box and size box show the same values.
        editor->setMemoText(QString());
        const QTextCharFormat typing = editor->textEdit()->currentCharFormat();
        QCOMPARE(typing.fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Times New Roman")});
        QCOMPARE(typing.fontPointSize(), 10.0);
        QCOMPARE(editor->findChild<QFontComboBox*>(QStringLiteral("fontComboBox"))->currentText(),
                 QStringLiteral("Times New Roman"));
        QCOMPARE(editor->findChild<QSpinBox*>(QStringLiteral("sizeSpinBox"))->value(), 10);
        QTest::keyClicks(editor->textEdit(), QStringLiteral("Hi"));
        QCOMPARE(formatAt(*editor, 0).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Times New Roman")});
        // The memo RTF names the font in its font table.
        QVERIFY(editor->memoText().contains(QStringLiteral("Times New Roman;")));

        // After RTF is loaded, the caret sits after "existing text" at position 13, and the load
        // does not count as a modification.
        editor->setMemoText(QStringLiteral("{\\rtf1 existing text\\par}"));
        QCOMPARE(editor->textEdit()->textCursor().position(), 13);
        QVERIFY(!editor->isModified());
    }

    void formatButtonsChangeSelectionAndTypingFormat_data() {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<FormatCheck>("applied");
        QTest::newRow("bold") << QStringLiteral("boldAction")
                              << FormatCheck([](const QTextCharFormat& f) {
                                     return f.fontWeight() == QFont::Bold;
                                 });
        QTest::newRow("italic") << QStringLiteral("italicAction")
                                << FormatCheck(
                                       [](const QTextCharFormat& f) { return f.fontItalic(); });
        QTest::newRow("underline")
            << QStringLiteral("underlineAction")
            << FormatCheck([](const QTextCharFormat& f) { return f.fontUnderline(); });
    }
    void formatButtonsChangeSelectionAndTypingFormat() {
        QFETCH(QString, actionName);
        QFETCH(FormatCheck, applied);
        QAction* toggle = action(*editor, actionName.toLatin1().constData());
        QVERIFY(toggle);
        // Selecting 6 to 11 of "hello world" covers "world", so position 0, the "h", stays plain.
        QTest::keyClicks(editor->textEdit(), QStringLiteral("hello world"));
        select(*editor, 6, 11);
        toggle->trigger();
        QVERIFY(applied(formatAt(*editor, 6)));
        QVERIFY(applied(formatAt(*editor, 10)));
        QVERIFY(!applied(formatAt(*editor, 0)));
        QVERIFY(toggle->isChecked());

        placeCaret(*editor, 5); // in plain text: the button follows the caret
        QVERIFY(!toggle->isChecked());
        toggle->trigger(); // no selection: only what is typed next changes
        QVERIFY(toggle->isChecked());
        // XY lands at positions 5 and 6, right after "hello". Position 4 is the "o" of hello and
        // position 7 the space after Y, and both stay plain.
        QTest::keyClicks(editor->textEdit(), QStringLiteral("XY"));
        QVERIFY(applied(formatAt(*editor, 5)));
        QVERIFY(applied(formatAt(*editor, 6)));
        QVERIFY(!applied(formatAt(*editor, 4)));
        QVERIFY(!applied(formatAt(*editor, 7)));
    }

    void fontNameAndSizeApplyToSelection() {
        QTest::keyClicks(editor->textEdit(), QStringLiteral("one two"));
        // Positions 4 to 7 of "one two" select "two", and "one" keeps the 10-point size.
        select(*editor, 4, 7);
        editor->findChild<QSpinBox*>(QStringLiteral("sizeSpinBox"))->setValue(14);
        QCOMPARE(formatAt(*editor, 4).fontPointSize(), 14.0);
        QCOMPARE(formatAt(*editor, 0).fontPointSize(), 10.0);
        select(*editor, 4, 7);
        editor->findChild<QFontComboBox*>(QStringLiteral("fontComboBox"))
            ->setCurrentFont(QFont(QStringLiteral("DejaVu Sans")));
        // Position 5 lies inside "two", which takes the new font while "one" keeps the memo font.
        QCOMPARE(formatAt(*editor, 5).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("DejaVu Sans")});
        QCOMPARE(formatAt(*editor, 0).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Times New Roman")});
    }

    void alignmentAndBullets() {
        QTest::keyClicks(editor->textEdit(), QStringLiteral("first"));
        QTest::keyClick(editor->textEdit(), Qt::Key_Return);
        QTest::keyClicks(editor->textEdit(), QStringLiteral("second"));
        // With no selection, alignment changes only the caret's block, which is the second line
        // here, and the first line stays left.
        action(*editor, "alignCenterAction")->trigger();
        QCOMPARE(editor->textEdit()->textCursor().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(editor->textEdit()->document()->firstBlock().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        action(*editor, "alignRightAction")->trigger();
        QCOMPARE(editor->textEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // \qr is the RTF control word for right alignment.
        QVERIFY(editor->memoText().contains(QStringLiteral("\\qr")));

        // Positions 0 to 12 span "first", the paragraph break and "second", so both blocks join
        // the same list.
        select(*editor, 0, 12);
        QAction* bullets = action(*editor, "bulletsAction");
        bullets->trigger();
        QVERIFY(bullets->isChecked());
        const QTextBlock first = editor->textEdit()->document()->firstBlock();
        QVERIFY(first.textList());
        QCOMPARE(first.textList(), first.next().textList());
        // \pnlvlblt is the RTF marker for a bulleted paragraph.
        QVERIFY(editor->memoText().contains(QStringLiteral("{\\*\\pn\\pnlvlblt")));
        // Triggering the action again removes the list and sets the block indent back to 0.
        bullets->trigger();
        QVERIFY(!bullets->isChecked());
        QVERIFY(!editor->textEdit()->document()->firstBlock().textList());
        QCOMPARE(editor->textEdit()->document()->firstBlock().blockFormat().indent(), 0);
    }

    void caretUpdatesToolBarAndStatusLine() {
        editor->setMemoText(QStringLiteral(
            "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f0\\fs20 plain \\b bold\\b0\\par"
            "\\pard\\qc\\f1\\fs28\\i centred\\par}"));
        // Position 8 falls inside "bold" in the first paragraph. The status line counts from 1, so
        // it shows column 9.
        placeCaret(*editor, 8);
        QVERIFY(action(*editor, "boldAction")->isChecked());
        QVERIFY(action(*editor, "alignLeftAction")->isChecked());
        QCOMPARE(editor->findChild<QFontComboBox*>(QStringLiteral("fontComboBox"))->currentText(),
                 QStringLiteral("Arial"));
        QCOMPARE(editor->statusText(), QStringLiteral("Line:   1   Col:   9"));
        QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
                 editor->statusText());
        // The second block starts at 11, after the ten characters of "plain bold" and the
        // paragraph break, so position 14 is column 4 of "centred". \fs28 gives size 14 because
        // RTF font sizes are in half-points.
        placeCaret(*editor, 14);
        QVERIFY(!action(*editor, "boldAction")->isChecked());
        QVERIFY(action(*editor, "italicAction")->isChecked());
        QVERIFY(action(*editor, "alignCenterAction")->isChecked());
        QCOMPARE(editor->findChild<QSpinBox*>(QStringLiteral("sizeSpinBox"))->value(), 14);
        QCOMPARE(editor->findChild<QFontComboBox*>(QStringLiteral("fontComboBox"))->currentText(),
                 QStringLiteral("Courier New"));
        QCOMPARE(editor->statusText(), QStringLiteral("Line:   2   Col:   4"));
    }

    void contextMenuOffersTheEditingCommands() {
        std::unique_ptr<QMenu> menu(editor->textEdit()->createEditorMenu(nullptr));
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        // && appears as a literal & in the menu text.
        QCOMPARE(texts, (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"),
                                     QStringLiteral("Paste"), QStringLiteral("Undo"),
                                     QStringLiteral("Find && Replace")}));
        QSignalSpy dialogShown(editor->textEdit(), &RichTextEdit::findReplaceRequested);
        // The last entry emits findReplaceRequested and shows the dialog.
        menu->actions().last()->trigger();
        QCOMPARE(dialogShown.count(), 1);
        QVERIFY(editor->findReplaceDialog()->isVisible());
    }

    void findSelectsMatchesThenReportsTheEnd() {
        editor->setMemoText(QStringLiteral("{\\rtf1 Left ear, right ear.\\par}"));
        placeCaret(*editor, 0);
        FindReplaceDialog* dialog = editor->findReplaceDialog();
        dialog->setFindText(QStringLiteral("ear"));
        dialog->findChild<QCheckBox*>(QStringLiteral("wholeWordsCheckBox"))->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("findNextPushButton")),
                          Qt::LeftButton);
        // With whole words on, "ear" matches at 5 in "Left ear" and then at 16 in "right ear".
        QCOMPARE(editor->textEdit()->textCursor().selectionStart(), 5);
        // findNext repeats the dialog's search onward from the current selection.
        editor->findNext();
        QCOMPARE(editor->textEdit()->textCursor().selectionStart(), 16);
        QVERIFY(prompter.shown.empty());
        // A third search does not wrap back to the match at 5. It reports an error instead.
        editor->findNext();
        QCOMPARE(messages(prompter),
                 QStringList{QStringLiteral("error: No more instances of \"ear\" could be found")});
    }

    void replaceAllWalksAndAsks() {
        editor->setMemoText(QStringLiteral("{\\rtf1 ear ear ear ear\\par}"));
        // Starting at 4 skips the first word, so the walk asks about the matches at 4, 8 and 12.
        placeCaret(*editor, 4);
        FindReplaceDialog* dialog = editor->findReplaceDialog();
        dialog->setFindText(QStringLiteral("ear"));
        dialog->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))
            ->setText(QStringLiteral("EAR"));
        // The answers are used in order: Yes, No and Yes replace the second and fourth words and
        // leave the third.
        prompter.answer(PromptButton::Yes).answer(PromptButton::No).answer(PromptButton::Yes);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("replaceAllPushButton")),
                          Qt::LeftButton);
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("ear EAR ear EAR"));
        QCOMPARE(messages(prompter),
                 (QStringList{QStringLiteral("question: Replace ?"),
                              QStringLiteral("question: Replace ?"),
                              QStringLiteral("question: Replace ?"),
                              QStringLiteral("info: End of search && replace")}));
        // One undo restores only the last replacement, so each replacement is a separate undo
        // step.
        editor->textEdit()->undo();
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("ear EAR ear ear"));
    }

    void replaceAllWithoutReplacementReportsNotFound() {
        editor->setMemoText(QStringLiteral("{\\rtf1 ear\\par}"));
        placeCaret(*editor, 0);
        editor->findReplaceDialog()->setFindText(QStringLiteral("ear"));
        // With an empty replacement text, Yes deletes the match, which leaves the document empty,
        // and the next search then reports that nothing was found.
        prompter.answer(PromptButton::Yes);
        editor->replaceAll();
        QCOMPARE(editor->textEdit()->toPlainText(), QString());
        QCOMPARE(messages(prompter).last(),
                 QStringLiteral("error: No more instances of \"ear\" could be found"));
    }

    void cancellingTheWalkStopsQuietly() {
        editor->setMemoText(QStringLiteral("{\\rtf1 ear ear\\par}"));
        placeCaret(*editor, 0);
        editor->findReplaceDialog()->setFindText(QStringLiteral("ear"));
        editor->findReplaceDialog()
            ->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))
            ->setText(QStringLiteral("x"));
        // Cancel ends the walk after the first question. Nothing is replaced and no end message
        // follows.
        prompter.answer(PromptButton::Cancel);
        editor->replaceAll();
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("ear ear"));
        QCOMPARE(messages(prompter), QStringList{QStringLiteral("question: Replace ?")});
    }

    void replaceChangesTheMatchAndSelectsTheReplacement() {
        editor->setMemoText(QStringLiteral("{\\rtf1 left \\b left\\b0  left\\par}"));
        placeCaret(*editor, 0);
        FindReplaceDialog* dialog = editor->findReplaceDialog();
        dialog->setFindText(QStringLiteral("left"));
        dialog->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))
            ->setText(QStringLiteral("right"));
        editor->replace(); // nothing selected yet: finds the first match
        QCOMPARE(editor->textEdit()->textCursor().selectedText(), QStringLiteral("left"));
        // findNext moves to the bold second match, which replace() then changes.
        editor->findNext();
        editor->replace();
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("left right left"));
        QCOMPARE(editor->textEdit()->textCursor().selectedText(), QStringLiteral("right"));
        // Position 5 is the start of "right", and it keeps the bold of the text it replaced.
        QCOMPARE(formatAt(*editor, 5).fontWeight(), int(QFont::Bold));
    }

    void liveSpellingMarksMisspeltWordsOnly() {
        SpellChecker checker;
        // When open fails with empty arguments, the test is skipped.
        if (!checker.open(QString(), QString()))
            QSKIP("no Hunspell dictionary installed");
        editor->setSpellChecker(&checker);
        editor->setLiveSpelling(true);
        QTest::keyClicks(editor->textEdit(), QStringLiteral("The audiogram shows hearnig loss"));
        const QTextBlock block = editor->textEdit()->document()->firstBlock();
        // "hearnig" starts at position 20 and is 7 characters long, and it is the only word
        // marked.
        QCOMPARE(spellingMarks(block), (QList<QPair<int, int>>{{20, 7}}));
        // The marks are for display only, so no underline reaches the memo RTF.
        QVERIFY(!editor->memoText().contains(QStringLiteral("\\ul")));
        // ignoreAll on the checker clears the existing mark without any further typing.
        checker.ignoreAll(QStringLiteral("hearnig"));
        QVERIFY(spellingMarks(block).isEmpty());
        QTest::keyClicks(editor->textEdit(), QStringLiteral(" tinitus"));
        QCOMPARE(spellingMarks(block).size(), 1);
        // Turning live spelling off removes all marks from the block.
        editor->setLiveSpelling(false);
        QVERIFY(spellingMarks(block).isEmpty());
    }

    void spellCheckDialogChangesAndIgnores() {
        SpellChecker checker;
        QTemporaryDir dir;
        // The second path lies in a QTemporaryDir, which is removed when the test ends.
        if (!checker.open(QString(), dir.filePath(QStringLiteral("Spell.learn"))))
            QSKIP("no Hunspell dictionary installed");
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Teh hearnig test"));
        SpellCheckDialog dialog(&doc, &checker, prompter);
        QSignalSpy selected(&dialog, &SpellCheckDialog::wordSelected);
        // start() stops at the first unknown word and emits wordSelected once.
        QVERIFY(dialog.start());
        QCOMPARE(dialog.currentWord(), QStringLiteral("Teh"));
        QCOMPARE(selected.count(), 1);
        dialog.findChild<QLineEdit*>(QStringLiteral("changeToLineEdit"))
            ->setText(QStringLiteral("The"));
        // Change replaces Teh with The and moves on to hearnig, for which suggestions are listed.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("changePushButton")),
                          Qt::LeftButton);
        QCOMPARE(dialog.currentWord(), QStringLiteral("hearnig"));
        QVERIFY(dialog.findChild<QListWidget*>(QStringLiteral("suggestionsListWidget"))->count() >
                0);
        // Add accepts hearnig and leaves it unchanged in the text. The check then ends with the
        // completion message, and the checker treats the word as correct from then on.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("addPushButton")),
                          Qt::LeftButton);
        QCOMPARE(doc.toPlainText(), QStringLiteral("The hearnig test"));
        QCOMPARE(messages(prompter),
                 QStringList{QStringLiteral("info: ") + SpellCheckDialog::completeMessage()});
        QVERIFY(checker.isCorrect(QStringLiteral("hearnig")));
    }

    void noDictionaryGivesAClearMessage() {
        QTemporaryDir empty;
        SpellChecker checker;
        // With only an empty folder passed, open fails.
        QVERIFY(!checker.open(QString(), QString(), {empty.path()}));
        editor->setSpellChecker(&checker);
        editor->setLiveSpelling(true);
        QTest::keyClicks(editor->textEdit(), QStringLiteral("hearnig"));
        // Live spelling with a checker that failed to open marks nothing.
        QVERIFY(spellingMarks(editor->textEdit()->document()->firstBlock()).isEmpty());
        // The spell check action reports exactly one error instead.
        action(*editor, "spellCheckAction")->trigger();
        QCOMPARE(messages(prompter).size(), 1);
        QVERIFY(
            messages(prompter).first().startsWith(QStringLiteral("error: No spelling dictionary")));
    }

    void insertParagraphAndHelpAreHandedToTheHost() {
        QSignalSpy insert(editor.get(), &RichTextEditor::insertParagraphRequested);
        QSignalSpy help(editor.get(), &RichTextEditor::helpRequested);
        // Both actions only emit signals for the host, and help names PARAGRAPH.HLP.
        action(*editor, "insertParagraphAction")->trigger();
        action(*editor, "helpAction")->trigger();
        QCOMPARE(insert.count(), 1);
        QCOMPARE(help.count(), 1);
        QCOMPARE(help.first().first().toString(), QStringLiteral("PARAGRAPH.HLP"));

        QTest::keyClicks(editor->textEdit(), QStringLiteral("Result: "));
        // The RTF is inserted at the caret after "Result: " (8 characters) and keeps its bold and
        // its font, as position 9 inside "normal" shows.
        editor->insertMemoText(
            QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\b normal hearing\\b0\\par}"));
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("Result: normal hearing"));
        QCOMPARE(formatAt(*editor, 9).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(*editor, 9).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("Arial")});
    }

    void copyAndPasteKeepRichText() {
        editor->setMemoText(QStringLiteral("{\\rtf1 plain \\b bold\\b0\\par}"));
        // Positions 6 to 10 select "bold", which is pasted at the start and stays bold.
        select(*editor, 6, 10);
        editor->textEdit()->copy();
        placeCaret(*editor, 0);
        editor->textEdit()->paste();
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("boldplain bold"));
        QCOMPARE(formatAt(*editor, 1).fontWeight(), int(QFont::Bold));
    }

    // At its narrowest the editor still shows every tool; none hides behind an overflow button.
    void everyToolIsInSightAtTheSmallestWidth() {
        // The editor takes the larger of its minimum size hint and any minimum size that was set.
        editor->resize(editor->minimumSizeHint().expandedTo(editor->minimumSize()));
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        for (QToolBar* bar : {editor->toolBar(), editor->commandBar()}) {
            for (QAction* action : bar->actions()) {
                if (action->isSeparator())
                    continue;
                QWidget* button = bar->widgetForAction(action);
                // Every action that is not a separator must have a visible button in its bar.
                QVERIFY2(button && button->isVisible(), qPrintable(action->text()));
            }
        }
        QVERIFY(editor->findChild<QAction*>(QStringLiteral("insertParagraphAction")));
    }

    void readOnlyDisablesEditing() {
        editor->setMemoText(QStringLiteral("{\\rtf1 text\\par}"));
        // Read-only mode disables both bars and ignores typed keys.
        editor->setReadOnly(true);
        QVERIFY(!editor->toolBar()->isEnabled());
        QVERIFY(!editor->commandBar()->isEnabled());
        QTest::keyClicks(editor->textEdit(), QStringLiteral("more"));
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("text"));
    }

    void configurationDialogTakesAndGivesADictionaryName() {
        // The first name in the list is the initial choice, and the combo shows a language name
        // such as English (United States).
        SpellingConfigDialog dialog({QStringLiteral("en_AU"), QStringLiteral("en_US")});
        QCOMPARE(dialog.dictionary(), QStringLiteral("en_AU"));
        dialog.setDictionary(QStringLiteral("en_US"));
        QCOMPARE(dialog.dictionary(), QStringLiteral("en_US"));
        QVERIFY(dialog.findChild<QComboBox*>(QStringLiteral("dictionaryComboBox"))
                    ->currentText()
                    .contains(QStringLiteral("English (United States)")));
        // An empty list disables the combo, shows the message and gives an empty dictionary name.
        SpellingConfigDialog none(QStringList{});
        QVERIFY(!none.findChild<QComboBox*>(QStringLiteral("dictionaryComboBox"))->isEnabled());
        QVERIFY(none.findChild<QLabel*>(QStringLiteral("messageLabel"))
                    ->text()
                    .contains(QStringLiteral("No spelling dictionary")));
        QVERIFY(none.dictionary().isEmpty());
    }

private:
    // init replaces the editor before each test, while the prompter lives as long as the test
    // object.
    std::unique_ptr<RichTextEditor> editor;
    ScriptedPrompter prompter;
};

// QTEST_MAIN supplies main with the application object that widgets need.
QTEST_MAIN(RichTextEditorTest)
#include "rich_text_editor_test.moc"
