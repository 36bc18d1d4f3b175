/*
 * Qt Test suite that drives the preferences window against a temporary folder filled once with
 * demo data. It checks that each box, check, combo and button shows the live settings record, and
 * that Save writes it to the workstation and system files. It also checks that Cancel or a failed
 * check leaves those files untouched. Before each test, init() blanks the application's own record
 * through a reference and deletes both files so PrepareSettings starts afresh; cleanup() destroys
 * the window and closes the session log. reloaded() reads the files into a new record, so tests
 * can tell what a restart would see from what lives only in memory. Modal windows are answered by
 * 10 ms timers polling for the active modal widget, and message boxes by the scripted prompter's
 * queued answers.
 */
#include "core/app/ini_file.h"
#include "core/app/passwords.h"
#include "core/app/preferences.h"
#include "core/app/session_log.h"
#include "core/app/startup.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/richtext/session_spell_checker.h"
#include "gui/app/main_window.h"
#include "gui/app/preferences_window.h"
#include "gui/app/set_password_window.h"
#include "gui/app/window_registry.h"
#include "gui/clients/data_entry_window.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/data/data_grid.h"
#include "gui/reports/print_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <deque>

using namespace zentora;
using namespace zentora::gui;

namespace {

// Reads a whole file as raw bytes, or gives an empty array when it cannot be opened, so tests can
// compare a file byte for byte before and after an action.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Loads the file afresh on each call and returns the key's text, or "<missing>" when the key is
// absent, so an absent key and an empty value compare differently.
QString iniValue(const QString& path, const char* section, const char* key) {
    IniFile ini;
    ini.load(path);
    return ini.value(QString::fromLatin1(section), QString::fromLatin1(key))
        .value_or(QStringLiteral("<missing>"));
}

// A distinct text for a box, exactly as long as the box takes (20 for boxes without a limit).
QString sampleText(int seed, int length) {
    // Letters cycle from A, shifted by seed modulo 26: seed 2 with length 3 gives "CDE". A length
    // of 0 or less yields 20 letters, because the loop checks the text's size against the
    // fallback.
    QString text;
    for (int i = 0; text.size() < (length > 0 ? length : 20); ++i)
        text += QChar(u'A' + (seed + i) % 26);
    return text;
}

// Answers every set-password window that comes up with the next of the given passwords.
class SetPasswordTyper : public QObject {
public:
    // Every 10 ms the timer looks for an active modal set-password window. A window not yet
    // answered takes the front password, typed into both boxes with Return after each, and its
    // caption is recorded. An object must exist before the action that opens the windows, because
    // exec() blocks the test and only timers run inside its event loop.
    explicit SetPasswordTyper(std::deque<QString> passwords) : passwords_(std::move(passwords)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* window = qobject_cast<TFrmGetPass*>(QApplication::activeModalWidget());
            // last_ keeps one window from being answered twice while it is still closing; once the
            // queue is empty, further windows are left for the test to handle.
            if (!window || window == last_ || passwords_.empty())
                return;
            last_ = window;
            captions << window->windowTitle();
            const QString typed = passwords_.front();
            passwords_.pop_front();
            QTest::keyClicks(window->firstBox(), typed);
            QTest::keyClick(window->firstBox(), Qt::Key_Return);
            QTest::keyClicks(window->secondBox(), typed);
            QTest::keyClick(window->secondBox(), Qt::Key_Return);
        });
        timer_.start(10);
    }
    // Captions of the answered windows in the order they came up; tests read this after the
    // opening action returns.
    QStringList captions;

private:
    std::deque<QString> passwords_;
    // A QPointer becomes null when the answered window is destroyed, so a later window is never
    // mistaken for it.
    QPointer<QWidget> last_;
    QTimer timer_;
};

} // namespace

// Qt Test creates one instance and runs each private slot as a test, with init() before and
// cleanup() after each; the fields below are shared by all tests.
class PreferencesWindowTest : public QObject {
    Q_OBJECT

private:
    // Holds the demo data and both settings files for the whole run; removed with the fixture.
    QTemporaryDir dir;
    // The data entry window and the windows it opens work on the program's own record.
    Settings& settings = appSettings();
    // Records every prompt shown and every beep, and hands out queued button answers and passwords
    // in order; init() installs it as the application's prompter.
    ScriptedPrompter prompter;
    // The log the window opens or closes on Save according to its check.
    SessionLogFile log;
    // Reset in cleanup(); a second openWindow() in one test replaces and so destroys the previous
    // window.
    std::unique_ptr<TFrmSetupC> window;

    // The record as a fresh start reads it from the two files.
    Settings reloaded() const {
        // Only the computer name is copied from the live record, then defaults and both files are
        // applied. A field kept in neither file comes back as its default, which is how tests tell
        // stored fields from memory-only ones.
        Settings r;
        r.ComputerName = settings.ComputerName;
        InitSettingsDefaults(r, dir.path());
        LoadWorkstationSettings(r, settings.WorkstationIniPath);
        LoadSystemSettings(r, settings.SystemFilePath);
        return r;
    }

    // Builds a new preferences window on the shared record.
    void openWindow() {
        window = std::make_unique<TFrmSetupC>(settings, prompter);
        window->setSessionLog(log);
        // Stores fixed master and user passwords without showing the set-password window; tests
        // that need the real window replace this hook after opening.
        window->setPassword = [this](PasswordKind kind) {
            SetPassword(settings, kind,
                        kind == PasswordKind::Master ? QStringLiteral("BOSS")
                                                     : QStringLiteral("CLERK"));
        };
        window->show();
        // On failure QVERIFY returns from this helper only, so the calling test goes on with a
        // window that may not be shown.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // findChild by object name returns null when no control has that name.
    template <typename W> W* find(const char* name) const {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* box(const QString& name) const { return window->findChild<QLineEdit*>(name); }

    // A Save stopped by a failed check leaves the window visible, so this helper is only for saves
    // expected to pass.
    void save() {
        find<QPushButton>("BtnSave")->click();
        QVERIFY(!window->isVisible());
        QVERIFY(window->saved());
    }

private slots:
    void initTestCase() {
        // The minimal hash cost keeps the password tests quick; the demo data (12 clients, two
        // tests each) is made once for the menu and PDF tests.
        SetPasswordHashCost(PasswordHashCost::Minimal);
        QVERIFY(dir.isValid());
        DemoOptions options;
        options.clients = 12;
        options.testsPerClient = 2;
        GenerateDemoData(dir.path(), options);
    }

    void init() {
        // Assigning a blank record through the reference clears the application's own settings
        // left by the previous test.
        settings = Settings();
        log.close();
        prompter.clear();
        setAppPrompter(&prompter);
        // Both files are deleted so PrepareSettings recreates them; later tests rely on them
        // existing, e.g. the unwritable-file test must be able to remove the system file.
        QFile::remove(QDir(dir.path()).filePath(WorkstationFileName(LocalComputerName())));
        QFile::remove(QDir(dir.path()).filePath(SystemFileName()));
        QVERIFY(PrepareSettings(settings, dir.path()));
    }

    void cleanup() {
        // Destroys the window before the next test builds its own.
        window.reset();
        log.close();
    }

    // Each binding from PreferenceTexts must show its field, have the right read-only state and at
    // least its box length, and then gets a distinct value. After Save, the reloaded files must
    // hold what the binding's conversion makes of that value.
    void textBoxesLoadFromAndSaveToTheFiles() {
        // 35 characters against a box length of 30.
        settings.Street1 = QStringLiteral("12345678901234567890123456789012345"); // 35 > box 30
        openWindow();
        // Captions are compared exactly, trailing spaces included.
        QCOMPARE(window->windowTitle(), QStringLiteral(" - Preferences"));
        const QStringList pageTitles = {
            QStringLiteral("Options "),      QStringLiteral("Practice Details "),
            QStringLiteral("Client Data  "), QStringLiteral("Test Data   "),
            QStringLiteral("Audiogram "),    QStringLiteral("Printing"),
            QStringLiteral("Signature"),     QStringLiteral("Tags         "),
            QStringLiteral("Export data")};
        auto* pages = find<QTabWidget>("PageControl");
        QCOMPARE(pages->count(), pageTitles.size());
        for (int i = 0; i < pages->count(); ++i)
            QCOMPARE(pages->tabText(i), pageTitles.at(i));
        // The window opens on its first page.
        QCOMPARE(pages->currentIndex(), 0);

        // A stored text longer than the box is shown whole, so saving cannot cut it.
        QCOMPARE(box(QStringLiteral("EdtStreet1"))->text(), settings.Street1);

        std::map<QString, QString> expected;
        const Settings before = settings;
        int seed = 0;
        for (const auto& binding : PreferenceTexts()) {
            QLineEdit* edit = box(binding.control);
            QVERIFY2(edit, qPrintable(binding.control));
            // The field accessor takes a record by reference, so it is applied to a copy of the
            // record as it was before any typing.
            Settings copy = before;
            QCOMPARE(edit->text(), PreferenceBoxText(binding.field(copy)));
            QCOMPARE(edit->isReadOnly(), binding.readOnly);
            if (binding.boxLength > 0)
                QVERIFY(edit->maxLength() >= binding.boxLength);
            if (binding.readOnly) {
                // The expected value stays the original text, proving the edit is ignored on Save.
                edit->setText(QStringLiteral("Changed")); // never written back
                expected[binding.control] = PreferenceBoxText(binding.field(copy));
                continue;
            }
            // The seed grows only for writable boxes, so consecutive writable boxes start on
            // different letters.
            const QString typed = sampleText(seed++, binding.boxLength);
            edit->setText(typed);
            // PreferenceSettingText gives what the record holds after the field's conversion, e.g.
            // cut to the field's length, as the Zip and Tel checks below show.
            expected[binding.control] = PreferenceSettingText(binding, typed);
        }
        // Typing stops at the box's length.
        QLineEdit* name = box(QStringLiteral("EdtLicencee"));
        // The loop's expected value for this box is replaced, since keystrokes now fill it: 60
        // typed, 50 kept.
        name->clear();
        QTest::keyClicks(name, QString(60, u'n'));
        QCOMPARE(name->text().size(), 50);
        expected[QStringLiteral("EdtLicencee")] = QString(50, u'n');
        // Status names 1 to 5 cannot be typed over; 6 can.
        QLineEdit* status1 = box(QStringLiteral("EdtStatus1"));
        // Keystrokes into a box that must not take them.
        QTest::keyClicks(status1, QStringLiteral("xyz"));
        QVERIFY(!status1->text().contains(QStringLiteral("xyz")));
        // The second test-type box is disabled outright.
        QVERIFY(!box(QStringLiteral("EdtTestType2"))->isEnabled());

        save();
        const Settings r = reloaded();
        for (const auto& binding : PreferenceTexts()) {
            // The second client tag's names live in the record only.
            const bool memoryOnly = binding.control.startsWith(QStringLiteral("EdtMarkTag"));
            // Bindings for the second client tag are compared with the live record, all others
            // with the reloaded files.
            Settings copy = memoryOnly ? settings : r;
            QCOMPARE(PreferenceBoxText(binding.field(copy)), expected[binding.control]);
        }
        // The first status name keeps its fixed text, whatever was typed.
        QCOMPARE(r.StatusNames[0], QStringLiteral("Noise exposed"));
        // The sixth status name is written under [Status] as Status6.
        QCOMPARE(iniValue(settings.SystemFilePath, "Status", "Status6"),
                 expected[QStringLiteral("EdtStatus6")]);
        // Zip was typed with 30 letters and keeps 10; Tel typed with 14 keeps 13.
        QCOMPARE(r.Zip.size(), 10); // box 30, field 10
        QCOMPARE(r.Tel.size(), 13); // box 14, field 13
        QCOMPARE(r.MemAL, QStringLiteral("X"));
    }

    void checksCombosAndChoicesLoadAndSave() {
        // Two starting values are fixed before opening so their checks start in a known state.
        settings.DebugMode = false;
        settings.NedP = QStringLiteral("N");
        openWindow();
        std::map<QString, bool> expected;
        for (const auto& binding : PreferenceFlags()) {
            auto* check = window->findChild<QCheckBox*>(binding.control);
            QVERIFY2(check, qPrintable(binding.control));
            // A binding reads either a boolean flag or a text that counts as on only when it
            // equals "Y"; each check is inverted so Save must write the opposite.
            const bool on = binding.flag ? binding.flag(settings) : binding.yesNo(settings) == u"Y";
            QCOMPARE(check->isChecked(), on);
            check->setChecked(!on);
            expected[binding.control] = !on;
        }
        // Index 4 shows "Y.M.D" in the label; after Save the short date format becomes
        // "yyyy.MM.dd".
        find<QComboBox>("CmbDateFormat")->setCurrentIndex(4);
        QCOMPARE(find<QLabel>("LblDateFormatValue")->text(), QStringLiteral("Y.M.D"));
        find<QComboBox>("CmbDefaultStatus")->setCurrentText(QStringLiteral("H"));
        find<QComboBox>("CmbDefaultType")->setCurrentText(QStringLiteral("7"));
        // The loss method starts at index 1; choosing index 0 is stored as LossType "1".
        QCOMPARE(find<QComboBox>("CmbLossMethod")->currentIndex(), 1);
        find<QComboBox>("CmbLossMethod")->setCurrentIndex(0);
        QVERIFY(find<QRadioButton>("RbSingleGraph")->isChecked());
        find<QRadioButton>("RbDoubleGraph")->setChecked(true);
        auto* backup = find<QComboBox>("CmbBackupDrive");
        // The backup drive starts at "A:" and the label shows a folder containing
        // "zentora-backup".
        QCOMPARE(backup->currentText(), QStringLiteral("A:"));
        QVERIFY(find<QLabel>("LblBackupFolder")->text().contains(QStringLiteral("zentora-backup")));
        backup->setCurrentText(QStringLiteral("D:"));
        // Thresholds get 10, 11, 12, …; the fourth one is written under the key "Normal  750", so
        // it reads 13.
        for (int i = 0; i < kNormalCount; ++i)
            box(QStringLiteral("EdtNormal%1").arg(i + 1))->setText(QString::number(10 + i));

        save();
        // The date format is in force at once.
        QCOMPARE(settings.ShortDateFormat, QStringLiteral("yyyy.MM.dd"));
        const Settings r = reloaded();
        for (const auto& binding : PreferenceFlags()) {
            // Debug mode is checked against the live record, every other flag against the reloaded
            // files.
            Settings copy = binding.control == u"ChkDebugMode" ? settings : r;
            const bool on = binding.flag ? binding.flag(copy) : binding.yesNo(copy) == u"Y";
            QVERIFY2(on == expected[binding.control], qPrintable(binding.control));
        }
        QCOMPARE(r.DateFormat, QStringLiteral("Y.M.D"));
        QCOMPARE(r.DefaultStatus, QStringLiteral("H"));
        QCOMPARE(r.DefaultType, QStringLiteral("7"));
        QCOMPARE(r.LossType, QStringLiteral("1"));
        QVERIFY(!r.SingleGraph);
        QCOMPARE(r.BackupPath, QStringLiteral("D:"));
        for (int i = 0; i < kNormalCount; ++i)
            QCOMPARE(r.Normals[std::size_t(i)], 10 + i);
        QCOMPARE(iniValue(settings.SystemFilePath, "Test", "Normal  750"), QStringLiteral("13"));
    }

    void sessionLogOpensAndClosesAtOnce() {
        // With the log off at the start, ticking it and saving must open the log at once, so a
        // write lands in the file straight away; unticking and saving closes it and stores 0.
        settings.SessionLog = false;
        openWindow();
        find<QCheckBox>("ChkSessionLog")->setChecked(true);
        save();
        QVERIFY(log.isOpen());
        log.write(QStringLiteral("logged after saving"));
        QVERIFY(fileBytes(settings.SessionLogPath).contains("logged after saving"));

        openWindow();
        find<QCheckBox>("ChkSessionLog")->setChecked(false);
        save();
        QVERIFY(!log.isOpen());
        QCOMPARE(iniValue(settings.WorkstationIniPath, "Misc", "SessionLog"), QStringLiteral("0"));
    }

    void schemeFiveRecoloursAtOnceAndIsStored() {
        openWindow();
        auto* schemes = find<QComboBox>("CmbColourScheme");
        // Five schemes, the second one current at start.
        QCOMPARE(schemes->count(), 5);
        QCOMPARE(schemes->currentIndex(), 1);
        schemes->setCurrentIndex(4);
        // Colour is one-based: index 4 gives 5, applied to the record and the palettes before any
        // Save.
        const ColourScheme& zanny = ColourSchemes()[4];
        QCOMPARE(settings.Colour, 5);
        QCOMPARE(settings.SchemeWindowColour, zanny.window);
        // The window takes the scheme's window colour, the options and export pages its form
        // colour, and the tags page its panel colour.
        QCOMPARE(window->palette().color(QPalette::Window), zanny.window);
        QCOMPARE(find<QWidget>("PageOptions")->palette().color(QPalette::Window), zanny.form);
        QCOMPARE(find<QWidget>("PageExport")->palette().color(QPalette::Window), zanny.form);
        QCOMPARE(find<QWidget>("PageTags")->palette().color(QPalette::Window), zanny.panel);
        save();
        QCOMPARE(iniValue(settings.WorkstationIniPath, "System", "Colour"), QStringLiteral("5"));
    }

    void cancelKeepsTheNewColoursAndWritesNothing() {
        // File contents are taken before opening, so any write by the window shows up as a
        // difference.
        const QByteArray system = fileBytes(settings.SystemFilePath);
        const QByteArray workstation = fileBytes(settings.WorkstationIniPath);
        const QString licencee = settings.Licencee;
        openWindow();
        // Index 3 gives Colour 4, which stays in the record after Cancel while the typed licencee
        // does not.
        find<QComboBox>("CmbColourScheme")->setCurrentIndex(3);
        box(QStringLiteral("EdtLicencee"))->setText(QStringLiteral("Not kept"));
        // Answers are used in order: No for the Cancel button, then Yes for Escape.
        prompter.answer(PromptButton::No).answer(PromptButton::Yes);
        find<QPushButton>("BtnCancel")->click();
        QVERIFY(window->isVisible()); // "No" stays
        // Escape asks the same confirmation, so two prompts and two beeps in all.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(!window->saved());
        QCOMPARE(prompter.shown.size(), std::size_t(2));
        QCOMPARE(prompter.shown[0].text, QStringLiteral("Are you sure you want to cancel ?"));
        QCOMPARE(prompter.shown[0].icon, PromptIcon::Error);
        QCOMPARE(prompter.beeps, 2);
        QCOMPARE(settings.Colour, 4);
        QCOMPARE(settings.SchemeWindowColour, ColourSchemes()[3].window);
        QCOMPARE(settings.Licencee, licencee);
        QCOMPARE(fileBytes(settings.SystemFilePath), system);
        QCOMPARE(fileBytes(settings.WorkstationIniPath), workstation);
    }

    void resetGivesBothBrowseWindowsThisGeometry() {
        openWindow();
        // Reset copies the window's current position and size to both browse windows' entries in
        // the workstation file and fills the done label.
        window->move(57, 43);
        window->resize(820, 610);
        find<QPushButton>("BtnReset")->click();
        QVERIFY(!find<QLabel>("LblResetDone")->text().isEmpty());
        for (const QString& name : {QStringLiteral("ClBrowse"), QStringLiteral("TeBrowse")}) {
            QCOMPARE(LoadWindowPosition(settings.WorkstationIniPath, name), window->pos());
            QCOMPARE(LoadWindowSize(settings.WorkstationIniPath, name), window->size());
        }
    }

    void pdfPasswordIsKeptOnlyWhileTicked() {
        openWindow();
        auto* on = find<QCheckBox>("ChkPdfPassword");
        auto* password = box(QStringLiteral("EdtPdfPassword"));
        // The Printing page is shown first, so visibility reflects the check and not a hidden
        // page.
        find<QTabWidget>("PageControl")->setCurrentIndex(5);
        QVERIFY(!password->isVisible());
        on->setChecked(true);
        QVERIFY(password->isVisible());
        QVERIFY(find<QLabel>("LblPdfPassword")->isVisible());
        QTest::keyClicks(password, QStringLiteral("open-sesame-now"));
        // Typing stops at 10 characters: "open-sesame-now" keeps "open-sesam".
        QCOMPARE(password->text(), QStringLiteral("open-sesam"));
        on->setChecked(false);
        QVERIFY(!password->isVisible());
        save();
        // Saving while unticked clears the password as well as the switch.
        QVERIFY(!settings.PdfPasswordOn);
        QVERIFY(settings.PdfPassword.isEmpty());

        openWindow();
        find<QCheckBox>("ChkPdfPassword")->setChecked(true);
        box(QStringLiteral("EdtPdfPassword"))->setText(QStringLiteral("kept"));
        save();
        QVERIFY(settings.PdfPasswordOn);
        QCOMPARE(settings.PdfPassword, QStringLiteral("kept"));
        // Memory only: no file holds it.
        QVERIFY(!fileBytes(settings.SystemFilePath).contains("kept"));
        QVERIFY(!fileBytes(settings.WorkstationIniPath).contains("kept"));
    }

    void invalidNormalThresholdStopsTheSave_data() {
        // Each row gives the text put into the sixth threshold box and the part of the message
        // that must name it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("empty") << QString() << QStringLiteral("1.5k is empty");
        QTest::newRow("letters") << QStringLiteral("2x")
                                 << QStringLiteral("1.5k (\"2x\") is not a whole number");
    }
    void invalidNormalThresholdStopsTheSave() {
        QFETCH(QString, typed);
        QFETCH(QString, named);
        // File contents are taken before opening to prove the failed Save writes nothing.
        const QByteArray system = fileBytes(settings.SystemFilePath);
        const QByteArray workstation = fileBytes(settings.WorkstationIniPath);
        openWindow();
        box(QStringLiteral("EdtLicencee"))->setText(QStringLiteral("Waits for a valid save"));
        box(QStringLiteral("EdtNormal6"))->setText(typed);
        find<QPushButton>("BtnSave")->click();
        // A failed check keeps the window open and brings the Audiogram page (index 4) forward.
        QVERIFY(window->isVisible());
        QVERIFY(!window->saved());
        QVERIFY2(prompter.lastText().contains(named), qPrintable(prompter.lastText()));
        QCOMPARE(find<QTabWidget>("PageControl")->currentIndex(), 4);
        QCOMPARE(fileBytes(settings.SystemFilePath), system);
        QCOMPARE(fileBytes(settings.WorkstationIniPath), workstation);
        // The typed licencee has not reached the record either: nothing is applied until every
        // check passes.
        QVERIFY(settings.Licencee.trimmed().isEmpty());
        // With a valid value the same window saves, and the earlier typing is kept.
        box(QStringLiteral("EdtNormal6"))->setText(QStringLiteral("20"));
        save();
        QCOMPARE(reloaded().Licencee, QStringLiteral("Waits for a valid save"));
    }

    void passwordsAreSetThroughTheSetPasswordWindow() {
        openWindow();
        window->setPassword = [this](PasswordKind kind) { // the real window, as in the program
            // exec() blocks in its own event loop, where a typer's timer answers the window.
            TFrmGetPass getPass(kind, settings, prompter, window.get());
            getPass.exec();
        };
        auto* panel = find<QWidget>("PnlPasswords");
        // The password panel stays hidden while passwords are off.
        QVERIFY(!panel->isVisible());
        {
            // The typer is made before ticking; leaving the block stops its timer before the next
            // typer starts. Ticking asks for the master password first, then the user password.
            SetPasswordTyper typer({QStringLiteral("boss"), QStringLiteral("clerk")});
            find<QCheckBox>("ChkUsePasswords")->setChecked(true);
            QCOMPARE(typer.captions, (QStringList{QStringLiteral("    Set Master password"),
                                                  QStringLiteral("    Set User password")}));
        }
        // Ticking also sets LookupCaller to "U".
        QCOMPARE(settings.LookupCaller, QStringLiteral("U"));
        // The typed "boss" matches "BOSS", so the case of the typed password does not matter for
        // the match.
        QVERIFY(PasswordMatches(settings.Pw1, QStringLiteral("BOSS")));
        QVERIFY(PasswordMatches(settings.Pw2, QStringLiteral("CLERK")));
        QVERIFY(panel->isVisible());
        auto* master = box(QStringLiteral("EdtMasterPassword"));
        // Master box shows an eight-star mask, read-only and in password echo mode.
        QCOMPARE(master->text(), QStringLiteral("********"));
        QVERIFY(master->isReadOnly());
        QCOMPARE(master->echoMode(), QLineEdit::Password);
        // In the record at once, in the file only on Save.
        QCOMPARE(iniValue(settings.SystemFilePath, "Definitions", "Pw1"), QString());
        {
            // An empty second password clears the user password and empties its box.
            SetPasswordTyper typer({QStringLiteral("chief"), QStringLiteral("")});
            find<QPushButton>("BtnChangePasswords")->click();
            QCOMPARE(typer.captions.size(), 2);
        }
        QVERIFY(PasswordMatches(settings.Pw1, QStringLiteral("CHIEF")));
        QVERIFY(settings.Pw2.isEmpty());
        QVERIFY(box(QStringLiteral("EdtUserPassword"))->text().isEmpty());
        save();
        // Save writes the on switch as NedP "Y" and Pw1 as a hash, never the plain text.
        QCOMPARE(iniValue(settings.SystemFilePath, "Misc", "NedP"), QStringLiteral("Y"));
        const QString stored = iniValue(settings.SystemFilePath, "Definitions", "Pw1");
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(!fileBytes(settings.SystemFilePath).contains("CHIEF"));

        // Opening with passwords on shows the masks and asks nothing.
        int asked = 0;
        // A new window on the same record, with a hook that only counts calls.
        window = std::make_unique<TFrmSetupC>(settings, prompter);
        window->setSessionLog(log);
        window->setPassword = [&asked](PasswordKind) { ++asked; };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(find<QWidget>("PnlPasswords")->isVisible());
        QCOMPARE(box(QStringLiteral("EdtMasterPassword"))->text(), QStringLiteral("********"));
        QCOMPARE(asked, 0);
        // Switching them off hides the panel and leaves the stored passwords in place.
        find<QCheckBox>("ChkUsePasswords")->setChecked(false);
        QVERIFY(!find<QWidget>("PnlPasswords")->isVisible());
        save();
        // Unticking asks for no password; Save writes NedP "N" and leaves the stored hash as it
        // was.
        QCOMPARE(asked, 0);
        QCOMPARE(iniValue(settings.SystemFilePath, "Misc", "NedP"), QStringLiteral("N"));
        QCOMPARE(iniValue(settings.SystemFilePath, "Definitions", "Pw1"), stored);
    }

    void dialogsStoreTheirChoicesAndPathsLoseOneSeparator() {
        openWindow();
        QString asked;
        // The folder hook takes a caption and a start folder; asked keeps the caption of the last
        // call, which is the XML path button's, since the hook is replaced before the backup
        // button.
        window->chooseFolder = [&asked](const QString& caption, const QString&) {
            asked = caption;
            return QStringLiteral("/srv/zentora/pdf");
        };
        find<QPushButton>("BtnPdfFolder")->click();
        QCOMPARE(box(QStringLiteral("EdtPdfPath"))->text(), QStringLiteral("/srv/zentora/pdf"));
        // The chosen folder also goes into the record before Save.
        QCOMPARE(settings.PdfPath, QStringLiteral("/srv/zentora/pdf")); // at once
        find<QPushButton>("BtnXmlPath")->click();
        QCOMPARE(box(QStringLiteral("EdtXmlPath"))->text(), QStringLiteral("/srv/zentora/pdf"));
        window->chooseFolder = [this](const QString&, const QString&) {
            return dir.path() + QStringLiteral("/backups/for/the/practice/weekly/copies");
        };
        // A folder inside the data folder is shown relative to it: dir plus "/backups/…/copies"
        // becomes "backups/…/copies".
        find<QPushButton>("BtnBackupFolder")->click();
        QCOMPARE(find<QComboBox>("CmbBackupDrive")->currentText(),
                 QStringLiteral("backups/for/the/practice/weekly/copies"));

        // The font hook's family goes to the record and to the label's text and font.
        window->chooseFont = [](const QFont&) { return QFont(QStringLiteral("DejaVu Serif")); };
        find<QPushButton>("BtnFont")->click();
        QCOMPARE(settings.ReportFont, QStringLiteral("DejaVu Serif"));
        QCOMPARE(find<QLabel>("LblHeaderFont")->text(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(find<QLabel>("LblHeaderFont")->font().family(), QStringLiteral("DejaVu Serif"));

        // The sample chart's hatch takes the chosen colour at once.
        window->chooseColour = [](const QColor&) { return QColor(255, 0, 255); };
        find<QPushButton>("BtnNormalColour")->click();
        // Magenta (255, 0, 255) is stored as the decimal 16711935, i.e. 0xFF00FF.
        QCOMPARE(settings.ColorNormals, QStringLiteral("16711935"));
        find<QTabWidget>("PageControl")->setCurrentIndex(4);
        auto* chart = find<ReadOnlyAudiogram>("ChartSample");
        QVERIFY(chart->isVisible());
        // Renders the sample chart and scans for one pixel of exactly the chosen colour.
        const QImage image = chart->grab().toImage();
        bool hatched = false;
        for (int y = 0; y < image.height() && !hatched; ++y)
            for (int x = 0; x < image.width() && !hatched; ++x)
                hatched = image.pixelColor(x, y) == QColor(255, 0, 255);
        QVERIFY(hatched);

        // The spelling hook's result becomes the session dictionary at once.
        window->configureSpelling = [](const QString&) { return QStringLiteral("en_US"); };
        find<QPushButton>("BtnConfigure")->click();
        QCOMPARE(sessionSpellDictionary(), QStringLiteral("en_US"));

        // One trailing separator is dropped on Save: "…\PDF\" becomes "…\PDF" and "/srv/md/"
        // becomes "/srv/md".
        box(QStringLiteral("EdtPdfPath"))->setText(QStringLiteral("C:\\Zentora\\PDF\\"));
        box(QStringLiteral("EdtMDPath"))->setText(QStringLiteral("/srv/md/"));
        save();
        const Settings r = reloaded();
        QCOMPARE(r.PdfPath, QStringLiteral("C:\\Zentora\\PDF"));
        QCOMPARE(r.MDPath, QStringLiteral("/srv/md"));
        QCOMPARE(r.ReportFont, QStringLiteral("DejaVu Serif"));
        QCOMPARE(r.ColorNormals, QStringLiteral("16711935"));
        QCOMPARE(r.SpellDictionary, QStringLiteral("en_US"));
        QCOMPARE(r.BackupPath, QStringLiteral("backups/for/the/practice/weekly/copies"));
        QCOMPARE(asked, QStringLiteral("Audiogram file location"));
        // Clears the session dictionary so later tests do not inherit it.
        setSessionSpellDictionary(QString());
    }

    void unwritableFilesAreReported() {
        // The system file is replaced by a folder of the same name, so writing it fails.
        QVERIFY(QFile::remove(settings.SystemFilePath));
        QVERIFY(QDir().mkpath(settings.SystemFilePath));
        openWindow();
        save();
        // The failed write gives exactly one prompt.
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("CfgFile Write Error")});
        // The folder is removed so the next init() can recreate the file.
        QVERIFY(QDir(settings.SystemFilePath).removeRecursively());
    }

    void menuOpensItAfterTheMasterPassword() {
        // Passwords on, with master password BOSS, before the main window is built.
        settings.NedP = QStringLiteral("Y");
        SetPassword(settings, PasswordKind::Master, QStringLiteral("BOSS"));
        TDM dm(settings, prompter);
        QVERIFY(dm.mOpenDbf());
        TFrmMain main(settings, dm, prompter);
        main.move(33, 44);
        // The menu's Preferences action opens the window registered here.
        RegisterPreferencesWindow(settings, prompter);
        QPoint placed;
        int opened = 0;
        QTimer timer;
        // Polls for the modal preferences window, records where it was placed, then queues Yes for
        // the cancel confirmation and clicks Cancel.
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* prefs = qobject_cast<TFrmSetupC*>(QApplication::activeModalWidget());
            if (!prefs)
                return;
            ++opened;
            placed = prefs->pos();
            prompter.answer(PromptButton::Yes);
            prefs->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
        });
        timer.start(10);
        // The user password "clerk" is refused: no window opens and "Access denied !" is the first
        // prompt.
        prompter.answerPassword(QStringLiteral("clerk"));
        main.menuAction(QStringLiteral("Preferences"))->trigger();
        QCOMPARE(opened, 0);
        QCOMPARE(prompter.shown.front().text, QStringLiteral("Access denied !"));
        // Lower-case "boss" is accepted, and the window is placed at the stored CallerLeft and
        // CallerTop.
        prompter.answerPassword(QStringLiteral("boss"));
        main.menuAction(QStringLiteral("Preferences"))->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(placed, QPoint(settings.CallerLeft, settings.CallerTop));
        // Unregisters the window so later tests start without it.
        UnregisterWindow(QStringLiteral("Preferences"));
        dm.mCloseDbf();
    }

    // The switch set here reaches the three report PDFs of the print path; only the audiogram
    // set and the report card carry the open password.
    void pdfPasswordReachesTheAudiogramSetAndTheCardOnly() {
        // The check uses the qpdf tool; without it the test is skipped.
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed");
        openWindow();
        find<QCheckBox>("ChkPdfPassword")->setChecked(true);
        box(QStringLiteral("EdtPdfPassword"))->setText(QStringLiteral("EARS"));
        // The switch and password are saved first, so the print path reads them from the record.
        save();

        TDM dm(settings, prompter);
        // The global data module points at this one while the entry window runs and is reset at
        // the end.
        DM = &dm;
        QVERIFY(dm.mOpenDbf());
        TFrmDataIn::forgetPages();
        TFrmDataIn entry(EntryRequest{}, dm, settings, prompter);
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        auto* clientGrid = entry.findChild<DataGrid*>(QStringLiteral("DBGridClient"));
        // Selects the fourth client's row.
        clientGrid->setCurrentIndex(clientGrid->model()->index(3, 1));
        entry.setPage(TFrmDataIn::TestPage);
        entry.BtnPrintClick();
        auto* printPanel = entry.findChild<PrintPanel*>(QStringLiteral("PanelPrntest"));
        // PDF output makes each report button open a save dialog, answered by the timer below.
        printPanel->findChild<QRadioButton*>(QStringLiteral("rbPdf"))->setChecked(true);

        QTemporaryDir out;
        QString next;
        QTimer timer;
        // Puts the wanted path into the dialog and accepts it; next is cleared once used, so a
        // dialog opened later is left alone.
        connect(&timer, &QTimer::timeout, this, [&next] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || next.isEmpty())
                return;
            dialog->selectFile(next);
            // A dialog still loading its folder can put back its preset name; try again later.
            if (dialog->selectedFiles().value(0) != next)
                return;
            next.clear();
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept
        });
        timer.start(10);
        // The three report buttons, each with the file it should write.
        const std::pair<QPushButton*, const char*> reports[] = {
            {printPanel->audiogramButton(), "audiogram.pdf"},
            {printPanel->lossButton(), "loss.pdf"},
            {printPanel->reportCardButton(), "card.pdf"}};
        QStringList protectedFiles;
        for (const auto& [button, file] : reports) {
            const QString path = out.filePath(QString::fromLatin1(file));
            next = path;
            button->click();
            // Each report must produce its file.
            QVERIFY2(QFile::exists(path), file);
            // 0: a password is needed to open it; 2: not encrypted.
            const int code = QProcess::execute(qpdf, {QStringLiteral("--requires-password"), path});
            if (code == 0)
                protectedFiles << QString::fromLatin1(file);
            else
                QCOMPARE(code, 2);
        }
        // Of the three reports, only the audiogram set and the report card must require a
        // password.
        QCOMPARE(protectedFiles,
                 (QStringList{QStringLiteral("audiogram.pdf"), QStringLiteral("card.pdf")}));
        // No prompt may have appeared along the whole print path; the texts are shown if one did.
        QVERIFY2(prompter.shown.empty(), qPrintable(prompter.texts().join(u'|')));
        entry.close();
        DM = nullptr;
    }
};

QTEST_MAIN(PreferencesWindowTest)
#include "preferences_window_test.moc"
