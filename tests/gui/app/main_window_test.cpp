/*
 * Exercises the main window and the whole start-up sequence against a fresh temporary data folder
 * per test. init fills default settings with computer name DESK1, creates the data tables, opens a
 * data module and builds the window on them, and cleanup destroys them in reverse order. The
 * scripted prompter records each shown text and password prompt and supplies the answers queued
 * before an action. Menu items open windows through names in a registry: tests register openers
 * that count or change settings, then unregister those names at the end. Start-up tests first drop
 * the fixture's window and data module and drive ZentoraStartup on a folder directly.
 */
#include "core/app/ini_file.h"
#include "core/app/passwords.h"
#include "core/app/preferences.h"
#include "core/audiometry/shift_store.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "gui/app/about_box.h"
#include "gui/app/background_checks.h"
#include "gui/app/main_window.h"
#include "gui/app/set_password_window.h"
#include "gui/app/startup.h"
#include "gui/app/widget_prompter.h"
#include "gui/app/window_registry.h"
#include "gui/data/window_placement.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;

namespace {

// An empty shortcut makes an empty QKeySequence, meaning the item has none; separatorBefore says
// whether a separator directly precedes the item.
struct ExpectedItem {
    const char* caption;
    const char* shortcut;
    bool separatorBefore;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // cleanup resets window, then dm, then dir: the window is built on the data module, whose
    // tables are files in the folder.
    std::unique_ptr<QTemporaryDir> dir;
    Settings settings;
    ScriptedPrompter prompter;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFrmMain> window;

    QString folder() const { return dir->path(); }

private slots:
    // Every password set and checked in this run is hashed at the minimal cost.
    void initTestCase() { SetPasswordHashCost(PasswordHashCost::Minimal); }

    // Each test gets a new folder and fresh settings; the status bar test checks for DESK1.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        settings = Settings();
        settings.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(settings, folder());
        CreateDataTables(folder());
        prompter.clear();
        dm = std::make_unique<TDM>(settings, prompter);
        // The window is built only after the tables open successfully.
        QVERIFY(dm->mOpenDbf());
        window = std::make_unique<TFrmMain>(settings, *dm, prompter);
    }

    void cleanup() {
        window.reset();
        dm.reset();
        dir.reset();
    }

    void menuMatchesTheLayout() {
        const QList<QPair<QString, QList<ExpectedItem>>> expected = {
            {QStringLiteral("&File"),
             {{"&Data Entry", "Ctrl+D", false},
              {"Browse &Clients", "Ctrl+E", false},
              {"Browse &Tests", "", false},
              {"&Backup", "Ctrl+B", true},
              {"Data File Statistics", "", false},
              {"E&xit", "", true}}},
            {QStringLiteral("&Reports"),
             {{"List Clients", "", false},
              {"List Tests", "", false},
              {"Threshold Shift Report", "", false},
              {"List Groups", "", true},
              {"List Paragraphs", "", false}}},
            {QStringLiteral("&Utility"),
             {{"&Reindex Files", "", false},
              {"Untag Clients", "", false},
              {"List Deleted Records", "", true},
              {"Purge Deleted Records", "", false},
              {"Switch a Test from One Client to Another", "", true},
              {"Data Integrity Check", "", false},
              {"Restore", "", true}}},
            {QStringLiteral("&Setup"),
             {{"Instrumentation", "", false},
              {"Testers", "", false},
              {"Paragraphs", "", true},
              {"Groups", "", false},
              {"Sites", "", false},
              {"Recall Reasons", "", false},
              {"Threshold Shift Rules", "", false},
              {"Page Setup", "", true},
              {"&Preferences", "", false}}},
            {QStringLiteral("&Help"),
             {{"Setting up", "", false},
              {"Manual  (Getting Started)", "", false},
              {"Browsing Data", "", false},
              {"Printing Lists and Reports", "", false},
              {"Audiometer Transfer", "", false},
              {"What is new", "", false},
              {"&About Zentora Audio", "", false}}},
        };
        // Menu order, captions, shortcuts and separators must all match the layout above.
        const auto menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), expected.size());
        for (int m = 0; m < menus.size(); ++m) {
            QCOMPARE(menus[m]->text(), expected[m].first);
            QList<ExpectedItem> items = expected[m].second;
            int i = 0;
            bool separator = false;
            for (QAction* a : menus[m]->menu()->actions()) {
                // A separator sets a flag that the next real item consumes. Several separators in
                // a row count as one, and a trailing separator is never checked. For example,
                // "E&xit" expects the flag set.
                if (a->isSeparator()) {
                    separator = true;
                    continue;
                }
                // Checked before indexing items, so an extra action fails with its caption instead
                // of reading past the list.
                QVERIFY2(i < items.size(), qPrintable(a->text()));
                QCOMPARE(a->text(), QString::fromLatin1(items[i].caption));
                QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(items[i].shortcut)));
                QCOMPARE(separator, items[i].separatorBefore);
                separator = false;
                ++i;
            }
            QCOMPARE(i, items.size());
        }
    }

    // With NedP "Y", each guarded item prompts for a password. The user password "clerk" is
    // refused on each, and the master password typed as "boss" opens Preferences, so the match
    // ignores case here. Sites opens with no prompt.
    void masterItemsNeedTheMasterPassword() {
        settings.NedP = QStringLiteral("Y");
        SetPassword(settings, PasswordKind::Master, QStringLiteral("BOSS"));
        SetPassword(settings, PasswordKind::User, QStringLiteral("CLERK"));
        const QStringList guarded = {
            QStringLiteral("Purge"),      QStringLiteral("SwitchTest"),
            QStringLiteral("Restore"),    QStringLiteral("Instrumentation"),
            QStringLiteral("Testers"),    QStringLiteral("Paragraphs"),
            QStringLiteral("Groups"),     QStringLiteral("RecallReasons"),
            QStringLiteral("Preferences")};
        int opened = 0;
        for (const auto& name : guarded)
            RegisterWindow(name, [&opened](QWidget*) { ++opened; });
        RegisterWindow(QStringLiteral("Sites"), [&opened](QWidget*) { ++opened; });
        for (const auto& name : guarded) {
            prompter.clear();
            // One queued answer per item; the expected text is exactly one denial, with no other
            // box.
            prompter.answerPassword(QStringLiteral("clerk"));
            window->menuAction(name)->trigger();
            QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Access denied !")});
        }
        QCOMPARE(opened, 0);
        prompter.clear();
        prompter.answerPassword(QStringLiteral("boss"));
        window->menuAction(QStringLiteral("Preferences"))->trigger();
        QCOMPARE(opened, 1);
        // Sites asks nothing.
        window->menuAction(QStringLiteral("Sites"))->trigger();
        QCOMPARE(opened, 2);
        // The prompts were cleared before Preferences, so this counts only its prompt; Sites added
        // none.
        QVERIFY(prompter.passwordPrompts.size() == 1);
        for (const auto& name : guarded)
            UnregisterWindow(name);
        UnregisterWindow(QStringLiteral("Sites"));
    }

    // A scheme chosen in the preferences colours the main window's panel at once.
    void colourSchemeIsAppliedAtOnce() {
        auto* panel = window->findChild<QWidget*>(QStringLiteral("PanelTop"));
        QVERIFY(panel);
        QCOMPARE(panel->palette().color(QPalette::Window), settings.SchemeWindowColour);
        // Picks 4 when the scheme is 3 and 3 otherwise, so the chosen scheme always differs from
        // the current one.
        const int other = settings.Colour == 3 ? 4 : 3;
        RegisterWindow(QStringLiteral("Preferences"),
                       [this, other](QWidget*) { ChooseColourScheme(settings, other); });
        const QColor before = settings.SchemeWindowColour;
        window->menuAction(QStringLiteral("Preferences"))->trigger();
        QVERIFY(settings.SchemeWindowColour != before);
        QCOMPARE(panel->palette().color(QPalette::Window), settings.SchemeWindowColour);
        UnregisterWindow(QStringLiteral("Preferences"));
    }

    void openersGetTheirContext() {
        QString fileCode, callerMode;
        // The opener sees FileCode "CU", CallerMode "M", and the main window as parent, all set
        // before it runs.
        RegisterWindow(QStringLiteral("BrowseClients"), [&](QWidget* parent) {
            fileCode = settings.FileCode;
            callerMode = settings.CallerMode;
            QCOMPARE(parent, static_cast<QWidget*>(window.get()));
        });
        // A non-default position, so CallerLeft and CallerTop are shown to follow the window.
        window->move(40, 30);
        window->menuAction(QStringLiteral("BrowseClients"))->trigger();
        QCOMPARE(fileCode, QStringLiteral("CU"));
        QCOMPARE(callerMode, QStringLiteral("M"));
        QCOMPARE(settings.CallerLeft, window->x());
        QCOMPARE(settings.CallerTop, window->y());
        UnregisterWindow(QStringLiteral("BrowseClients"));
        // Items whose windows are not there yet say so on the status bar, without a box.
        window->menuAction(QStringLiteral("ListTests"))->trigger();
        // The unavailable item shows a status bar message only; nothing reaches the prompter.
        QVERIFY(prompter.shown.empty());
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("List Tests: this window is not available in this version yet."));
        // A window that registers later simply opens.
        int opened = 0;
        RegisterWindow(QStringLiteral("ListTests"), [&opened](QWidget*) { ++opened; });
        window->menuAction(QStringLiteral("ListTests"))->trigger();
        QCOMPARE(opened, 1);
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
        UnregisterWindow(QStringLiteral("ListTests"));
    }

    // Each value of the about box says what it is; the user line names the account.
    void aboutBoxLabelsItsValues() {
        settings.UserName = QStringLiteral("ann");
        // The lines come in a fixed order, and each must start with its label. The memory lines
        // also end in their units (" KB", " %").
        TFrmAbout about(settings, window.get());
        const QStringList lines = about.lines();
        QStringList labels;
        for (const char* label :
             {"Physical memory: ", "Memory in use: ", "Version ", "Created ",
              "Computer: ", "User: ann", "Operating system: ", "Data folder: ", "Program folder: "})
            labels << QString::fromLatin1(label);
        QCOMPARE(lines.size(), labels.size());
        for (int i = 0; i < labels.size(); ++i)
            QVERIFY2(lines[i].startsWith(labels[i]), qPrintable(lines[i]));
        QVERIFY(lines[0].endsWith(QStringLiteral(" KB")));
        QVERIFY(lines[1].endsWith(QStringLiteral(" %")));
    }

    // Message boxes belong over the main window even when no window is active.
    void messageBoxesBelongToTheMainWindow() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(PromptParent(), static_cast<QWidget*>(window.get()));
    }

    // A window placed off the screen by its opener comes back onto it, whole.
    void windowsStayOnTheirScreen() {
        // Three wanted spots for a 300×200 probe: 61 pixels above the top edge, near the
        // bottom-right corner so that it overflows, and far off to the left. Each must end wholly
        // inside the available area, while a spot already inside is kept exactly.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget probe;
        probe.resize(300, 200);
        for (const QPoint wanted :
             {QPoint(area.left() + 10, area.top() - 61),
              QPoint(area.right() - 50, area.bottom() - 20), QPoint(-5000, 20)}) {
            PlaceWindow(&probe, wanted);
            QVERIFY2(area.contains(probe.geometry()),
                     qPrintable(QStringLiteral("%1,%2").arg(probe.x()).arg(probe.y())));
        }
        PlaceWindow(&probe, area.topLeft() + QPoint(20, 30));
        QCOMPARE(probe.pos(), area.topLeft() + QPoint(20, 30));
    }

    // The audiometer chosen in the instrumentation window shows as soon as it closes.
    void audiometerStatusFollowsTheSetup() {
        settings.CurrentAudio = QStringLiteral("MANUAL");
        RegisterWindow(QStringLiteral("Instrumentation"),
                       [this](QWidget*) { settings.CurrentAudio = QStringLiteral("AD229"); });
        window->menuAction(QStringLiteral("Instrumentation"))->trigger();
        UnregisterWindow(QStringLiteral("Instrumentation"));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("PanelAudiometer"))->text(),
                 QStringLiteral(" Audiometer=AD229"));
    }

    void statisticsBox() {
        window->menuAction(QStringLiteral("Statistics"))->trigger();
        // Fresh tables, so every count is 0; each line is tab-separated and the text ends with an
        // empty line.
        QCOMPARE(prompter.texts(),
                 QStringList{QStringLiteral("0\tClients\n0\tTests\n0\tGroups\n0\tAudiometers\n"
                                            "0\tLocations\n0\tRecall purposes\n0\tComments\n\n")});
    }

    void whatIsNewFollowsTheFile() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // With no WHATSNEW.TXT, the item is hidden; triggering it anyway shows the not-found
        // message. openUrl is replaced, so nothing is launched.
        QVERIFY(!window->menuAction(QStringLiteral("WhatsNew"))->isVisible());
        QUrl opened;
        window->openUrl = [&opened](const QUrl& url) {
            opened = url;
            return true;
        };
        window->menuAction(QStringLiteral("WhatsNew"))->trigger();
        QCOMPARE(prompter.texts(),
                 QStringList{QStringLiteral("File \"Whatsnew.txt\" cannot be found")});
        // The file only needs to exist; its visibility is refreshed when DataEntry is triggered,
        // and the URL opened is this file's path.
        QFile f(folder() + QStringLiteral("/WHATSNEW.TXT"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        window->menuAction(QStringLiteral("DataEntry"))->trigger(); // ResetCoord refreshes it
        QVERIFY(window->menuAction(QStringLiteral("WhatsNew"))->isVisible());
        window->menuAction(QStringLiteral("WhatsNew"))->trigger();
        QCOMPARE(opened, QUrl::fromLocalFile(f.fileName()));
    }

    void practiceLabelAndStatusBar() {
        // Spaces around the licensee are trimmed on the label; panel 1 shows the audiometer and
        // panel 2 the node name.
        settings.Licencee = QStringLiteral("  Smith & Jones  ");
        settings.CurrentAudio = QStringLiteral("AD229");
        window->menuAction(QStringLiteral("DataEntry"))->trigger();
        QCOMPARE(window->practiceLabel()->text(), QStringLiteral("Smith & Jones"));
        QCOMPARE(window->statusPanel(1)->text(), QStringLiteral(" Audiometer=AD229"));
        QCOMPARE(window->statusPanel(2)->text(), QStringLiteral(" Network node = DESK1"));
    }

    void positionIsKeptAcrossRuns() {
        window->show();
        window->move(123, 87);
        // Closing stores the position in the workstation ini under "Main" and closes the tables.
        QVERIFY(window->close());
        const QPoint stored =
            LoadWindowPosition(settings.WorkstationIniPath, QStringLiteral("Main"));
        QCOMPARE(stored, window->pos());
        QVERIFY(!dm->TableClient.isOpen());
        // Unlike a first run, which places the window at (0, 0), a later run restores the stored
        // position.
        settings.FirstRun = false;
        TFrmMain again(settings, *dm, prompter);
        QCOMPARE(again.pos(), stored);
    }

    void setPasswordWindowNeedsAMatchingPair() {
        TFrmGetPass window(PasswordKind::Master, settings, prompter);
        QCOMPARE(window.windowTitle(), QStringLiteral("    Set Master password"));
        window.show();
        // The first box takes at most 8 characters and upper-cases them: "abcdefghij" becomes
        // "ABCDEFGH".
        QTest::keyClicks(window.firstBox(), QStringLiteral("abcdefghij"));
        QCOMPARE(window.firstBox()->text(), QStringLiteral("ABCDEFGH"));
        QTest::keyClick(window.firstBox(), Qt::Key_Return);
        QVERIFY(window.secondBox()->isVisible());
        // "abcdefgX" becomes "ABCDEFGX", which differs from "ABCDEFGH" only in its last character.
        // The mismatch clears the first box and the window refuses to close.
        QTest::keyClicks(window.secondBox(), QStringLiteral("abcdefgX"));
        QTest::keyClick(window.secondBox(), Qt::Key_Return);
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Passwords do not match")});
        QVERIFY(window.firstBox()->text().isEmpty());
        // "secret" and "SECRET" become the same text, so they match; the master password is stored
        // in Pw1, and the lower-case form passes PasswordMatches.
        QVERIFY(window.close() == false);
        QTest::keyClicks(window.firstBox(), QStringLiteral("secret"));
        QTest::keyClick(window.firstBox(), Qt::Key_Return);
        QTest::keyClicks(window.secondBox(), QStringLiteral("SECRET"));
        QTest::keyClick(window.secondBox(), Qt::Key_Return);
        QVERIFY(window.isSet());
        QVERIFY(PasswordMatches(settings.Pw1, QStringLiteral("secret")));
    }

    // The whole start on a data folder whose system file asks for passwords.
    void entryPasswordAtStartUp() {
        // The fixture's objects are dropped so the start-up owns its own data module and window on
        // the folder. Resetting them again in cleanup does nothing.
        window.reset();
        dm.reset();
        {
            Settings s;
            s.ComputerName = QStringLiteral("DESK1");
            InitSettingsDefaults(s, folder());
            s.NedP = QStringLiteral("Y");
            SetPassword(s, PasswordKind::User, QStringLiteral("CLERK"));
            QVERIFY(SaveSystemSettings(s, s.SystemFilePath));
        }
        // One wrong and one right answer. Each start prompts exactly once, and only the right
        // answer opens the tables and shows the window.
        for (const auto& [typed, granted] : {std::pair{QStringLiteral("wrong"), false},
                                             std::pair{QStringLiteral("clerk"), true}}) {
            prompter.clear();
            prompter.answerPassword(typed);
            Settings s;
            ZentoraStartup startup(s, prompter);
            QCOMPARE(startup.start(folder()), granted);
            QCOMPARE(prompter.passwordPrompts.size(), std::size_t(1));
            QCOMPARE(prompter.passwordPrompts[0].caption,
                     QStringLiteral("User or Master Password"));
            QCOMPARE(prompter.texts().contains(QStringLiteral("Access denied !")), !granted);
            QCOMPARE(startup.mainWindow() != nullptr && startup.mainWindow()->isVisible(), granted);
            if (granted) {
                QVERIFY(startup.dataModule()->TableClient.isOpen());
                startup.mainWindow()->close();
            }
        }
    }

    // A fresh folder: tables and settings files made, indexes present, no prompt.
    void firstStartOnAnEmptyFolder() {
        window.reset();
        dm.reset();
        QTemporaryDir empty;
        prompter.clear();
        Settings s;
        ZentoraStartup startup(s, prompter);
        QVERIFY(startup.start(empty.path()));
        // An empty folder counts as a first run: settings files and tables are created, the window
        // is placed at (0, 0), and the test table has 4 tags.
        QVERIFY(s.FirstRun);
        QVERIFY(QFile::exists(s.WorkstationIniPath));
        QVERIFY(QFile::exists(s.SystemFilePath));
        QCOMPARE(startup.mainWindow()->pos(), QPoint(0, 0));
        QCOMPARE(startup.dataModule()->TableTest.tagCount(), 4);
        QVERIFY(prompter.shown.empty());
        startup.mainWindow()->close();

        // A second copy on the same folder finds the first one and ends.
        Settings second;
        // The first ZentoraStartup object is still alive with its window closed, and a second
        // start on the same folder detects it and returns false.
        ZentoraStartup another(second, prompter);
        QVERIFY(!another.start(empty.path()));
        QVERIFY(another.anotherCopyRunning());
    }

    // An index file deleted between runs is rebuilt before the tables open.
    void missingIndexIsRebuiltAtStart() {
        window.reset();
        dm.reset();
        // With Z_TEST.CDX gone, start-up rebuilds all 4 tags and leaves ID active.
        QVERIFY(QFile::remove(ResolveDataFile(folder(), QStringLiteral("Z_TEST.CDX"))));
        Settings s;
        ZentoraStartup startup(s, prompter);
        QVERIFY(startup.start(folder()));
        QCOMPARE(startup.dataModule()->TableTest.tagCount(), 4);
        QCOMPARE(startup.dataModule()->TableTest.activeTag(), QStringLiteral("ID"));
        startup.mainWindow()->close();
    }

    // A client table whose header length was cut to the end of its field list, dropping the
    // end mark: nothing is opened as if it were sound, and the message names the file.
    void damagedTableHeaderStopsTheStartAndNamesTheFile() {
        window.reset();
        dm.reset();
        const QString path = ResolveDataFile(folder(), QStringLiteral("Z_CLIENT.DBF"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The DBF header length is the little-endian 16-bit value at bytes 8 and 9, and the
        // header's last byte must be the 0x0D end mark.
        const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
        QCOMPARE(bytes[headerLength - 1], '\x0D');
        // The length is stored back one smaller, so the header ends just before the mark. For
        // example, 321 (0x41, 0x01) becomes 320 (0x40, 0x01).
        bytes[8] = char((headerLength - 1) & 0xFF);
        bytes[9] = char((headerLength - 1) >> 8);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        prompter.clear();
        Settings s;
        ZentoraStartup startup(s, prompter);
        QVERIFY(!startup.start(folder()));
        QVERIFY(prompter.lastText().contains(QStringLiteral("Z_CLIENT.DBF")));
        QVERIFY(prompter.lastText().contains(QStringLiteral("no end mark")));
    }

    // Start-up leaves the slow checks until the window shows: the tests nobody evaluated are
    // found and evaluated, and the status bar says so.
    void testsWithoutShiftResultsAreEvaluatedAfterTheWindowShows() {
        window.reset();
        dm.reset();
        QTemporaryDir data;
        DemoOptions options;
        options.clients = 12;
        options.testsPerClient = 3;
        // 12 clients with 3 tests each. The shift table and its index are then replaced by newly
        // created ones, and the check confirms some tests lack shift results.
        GenerateDemoData(data.path(), options);
        for (const char* name : {"Z_SHIFT.DBF", "Z_SHIFT.CDX"})
            QVERIFY(QFile::remove(ResolveDataFile(data.path(), QString::fromLatin1(name))));
        CreateShiftTables(data.path());
        const ShiftCoverage before = CheckShiftCoverage(data.path());
        QVERIFY(before.testsLacking > 0);

        prompter.clear();
        Settings s;
        ZentoraStartup startup(s, prompter);
        QVERIFY(startup.start(data.path()));
        QVERIFY(startup.backgroundChecks());
        // The checks run after start returns; done must arrive within 30 s. The count reported
        // then must equal the count found beforehand, and none may be lacking afterwards.
        QSignalSpy done(startup.backgroundChecks(), &BackgroundChecks::done);
        QVERIFY(done.wait(30000));
        QCOMPARE(startup.backgroundChecks()->shiftCoverage().testsLacking, before.testsLacking);
        QVERIFY(startup.backgroundChecks()->indexDamage().isEmpty());
        QCOMPARE(CheckShiftCoverage(data.path()).testsLacking, 0);
        QVERIFY(startup.mainWindow()->statusBar()->currentMessage().contains(
            QStringLiteral("They have been evaluated.")));
        startup.mainWindow()->close();
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
