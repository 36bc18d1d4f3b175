// The instrumentation setup window: controls per audiometer and what "Exit  " stores.
#include "core/app/passwords.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "gui/app/main_window.h"
#include "gui/app/window_registry.h"
#include "gui/data/date_field.h"
#include "gui/transfer/set_audio_window.h"
#include "gui/transfer/transfer_windows.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zentora;
using namespace zentora::gui;

namespace {

// A real data folder: the audiometer table as the program opens it.
struct OpenFolder {
    // The data module under test; it is built from the same Settings and Prompter that the window
    // later receives, so the two share one data folder.
    TDM dm;
    // Creates the tables in the temporary data folder before opening them, because mOpenDbf works
    // on files that already exist; if they fail to open, the whole run stops rather than the tests
    // going on without a table.
    OpenFolder(Settings& settings, Prompter& prompter) : dm(settings, prompter) {
        CreateDataTables(settings.DataFolder);
        if (!dm.mOpenDbf())
            qFatal("tables do not open");
    }
    // Closes the tables when the test that owns this object ends, so the temporary folder can be
    // removed in the next init.
    ~OpenFolder() { dm.mCloseDbf(); }
};

// Each slot builds a TFrmSetAudio from the fresh settings made in init, drives its child widgets
// by object name, and then checks either the widgets or what Exit wrote to disk.
class SetAudioWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDir> folder;
    // Rebuilt in every init; tests change single fields in it before they construct a window.
    Settings settings;
    // Stands in for every message box and password question; answers are queued before the click
    // that asks, and the texts shown are read back afterwards.
    ScriptedPrompter prompter;

    // Setting the index alone does not emit activated, which Qt sends only for user choices, so
    // the signal is raised by hand to run the window's own handler. A caption that is not in the
    // list fails the verify and leaves the combo unchanged.
    static void choose(TFrmSetAudio& window, const QString& caption) {
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("cboAudio"));
        const int index = combo->findText(caption);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Aborts the whole run on a missing name, so a renamed widget shows up as an error here and
    // not as a null dereference inside a test.
    template <typename T> static T* child(TFrmSetAudio& window, const char* name) {
        T* widget = window.findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    // Presses Exit with a real mouse click, the path that stores the choices and accepts the
    // dialog.
    static void exitWindow(TFrmSetAudio& window) {
        QTest::mouseClick(child<QPushButton>(window, "BtnExit"), Qt::LeftButton);
    }
    // Reads the stored values back into a brand-new Settings from the workstation and system
    // files, so the checks see what reached disk and not what the window changed in memory.
    // ComputerName is copied before the defaults are set so that the rebuilt object points at the
    // same files as settings.
    Settings reread() {
        Settings s;
        s.ComputerName = settings.ComputerName;
        InitSettingsDefaults(s, settings.DataFolder);
        LoadWorkstationSettings(s, s.WorkstationIniPath);
        LoadSystemSettings(s, s.SystemFilePath);
        return s;
    }

    // Uses the button's click(), which fires clicked even when the button is not on screen.
    static void click(TFrmSetAudio& window, const char* button) {
        child<QPushButton>(window, button)->click();
    }
    // Goes through the same Add, fill in, Save sequence a user would follow; the window must show
    // the audiometer group for these buttons to do anything useful.
    static void addAudiometer(TFrmSetAudio& window, const QString& make, const QString& serial,
                              QDate calibrated) {
        click(window, "BtnAdd");
        child<QLineEdit>(window, "edtMake")->setText(make);
        child<QLineEdit>(window, "edtSerial")->setText(serial);
        child<DateField>(window, "edtCalDate")->setDate(calibrated);
        click(window, "BtnSaveMake");
    }
    // Selecting a row moves the table's current record, which Edit, Del and Set Default then act
    // on.
    static void selectRow(TFrmSetAudio& window, int row) {
        child<QTableView>(window, "DBGridMake")->selectRow(row);
    }

private slots:
    // Gives each test its own temporary data folder, so files written by Exit never leak from one
    // test into the next.
    void init() {
        folder = std::make_unique<testsupport::TempDir>();
        settings = Settings();
        settings.ComputerName = QStringLiteral("BENCH2");
        InitSettingsDefaults(settings, QString::fromStdString(folder->path().string()));
        // Drops queued answers and recorded texts left over from the previous test.
        prompter.clear();
        setAppPrompter(&prompter);
        // The 1500 Hz flag is process-wide state that several tests change; resetting it here lets
        // each test start from the same point.
        FittedWith1500Hz() = true;
    }
    // Detaches the scripted prompter so nothing calls it after the test's objects are gone.
    void cleanup() { setAppPrompter(nullptr); }

    // Default settings select manual entry, so port, audiometer and baud groups start hidden.
    void manualHidesPortAndAudiometers() {
        TFrmSetAudio window(settings, nullptr);
        QCOMPARE(window.windowTitle(), QStringLiteral("Audiometer selection and setup"));
        QVERIFY(child<QGroupBox>(window, "grpPort")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpAudiometers")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpBaud")->isHidden());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize before = window.size();
        // Choosing the MA 30 shows the port and audiometer groups but not baud or fine tuning.
        choose(window, QStringLiteral("Maico MA 30"));
        // The window keeps its size: the groups shown now had their room all along.
        QApplication::processEvents();
        QCOMPARE(window.size(), before);
        QVERIFY(!child<QGroupBox>(window, "grpPort")->isHidden());
        QVERIFY(!child<QGroupBox>(window, "grpAudiometers")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpBaud")->isHidden());
        QVERIFY(child<QGroupBox>(window, "grpFineTuning")->isHidden());
    }

    // Starts from 6 ticks and an unticked 1500 Hz box, so the checks show that choosing the AS 216
    // forces 1 tick, 38400 baud and the 1500 Hz box back on.
    void as216SelectsFastBaudAndOneTick() {
        settings.MA800Ticks = 6;
        TFrmSetAudio window(settings, nullptr);
        child<QCheckBox>(window, "chk1500")->setChecked(false);
        choose(window, QStringLiteral("Interac. AS 216"));
        QVERIFY(!child<QGroupBox>(window, "grpBaud")->isHidden());
        QVERIFY(child<QRadioButton>(window, "rbBaud57600")->isHidden());
        QVERIFY(child<QRadioButton>(window, "rbBaud38400")->isChecked());
        QCOMPARE(child<QRadioButton>(window, "rbBaud38400")->text(), QStringLiteral("38400"));
        QCOMPARE(child<QSpinBox>(window, "spinTicks")->value(), 1);
        QCOMPARE(child<QLabel>(window, "lblNormalTicks")->text(), QStringLiteral("1"));
        QVERIFY(!child<QGroupBox>(window, "grpFineTuning")->isHidden());
        QVERIFY(child<QCheckBox>(window, "chk1500")->isChecked());
        exitWindow(window);

        // Exit accepts the dialog and writes the AS 216's fixed serial line, even parity, 2 stop
        // bits and 8 data bits, without showing any message.
        QCOMPARE(window.result(), int(QDialog::Accepted));
        const Settings stored = reread();
        QCOMPARE(stored.CurrentAudio, QStringLiteral("AS216"));
        QCOMPARE(stored.BaudRate, 38400);
        QCOMPARE(stored.Parity, QStringLiteral("E"));
        QCOMPARE(stored.StopBits, 2);
        QCOMPARE(stored.DataBits, 8);
        QCOMPARE(stored.MA800Ticks, 1);
        QVERIFY(prompter.shown.empty());
    }

    // Fine tuning is left out for the AD 229 only; switching to the AD 226 brings it back.
    void ad229HasNoFineTuning() {
        TFrmSetAudio window(settings, nullptr);
        choose(window, QStringLiteral("Interac. AD 229"));
        QVERIFY(child<QGroupBox>(window, "grpFineTuning")->isHidden());
        choose(window, QStringLiteral("Interac. AD 226"));
        QVERIFY(!child<QGroupBox>(window, "grpFineTuning")->isHidden());
    }

    // The Xeta is offered 57600 as well as 38400, and the 38400 caption then has a suffix.
    void xetaAt57600() {
        TFrmSetAudio window(settings, nullptr);
        choose(window, QStringLiteral("Madsen Xeta"));
        QVERIFY(!child<QRadioButton>(window, "rbBaud57600")->isHidden());
        QCOMPARE(child<QRadioButton>(window, "rbBaud38400")->text(), QStringLiteral("38400  x  "));
        child<QRadioButton>(window, "rbBaud57600")->setChecked(true);
        // Picking a device name updates the label straight away, and Exit stores it in the
        // workstation file, where LoadPortDevice reads it back.
        child<QComboBox>(window, "cboDevice")->setCurrentText(QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(child<QLabel>(window, "lblDevice")->text(), QStringLiteral("Using /dev/ttyUSB1"));
        exitWindow(window);
        const Settings stored = reread();
        QCOMPARE(stored.BaudRate, 57600);
        QCOMPARE(stored.Parity, QStringLiteral("E"));
        QCOMPARE(stored.StopBits, 1);
        QCOMPARE(stored.DataBits, 8);
        QCOMPARE(LoadPortDevice(stored.WorkstationIniPath), QStringLiteral("/dev/ttyUSB1"));
    }

    // The check box is stored inverted here: clearing chkCancelIncrement makes AD27Inc "Y". The AD
    // 27 Auto's line parameters, 9600 baud, E, 2, 7, are stored whatever was set before.
    void ad27AutoStoresItsFixedParameters() {
        TFrmSetAudio window(settings, nullptr);
        choose(window, QStringLiteral("Interac. AD 27    (Auto)"));
        QVERIFY(!child<QCheckBox>(window, "chkCancelIncrement")->isHidden());
        child<QCheckBox>(window, "chkCancelIncrement")->setChecked(false);
        exitWindow(window);
        const Settings stored = reread();
        QCOMPARE(stored.BaudRate, 9600);
        QCOMPARE(stored.Parity, QStringLiteral("E"));
        QCOMPARE(stored.StopBits, 2);
        QCOMPARE(stored.DataBits, 7);
        QCOMPARE(stored.AD27Inc, QStringLiteral("Y"));
    }

    // Closing the window without Exit keeps every edit away from settings: the headset correction
    // stays at its default 10, the 1500 Hz flag stays on, and no system file is created.
    void closingOtherwiseStoresNothing() {
        TFrmSetAudio window(settings, nullptr);
        choose(window, QStringLiteral("Madsen Xeta"));
        child<QLineEdit>(window, "edtCorr7")->setText(QStringLiteral("40"));
        child<QCheckBox>(window, "chk1500")->setChecked(false);
        window.show();
        window.close();
        QCOMPARE(settings.CurrentAudio, QStringLiteral("MANUAL"));
        QCOMPARE(settings.HeadsetCorr[0], 10);
        QVERIFY(FittedWith1500Hz());
        QVERIFY(!QFile::exists(settings.SystemFilePath));
    }

    // Checks the input limits as the window enforces them and then that they survive a save.
    void headsetCorrectionsAndPortNumber() {
        TFrmSetAudio window(settings, nullptr);
        choose(window, QStringLiteral("Interac. AS 216"));
        auto* ticks = child<QSpinBox>(window, "spinTicks");
        // The tick spin box is limited to 1..50: 0 comes back as 1 and 60 as 50.
        ticks->setValue(0);
        QCOMPARE(ticks->value(), 1);
        ticks->setValue(60);
        QCOMPARE(ticks->value(), 50);
        auto* port = child<QSpinBox>(window, "spinComPort");
        // On other systems COM numbers are mapped one lower onto ttyS devices, so COM 3 is shown
        // as /dev/ttyS2.
        port->setValue(3);
#ifndef Q_OS_WIN
        QCOMPARE(child<QLabel>(window, "lblDevice")->text(), QStringLiteral("COM 3 is /dev/ttyS2"));
#endif
        auto* corr = child<QLineEdit>(window, "edtCorr8");
        corr->clear();
        // The correction field takes two characters only, so typing 157 leaves 15.
        QTest::keyClicks(corr, QStringLiteral("157"));
        QCOMPARE(corr->text(), QStringLiteral("15"));
        child<QLineEdit>(window, "edtCorr9")->clear(); // blank keeps the stored value
        child<QCheckBox>(window, "chkCorrection")->setChecked(true);
        exitWindow(window);
        const Settings stored = reread();
        QCOMPARE(stored.ComPort, 3);
        QCOMPARE(stored.MA800Ticks, 50);
        QCOMPARE(stored.HeadsetCorr[1], 15);
        // edtCorr9 was left blank, so HeadsetCorr[2] keeps its earlier value of 5 instead of
        // becoming 0.
        QCOMPARE(stored.HeadsetCorr[2], 5);
        QVERIFY(stored.HeadsetCorrection);
    }

    // Runs against real tables, so every step is checked both in the grid and in the TableMake
    // records.
    void addEditDefaultAndDelete() {
        OpenFolder folder(settings, prompter);
        DataTable& make = folder.dm.TableMake;
        TFrmSetAudio window(settings, &folder.dm);
        window.show();
        choose(window, QStringLiteral("Madsen Xeta"));
        QVERIFY(child<QGroupBox>(window, "grpAudiometers")->isVisible());

        // A new row is active, has no tag, and its spare flag is "N".
        click(window, "BtnAdd");
        // While a new row is being edited the Add button stays disabled, so a second row cannot be
        // started.
        QVERIFY(child<QGroupBox>(window, "pnlEdit")->isVisible());
        QVERIFY(!child<QPushButton>(window, "BtnAdd")->isEnabled());
        QVERIFY(child<QCheckBox>(window, "chkActive")->isChecked());
        QCOMPARE(child<QComboBox>(window, "cboTag")->currentText(), QStringLiteral("No Tag"));
        QVERIFY(child<QLabel>(window, "lblTagIcon")->pixmap().isNull());
        child<QLineEdit>(window, "edtMake")->setText(QStringLiteral("Madsen"));
        child<QLineEdit>(window, "edtSerial")->setText(QStringLiteral("X123"));
        child<DateField>(window, "edtCalDate")->setDate(QDate(2026, 1, 2));
        click(window, "BtnSaveMake");
        QVERIFY(!child<QGroupBox>(window, "pnlEdit")->isVisible());
        QCOMPARE(make.recordCount(), 1u);
        make.first();
        QCOMPARE(make.text(QStringLiteral("MAKE")).trimmed(), QStringLiteral("Madsen"));
        QCOMPARE(make.date(QStringLiteral("CALDATE")), QDate(2026, 1, 2));
        QCOMPARE(make.text(QStringLiteral("ACTIVE")), QStringLiteral("Y"));
        QCOMPARE(make.text(QStringLiteral("SPARE")), QStringLiteral("N"));
        // TAG is -1 for "No Tag", while the combo's entries for named tags carry their own index
        // as data.
        QCOMPARE(int(make.number(QStringLiteral("TAG"))), -1);
        addAudiometer(window, QStringLiteral("Interacoustics"), QStringLiteral("A9"),
                      QDate(2025, 6, 30));
        auto* grid = child<QTableView>(window, "DBGridMake");
        QCOMPARE(grid->model()->rowCount(), 2);

        // The tag combo offers "No Tag" and the fifteen names of the settings, with pictures.
        auto* tags = child<QComboBox>(window, "cboTag");
        // Combo entry 0 is "No Tag", so entry 3 shows OTags[2] and has data 3; there are 15 names
        // plus that one, 16 in all.
        QCOMPARE(tags->count(), 16);
        QCOMPARE(tags->itemText(3), settings.OTags[2].trimmed());
        QCOMPARE(tags->itemData(3).toInt(), 3);

        // "Set Default" copies make, serial and calibration date of the current row.
        const int madsen =
            grid->model()
                ->match(grid->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Madsen"))
                .value(0)
                .row();
        selectRow(window, madsen);
        // Set Default copies only what the labels show; they are written to settings later, on
        // Exit.
        click(window, "BtnSetDefault");
        QCOMPARE(child<QLabel>(window, "lblDefaultMake")->text(), QStringLiteral("Madsen"));
        QCOMPARE(child<QLabel>(window, "lblDefaultSerial")->text(), QStringLiteral("X123"));
        QCOMPARE(child<QLabel>(window, "lblDefaultCal")->text(),
                 ShortDateText(settings, QDate(2026, 1, 2)));

        // Saving the default audiometer's row refreshes the default serial and date; the tag
        // picture shows in the panel and in the grid.
        click(window, "BtnEdit");
        QCOMPARE(child<QLineEdit>(window, "edtSerial")->text(), QStringLiteral("X123"));
        child<QLineEdit>(window, "edtSerial")->setText(QStringLiteral("X999"));
        child<DateField>(window, "edtCalDate")->setDate(QDate(2026, 3, 4));
        tags->setCurrentIndex(3);
        QVERIFY(!child<QLabel>(window, "lblTagIcon")->pixmap().isNull());
        click(window, "BtnSaveMake");
        QCOMPARE(child<QLabel>(window, "lblDefaultSerial")->text(), QStringLiteral("X999"));
        QCOMPARE(child<QLabel>(window, "lblDefaultCal")->text(),
                 ShortDateText(settings, QDate(2026, 3, 4)));
        const int row =
            grid->model()
                ->match(grid->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Madsen"))
                .value(0)
                .row();
        // Column 4 of the grid shows the tag picture once a tag other than "No Tag" is saved.
        QVERIFY(!grid->model()->index(row, 4).data(Qt::DecorationRole).isNull());
        // The seek key here is the ACTIVE flag "Y" followed by the make in capitals.
        QVERIFY(make.seek(QStringLiteral("YMADSEN")));
        QCOMPARE(int(make.number(QStringLiteral("TAG"))), 3);
        QCOMPARE(make.text(QStringLiteral("SERIAL")).trimmed(), QStringLiteral("X999"));

        // Del / Undel toggles the mark after the question.
        selectRow(window, row);
        // The Yes answer is queued before the click because Del asks its question synchronously.
        prompter.answer(PromptButton::Yes);
        click(window, "BtnDel");
        QCOMPARE(prompter.lastText(), QStringLiteral("Delete this Audiometer?"));
        QVERIFY(make.seek(QStringLiteral("YMADSEN")));
        QVERIFY(make.isDeleted());
        // Del only marks a row, so the grid still lists both rows; a second Del on the marked row
        // asks the Un-Delete question and clears the mark.
        QCOMPARE(grid->model()->rowCount(), 2); // marked rows stay in view
        selectRow(window, row);
        prompter.answer(PromptButton::Yes);
        click(window, "BtnDel");
        QCOMPARE(prompter.lastText(), QStringLiteral("Un-Delete this Audiometer?"));
        QVERIFY(make.seek(QStringLiteral("YMADSEN")));
        QVERIFY(!make.isDeleted());

        // Exit writes the default audiometer's make, serial and short date text to settings, as
        // the reread values show.
        exitWindow(window);
        const Settings stored = reread();
        QCOMPARE(stored.AudioMake1, QStringLiteral("Madsen"));
        QCOMPARE(stored.AudioSN1, QStringLiteral("X999"));
        QCOMPARE(stored.AudioCal1, ShortDateText(settings, QDate(2026, 3, 4)));
    }

    // Checks that an open edit blocks storing and closing until Save or Cancel is pressed.
    void cancelAndEditingGuard() {
        OpenFolder folder(settings, prompter);
        DataTable& make = folder.dm.TableMake;
        TFrmSetAudio window(settings, &folder.dm);
        window.show();
        choose(window, QStringLiteral("Interac. AD 229"));
        addAudiometer(window, QStringLiteral("Old"), QStringLiteral("1"), QDate(2020, 1, 1));

        // Cancelling an added row stores nothing; cancelling an edit keeps the row as it was.
        click(window, "BtnAdd");
        child<QLineEdit>(window, "edtMake")->setText(QStringLiteral("Dropped"));
        // Cancelling an added row appends nothing, so the count stays at the single row added
        // earlier.
        click(window, "BtnCancelMake");
        QCOMPARE(make.recordCount(), 1u);
        selectRow(window, 0);
        click(window, "BtnEdit");
        child<QLineEdit>(window, "edtMake")->setText(QStringLiteral("Changed"));

        // While a row is open the window neither stores nor closes, and its panel stays.
        choose(window, QStringLiteral("Manual entry only"));
        QVERIFY(child<QGroupBox>(window, "pnlEdit")->isVisible());
        // Clears earlier texts so only the two refusals below are counted.
        prompter.clear();
        // Exit and a plain close each give the same refusal, and the window stays open.
        exitWindow(window);
        window.close();
        QVERIFY(window.isVisible());
        QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("Use Save or Cancel keys"),
                                                QStringLiteral("Use Save or Cancel keys")}));
        QVERIFY(!QFile::exists(settings.SystemFilePath));

        // The group hides only now, because the manual choice made during the edit takes effect
        // once the edit ends.
        click(window, "BtnCancelMake");
        QVERIFY(child<QGroupBox>(window, "grpAudiometers")->isHidden()); // manual entry only
        make.first();
        QCOMPARE(make.text(QStringLiteral("MAKE")).trimmed(), QStringLiteral("Old"));
        // If the cancel had kept the record locked, lockRecord would fail here.
        QVERIFY(make.lockRecord()); // the cancel released the row
        // Releases the lock taken by the check so the table closes normally at teardown.
        make.unlockAll();
        window.close();
        QVERIFY(!window.isVisible());
    }

    // Sets up the table the way another window might leave it, with a scope that hides inactive
    // rows, and checks that the setup window lists both rows and removes the scope.
    void activationShowsEveryRow() {
        OpenFolder folder(settings, prompter);
        DataTable& make = folder.dm.TableMake;
        for (const auto& [name, active] : {std::pair{"Inactive", "N"}, std::pair{"Active", "Y"}}) {
            make.append();
            make.setText(QStringLiteral("MAKE"), QLatin1String(name));
            make.setText(QStringLiteral("ACTIVE"), QLatin1String(active));
            make.post();
        }
        // The test entry window limits the table to active rows.
        make.setActiveTagPosition(1);
        make.setScope(QStringLiteral("Y"), QStringLiteral("Y"));
        TFrmSetAudio window(settings, &folder.dm);
        choose(window, QStringLiteral("Madsen Xeta"));
        window.show();
        QCOMPARE(child<QTableView>(window, "DBGridMake")->model()->rowCount(), 2);
        QVERIFY(!make.hasScope());
    }

    // The main menu's item opens the window once the master password is given.
    void instrumentationMenuItem() {
        // The cheapest hash cost keeps SetPassword and the password check quick in tests.
        SetPasswordHashCost(PasswordHashCost::Minimal);
        Settings& global = appSettings();
        // Overwrites the program-wide settings with this test's settings, so the menu works on the
        // temporary folder.
        global = settings;
        global.NedP = QStringLiteral("Y");
        SetPassword(global, PasswordKind::Master, QStringLiteral("BOSS"));
        OpenFolder folder(global, prompter);
        // The global data module pointer must point at the open tables while the menu runs, and it
        // is reset to null at the end.
        DM = &folder.dm;
        // Registers the transfer windows so the menu action can find the "Instrumentation" window
        // by name.
        RegisterTransferWindows();
        TFrmMain main(global, folder.dm, prompter);
        main.move(70, 50);

        QString opened;
        bool hasAudiometerGrid = false;
        QPoint at;
        // Trigger blocks in the setup window's modal loop, so this timer fires only once that loop
        // runs; it records what it sees and closes the window so trigger can return.
        QTimer::singleShot(0, this, [&] {
            if (auto* setup = qobject_cast<TFrmSetAudio*>(QApplication::activeModalWidget())) {
                opened = setup->windowTitle();
                hasAudiometerGrid = setup->findChild<QTableView*>(QStringLiteral("DBGridMake"));
                at = setup->pos();
                setup->close();
            }
        });
        // The answer is queued before the trigger; "boss" passes against "BOSS", so this check
        // ignores case.
        prompter.answerPassword(QStringLiteral("boss"));
        main.menuAction(QStringLiteral("Instrumentation"))->trigger();
        QCOMPARE(opened, QStringLiteral("Audiometer selection and setup"));
        QVERIFY(hasAudiometerGrid);
        // The setup window opens at the caller position held in the settings, not at the main
        // window's position.
        QCOMPARE(at, QPoint(global.CallerLeft, global.CallerTop));

        prompter.clear();
        // A wrong password shows only "Access denied !" and no setup window, so the timer lambda
        // does not run again.
        prompter.answerPassword(QStringLiteral("wrong"));
        main.menuAction(QStringLiteral("Instrumentation"))->trigger();
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Access denied !")});
        // Removes the registration and the global pointer so later tests see neither.
        UnregisterWindow(QStringLiteral("Instrumentation"));
        DM = nullptr;
    }

    // Points the workstation file into a folder that does not exist, so the write made by Exit
    // fails.
    void writeErrorsAreReported() {
        settings.WorkstationIniPath = settings.DataFolder + QStringLiteral("/no/Z_BENCH2.ini");
        TFrmSetAudio window(settings, nullptr);
        exitWindow(window);
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("IniFile Write Error")});
        // The failure is shown once, together with one beep.
        QCOMPARE(prompter.beeps, 1);
    }
};

} // namespace

// Creates the QApplication and runs every private slot, with init and cleanup around each one.
QTEST_MAIN(SetAudioWindow)
#include "set_audio_window_test.moc"
