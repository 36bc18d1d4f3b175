/*
 * Drives the client entry dialog in its add, change and view modes against freshly generated demo
 * data, then checks what it wrote to the client table, the settings, the workstation file and the
 * link file. Each test case gets a new temporary folder, fresh settings and a newly opened data
 * module from init(). A fixed clock, installed once for the whole run, pins every "today" the
 * window uses to kToday. openWindow() sets the mode letter in settings before building the window,
 * and shows the window only when isReady() says it could start. The scripted prompter answers
 * every question from a queue the test fills, and cleanup() fails the case if any question arrived
 * without a queued answer.
 */
#include "core/app/clock.h"
#include "core/app/ini_file.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/clients/client_id.h"
#include "core/clients/client_rules.h"
#include "core/clients/client_save.h"
#include "core/clients/practice_link.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/record_action.h"
#include "core/data/table_model.h"
#include "gui/clients/client_entry_window.h"
#include "gui/data/date_field.h"
#include "gui/data/lookup_combo.h"

#include "tests/core/clients/record_lock_holder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;

namespace {

// The day the fixed clock reports. Entered and updated dates are compared with it, so it must
// agree with the FixedClock member below.
const QDate kToday(2026, 12, 13);

// Turns an ASCII field name into the QString that the table accessors take.
QString F(const char* field) {
    return QString::fromLatin1(field);
}

} // namespace

// Each private slot is one test case. Qt Test runs the slots in declaration order and calls init()
// before each one and cleanup() after it.
class ClientEntryWindowTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init(), so each case writes to its own demo data and its own workstation file.
    std::unique_ptr<QTemporaryDir> dir;
    // Reset to defaults for each case. openWindow() writes EntryMode and CallerMode into it;
    // closing the window writes ClientRecno and empties CallerMode.
    Settings settings;
    // Answers questions in the order given to answer(). shown, texts(), lastText(), beeps and
    // unscripted record what the window asked, so tests can assert on them afterwards.
    ScriptedPrompter prompter;
    // Rebuilt in init() only after the demo data exists, because mOpenDbf opens the tables found
    // in that folder.
    std::unique_ptr<TDM> dm;
    // Created from fixed in initTestCase and destroyed in cleanupTestCase, so it spans every test
    // case.
    std::unique_ptr<ScopedClock> clock;
    // Half past nine on kToday. Members are destroyed in reverse order, so fixed goes before
    // clock; resetting clock in cleanupTestCase first keeps clock from outliving the object it was
    // given.
    FixedClock fixed{QDateTime(kToday, QTime(9, 30))};

    QString folder() const { return dir->path(); }

    // The letter A, E or V picks add, change or view through EntryModeFromLetter. CallerMode B is
    // set on every call because closing a window empties it. A window that refuses to start, for
    // example on a record locked elsewhere, is returned unshown so the test can inspect it and
    // call exec() on it.
    std::unique_ptr<TFrmClAdd> openWindow(const char* mode) {
        settings.EntryMode = QString::fromLatin1(mode);
        settings.CallerMode = QStringLiteral("B");
        auto window = std::make_unique<TFrmClAdd>(
            EntryRequest{EntryModeFromLetter(settings.EntryMode), {}, {}, {}}, *dm, settings,
            prompter);
        if (window->isReady()) {
            window->show();
            window->activateWindow();
            // The outcome is not checked. The helpers below send their events straight to the
            // target widget.
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get());
        }
        return window;
    }

    // Finds a control by object name anywhere below w and aborts the whole run if it is missing. A
    // renamed control therefore fails loudly instead of as a null dereference.
    template <typename T> static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Focus comes first so the edit receives the keys as typed input, the way a user's typing
    // would arrive.
    static void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // Return marks leaving the field. The window's leave-field checks run on it, such as the
    // duplicate-name question tested in duplicateNameWarnings.
    static void typeAndLeave(QLineEdit* edit, const QString& text) {
        type(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static void click(QWidget* w, const char* button) {
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
    }

    // The identifier counter sits in the ID field of the first system row. It is read as the
    // double that number() returns, hence comparisons such as 42.0.
    double counter() {
        dm->TableSystem.first();
        return dm->TableSystem.number(F("ID"));
    }
    // Edits and posts the first system row. The next add then numbers from n plus one; 41 gives
    // 42.
    void setCounter(double n) {
        dm->TableSystem.first();
        dm->TableSystem.edit();
        dm->TableSystem.setNumber(F("ID"), n);
        dm->TableSystem.post();
    }
    // The first client in name order, as the opener would leave the table on it.
    quint32 standOnFirstClient() {
        // With the NAME tag active, first() is the alphabetically first client. The window in
        // change or view mode works on the record the table stands on, so the returned number
        // identifies the record it will use.
        dm->TableClient.setActiveTag(F("NAME"));
        dm->TableClient.first();
        return dm->TableClient.recNo();
    }

private slots:
    // Installed before any case runs and kept until all have finished.
    void initTestCase() { clock = std::make_unique<ScopedClock>(fixed); }
    void cleanupTestCase() { clock.reset(); }

    // Order matters here. The defaults and paths must point at the new folder before the demo data
    // is generated there, and the data module is built and opened only after the tables exist.
    // Forty clients with one test each give the find grid enough rows to search.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        settings = Settings();
        settings.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(settings, folder());
        BuildSettingsPaths(settings);
        ApplyDateFormat(settings);
        ApplyColourScheme(settings);
        DemoOptions options;
        options.clients = 40;
        options.testsPerClient = 1;
        GenerateDemoData(folder(), options);
        // Clears answers and counters left over from the previous case so they cannot leak into
        // this one.
        prompter.clear();
        dm = std::make_unique<TDM>(settings, prompter);
        QVERIFY(dm->mOpenDbf());
    }
    void cleanup() {
        // Fails the case if the window asked something the test did not script. The check runs
        // before the data module is destroyed.
        QCOMPARE(prompter.unscripted, 0);
        dm.reset();
        dir.reset();
    }

    // With the counter at 41, the new client gets SMI00042: the first three letters of the
    // upper-cased surname, then the counter plus one in five digits. The counter is written back
    // as 42.
    void addsAClientWithTheNextIdentifier() {
        setCounter(41);
        const quint32 before = dm->TableClient.recordCount();
        auto w = openWindow("A");
        QCOMPARE(w->windowTitle(), QStringLiteral("Add an Employee"));
        // In add mode, the grid of existing clients shows until the given name is left, then
        // hides.
        QVERIFY(child<QTableView>(w.get(), "DBGridFind")->isVisible());

        auto* surname = child<QLineEdit>(w.get(), "DBSurname");
        type(surname, QStringLiteral("smithfield"));
        // Text typed in lower case is stored upper-cased as it is typed.
        QCOMPARE(surname->text(), QStringLiteral("SMITHFIELD"));
        typeAndLeave(child<QLineEdit>(w.get(), "wwDBEditName"), QStringLiteral("zebedee"));
        QCOMPARE(child<QLineEdit>(w.get(), "wwDBEditName")->text(), QStringLiteral("ZEBEDEE"));
        // No question at all means no client with this surname and name exists yet.
        QVERIFY2(prompter.shown.empty(),
                 qPrintable(prompter.texts().join(u'|'))); // no such client yet
        QVERIFY(!child<QTableView>(w.get(), "DBGridFind")->isVisible());

        auto* sex = child<QComboBox>(w.get(), "DBComboBoxSex");
        // Sex starts unset. Typing the title "mr" corrects it to "Mr" and fills sex with MALE.
        QCOMPARE(sex->currentIndex(), -1);
        typeAndLeave(child<QLineEdit>(w.get(), "wwDBEdit1"), QStringLiteral("mr"));
        QCOMPARE(child<QLineEdit>(w.get(), "wwDBEdit1")->text(), QStringLiteral("Mr"));
        QCOMPARE(sex->currentText(), QStringLiteral("MALE"));

        // The postcode alone selects the state; 2500 gives NSW.
        type(child<QLineEdit>(w.get(), "DBEditZip"), QStringLiteral("2500"));
        QCOMPARE(child<QComboBox>(w.get(), "DBComboBoxState")->currentText(),
                 QStringLiteral("NSW"));
        // Day/month/year input with a two-digit year is read here as 6 May 1970.
        typeAndLeave(child<DateField>(w.get(), "DBEditDOB")->lineEdit(), QStringLiteral("6/5/70"));
        QCOMPARE(child<DateField>(w.get(), "DBEditDOB")->date(), QDate(1970, 5, 6));
        type(child<QLineEdit>(w.get(), "DBEditCity"), QStringLiteral("wollongong"));
        child<QCheckBox>(w.get(), "DBCheckBoxHobbies")->setChecked(true);
        // The entered date defaults to the fixed clock's day, and status defaults to Noise
        // exposed, which is stored as N.
        QCOMPARE(child<DateField>(w.get(), "DBEditEntered")->date(), kToday);
        QCOMPARE(child<QComboBox>(w.get(), "DBComboBoxStatus")->currentText(),
                 QStringLiteral("Noise exposed"));

        // Saving with all compulsory values present closes the dialog as Accepted without asking
        // anything.
        click(w.get(), "BtnSave");
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QVERIFY2(prompter.shown.empty(),
                 qPrintable(QString::number(prompter.shown.size()) + prompter.texts().join(u'|')));

        // The new client is appended and left current, so its record number is the old count plus
        // one. Stored codes are single letters: SEX M, HOBBIES Y, unticked TROUBLE N, STATUS N,
        // TYPE 1. TAG starts at 0.
        DataTable& c = dm->TableClient;
        QCOMPARE(c.recordCount(), before + 1);
        QCOMPARE(c.recNo(), before + 1);
        QCOMPARE(c.text(F("ID")), QStringLiteral("SMI00042"));
        QCOMPARE(counter(), 42.0);
        QCOMPARE(c.text(F("SURNAME")).trimmed(), QStringLiteral("SMITHFIELD"));
        QCOMPARE(c.text(F("NAME")).trimmed(), QStringLiteral("ZEBEDEE"));
        QCOMPARE(c.text(F("TITLE")).trimmed(), QStringLiteral("Mr"));
        QCOMPARE(c.text(F("SEX")), QStringLiteral("M"));
        QCOMPARE(c.text(F("STATE")).trimmed(), QStringLiteral("NSW"));
        QCOMPARE(c.text(F("CITY")).trimmed(), QStringLiteral("WOLLONGONG"));
        QCOMPARE(c.date(F("DOB")), QDate(1970, 5, 6));
        QCOMPARE(c.date(F("ENTERED")), kToday);
        QCOMPARE(c.text(F("HOBBIES")), QStringLiteral("Y"));
        QCOMPARE(c.text(F("TROUBLE")), QStringLiteral("N"));
        QCOMPARE(c.text(F("STATUS")), QStringLiteral("N"));
        QCOMPARE(c.text(F("TYPE")), QStringLiteral("1"));
        QCOMPARE(c.number(F("TAG")), 0.0);

        // Closing remembers the client and writes the workstation file.
        QCOMPARE(settings.ClientRecno, int(before + 1));
        // Reading the workstation file into fresh defaults proves ClientRecno reached the file on
        // disk, not only the in-memory settings.
        QVERIFY(settings.CallerMode.isEmpty());
        Settings reread;
        InitSettingsDefaults(reread, folder());
        QVERIFY(LoadWorkstationSettings(reread, settings.WorkstationIniPath));
        QCOMPARE(reread.ClientRecno, int(before + 1));

        // The next one steps on.
        auto again = openWindow("A");
        type(child<QLineEdit>(again.get(), "DBSurname"), QStringLiteral("Li"));
        child<QComboBox>(again.get(), "DBComboBoxSex")->setCurrentIndex(1);
        child<DateField>(again.get(), "DBEditDOB")->setDate(QDate(1980, 1, 2));
        click(again.get(), "BtnSave");
        QCOMPARE(dm->TableClient.text(F("ID")), QStringLiteral("LI 00043"));
        QCOMPARE(dm->TableClient.text(F("SEX")), QStringLiteral("F"));
        QCOMPARE(counter(), 43.0);
    }

    // The find grid follows the typed prefix. The last surname in name order is reached by typing
    // its first three letters in lower case, and it then shows as the only selected row, row 0.
    void existingClientsFollowTheTypedSurname() {
        auto w = openWindow("A");
        auto* grid = child<QTableView>(w.get(), "DBGridFind");
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Existing Clients  Surname"));
        // NoFocus keeps the typing in the surname box instead of letting the grid take it.
        QCOMPARE(grid->focusPolicy(), Qt::NoFocus);
        // A surname well down the list.
        dm->TableFind.setActiveTag(F("NAME"));
        dm->TableFind.last();
        const QString wanted = dm->TableFind.text(F("SURNAME")).trimmed();
        type(child<QLineEdit>(w.get(), "DBSurname"), wanted.left(3).toLower());
        const QModelIndexList selected = grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        const QString shown = selected.first().data().toString();
        QVERIFY2(shown.toUpper().startsWith(wanted.left(3).toUpper()), qPrintable(shown));
        QCOMPARE(selected.first().row(), 0);
        // Cancelling an add after typing asks for confirmation; the queued Yes closes the window.
        prompter.answer(PromptButton::Yes);
        click(w.get(), "BtnCancel");
        // Closing the window removes the search scope it put on the shared find table.
        QVERIFY(!dm->TableFind.hasScope()); // the shared cursor is left whole
    }

    // Leaving the given name of an existing client raises the duplicate question. No closes the
    // window as Rejected and leaves the table on the existing client. Yes carries on, and the same
    // question is asked again at save, so the second run queues two Yes answers.
    void duplicateNameWarnings() {
        const quint32 existing = standOnFirstClient();
        const QString surname = dm->TableClient.text(F("SURNAME")).trimmed();
        const QString name = dm->TableClient.text(F("NAME")).trimmed();
        // Moving away to the last record first proves that the window itself moved the table back
        // to the existing client.
        dm->TableClient.last();
        const quint32 before = dm->TableClient.recordCount();

        // Leaving the given name finds the client; No closes on the existing one.
        auto w = openWindow("A");
        type(child<QLineEdit>(w.get(), "DBSurname"), surname);
        prompter.answer(PromptButton::No);
        typeAndLeave(child<QLineEdit>(w.get(), "wwDBEditName"), name);
        QCOMPARE(prompter.lastText(), DuplicateNameQuestion(surname.toUpper(), name.toUpper()));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(dm->TableClient.recNo(), existing);
        QCOMPARE(dm->TableClient.recordCount(), before);

        // Added anyway: the save asks once more, and Yes saves a second client of that name.
        prompter.clear();
        auto again = openWindow("A");
        type(child<QLineEdit>(again.get(), "DBSurname"), surname);
        // One Yes for leaving the name field and one for the repeated question at save.
        prompter.answer(PromptButton::Yes).answer(PromptButton::Yes);
        typeAndLeave(child<QLineEdit>(again.get(), "wwDBEditName"), name);
        child<QComboBox>(again.get(), "DBComboBoxSex")->setCurrentIndex(0);
        child<DateField>(again.get(), "DBEditDOB")->setDate(QDate(1971, 1, 1));
        click(again.get(), "BtnSave");
        QCOMPARE(prompter.texts().count(DuplicateNameQuestion(surname.toUpper(), name.toUpper())),
                 2);
        QCOMPARE(again->result(), int(QDialog::Accepted));
        QCOMPARE(dm->TableClient.recordCount(), before + 1);
        QVERIFY(dm->TableClient.recNo() != existing);
    }

    // A lock held on the first client's record makes the change window refuse to start. isReady()
    // is false, the locked message shows with one beep, and exec() returns Rejected at once
    // without showing anything. The record is unchanged, and once the lock is released a new
    // change window opens normally.
    void changeUnderAnotherWorkstationsLockDoesNotOpen() {
        const quint32 recno = standOnFirstClient();
        const QString city = dm->TableClient.text(F("CITY"));
        // Holds the lock on the client record outside the window's own data module.
        RecordLockHolder other;
        QVERIFY(other.start(folder(), QStringLiteral("client"), {QString::number(recno)}));
        auto w = openWindow("E");
        QVERIFY(!w->isReady());
        QCOMPARE(prompter.lastText(), LockedByAnotherUserMessage());
        QCOMPARE(prompter.beeps, 1);
        QCOMPARE(w->exec(), int(QDialog::Rejected));
        QVERIFY(!w->isVisible());
        other.release();
        // Re-reading the record proves the refused window wrote nothing.
        dm->TableClient.goTo(recno);
        QCOMPARE(dm->TableClient.text(F("CITY")), city);
        // Once the other workstation lets go, the window opens.
        prompter.clear();
        auto next = openWindow("E");
        QVERIFY(next->isReady());
        QCOMPARE(next->windowTitle(), QStringLiteral("Change a Client"));
        click(next.get(), "BtnCancel");
        QVERIFY(prompter.shown.empty());
    }

    // In change mode, a changed surname asks NameChangedQuestion at save. No keeps the old
    // surname, yet the other edits such as the city are still saved, along with an UPDATED date of
    // today.
    void changeKeepsTheOldNameWhenDeclined() {
        const quint32 recno = standOnFirstClient();
        const QString surname = dm->TableClient.text(F("SURNAME")).trimmed();
        const quint32 before = dm->TableClient.recordCount();
        auto w = openWindow("E");
        QVERIFY(!child<QTableView>(w.get(), "DBGridFind")->isVisible());
        QCOMPARE(child<DateField>(w.get(), "DBEditUpdated")->date(), kToday);
        // The opener's row stays ours while the window is open.
        dm->TableFind.goTo(recno);
        QVERIFY(!dm->TableFind.lockRecord());
        auto* s = child<QLineEdit>(w.get(), "DBSurname");
        s->clear();
        type(s, QStringLiteral("Renamed"));
        auto* city = child<QLineEdit>(w.get(), "DBEditCity");
        city->clear();
        type(city, QStringLiteral("Nowra"));
        prompter.answer(PromptButton::No);
        click(w.get(), "BtnSave");
        QCOMPARE(prompter.texts(), QStringList{NameChangedQuestion()});
        QCOMPARE(w->result(), int(QDialog::Accepted));
        DataTable& c = dm->TableClient;
        QCOMPARE(c.recordCount(), before);
        QCOMPARE(c.recNo(), recno);
        QCOMPARE(c.text(F("SURNAME")).trimmed(), surname);
        QCOMPARE(c.text(F("CITY")).trimmed(), QStringLiteral("NOWRA"));
        QCOMPARE(c.date(F("UPDATED")), kToday);
        // The lock went with the save.
        dm->TableFind.goTo(recno);
        QVERIFY(dm->TableFind.lockRecord());
        dm->TableFind.unlockAll();
    }

    // View mode hides Save, renames Cancel to Exit, disables the inputs and hides the find grid.
    // It shows the client's ID in a label and takes no record lock.
    void viewModeIsReadOnly() {
        const quint32 recno = standOnFirstClient();
        auto w = openWindow("V");
        QCOMPARE(w->windowTitle(), QStringLiteral("View a Client"));
        QVERIFY(!child<QPushButton>(w.get(), "BtnSave")->isVisible());
        QCOMPARE(child<QPushButton>(w.get(), "BtnCancel")->text(), QStringLiteral("Exit"));
        QVERIFY(!child<QLineEdit>(w.get(), "DBSurname")->isEnabled());
        QVERIFY(!child<QComboBox>(w.get(), "DBComboBoxStatus")->isEnabled());
        QVERIFY(!child<QTableView>(w.get(), "DBGridFind")->isVisible());
        QCOMPARE(child<QLabel>(w.get(), "LabelId")->text(),
                 dm->TableClient.text(F("ID")).trimmed());
        // View takes no lock.
        dm->TableFind.goTo(recno);
        QVERIFY(dm->TableFind.lockRecord());
        dm->TableFind.unlockAll();
        // Calling the save handler directly in view mode neither closes the window nor asks
        // anything.
        w->BtnSaveClick(); // not reachable, and harmless
        QVERIFY(w->isVisible());
        click(w.get(), "BtnCancel");
        QVERIFY(!w->isVisible());
        QVERIFY(prompter.shown.empty());
        // Closing view mode still records the viewed client in settings.
        QCOMPARE(settings.ClientRecno, int(recno));
    }

    // In add mode with typed text, Cancel asks "Are you sure ?" with a beep. No keeps the window
    // open; Yes closes it as Rejected and adds nothing. Escape reaches the same handler as the
    // button.
    void cancelRules() {
        const quint32 before = dm->TableClient.recordCount();
        auto w = openWindow("A");
        type(child<QLineEdit>(w.get(), "DBSurname"), QStringLiteral("Halfway"));
        prompter.answer(PromptButton::No);
        click(w.get(), "BtnCancel");
        QVERIFY(w->isVisible());
        QCOMPARE(prompter.lastText(), QStringLiteral("Are you sure ?"));
        QCOMPARE(prompter.beeps, 1);
        prompter.answer(PromptButton::Yes);
        QTest::keyClick(w.get(), Qt::Key_Escape); // Escape is Cancel
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(dm->TableClient.recordCount(), before);

        // An opener's reject() abandons without asking.
        prompter.clear();
        // reject() called from code abandons the add without asking.
        auto r = openWindow("A");
        type(child<QLineEdit>(r.get(), "DBSurname"), QStringLiteral("Halfway"));
        r->reject();
        QVERIFY(!r->isVisible());
        QVERIFY(prompter.shown.empty());
        QCOMPARE(dm->TableClient.recordCount(), before);

        // Change mode drops the edits silently.
        prompter.clear();
        // Change mode cancels without asking and writes nothing back. Its record lock is released,
        // so a second cursor can lock the record afterwards.
        const quint32 recno = standOnFirstClient();
        const QString city = dm->TableClient.text(F("CITY"));
        auto e = openWindow("E");
        child<QLineEdit>(e.get(), "DBEditCity")->setText(QStringLiteral("ELSEWHERE"));
        click(e.get(), "BtnCancel");
        QVERIFY(!e->isVisible());
        QVERIFY(prompter.shown.empty());
        dm->TableClient.goTo(recno);
        QCOMPARE(dm->TableClient.text(F("CITY")), city);
        dm->TableFind.goTo(recno);
        QVERIFY(dm->TableFind.lockRecord());
        dm->TableFind.unlockAll();
    }

    // A surname of spaces counts as empty. No on EmptySurnameQuestion puts focus back in the
    // surname box. Yes abandons the add, closing as Rejected without a record.
    void emptySurnameNeverSaves() {
        const quint32 before = dm->TableClient.recordCount();
        auto w = openWindow("A");
        type(child<QLineEdit>(w.get(), "DBSurname"), QStringLiteral("   "));
        child<QLineEdit>(w.get(), "wwDBEditName")->setText(QStringLiteral("NOBODY"));
        prompter.answer(PromptButton::No);
        click(w.get(), "BtnSave");
        QCOMPARE(prompter.lastText(), EmptySurnameQuestion());
        QVERIFY(w->isVisible());
        QVERIFY(child<QLineEdit>(w.get(), "DBSurname")->hasFocus());
        prompter.answer(PromptButton::Yes);
        click(w.get(), "BtnSave");
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(dm->TableClient.recordCount(), before);
    }

    // Each missing compulsory value asks its own question, in the order sex, date of birth, type.
    // No on a question lets the save go on to the next one; Yes stops the save and puts focus on
    // that field. Each later save therefore queues one more No, for the questions it passes,
    // before its final Yes.
    void questionsSendTheUserBackToTheField() {
        // Type is compulsory with no default, so the type combo starts empty and the type question
        // can be reached.
        settings.TypeCompulsory = true;
        settings.DefaultType = QString();
        auto w = openWindow("A");
        QCOMPARE(child<QComboBox>(w.get(), "DBComboBoxType")->currentIndex(), -1);
        type(child<QLineEdit>(w.get(), "DBSurname"), QStringLiteral("Quux"));
        prompter.answer(PromptButton::Yes);
        click(w.get(), "BtnSave");
        QCOMPARE(prompter.lastText(), EmptySexQuestion());
        QVERIFY(child<QComboBox>(w.get(), "DBComboBoxSex")->hasFocus());
        prompter.answer(PromptButton::No).answer(PromptButton::Yes);
        click(w.get(), "BtnSave");
        QCOMPARE(prompter.lastText(), EmptyDateOfBirthQuestion());
        QVERIFY(child<DateField>(w.get(), "DBEditDOB")->lineEdit()->hasFocus());
        prompter.answer(PromptButton::No).answer(PromptButton::No).answer(PromptButton::Yes);
        click(w.get(), "BtnSave");
        QCOMPARE(prompter.lastText(), EmptyTypeQuestion());
        QVERIFY(child<QComboBox>(w.get(), "DBComboBoxType")->hasFocus());
        QVERIFY(w->isVisible());
        // A date that cannot be read is said so before anything is asked.
        prompter.clear();
        type(child<DateField>(w.get(), "DBEditDOB")->lineEdit(), QStringLiteral("31/02/1970"));
        click(w.get(), "BtnSave");
        QCOMPARE(prompter.texts(),
                 QStringList{QStringLiteral("Date of birth is not a valid date")});
        // Yes answers the cancel confirmation, which is asked because the add has typed text.
        prompter.answer(PromptButton::Yes);
        click(w.get(), "BtnCancel");
    }

    // Each line edit's maximum length equals the length of its client field, and the combos have
    // fixed limits. The comment memo ignores Return and stops at 100 characters, so 60 a's plus 60
    // b's keep exactly 100 characters with no line break.
    void controlsHoldWhatTheirFieldsHold() {
        // Question 1 gets a caption and question 3 gets none, so the first extra check box shows
        // and the third is hidden.
        settings.Questions[0] = QStringLiteral("Military service");
        settings.Questions[2] = QString();
        auto w = openWindow("A");
        const struct {
            const char* control;
            const char* field;
        } edits[] = {{"DBSurname", "SURNAME"},   {"wwDBEditName", "NAME"},
                     {"wwDBEdit1", "TITLE"},     {"DBEditRefNo", "REFNO"},
                     {"DBEditRefBy", "REF_BY"},  {"DBEditOccupation", "OCCUPATION"},
                     {"DBEditStreet", "STREET"}, {"DBEditStreet2", "STREET2"},
                     {"DBEditCity", "CITY"},     {"DBEditZip", "ZIP"},
                     {"DBEditTelH", "TELH"},     {"DBEditTelW", "TELW"},
                     {"DBEditMob", "MOB"},       {"DBEditEmail", "EMAIL"},
                     {"DBEditId", "ID"}};
        for (const auto& e : edits)
            QCOMPARE(child<QLineEdit>(w.get(), e.control)->maxLength(),
                     ClientFieldLength(F(e.field)));
        QCOMPARE(child<QComboBox>(w.get(), "DBComboBoxState")->lineEdit()->maxLength(), 10);
        QCOMPARE(child<QComboBox>(w.get(), "DBComboRefType")->lineEdit()->maxLength(), 20);
        QCOMPARE(child<LookupCombo>(w.get(), "LookupGroup")->lineEdit()->maxLength(), 12);
        QCOMPARE(child<LookupCombo>(w.get(), "DBLookupComboSite")->lineEdit()->maxLength(), 20);
        QCOMPARE(child<LookupCombo>(w.get(), "wwDBLookupCombo2")->lineEdit()->maxLength(), 25);
        auto* comment = child<QPlainTextEdit>(w.get(), "DBMemoComment");
        comment->setFocus();
        QTest::keyClicks(comment, QString(60, u'a'));
        QTest::keyClick(comment, Qt::Key_Return);
        QTest::keyClicks(comment, QString(60, u'b'));
        QCOMPARE(comment->toPlainText().size(), 100);
        QVERIFY(!comment->toPlainText().contains(u'\n'));

        // Compulsory controls carry a true compulsory property. City is a control without it.
        for (const char* yellow : {"DBSurname", "wwDBEditName", "DBComboBoxSex", "DBEditDOB",
                                   "DBComboBoxState", "DBComboBoxStatus"})
            QVERIFY2(child<QWidget>(w.get(), yellow)->property("compulsory").toBool(), yellow);
        QVERIFY(!child<QWidget>(w.get(), "DBEditCity")->property("compulsory").toBool());

        // Ten statuses and nine types. The ninth type item carries the data 9 and empty text.
        QCOMPARE(child<QComboBox>(w.get(), "DBComboBoxStatus")->count(), 10);
        auto* types = child<QComboBox>(w.get(), "DBComboBoxType");
        QCOMPARE(types->count(), 9);
        QCOMPARE(types->itemData(8).toString(), QStringLiteral("9"));
        QCOMPARE(types->itemText(8), QString());
        QCOMPARE(child<QCheckBox>(w.get(), "DBCheckBoxOther1")->text(),
                 QStringLiteral("Military service"));
        QVERIFY(child<QCheckBox>(w.get(), "DBCheckBoxOther1")->isVisible());
        QVERIFY(!child<QCheckBox>(w.get(), "DBCheckBoxOther3")->isVisible());
        QVERIFY(!child<QLineEdit>(w.get(), "DBEditId")->isVisible()); // debug mode only

        // The recall list offers the active reasons only and keeps a typed one out.
        auto* reason = child<LookupCombo>(w.get(), "wwDBLookupCombo2");
        QVERIFY(reason->count() > 0);
        reason->setCurrentIndex(0);
        reason->lineEdit()->setFocus();
        reason->lineEdit()->selectAll();
        QTest::keyClicks(reason->lineEdit(), QStringLiteral("qqq not a reason"));
        QTest::keyClick(reason->lineEdit(), Qt::Key_Return);
        QCOMPARE(reason->value(), QString());

        prompter.answer(PromptButton::Yes);
        click(w.get(), "BtnCancel");
        // Closing also removes the scope the window put on the shared recall table.
        QVERIFY(!dm->TableRecall.hasScope()); // the shared recall table is left unscoped

        // Debug mode shows the identifier edit that is hidden otherwise.
        settings.DebugMode = true;
        auto debug = openWindow("A");
        QVERIFY(child<QLineEdit>(debug.get(), "DBEditId")->isVisible());
        prompter.answer(PromptButton::Yes);
        click(debug.get(), "BtnCancel");
    }

    // With the link on, each save appends one CR-LF-ended line to the link file. The add line
    // starts with the client ID and ends with A; the change line ends with U and holds the new
    // phone and the date of birth in day/month/year. The final newline leaves an empty third
    // element after split.
    void practiceLinkLineForEachSave() {
        settings.MDLink = true;
        settings.MDPath = folder() + QStringLiteral("/link");
        QVERIFY(QDir().mkpath(settings.MDPath));
        auto w = openWindow("A");
        type(child<QLineEdit>(w.get(), "DBSurname"), QStringLiteral("Linked"));
        child<QComboBox>(w.get(), "DBComboBoxSex")->setCurrentIndex(0);
        child<DateField>(w.get(), "DBEditDOB")->setDate(QDate(1960, 2, 3));
        click(w.get(), "BtnSave");
        const quint32 recno = dm->TableClient.recNo();
        // The add left the table on the new client, so a change window opened now works on that
        // client.
        auto e = openWindow("E");
        QCOMPARE(dm->TableClient.recNo(), recno);
        type(child<QLineEdit>(e.get(), "DBEditTelH"), QStringLiteral("4422 1111"));
        click(e.get(), "BtnSave");

        QFile f(PracticeLinkPath(settings));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(dm->TableClient.text(F("ID")).toLatin1()));
        QVERIFY(lines[0].endsWith("A\r"));
        QVERIFY(lines[1].endsWith("U\r"));
        QVERIFY(lines[1].contains("4422 1111"));
        QVERIFY(lines[1].contains("03/02/1960"));

        // A link folder that cannot be written: the client is saved all the same.
        settings.MDPath = folder() + QStringLiteral("/missing/deeper");
        const quint32 before = dm->TableClient.recordCount();
        auto again = openWindow("A");
        type(child<QLineEdit>(again.get(), "DBSurname"), QStringLiteral("Unlinked"));
        child<QComboBox>(again.get(), "DBComboBoxSex")->setCurrentIndex(0);
        child<DateField>(again.get(), "DBEditDOB")->setDate(QDate(1960, 2, 3));
        click(again.get(), "BtnSave");
        QVERIFY(prompter.lastText().startsWith(QStringLiteral("Error creating ")));
        QCOMPARE(dm->TableClient.recordCount(), before + 1);
    }
};

// Creates the application object the widgets need and runs every private slot.
QTEST_MAIN(ClientEntryWindowTest)
#include "client_entry_window_test.moc"
