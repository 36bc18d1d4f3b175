/*
 * Exercises the client and test browser dialogs against demo data generated once into a temporary
 * folder, plus one appended test whose client does not exist. Before each slot, init builds fresh
 * settings and a new TDM data module, publishes them through the global DM and app prompter, and
 * opens the tables; cleanup tears them down in reverse. A scripted prompter supplies queued Yes/No
 * answers and records the last message and beeps. Private DataTable cursors on the same folder
 * check what really reached disk, independent of the module's cursors. Slots share the folder and
 * run in declaration order, so on-disk changes carry into later slots.
 */
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/clients/browse_rules.h"
#include "core/clients/client_codes.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/table_model.h"
#include "gui/clients/client_browse_window.h"
#include "gui/clients/test_browse_window.h"
#include "gui/data/data_grid.h"
#include "gui/data/date_field.h"
#include "tests/support/foreign_lock.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// Closes every modal window other than the browser as it comes up, and counts them.
class ModalCloser : public QObject {
public:
    // keep_ is the browser itself. A dialog opened with exec() runs its own event loop, and the
    // test cannot continue until it ends; the timer keeps firing inside that nested loop, so
    // polling is what closes it.
    explicit ModalCloser(QWidget* keep) : keep_(keep) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog that is still the active modal on the next tick after reject() is skipped,
            // so each dialog is counted once; QPointer goes null when it is destroyed.
            if (modal && modal != keep_ && modal != lastClosed_) {
                ++opened;
                lastClosed_ = modal;
                // Only QDialogs are rejected; any other modal widget is counted but left open.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        timer_.start(10);
    }
    // Number of distinct modal windows seen since construction; tests compare it with 0 or 1.
    int opened = 0;

private:
    QWidget* keep_;
    QPointer<QWidget> lastClosed_;
    QTimer timer_;
};

// Looks a control up by objectName. qFatal stops the whole run, so a renamed control fails loudly
// instead of crashing on a null pointer.
template <typename T> T* Child(QWidget* window, const char* name) {
    auto* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

} // namespace

class BrowseWindowsTest : public QObject {
    Q_OBJECT

private:
    // Holds the generated demo data for the entire run; every slot reads and writes this folder.
    QTemporaryDir dir;
    // A reference to the application-wide settings, so the assignment in init resets the object
    // the windows read.
    Settings& settings = appSettings();
    ScriptedPrompter prompter;
    // Owned here; init also publishes the raw pointer through the global DM, which must be cleared
    // before this is reset.
    std::unique_ptr<TDM> dm;
    // Record number of the client-less test appended in initTestCase; 0 until then.
    quint32 orphanTest = 0;

    // Records in the test file, counted on a cursor of our own.
    quint32 testRecords() {
        // A separate cursor, so the module's scope, tag and position neither affect the count nor
        // get moved.
        DataTable t(TableId::Test, QStringLiteral("own"));
        t.setFolder(dir.path());
        t.open();
        return t.recordCount();
    }

    // Changes a field on disk behind the windows' backs; edit, setText and post must come in this
    // order for the value to be committed.
    void writeText(TableId id, quint32 recno, const QString& field, const QString& value) {
        DataTable t(id, QStringLiteral("own"));
        t.setFolder(dir.path());
        t.open();
        t.goTo(recno);
        t.edit();
        t.setText(field, value);
        t.post();
    }

    // trimmed() lets comparisons ignore the padding around stored text.
    QString textOf(TableId id, quint32 recno, const QString& field) {
        DataTable t(id, QStringLiteral("own"));
        t.setFolder(dir.path());
        t.open();
        t.goTo(recno);
        return t.text(field).trimmed();
    }

    // Deleted records are only marked: goTo still reaches them and a second Del restores them, as
    // the delete tests assert.
    bool deletedOnDisk(TableId id, quint32 recno) {
        DataTable t(id, QStringLiteral("own"));
        t.setFolder(dir.path());
        t.open();
        t.goTo(recno);
        return t.isDeleted();
    }

    // Waits until the window is exposed so size, focus and activation checks see a mapped window,
    // then flushes pending events such as the initial row selection.
    static void show(QDialog& window) {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }

    // Gives a grid the focus the way a click would.
    static void focus(QWidget* widget) {
        // setFocus can be refused when the window is not active; sending FocusIn directly still
        // runs the grid's focus handling, which is what records the active grid.
        widget->setFocus(Qt::MouseFocusReason);
        if (!widget->hasFocus()) {
            QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
            QApplication::sendEvent(widget, &in);
        }
        QApplication::processEvents();
    }

private slots:
    // Runs once: 60 clients with 3 tests each, plus the orphan. Later slots compare grid sizes
    // with testRecords() rather than a fixed number.
    void initTestCase() {
        QVERIFY(dir.isValid());
        DemoOptions options;
        options.clients = 60;
        options.testsPerClient = 3;
        GenerateDemoData(dir.path(), options);
        // A test whose client is gone.
        DataTable tests(TableId::Test, QStringLiteral("own"));
        tests.setFolder(dir.path());
        tests.open();
        tests.append();
        // This ID belongs to no generated client; its date and ABNORMAL flag make it reachable
        // through the date search and the abnormal filter.
        tests.setText(tf::ID, QStringLiteral("GONE0001"));
        tests.setDate(tf::DATETEST, QDate(2001, 1, 2));
        tests.setText(tf::ABNORMAL, QStringLiteral("Y"));
        tests.post();
        // After post the cursor is still on the appended record, so recNo() names it.
        orphanTest = tests.recNo();
    }

    // Fresh defaults each slot. The prompter is cleared of queued answers and history, and
    // registered before the module is built because the module takes it. QVERIFY fails the slot if
    // the tables do not open.
    void init() {
        settings = Settings();
        InitSettingsDefaults(settings, dir.path());
        ApplyColourScheme(settings);
        prompter.clear();
        setAppPrompter(&prompter);
        dm = std::make_unique<TDM>(settings, prompter);
        DM = dm.get();
        QVERIFY(dm->mOpenDbf());
    }

    // Destroying the module closes its tables and releases its record locks before the next slot
    // creates another.
    void cleanup() {
        dm.reset();
        DM = nullptr;
        setAppPrompter(nullptr);
    }

    // ---- client browser

    void clientBrowserOpensOnNamesWithTheClientsTests() {
        TFrmClBrowse window({}, *dm, settings, prompter);
        show(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Browse Employees"));
        QVERIFY(window.width() >= 790 && window.height() >= 560);
        // The client browser switches the client table to the NAME index; closing restores it, as
        // the test browser slot shows.
        QCOMPARE(dm->TableClient.activeTag(), QStringLiteral("NAME"));
        // 'C' marks the client grid as active, 'T' the test grid.
        QCOMPARE(window.activeGrid(), QChar(u'C'));
        auto* clients = Child<DataGrid>(&window, "DBGridClient");
        auto* tests = Child<DataGrid>(&window, "DbGridTest");
        QStringList titles;
        for (int c = 0; c < clients->model()->columnCount(); ++c)
            titles << clients->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles,
                 QStringLiteral("Surname,Name,Sex,Stat,Suburb,DOB,Entered,Occupation,Recall date")
                     .split(u','));
        QCOMPARE(tests->model()->headerData(6, Qt::Horizontal).toString(),
                 QStringLiteral("Tester"));
        // On opening, the first client is current and its ID is copied into CurrentClientId; the
        // test grid is limited to that client and placed on its last row.
        QCOMPARE(clients->currentIndex().row(), 0);
        const QString id = dm->TableClient.text(cf::ID);
        QCOMPARE(settings.CurrentClientId, id);
        QVERIFY(tests->model()->rowCount() > 0);
        QCOMPARE(tests->currentIndex().row(), tests->model()->rowCount() - 1);
        // Moving on limits the tests to the next client.
        clients->setCurrentIndex(clients->model()->index(7, 0));
        QVERIFY(settings.CurrentClientId != id);
        QCOMPARE(dm->TableTest.text(tf::ID), settings.CurrentClientId);
    }

    void searchIsUpperCaseOnTheNameKey() {
        TFrmClBrowse window({}, *dm, settings, prompter);
        show(window);
        auto* clients = Child<DataGrid>(&window, "DBGridClient");
        // Going to the last row first and then back to row 0 means a match on this surname has to
        // move the cursor forward.
        const int last = clients->model()->rowCount() - 1;
        clients->setCurrentIndex(clients->model()->index(last, 0));
        const QString surname = dm->TableClient.text(cf::SURNAME).trimmed();
        clients->setCurrentIndex(clients->model()->index(0, 0));
        auto* field = Child<QLineEdit>(&window, "EditSurname");
        // Typed in lower case; the field shows it in upper case, and the name search finds the
        // record anyway.
        QTest::keyClicks(field, surname.toLower());
        QCOMPARE(field->text(), surname.toUpper());
        QCOMPARE(dm->TableClient.text(cf::SURNAME).trimmed(), surname);
        QVERIFY(clients->currentIndex().row() > 0);
        QVERIFY(!Child<QLabel>(&window, "LabelNotFound")->isVisibleTo(&window));
        // A suffix that matches nothing shows LabelNotFound and leaves the cursor on the last
        // match.
        QTest::keyClicks(field, QStringLiteral("QQQ"));
        QVERIFY(Child<QLabel>(&window, "LabelNotFound")->isVisibleTo(&window));
        QCOMPARE(dm->TableClient.text(cf::SURNAME).trimmed(), surname);
    }

    // A status outside the ten codes shows no indicator and no choice, and closing the panel
    // keeps it.
    void unknownStatusShowsAnEmptyIndicator() {
        TFrmClBrowse window({}, *dm, settings, prompter);
        show(window);
        const quint32 recno = dm->TableClient.recNo();
        // The first window is closed before the status is changed on disk, so the new browser
        // reads "Z" and reopens on the same record.
        window.close();
        writeText(TableId::Client, recno, cf::STATUS, QStringLiteral("Z"));
        TFrmClBrowse again({}, *dm, settings, prompter);
        show(again);
        QCOMPARE(dm->TableClient.recNo(), recno);
        QCOMPARE(Child<QLabel>(&again, "PanelStatusIndicator")->text(), QString());
        // Opening the status panel disables the client grid until the panel closes; "Z" matches no
        // combo item, so nothing is selected.
        again.BtnStatusClick();
        QVERIFY(Child<QFrame>(&again, "PanelStatus")->isVisible());
        QCOMPARE(Child<QComboBox>(&again, "cboStatus")->currentIndex(), -1);
        QVERIFY(!Child<QWidget>(&again, "DBGridClient")->isEnabled());
        again.closeStatusPanel();
        QVERIFY(Child<QWidget>(&again, "DBGridClient")->isEnabled());
        QCOMPARE(textOf(TableId::Client, recno, cf::STATUS), QStringLiteral("Z"));
        // A known code names itself.
        again.BtnStatusClick();
        auto* combo = Child<QComboBox>(&again, "cboStatus");
        // Choosing item 0 writes that item's data value as the code when the panel closes, and the
        // indicator shows its name.
        combo->setCurrentIndex(0);
        again.closeStatusPanel();
        const QString code = combo->itemData(0).toString();
        QCOMPARE(textOf(TableId::Client, recno, cf::STATUS), code);
        QCOMPARE(Child<QLabel>(&again, "PanelStatusIndicator")->text(),
                 ClientStatusName(settings, code).trimmed());
    }

    void tagPanelRefusedWhileAnotherWorkstationHoldsTheRow() {
        TFrmClBrowse window({}, *dm, settings, prompter);
        show(window);
        // Holds the client row's lock through a separate handle, the way another workstation
        // would; it is released when held goes out of scope.
        testsupport::ForeignLock held(dir.path(), TableId::Client, dm->TableClient.recNo());
        QVERIFY(held.locked());
        // The refused tag panel stays hidden and leaves the grid and the status button usable.
        window.BtnTagClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("This records is in use, try again later"));
        QVERIFY(!Child<QFrame>(&window, "PanelTag")->isVisible());
        QVERIFY(Child<QWidget>(&window, "DBGridClient")->isEnabled());
        QVERIFY(Child<QPushButton>(&window, "BtnStatus")->isEnabled());
    }

    // After the test grid had the focus, Del deletes the test even when a button was pressed
    // since; after the client grid had it, the client.
    void activeGridDecidesWhatDelDeletes() {
        TFrmClBrowse window({}, *dm, settings, prompter);
        show(window);
        const quint32 client = dm->TableClient.recNo();
        const quint32 test = dm->TableTest.recNo();
        focus(Child<QWidget>(&window, "DbGridTest"));
        QCOMPARE(window.activeGrid(), QChar(u'T'));
        // Clicking Print and focusing Del must not change activeGrid; only a grid taking the focus
        // does.
        QTest::mouseClick(Child<QPushButton>(&window, "BtnPrint"), Qt::LeftButton);
        Child<QPushButton>(&window, "BtnDel")->setFocus();
        QCOMPARE(window.activeGrid(), QChar(u'T'));
        // The answer is queued before the click because the prompter consumes it when the
        // confirmation is asked.
        prompter.answer(PromptButton::Yes);
        window.BtnDelClick();
        QVERIFY(deletedOnDisk(TableId::Test, test));
        QVERIFY(!deletedOnDisk(TableId::Client, client));
        QCOMPARE(prompter.lastText(), QStringLiteral("Delete this Test?"));

        focus(Child<QWidget>(&window, "DBGridClient"));
        QCOMPARE(window.activeGrid(), QChar(u'C'));
        prompter.answer(PromptButton::Yes);
        window.BtnDelClick();
        QVERIFY(deletedOnDisk(TableId::Client, client));
        QCOMPARE(prompter.lastText(), QStringLiteral("Delete this Employee?"));
        // And back.
        prompter.answer(PromptButton::Yes);
        window.BtnDelClick();
        QVERIFY(!deletedOnDisk(TableId::Client, client));
        focus(Child<QWidget>(&window, "DbGridTest"));
        prompter.answer(PromptButton::Yes);
        window.BtnDelClick();
        QVERIFY(!deletedOnDisk(TableId::Test, test));
    }

    // Showing a client takes the row's lock: while another workstation changes it nothing
    // opens.
    void viewStillNeedsTheLock() {
        TFrmClBrowse window({}, *dm, settings, prompter);
        show(window);
        // Rejects the client dialog opened by the view so that BtnViewClientClick returns.
        ModalCloser closer(&window);
        {
            // Scoped so the foreign lock is dropped before the second view attempt.
            testsupport::ForeignLock held(dir.path(), TableId::Client, dm->TableClient.recNo());
            QVERIFY(held.locked());
            window.BtnViewClientClick();
            QCOMPARE(prompter.lastText(), LockedByAnotherUserMessage());
            QCOMPARE(closer.opened, 0);
        }
        prompter.clear();
        // With the lock free, the dialog opens once and the closer rejects it.
        window.BtnViewClientClick();
        QCOMPARE(closer.opened, 1);
        QCOMPARE(prompter.beeps, 0);
        // The lock went with the window.
        testsupport::ForeignLock after(dir.path(), TableId::Client, dm->TableClient.recNo());
        QVERIFY(after.locked());
    }

    void closingStoresTheClientAndLeavesNoScope() {
        quint32 chosen = 0;
        {
            // Scoped so the destructor runs before the checks; accept() stores the chosen client's
            // record number and removes the test scope.
            TFrmClBrowse window({}, *dm, settings, prompter);
            show(window);
            auto* clients = Child<DataGrid>(&window, "DBGridClient");
            clients->setCurrentIndex(clients->model()->index(5, 0));
            chosen = dm->TableClient.recNo();
            window.accept();
        }
        QCOMPARE(static_cast<quint32>(settings.ClientRecno), chosen);
        QVERIFY(!dm->TableTest.hasScope());
        // The window size is saved under the "ClBrowse" key in the workstation ini file.
        QVERIFY(LoadWindowSize(settings.WorkstationIniPath, QStringLiteral("ClBrowse")).height() >=
                560);
    }

    // ---- test browser

    void testBrowserOpensOnTheLastTestAndHoldsTheControlRecord() {
        {
            // Scoped so the checks after the block see what closing restores: the tags,
            // ShowTestClientName and the control record's edit state.
            TFrmTeBrowse window({}, *dm, settings, prompter);
            show(window);
            QCOMPARE(window.windowTitle(), QStringLiteral("Browse Tests"));
            QCOMPARE(dm->TableTest.activeTag(), QStringLiteral("DATE"));
            QCOMPARE(dm->TableClient.activeTag(), QStringLiteral("ID"));
            QVERIFY(dm->ShowTestClientName);
            QVERIFY(dm->TableControl.isEditing());
            auto* grid = Child<DataGrid>(&window, "DBGridTest");
            // Unfiltered, the grid has one row per test record, the orphan included.
            QCOMPARE(grid->model()->rowCount(), static_cast<int>(testRecords()));
            QCOMPARE(grid->currentIndex().row(), grid->model()->rowCount() - 1);
            QCOMPARE(grid->model()->headerData(10, Qt::Horizontal).toString(),
                     QStringLiteral("AIR"));
            // The shift indicator is the data entry grid's: every client's first test is its
            // reference.
            QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(),
                     QStringLiteral("Shift"));
            // Column 3 shows "Ref" on a reference test; 60 of them means one per demo client, none
            // for the orphan.
            int references = 0;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                references +=
                    grid->model()->index(row, 3).data().toString() == QStringLiteral("Ref");
            QCOMPARE(references, 60);
            // A client's test shows the client's name.
            const QString name =
                grid->model()->index(grid->model()->rowCount() - 1, 1).data().toString();
            QVERIFY(!name.isEmpty());
            QVERIFY(Child<DateField>(&window, "DateFrom")->text().isEmpty());
        }
        QVERIFY(!dm->ShowTestClientName);
        QVERIFY(!dm->TableControl.isEditing());
        QCOMPARE(dm->TableTest.activeTag(), QStringLiteral("ID"));
        QCOMPARE(dm->TableClient.activeTag(), QStringLiteral("NAME"));
    }

    void fromAfterToShowsNothingAndBlankDatesAreAnError() {
        TFrmTeBrowse window({}, *dm, settings, prompter);
        show(window);
        auto* grid = Child<DataGrid>(&window, "DBGridTest");
        const int all = grid->model()->rowCount();
        // With both dates blank, the search reports an error and leaves the grid unchanged.
        window.BtnSearchClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("Date entry error"));
        QCOMPARE(grid->model()->rowCount(), all);
        Child<DateField>(&window, "DateFrom")->setDate(QDate(2030, 1, 1));
        Child<DateField>(&window, "DateTo")->setDate(QDate(2000, 1, 1));
        window.BtnSearchClick();
        QCOMPARE(grid->model()->rowCount(), 0);
        // Both days are included.
        Child<DateField>(&window, "DateFrom")->setDate(QDate(2001, 1, 2));
        Child<DateField>(&window, "DateTo")->setDate(QDate(2001, 1, 2));
        window.BtnSearchClick();
        QCOMPARE(grid->model()->rowCount(), 1);
        window.BtnResetClick();
        QCOMPARE(grid->model()->rowCount(), all);
    }

    void resetKeepsTheAbnormalChoice() {
        TFrmTeBrowse window({}, *dm, settings, prompter);
        show(window);
        auto* grid = Child<DataGrid>(&window, "DBGridTest");
        // Reset clears the dates and scope but keeps the Abnormal choice.
        window.setShowChoice(TestShowChoice::Abnormal);
        Child<DateField>(&window, "DateFrom")->setDate(QDate(2000, 1, 1));
        Child<DateField>(&window, "DateTo")->setDate(QDate(2001, 12, 31));
        window.BtnSearchClick();
        window.BtnResetClick();
        QVERIFY(Child<DateField>(&window, "DateFrom")->text().isEmpty());
        QVERIFY(Child<QRadioButton>(&window, "rbAbnormalTests")->isChecked());
        QVERIFY(!dm->TableTest.hasScope());
        auto* model = grid->tableModel();
        // The model loads rows in chunks on demand, so every chunk is fetched before all rows are
        // checked.
        while (model->canFetchMore({}))
            model->fetchMore({});
        QVERIFY(model->rowCount() > 0);
        for (int r = 0; r < model->rowCount(); ++r)
            QCOMPARE(model->index(r, 2).data().toString(), QStringLiteral("Y"));
        QCOMPARE(grid->currentIndex().row(), model->rowCount() - 1);
        window.setShowChoice(TestShowChoice::All);
        QCOMPARE(model->rowCount(), static_cast<int>(testRecords()));
    }

    // The reference dates the stored results of a client name.
    QSet<QDate> referenceDates(const QString& clientId) {
        // shiftsOnly false includes results without a shift, so each ear's reference date is
        // collected.
        ShiftQuery query;
        query.clientId = clientId;
        query.shiftsOnly = false;
        QSet<QDate> dates;
        for (const auto& result : ReadShifts(dir.path(), query))
            for (const auto& ear : result.ears)
                if (ear.referenceDate.isValid())
                    dates.insert(ear.referenceDate);
        return dates;
    }

    // Del and Undel in the test browser go through the test action: the client's results are
    // evaluated against the reference that is left.
    void testBrowserDeleteEvaluatesTheShiftsAgain() {
        TFrmTeBrowse window({}, *dm, settings, prompter);
        show(window);
        auto* grid = Child<DataGrid>(&window, "DBGridTest");
        // The client of the last test, on which the browser opens; it has exactly one reference
        // date before anything is deleted.
        const QString clientId = dm->TableTest.text(tf::ID).trimmed();
        const QSet<QDate> before = referenceDates(clientId);
        QCOMPARE(before.size(), 1);
        const QDate reference = *before.begin();
        quint32 referenceRow = 0;
        {
            DataTable tests(TableId::Test, QStringLiteral("own"));
            tests.setFolder(dir.path());
            tests.open();
            // Scans a private cursor for that client's test on the reference date; the loop stops
            // at the first match.
            for (tests.first(); !tests.eof() && !referenceRow; tests.next())
                if (tests.text(tf::ID).trimmed() == clientId &&
                    tests.date(tf::DATETEST) == reference)
                    referenceRow = tests.recNo();
        }
        QVERIFY(referenceRow != 0);
        dm->TableTest.goTo(referenceRow);
        // goTo moves only the module's cursor; showCurrentRecord brings the grid's selection to
        // it.
        grid->showCurrentRecord();

        prompter.answer(PromptButton::Yes);
        // Deleting the reference makes another test the reference, so the old date disappears from
        // the stored results.
        window.BtnDelClick();
        QVERIFY(deletedOnDisk(TableId::Test, referenceRow));
        const QSet<QDate> after = referenceDates(clientId);
        QVERIFY(!after.isEmpty());
        QVERIFY(!after.contains(reference));

        prompter.answer(PromptButton::Yes);
        // The second Del restores the test, and the results are evaluated again back to the
        // original reference.
        window.BtnDelClick();
        QVERIFY(!deletedOnDisk(TableId::Test, referenceRow));
        QCOMPARE(referenceDates(clientId), before);
    }

    // Under "Abnormal tests only" the grid holds a window of rows around the last test: Ctrl+Home,
    // Ctrl+End and the scroll bar's thumb at either end still reach the first and last tests,
    // and a row's number is its place or none.
    void filteredGridReachesBothEndsAndNumbersRowsByPlace() {
        TFrmTeBrowse window({}, *dm, settings, prompter);
        show(window);
        auto* grid = Child<DataGrid>(&window, "DBGridTest");
        auto* model = grid->tableModel();
        constexpr int kChunk = 6;
        // Chunks of 6 rows and a grid 4 rows high, so most abnormal tests lie outside the loaded
        // window and scrolling is needed.
        model->setChunkSize(kChunk);
        grid->setFixedHeight(grid->verticalHeader()->defaultSectionSize() * 4);
        window.setShowChoice(TestShowChoice::Abnormal);
        DataTable& tests = dm->TableTest;
        std::vector<quint32> abnormal;
        const quint32 current = tests.recNo();
        // With the filter on the module's cursor, first and next visit only abnormal tests, in
        // grid order; the original position is restored afterwards.
        for (tests.first(); !tests.eof(); tests.next())
            abnormal.push_back(tests.recNo());
        tests.goTo(current);
        // More than 5 chunks, so the window cannot simply hold every row.
        QVERIFY(abnormal.size() > 5 * kChunk);

        focus(grid);
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(tests.recNo(), abnormal.back());
        QCOMPARE(grid->currentIndex().row(), model->rowCount() - 1);
        QVERIFY(model->canFetchHead()); // a window at the end, not from the first row
        // A row whose place from the first test is unknown gets an empty vertical header instead
        // of a guessed number.
        QVERIFY(model->headerData(grid->currentIndex().row(), Qt::Vertical).toString().isEmpty());
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(tests.recNo(), abnormal.front());
        // Ctrl+Home loads from the first row, so its place is known and numbered "1".
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(tests.recNo(), abnormal.back());
        QCOMPARE(grid->currentIndex().row(), model->rowCount() - 1);

        QScrollBar* bar = grid->verticalScrollBar();
        // setSliderDown makes the change a thumb drag rather than a step, and processEvents lets
        // the model load the rows it needs.
        const auto dragTo = [bar](int value) {
            bar->setSliderDown(true);
            bar->setValue(value);
            bar->setSliderDown(false);
            QApplication::processEvents();
        };
        QVERIFY(bar->maximum() > 0);
        dragTo(bar->minimum());
        QCOMPARE(model->recnoAt(grid->indexAt(QPoint(0, 0)).row()), abnormal.front());
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(tests.recNo(), abnormal.back()); // scrolling alone moves no cursor
        dragTo(bar->maximum());
        // The thumb at the maximum loads the rows up to the last abnormal test, and the current
        // row follows to it.
        QCOMPARE(model->recnoAt(model->rowCount() - 1), abnormal.back());
        QCOMPARE(grid->currentIndex().row(), model->rowCount() - 1);
    }

    void orphanTestShowsABlankSurnameAndTheMessage() {
        TFrmTeBrowse window({}, *dm, settings, prompter);
        show(window);
        ModalCloser closer(&window);
        auto* grid = Child<DataGrid>(&window, "DBGridTest");
        // Moves straight to the orphan; showCurrentRecord makes its row current in the grid.
        dm->TableTest.goTo(orphanTest);
        grid->showCurrentRecord();
        const int row = grid->currentIndex().row();
        QVERIFY(row >= 0);
        QCOMPARE(grid->model()->index(row, 1).data().toString(), QString());
        QCOMPARE(grid->model()->index(row, 0).data().toString(),
                 ShortDateText(settings, QDate(2001, 1, 2)));
        // Edit and View on the orphan each give the message and one beep and open no dialog.
        for (auto* button : {"BtnEdit", "BtnView"}) {
            prompter.clear();
            QTest::mouseClick(Child<QPushButton>(&window, button), Qt::LeftButton);
            QCOMPARE(prompter.lastText(), QStringLiteral("Employee does not exist anymore\n"));
            QCOMPARE(prompter.beeps, 1);
        }
        QCOMPARE(closer.opened, 0);
        // A test of a client opens.
        grid->setCurrentIndex(grid->model()->index(row + 1, 0));
        QVERIFY(dm->TableTest.recNo() != orphanTest);
        QTest::mouseClick(Child<QPushButton>(&window, "BtnView"), Qt::LeftButton);
        QCOMPARE(closer.opened, 1);
        QCOMPARE(settings.CurrentClientId, dm->TableTest.text(tf::ID));
    }

    // "Make reference" as on the data entry window: a question, then the choice is kept for
    // the ear chosen; No changes nothing. (Last: it changes the shared folder's references.)
    void makeReferenceFromTheBrowser() {
        TFrmTeBrowse window({}, *dm, settings, prompter);
        show(window);
        auto* grid = Child<DataGrid>(&window, "DBGridTest");
        auto* button = Child<QPushButton>(&window, "BtnReference");
        QVERIFY(button->isVisible());
        // Three actions hang off the button's menu; the right and both ears actions are found by
        // name.
        QCOMPARE(button->menu()->actions().size(), 3);
        // The last test is not its client's first, which is the reference already.
        const int row = grid->currentIndex().row();
        QVERIFY(grid->model()->index(row, 3).data().toString() != QStringLiteral("Ref"));
        const QString client = dm->TableTest.text(tf::ID).trimmed();
        const QDate date = dm->TableTest.date(tf::DATETEST);
        const auto history = [&] { return ReferenceHistory(dir.path(), client); };
        const std::size_t before = history().size();

        // No after the question leaves the stored reference history unchanged.
        prompter.answer(PromptButton::No);
        Child<QAction>(&window, "ActReferenceRight")->trigger();
        QVERIFY(prompter.lastText().contains(QStringLiteral("the right ear")));
        QCOMPARE(history().size(), before);

        prompter.clear();
        prompter.answer(PromptButton::Yes);
        Child<QAction>(&window, "ActReferenceBoth")->trigger();
        QVERIFY(prompter.lastText().contains(QStringLiteral("both ears")));
        const auto after = history();
        // Both ears adds two history entries, the latest dated like the current test; the grid
        // marks that row "Ref" and the cursor stays on it.
        QCOMPARE(after.size(), before + 2);
        QCOMPARE(after.back().test.date, date);
        QCOMPARE(grid->model()->index(grid->currentIndex().row(), 3).data().toString(),
                 QStringLiteral("Ref"));
        QCOMPARE(dm->TableTest.date(tf::DATETEST), date);
    }
};

// Creates the QApplication and runs the private slots in declaration order; the moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(BrowseWindowsTest)
#include "browse_windows_test.moc"
