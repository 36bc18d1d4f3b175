// The paragraph library window on a real data folder: filters, add/edit/save with the rich
// text going through the memo, cancel, delete/undelete, selection and the closing rules.
#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "core/data/table_model.h"
#include "core/richtext/memo_text.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/paragraph_window.h"
#include "gui/richtext/rich_text_editor.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace zentora;
using namespace zentora::gui;

namespace {

// Written the way another word processor stores it: a font table, bold, an accented letter.
const QString kNoisyRtf = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
    "Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20 The audiogram shows a \\b 4 kHz notch\\b0 . "
    "Caf\\'e9 noise.\\par\\f1\\fs24 Wear protection.\\par}");

// One comment record written into the folder before each case. The type code and its tag go
// together: TEST has 20, TYMP has 13 and HIST has 11. The filter cases expect these same numbers
// from newParagraphTag when that type is chosen.
struct Row {
    const char* type;
    const char* title;
    const char* category;
    int tag;
};
// Five rows, stored in this order. The unfiltered browse grid lists them in the same order. TEST
// and TYMP each have two rows, so a type filter can return more than one title. Normal appears on
// Type A and on Clear, which gives the Normal severity filter two hits of different types. Every
// row has the same fixed old UPDATED date, so a save that stamps the clock's day shows up as a
// change.
const Row kRows[] = {
    {"TEST", "Noise notch", "Moderate", 20}, {"TYMP", "Type A", "Normal", 13},
    {"HIST", "Factory work", "None", 11},    {"TYMP", "Type B", "Mild", 13},
    {"TEST", "Clear", "Normal", 20},
};

// Builds a QStringList of expected titles from plain literals so the data table rows stay short.
// An empty brace list gives an empty list, which is what the filters that match nothing are
// compared against.
QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list)
        result << QLatin1String(name);
    return result;
}

} // namespace

// Each case gets a new temporary folder with the seeded comment table, a data module opened on it,
// a scripted prompter and a clock held on one fixed day. The window is built inside each case from
// the module and the settings. init sets these up and cleanup takes them down in the reverse
// order.
class ParagraphWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Rebuilt in init and passed to every window by reference. The cases can therefore read
    // EntryMode as the window changes it and check that the caller's value comes back after exit.
    Settings settings;
    // Receives every prompt the windows raise. answer() sets the reply the next question gets,
    // while lastText(), beeps and the shown list record what was asked.
    ScriptedPrompter prompter;
    std::unique_ptr<TDM> dm;
    // Fixed day that Save stamps into UPDATED, so the stored date can be compared exactly. It is
    // in effect only while scopedClock exists.
    FixedClock clock{QDate(2026, 12, 13)};
    // Installs the fixed clock for one case. Created in init after the rows are seeded, and reset
    // in cleanup before the folder goes.
    std::unique_ptr<ScopedClock> scopedClock;

    // Finds a named child of the window. A missing name stops the whole run with qFatal instead of
    // handing back a null pointer, so a renamed widget fails at once and by name.
    template <typename T> static T* child(QWidget& window, const char* name) {
        T* widget = window.findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    // Sends a real left mouse click to a named button, so the window's clicked handlers run the
    // same way they do for a user.
    static void click(QWidget& window, const char* name) {
        QTest::mouseClick(child<QAbstractButton>(window, name), Qt::LeftButton);
    }
    static QTableView* grid(QWidget& window) { return child<QTableView>(window, "grdParagraphs"); }
    // The titles the grid lists, fetching every row.
    static QStringList titles(QWidget& window) {
        // Column 1 of this model holds the title. The header check in
        // browseModeOpensOnEveryTypeWithTwoLines shows column 0 is Tag and column 5 is Updated.
        auto* model = grid(window)->model();
        // A model that loads lazily reports only its first batch in rowCount. Fetching until
        // canFetchMore is false makes the list cover every row that passes the filter.
        while (model->canFetchMore({}))
            model->fetchMore({});
        QStringList list;
        for (int r = 0; r < model->rowCount(); ++r)
            list << model->index(r, 1).data().toString();
        return list;
    }
    static void chooseRow(QWidget& window, const QString& title) {
        // indexOf gives -1 for a title that is not listed. That fails the QVERIFY2 below, with the
        // title as its message.
        const int row = static_cast<int>(titles(window).indexOf(title));
        QVERIFY2(row >= 0, qPrintable(title));
        // Makes the row current through the title cell, as a click on it would. Edit, Delete and
        // Select then act on that row.
        grid(window)->setCurrentIndex(grid(window)->model()->index(row, 1));
    }
    // The comment table that the window shows. The window and these helpers share it, so anything
    // the window leaves behind is visible here: filter, scope, tag position and current record.
    DataTable& comments() { return dm->TableComment; }
    // Puts the comment table on the row with this title (record order, no filter).
    bool seekTitle(const QString& title) {
        // The window may leave a filter, a scope and an index tag active. Clearing all three and
        // using tag position 0 makes first/next visit every record in record order. Deleted rows
        // are included, which deleteAndUndelete relies on.
        comments().clearFilter();
        if (comments().hasScope())
            comments().clearScope();
        comments().setActiveTagPosition(0);
        // Titles are stored padded to the field width, hence the trim. On no match the table is
        // left at eof and false is returned.
        for (comments().first(); !comments().eof(); comments().next())
            if (comments().text(QStringLiteral("TITLE")).trimmed() == title)
                return true;
        return false;
    }
    // Every stored field of the row, as the file holds it.
    QStringList storedRow(const QString& title) {
        // An empty list for a missing title, so any comparison with a row that was found fails.
        if (!seekTitle(title))
            return {};
        QStringList fields;
        // The seeded fields in a fixed order, read as raw field text. A change in padding or in
        // the spare fields therefore shows too.
        for (const char* f : {"TITLE", "TEST", "CATEGORY", "TAG", "UPDATED", "SPARE1", "SPARE2"})
            fields << comments().text(QLatin1String(f));
        // The memo as hex of its stored bytes. Any change to the rich text, even one the editor
        // would not display, breaks the comparison.
        fields << QString::fromLatin1(comments().memoBytes(QStringLiteral("PARAGRAPH")).toHex());
        // Last element is "*" for a row marked deleted and empty otherwise; deleteAndUndelete
        // checks it with endsWith.
        fields << (comments().isDeleted() ? QStringLiteral("*") : QString());
        return fields;
    }

private slots:
    // Order matters. The tables are created and seeded through a separate handle inside its own
    // block. Only after that handle is out of scope are the prompter and the clock installed and
    // the data module opened on the same folder.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        // Starts from default settings so nothing a previous case changed carries over.
        settings = Settings();
        settings.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(settings, dir->path());
        // Settings file inside the temporary folder. closingIsRefusedWhileThePanelIsOpen checks it
        // exists after the window exits.
        settings.WorkstationIniPath = dir->filePath(QStringLiteral("Z_DESK1.ini"));
        settings.Spelling = false;
        // Creates the empty data tables in the folder. The comment table is filled just below.
        CreateDataTables(dir->path());
        {
            DataTable t(TableId::Comment, QStringLiteral("setup"));
            t.setFolder(dir->path());
            t.open();
            for (const Row& r : kRows) {
                t.append();
                t.setText(QStringLiteral("TEST"), QLatin1String(r.type));
                t.setText(QStringLiteral("TITLE"), QLatin1String(r.title));
                t.setText(QStringLiteral("CATEGORY"), QLatin1String(r.category));
                t.setNumber(QStringLiteral("TAG"), r.tag);
                t.setDate(QStringLiteral("UPDATED"), QDate(2020, 1, 2));
                // SPARE1 is set only here. The edit case checks that a save keeps it.
                t.setText(QStringLiteral("SPARE1"), QStringLiteral("Q"));
                // Every row carries the same rich text. Select and edit can then compare the
                // stored memo with kNoisyRtf whichever row they use.
                t.setMemo(QStringLiteral("PARAGRAPH"), kNoisyRtf);
                t.post();
            }
        }
        // Forgets the answers, texts and beeps of the previous case. Counts such as beeps == 1 are
        // then per case.
        prompter.clear();
        setAppPrompter(&prompter);
        scopedClock = std::make_unique<ScopedClock>(clock);
        dm = std::make_unique<TDM>(settings, prompter);
        QVERIFY(dm->mOpenDbf());
        // Set after the module opens, as the mode a caller would have. The window switches it to A
        // or E while editing, and the cases check what it is left at.
        settings.EntryMode = QStringLiteral("V");
    }
    void cleanup() {
        // A printer left installed by printShowsTheWholeTableAndRestoresTheFilters would otherwise
        // run in later cases.
        TFrmGetComment::setListingPrinter({});
        // The module goes before the clock and the prompter it was built with, and before the
        // folder its tables live in.
        dm.reset();
        scopedClock.reset();
        setAppPrompter(nullptr);
        dir.reset();
    }

    // Browse mode hides Select, the hint and the edit panel, and shows two lines per row. All five
    // rows appear in record order. A new paragraph would get type ALL- and tag 20.
    void browseModeOpensOnEveryTypeWithTwoLines() {
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Browse Stored paragraphs"));
        QVERIFY(child<QPushButton>(window, "BtnSelect")->isHidden());
        QVERIFY(child<QLabel>(window, "lblHint")->isHidden());
        QVERIFY(child<QWidget>(window, "pnlEdit")->isHidden());
        QCOMPARE(window.linesShown(), 2);
        QCOMPARE(titles(window),
                 (QStringList{QStringLiteral("Noise notch"), QStringLiteral("Type A"),
                              QStringLiteral("Factory work"), QStringLiteral("Type B"),
                              QStringLiteral("Clear")}));
        QCOMPARE(window.newParagraphType(), QStringLiteral("ALL-"));
        QCOMPARE(window.newParagraphTag(), 20);
        auto* model = grid(window)->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tag"));
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Updated"));
        // Column 0 carries an icon for the row's type.
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        // Column 4 shows the memo as plain text. The font table, the font and size codes and the
        // bold marks are dropped. The escaped accent becomes é. Each \par ends a line, but the
        // final one adds no trailing newline.
        QCOMPARE(
            model->index(0, 4).data().toString(),
            QStringLiteral("The audiogram shows a 4 kHz notch. Café noise.\nWear protection."));
    }

    // Select mode shows Select and the hint, and always uses one line per row. The line count
    // chosen in a browse window is kept for later browse windows in the run, and select mode
    // ignores it.
    void selectModeShowsSelectAndHintOnOneLine() {
        TFrmGetComment browse(ParagraphWindowMode::Browse, *dm, settings);
        // The browse window is never shown; setting its spin box is enough for the next browse
        // window to open with four lines.
        child<QSpinBox>(browse, "spinLines")->setValue(4);
        TFrmGetComment window(ParagraphWindowMode::Select, *dm, settings);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Select a Paragraph"));
        QVERIFY(child<QPushButton>(window, "BtnSelect")->isVisible());
        QCOMPARE(child<QPushButton>(window, "BtnSelect")->text(), QStringLiteral("&Select"));
        QCOMPARE(child<QLabel>(window, "lblHint")->text(),
                 QStringLiteral("You can doubleclick a Paragraph to select it, or press the "
                                "Select button"));
        QCOMPARE(window.linesShown(), 1);
        QCOMPARE(titles(window).size(), 5);
        // Browse mode keeps its choice for the run.
        TFrmGetComment again(ParagraphWindowMode::Browse, *dm, settings);
        QCOMPARE(again.linesShown(), 4);
        // Puts the kept choice back to two, the count browseModeOpensOnEveryTypeWithTwoLines
        // expects, because the choice outlives the window.
        child<QSpinBox>(again, "spinLines")->setValue(2);
    }

    // Each row is a type radio button, a severity radio button, the titles then listed, and the
    // tag and type a new paragraph would get. With no type filter the tag is 20 only when no
    // severity is chosen either; once a severity is chosen it is -1. NOTE has no seeded rows, so
    // its filter lists nothing but still gives tag 7.
    void typeAndSeverityFilters_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("severity");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("newTag");
        QTest::addColumn<QString>("newType");
        const struct {
            const char* name;
            const char* type;
            const char* severity;
            QStringList listed;
            int newTag;
            const char* newType;
        } cases[] = {
            {"tymp", "rbType2", "rbSeverity0", names({"Type A", "Type B"}), 13, "TYMP"},
            {"hearing test, index order", "rbType1", "rbSeverity0", names({"Clear", "Noise notch"}),
             20, "TEST"},
            {"history", "rbType3", "rbSeverity0", names({"Factory work"}), 11, "HIST"},
            {"note", "rbType4", "rbSeverity0", {}, 7, "NOTE"},
            {"normal", "rbType0", "rbSeverity2", names({"Type A", "Clear"}), -1, "ALL-"},
            {"tymp and mild", "rbType2", "rbSeverity3", names({"Type B"}), 13, "TYMP"},
            {"profound", "rbType0", "rbSeverity6", {}, -1, "ALL-"},
        };
        // The row name makes a failure report which filter pair broke.
        for (const auto& c : cases)
            QTest::newRow(c.name) << QByteArray(c.type) << QByteArray(c.severity) << c.listed
                                  << c.newTag << QString::fromLatin1(c.newType);
    }
    // The two filters combine. TYMP alone lists Type A and Type B, TYMP with Mild lists only Type
    // B, and clicking back to rbType0 and rbSeverity0 lists all five again.
    void typeAndSeverityFilters() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, severity);
        QFETCH(QStringList, listed);
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        click(window, type.constData());
        click(window, severity.constData());
        QCOMPARE(titles(window), listed);
        QTEST(window.newParagraphTag(), "newTag");
        QTEST(window.newParagraphType(), "newType");
        // Back to everything.
        click(window, "rbType0");
        click(window, "rbSeverity0");
        QCOMPARE(titles(window).size(), 5);
    }

    // Add opens the edit panel for a new row. The row is saved with the typed title, the editor's
    // rich text exactly as the editor produced it, type ALL-, tag 20, category None and the
    // clock's day, and it becomes the current row.
    void addStoresTheRichTextAndTheDefaults() {
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        // Waiting for activation makes the focus check on edtTitle below meaningful; an inactive
        // window has no focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        click(window, "BtnAdd");
        // Raises the editor's help request directly. The window answers through the prompter, and
        // here that is the message that the help file cannot be found.
        emit child<RichTextEditor>(window, "edtParagraph")
            ->helpRequested(RichTextEditor::helpFileName());
        QCOMPARE(prompter.lastText(),
                 QStringLiteral("Help file \"PARAGRAPH.HLP\" cannot be found"));
        QVERIFY(window.isEditing());
        QVERIFY(child<QWidget>(window, "pnlEdit")->isVisible());
        QVERIFY(child<QPushButton>(window, "BtnSave")->isVisible());
        QVERIFY(!child<QPushButton>(window, "BtnAdd")->isEnabled());
        // The window switches EntryMode to A for an add. closingIsRefusedWhileThePanelIsOpen shows
        // the caller's mode is put back on exit.
        QCOMPARE(settings.EntryMode, QStringLiteral("A"));
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(window, "edtTitle"));
        auto* editor = child<RichTextEditor>(window, "edtParagraph");
        QCOMPARE(editor->textEdit()->currentFont().family(), defaultMemoFont().family());

        QTest::keyClicks(child<QLineEdit>(window, "edtTitle"), QStringLiteral("Hearing aid"));
        editor->textEdit()->setFocus();
        QTest::keyClicks(editor->textEdit(), QStringLiteral("Fit a "));
        // Ctrl+B turns bold on for the keys that follow, so "hearing aid" is bold and "Fit a " is
        // not.
        QTest::keyClick(editor->textEdit(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(editor->textEdit(), QStringLiteral("hearing aid"));
        // Taken before Save so the stored memo can be compared with exactly what the editor held.
        const QString typed = editor->memoText();
        click(window, "BtnSave");

        QVERIFY(!window.isEditing());
        QVERIFY(child<QWidget>(window, "pnlEdit")->isHidden());
        // Six rows now: the five seeded and the new one.
        QCOMPARE(titles(window).size(), 6);
        QVERIFY(grid(window)->currentIndex().isValid());
        QCOMPARE(grid(window)->currentIndex().siblingAtColumn(1).data().toString(),
                 QStringLiteral("Hearing aid"));
        QVERIFY(seekTitle(QStringLiteral("Hearing aid")));
        QCOMPARE(comments().text(QStringLiteral("TEST")), QStringLiteral("ALL-"));
        QCOMPARE(comments().number(QStringLiteral("TAG")), 20.0);
        QCOMPARE(comments().text(QStringLiteral("CATEGORY")).trimmed(), QStringLiteral("None"));
        QCOMPARE(comments().date(QStringLiteral("UPDATED")), QDate(2026, 12, 13));
        const QString stored = comments().memo(QStringLiteral("PARAGRAPH"));
        QCOMPARE(stored, typed);
        QTextDocument document;
        loadMemoText(stored, &document);
        QCOMPARE(document.toPlainText(), QStringLiteral("Fit a hearing aid"));
        QTextCursor cursor(&document);
        // charFormat reports the character just before the cursor. In "Fit a hearing aid",
        // position 8 reads the e of "hearing", which is bold. Position 3 reads the t of "Fit",
        // which is not.
        cursor.setPosition(8);
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
        cursor.setPosition(3);
        QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);
    }

    // With TYMP chosen, Add presets the panel to Tympanometry and the save gets tag 13. A row
    // saved with no text has an empty memo. The new title is listed under the filter in title
    // order, before Type A.
    void addUnderATypeFilterAndTypeChosenInThePanel() {
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        click(window, "rbType2");
        click(window, "BtnAdd");
        auto* type = child<QComboBox>(window, "cboType");
        QCOMPARE(type->currentText(), QStringLiteral("Tympanometry"));
        QTest::keyClicks(child<QLineEdit>(window, "edtTitle"), QStringLiteral("Flat"));
        click(window, "BtnSave");
        QCOMPARE(titles(window), names({"Flat", "Type A", "Type B"}));
        QVERIFY(seekTitle(QStringLiteral("Flat")));
        QCOMPARE(comments().number(QStringLiteral("TAG")), 13.0);
        QCOMPARE(comments().text(QStringLiteral("TEST")), QStringLiteral("TYMP"));
        QVERIFY(comments().memo(QStringLiteral("PARAGRAPH")).isEmpty());

        // Choosing a type in the panel sets its tag and icon.
        click(window, "rbType0");
        click(window, "BtnAdd");
        // With every type chosen the new row's type is ALL-, which no combo entry matches, so the
        // combo has no current item and the tag icon is empty.
        QCOMPARE(type->currentIndex(), -1); // "ALL-" is no type of the list
        QVERIFY(child<QLabel>(window, "lblTagIcon")->pixmap().isNull());
        QTest::keyClicks(child<QLineEdit>(window, "edtTitle"), QStringLiteral("Remark"));
        // setCurrentIndex alone does not emit activated. Emitting it runs the window's handler,
        // which here sets type NOTE, tag 7 and the icon.
        type->setCurrentIndex(type->findText(QStringLiteral("Note")));
        emit type->activated(type->currentIndex());
        QVERIFY(!child<QLabel>(window, "lblTagIcon")->pixmap().isNull());
        auto* category = child<QComboBox>(window, "cboCategory");
        // Only the current index is set, with no signal, and the category is still saved. Save
        // therefore reads the combo's current text.
        category->setCurrentIndex(category->findText(QStringLiteral("Severe")));
        click(window, "BtnSave");
        QVERIFY(seekTitle(QStringLiteral("Remark")));
        QCOMPARE(comments().text(QStringLiteral("TEST")), QStringLiteral("NOTE"));
        QCOMPARE(comments().number(QStringLiteral("TAG")), 7.0);
        QCOMPARE(comments().text(QStringLiteral("CATEGORY")).trimmed(), QStringLiteral("Severe"));
    }

    // Edit fills the panel from the current row and puts the editor's cursor at the end of the
    // text. A save that changes only the title leaves the memo bytes exactly as seeded. It still
    // stamps the clock's day and keeps SPARE1. A changed text is stored as the editor's export.
    void editKeepsAnUntouchedTextAndStoresAChangedOne() {
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        chooseRow(window, QStringLiteral("Type A"));
        click(window, "BtnEdit");
        QVERIFY(window.isEditing());
        QCOMPARE(settings.EntryMode, QStringLiteral("E"));
        auto* title = child<QLineEdit>(window, "edtTitle");
        QCOMPARE(title->text(), QStringLiteral("Type A"));
        QCOMPARE(child<QComboBox>(window, "cboType")->currentText(),
                 QStringLiteral("Tympanometry"));
        QCOMPARE(child<QComboBox>(window, "cboCategory")->currentText(), QStringLiteral("Normal"));
        auto* editor = child<RichTextEditor>(window, "edtParagraph");
        // characterCount includes the closing paragraph separator, so characterCount - 1 is the
        // last position a cursor can take.
        QCOMPARE(editor->textEdit()->textCursor().position(),
                 editor->textEdit()->document()->characterCount() - 1);
        title->setText(QStringLiteral("Type A (normal)"));
        click(window, "BtnSave");
        QVERIFY(seekTitle(QStringLiteral("Type A (normal)")));
        // The editor loaded this RTF and would export it differently. Equality shows that an
        // untouched memo is written back as it was read.
        QCOMPARE(comments().memo(QStringLiteral("PARAGRAPH")), kNoisyRtf);
        QCOMPARE(comments().date(QStringLiteral("UPDATED")), QDate(2026, 12, 13));
        QCOMPARE(comments().text(QStringLiteral("SPARE1")), QStringLiteral("Q"));

        // Double-click edits in browse mode.
        const QModelIndex index = grid(window)->model()->index(
            static_cast<int>(titles(window).indexOf(QStringLiteral("Type B"))), 1);
        // Makes Type B current before the double-click, so the edit opens on that row.
        grid(window)->setCurrentIndex(index);
        emit grid(window)->doubleClicked(index);
        QVERIFY(window.isEditing());
        // The cursor starts at the end of the text, so the keys append to the last paragraph. The
        // check below sees "Wear protection. Refer." and the accented word still intact after the
        // export.
        QTest::keyClicks(editor->textEdit(), QStringLiteral(" Refer."));
        const QString edited = editor->memoText();
        click(window, "BtnSave");
        QVERIFY(seekTitle(QStringLiteral("Type B")));
        QCOMPARE(comments().memo(QStringLiteral("PARAGRAPH")), edited);
        QTextDocument document;
        loadMemoText(edited, &document);
        QVERIFY(document.toPlainText().endsWith(QStringLiteral("Wear protection. Refer.")));
        QVERIFY(document.toPlainText().contains(QStringLiteral("Café noise.")));
    }

    // Cancel asks first. Answering No keeps the panel open and beeps once. Answering Yes leaves
    // every stored field, the memo bytes and the deleted mark as they were. Cancelling an add
    // leaves the record count unchanged.
    void cancelLeavesTheRowAsItWas() {
        // Snapshot taken before the window opens, so it holds the seeded row.
        const QStringList before = storedRow(QStringLiteral("Clear"));
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        chooseRow(window, QStringLiteral("Clear"));
        click(window, "BtnEdit");
        child<QLineEdit>(window, "edtTitle")->setText(QStringLiteral("Changed"));
        auto* editor = child<RichTextEditor>(window, "edtParagraph");
        QTest::keyClicks(editor->textEdit(), QStringLiteral(" more"));

        // The answer is set before the click because the question is asked inside the click
        // handler.
        prompter.answer(PromptButton::No);
        click(window, "BtnCancel");
        QCOMPARE(prompter.lastText(), QStringLiteral("Are you sure you want to cancel ?"));
        QCOMPARE(prompter.beeps, 1);
        QVERIFY(window.isEditing());

        prompter.answer(PromptButton::Yes);
        click(window, "BtnCancel");
        QVERIFY(!window.isEditing());
        QCOMPARE(titles(window).size(), 5);
        QCOMPARE(storedRow(QStringLiteral("Clear")), before);

        // Cancelling an added row leaves no row behind.
        const quint32 records = comments().recordCount();
        click(window, "BtnAdd");
        QTest::keyClicks(child<QLineEdit>(window, "edtTitle"), QStringLiteral("Gone"));
        prompter.answer(PromptButton::Yes);
        click(window, "BtnCancel");
        QCOMPARE(comments().recordCount(), records);
        QCOMPARE(titles(window).size(), 5);
    }

    // EntryMode E is set before the window opens and must be back after exit. While the panel is
    // open, Exit, the close box and Escape are each refused. Exit shows a message and beeps; the
    // total reaches three beeps after all three. After Cancel, Exit accepts without a chosen
    // paragraph, writes the settings file and leaves the table with no scope, no filter and tag
    // position 1.
    void closingIsRefusedWhileThePanelIsOpen() {
        settings.EntryMode = QStringLiteral("E");
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        click(window, "rbType2");
        click(window, "BtnAdd");
        click(window, "BtnExit");
        QVERIFY(window.isVisible());
        QCOMPARE(prompter.lastText(), QStringLiteral("Use Save or Cancel keys"));
        QCOMPARE(prompter.beeps, 1);
        // close() returns false when the close event is ignored, which is how the refused close
        // box shows.
        QVERIFY(!window.close()); // the close box
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        QCOMPARE(prompter.beeps, 3);
        prompter.answer(PromptButton::Yes);
        click(window, "BtnCancel");

        click(window, "BtnExit");
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(!window.paragraphChosen());
        // The caller's mode is back, the settings file written, the table as it was opened.
        QCOMPARE(settings.EntryMode, QStringLiteral("E"));
        QVERIFY(QFile::exists(settings.WorkstationIniPath));
        QVERIFY(!comments().hasScope());
        QVERIFY(comments().filter().isEmpty());
        QCOMPARE(comments().activeTagPosition(), 1);
    }

    // Delete asks, then marks the row deleted. The row stays listed and current, its DeletedRole
    // is true, and the stored row ends with "*". Delete on a deleted row asks to undelete it and
    // clears the mark.
    void deleteAndUndelete() {
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        chooseRow(window, QStringLiteral("Factory work"));
        prompter.answer(PromptButton::Yes);
        click(window, "BtnDel");
        QCOMPARE(prompter.lastText(), QStringLiteral("Delete this Stored comment?"));
        // The row stays listed, shown as deleted, and stays current.
        const QModelIndex current = grid(window)->currentIndex();
        QCOMPARE(current.siblingAtColumn(1).data().toString(), QStringLiteral("Factory work"));
        QCOMPARE(current.data(TableModel::DeletedRole).toBool(), true);
        QCOMPARE(titles(window).size(), 5);
        QVERIFY(storedRow(QStringLiteral("Factory work")).endsWith(QStringLiteral("*")));
        // storedRow walked the shared table to find the row, so the row is chosen again in the
        // grid before the second Del.
        chooseRow(window, QStringLiteral("Factory work"));

        prompter.answer(PromptButton::Yes);
        click(window, "BtnDel");
        QCOMPARE(prompter.lastText(), QStringLiteral("Un-Delete this Stored comment?"));
        QVERIFY(!storedRow(QStringLiteral("Factory work")).endsWith(QStringLiteral("*")));

        // Nothing listed: nothing to delete.
        click(window, "rbType4");
        click(window, "BtnDel");
        QCOMPARE(prompter.lastText(), QStringLiteral("No Stored comment to delete !"));
    }

    // Select closes the window with the chosen row's memo as stored, byte for byte equal to
    // kNoisyRtf and not re-exported. A double-click does the same in select mode. Exit chooses
    // nothing and returns an empty text. While adding, Select is hidden; Save shows it again.
    void selectReturnsTheStoredTextUnchanged() {
        {
            TFrmGetComment window(ParagraphWindowMode::Select, *dm, settings);
            window.show();
            chooseRow(window, QStringLiteral("Type B"));
            click(window, "BtnSelect");
            QVERIFY(!window.isVisible());
            QVERIFY(window.paragraphChosen());
            QCOMPARE(window.chosenRichText(), kNoisyRtf);
        }
        {
            TFrmGetComment window(ParagraphWindowMode::Select, *dm, settings);
            window.show();
            click(window, "rbType1");
            // Under the hearing-test filter row 0 is Clear. A double-click on column 2 selects
            // just as one on the title does.
            const QModelIndex index = grid(window)->model()->index(0, 2);
            emit grid(window)->doubleClicked(index);
            QVERIFY(window.paragraphChosen());
            QCOMPARE(window.chosenRichText(), kNoisyRtf);
        }
        {
            TFrmGetComment window(ParagraphWindowMode::Select, *dm, settings);
            window.show();
            click(window, "BtnExit");
            QVERIFY(!window.paragraphChosen());
            QVERIFY(window.chosenRichText().isEmpty());
        }
        // Saving in selection mode shows "&Select" again.
        TFrmGetComment window(ParagraphWindowMode::Select, *dm, settings);
        window.show();
        click(window, "BtnAdd");
        QVERIFY(child<QPushButton>(window, "BtnSelect")->isHidden());
        QTest::keyClicks(child<QLineEdit>(window, "edtTitle"), QStringLiteral("New"));
        click(window, "BtnSave");
        QVERIFY(child<QPushButton>(window, "BtnSelect")->isVisible());
    }

    // Print hands the listing the whole table even while the grid is filtered. Afterwards the
    // filters, the listed rows and a valid current row are back. With no printer installed, Print
    // only shows a message.
    void printShowsTheWholeTableAndRestoresTheFilters() {
        TFrmGetComment window(ParagraphWindowMode::Browse, *dm, settings);
        window.show();
        click(window, "rbType2");
        click(window, "rbSeverity3");
        QCOMPARE(titles(window), QStringList{QStringLiteral("Type B")});
        // Stays -1 if the printer is never called, so the count of five also proves it ran.
        qint64 rowsWhilePrinting = -1;
        // Counts rows by walking the shared table while the printer runs. That shows what the
        // table holds at that moment, not what the grid lists.
        TFrmGetComment::setListingPrinter([&](QWidget*) {
            rowsWhilePrinting = 0;
            for (comments().first(); !comments().eof(); comments().next())
                ++rowsWhilePrinting;
        });
        click(window, "BtnPrint");
        QCOMPARE(rowsWhilePrinting, qint64(5));
        QCOMPARE(titles(window), QStringList{QStringLiteral("Type B")});
        QVERIFY(grid(window)->currentIndex().isValid());

        // An empty function leaves no printer installed, which leads to the message below.
        TFrmGetComment::setListingPrinter({});
        click(window, "BtnPrint");
        QCOMPARE(prompter.lastText(),
                 QStringLiteral("The paragraph listing is not available yet."));
        QCOMPARE(titles(window), QStringList{QStringLiteral("Type B")});
    }

    // Opens the window through the registry as a menu entry does. The global module pointer and
    // the app settings are swapped for this fixture's own and put back at the end.
    void mainMenuOpensTheBrowseMode() {
        TDM* previous = DM;
        DM = dm.get();
        Settings previousSettings = appSettings();
        appSettings() = settings;
        RegisterParagraphWindow();
        QString caption;
        // The timer fires only once an event loop runs. Since the caption is read after the open
        // call returns, it fires inside the modal window's loop. It records the caption and
        // rejects the window, which lets the open call return.
        QTimer::singleShot(0, [&caption] {
            if (auto* window = qobject_cast<TFrmGetComment*>(QApplication::activeModalWidget())) {
                caption = window->windowTitle();
                window->reject();
            }
        });
        // True when a window registered under this name opened.
        QVERIFY(OpenRegisteredWindow(QStringLiteral("Paragraphs"), nullptr));
        QCOMPARE(caption, QStringLiteral("Browse Stored paragraphs"));
        // Removes the registration made above before the globals are put back.
        UnregisterWindow(QStringLiteral("Paragraphs"));
        appSettings() = previousSettings;
        DM = previous;
    }
};

QTEST_MAIN(ParagraphWindowTest)
#include "paragraph_window_test.moc"
