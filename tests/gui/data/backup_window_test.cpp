/*
 * Runs Qt Test cases against the backup, restore and integrity windows, each on fresh demo data in
 * its own temporary folder. init writes settings, generates twenty demo clients, makes the backup
 * folder beside the data folder and opens the data module; cleanup destroys the module before the
 * folder. The scripted prompter is loaded with answers before each action that asks a question,
 * and its recorded texts are then checked. Modal windows that open inside a blocking call are
 * driven by polling timers, which must be set up before that call.
 */
#include "core/app/prompter.h"
#include "core/data/backup.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/exclusive_use.h"
#include "gui/data/backup_window.h"
#include "gui/data/integrity_window.h"

#include "tests/support/foreign_lock.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace zentora;
using namespace zentora::gui;

namespace {

// Runs `act` on the modal window named `name` as soon as it is up (nested exec() loops).
void whenModal(const QString& name, std::function<void(QWidget*)> act) {
    // The timer has no parent because the modal it waits for does not exist yet; it deletes itself
    // once it has acted.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // The timer still fires inside the nested exec() loop of whatever call opened the modal. The
    // name and visibility checks keep it from acting on some other modal, such as the backup
    // window that comes before the reindex window.
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name || !modal->isVisible())
            return;
        // Stopping before act() keeps the callback from running twice for the same window;
        // deleteLater() waits until this lambda, which captured the timer, has returned.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Clicks the named button once it is visible and enabled.
void clickWhenReady(QWidget* window, const QString& button) {
    // Parented to the window, so the timer is freed with it even if the button never becomes
    // ready.
    auto* timer = new QTimer(window);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, window, button] {
        auto* b = window->findChild<QPushButton*>(button);
        // A disabled QPushButton ignores click(), so the timer keeps polling until the button can
        // really be pressed.
        if (!b || !b->isVisible() || !b->isEnabled())
            return;
        timer->stop();
        b->click();
    });
    timer->start();
}

// A failing QVERIFY returns only from this helper, but the failure is still recorded against the
// running test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An open failure is not checked, so a missing file reads as an empty array.
QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Each slot gets a new temporary folder, demo data and data module through init, and these are
// dropped in cleanup.
class BackupWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    Settings settings;
    ScriptedPrompter prompter;
    // Declared after settings and prompter, which are passed to its constructor.
    std::unique_ptr<TDM> dm;

    // The backup folder is a sibling of the data folder, which matches the relative BackupPath
    // "../backups" set in init.
    QString data() const { return dir->filePath(QStringLiteral("data")); }
    QString backups() const { return dir->filePath(QStringLiteral("backups")); }

    // A test whose client does not exist; returns its record number.
    quint32 addOrphanTest() {
        // Opens the Test table straight in the data folder, outside the data module. The record
        // number returned lets ForeignLock lock this row, and tests look for the ID "ZZZ99999" to
        // see whether the row is still there.
        DataTable t(TableId::Test, QStringLiteral("setup"));
        t.setFolder(data());
        t.open();
        t.append();
        t.setText(QStringLiteral("ID"), QStringLiteral("ZZZ99999"));
        t.setDate(QStringLiteral("DATETEST"), QDate(2024, 1, 2));
        t.post();
        return t.recNo();
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        // Resetting the settings stops a DebugMode or Title change made by one test from leaking
        // into the next.
        settings = Settings();
        settings.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(settings, data());
        DemoOptions options;
        options.clients = 20;
        GenerateDemoData(data(), options);
        settings.BackupPath = QStringLiteral("../backups"); // beside the data folder
        QDir().mkpath(backups()); // a configured backup folder is never made on its own
        settings.Title = QStringLiteral("Harbour Hearing");
        // The title saved here is what the restore test expects to get back after changing it only
        // in memory.
        SaveSystemSettings(settings, settings.SystemFilePath);
        prompter.clear();
        dm = std::make_unique<TDM>(settings, prompter);
        // Every test relies on the tables being open at the start.
        QVERIFY(dm->mOpenDbf());
    }
    void cleanup() {
        dm.reset();
        dir.reset();
    }

    // Building the window closes the client table and sets UtilityMode to "B"; pressing Exit opens
    // the tables again.
    void backupWindowArchivesTheFolder() {
        TFrmBackup window(BackupDirection::Backup, settings, *dm, prompter);
        QVERIFY(!dm->TableClient.isOpen());
        QCOMPARE(settings.UtilityMode, QStringLiteral("B"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Backup data to disk"));
        QCOMPARE(window.form().start->text(), QStringLiteral("Start Backup"));
        QCOMPARE(window.form().destination->text(), QStringLiteral("Backup to:  ") + backups());
        QVERIFY(!window.form().split->isChecked());
        window.show();
        QVERIFY(!window.form().files->isVisible());
        // The click returns only after the backup has finished, so the results can be checked
        // right after it.
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QVERIFY(window.succeeded());
        QVERIFY(window.form().files->isVisible());
        QVERIFY(!window.form()
                     .files->findItems(QStringLiteral("Backup - Z_TEST.FPT"), Qt::MatchExactly)
                     .isEmpty());
        // Sixteen is the number of files the demo data folder yields.
        QCOMPARE(window.form().totalLabel->text(), QStringLiteral("16 Files backed-up"));
        QVERIFY(window.form().exit->isVisible());
        QVERIFY(!window.form().start->isVisible());
        QVERIFY(QFile::exists(backups() + QStringLiteral("/backup.zip")));
        QTest::mouseClick(window.form().exit, Qt::LeftButton);
        QVERIFY(dm->TableClient.isOpen());
    }

    void protectedBackupAsksThePasswordTwice() {
        TFrmBackup window(BackupDirection::Backup, settings, *dm, prompter);
        window.show();
        window.findChild<QCheckBox*>(QStringLiteral("CbPassword"))->setChecked(true);
        // Two different answers make the two password prompts disagree.
        prompter.answerPassword(QStringLiteral("one")).answerPassword(QStringLiteral("two"));
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QCOMPARE(prompter.lastText(), QStringLiteral("Passwords do not match"));
        QVERIFY(!window.succeeded());
        QVERIFY(window.form().start->isVisible()); // the user may try again
        prompter.answerPassword(QStringLiteral("same")).answerPassword(QStringLiteral("same"));
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QVERIFY(window.succeeded());
        window.accept();
        // Restoring it asks for that password.
        prompter.clear();
        // Two Yes answers for the restore questions, then the one password prompt that the restore
        // asks.
        prompter.answer(PromptButton::Yes).answer(PromptButton::Yes);
        prompter.answerPassword(QStringLiteral("same"));
        // Must be set up before RunRestoreSequence, which blocks while the restore window is
        // modal. Start runs to completion before Exit is clicked.
        whenModal(QStringLiteral("FrmBackup"), [](QWidget* w) {
            w->findChild<QPushButton*>(QStringLiteral("BtnStart"))->click();
            w->findChild<QPushButton*>(QStringLiteral("BtnExit"))->click();
        });
        whenModal(QStringLiteral("FrmReindex"),
                  [](QWidget* w) { clickWhenReady(w, QStringLiteral("BtnContinue")); });
        QVERIFY(RunRestoreSequence(settings, *dm, prompter, nullptr));
        // The restore asks for the password once, where the backup asked twice.
        QCOMPARE(prompter.passwordPrompts.size(), size_t(1));
    }

    void restoreSequenceBringsBackDataAndSettings() {
        {
            // Kept in its own scope so the window is gone before the data is changed.
            TFrmBackup window(BackupDirection::Backup, settings, *dm, prompter);
            QTest::mouseClick(window.form().start, Qt::LeftButton);
            QVERIFY(window.succeeded());
        }
        const QByteArray tests = readFile(data() + QStringLiteral("/Z_TEST.DBF"));
        addOrphanTest(); // a change after the backup: the restore takes it away
        QVERIFY(readFile(data() + QStringLiteral("/Z_TEST.DBF")) != tests);
        // Changed only in memory, to show that the restore reloads the settings from the archive.
        settings.Title = QStringLiteral("Changed in memory");

        // No to the first question: nothing happens.
        prompter.clear();
        prompter.answer(PromptButton::No);
        QVERIFY(!RunRestoreSequence(settings, *dm, prompter, nullptr));
        // Answering No stops the sequence after a single question.
        QCOMPARE(prompter.shown.size(), 1u);

        prompter.clear();
        prompter.answer(PromptButton::Yes).answer(PromptButton::Yes);
        QString title, restoreLabel, total;
        // Captured by reference and read between the clicks, since Start finishes before Exit is
        // pressed.
        whenModal(QStringLiteral("FrmBackup"), [&](QWidget* w) {
            title = w->windowTitle();
            restoreLabel = w->findChild<QLabel*>(QStringLiteral("LblDestination"))->text();
            w->findChild<QPushButton*>(QStringLiteral("BtnStart"))->click();
            total = w->findChild<QLabel*>(QStringLiteral("LblTotal"))->text();
            w->findChild<QPushButton*>(QStringLiteral("BtnExit"))->click();
        });
        QStringList reindexStatus;
        whenModal(QStringLiteral("FrmReindex"), [&](QWidget* w) {
            clickWhenReady(w, QStringLiteral("BtnContinue"));
            reindexStatus << w->windowTitle();
        });
        // On failure, every prompter text joined by '|' is printed to show where the sequence
        // stopped.
        QVERIFY2(RunRestoreSequence(settings, *dm, prompter, nullptr),
                 qPrintable(prompter.texts().join(u'|')));
        QCOMPARE(title, QStringLiteral("Restore from disk"));
        QCOMPARE(restoreLabel, QStringLiteral("Restore data from:  ") + backups());
        QCOMPARE(total, QStringLiteral("16 Files restored"));
        QCOMPARE(reindexStatus, QStringList{QStringLiteral("Re-Index files")});
        QVERIFY(prompter.texts().contains(QStringLiteral("Files will now be reindexed\n")));
        QCOMPARE(readFile(data() + QStringLiteral("/Z_TEST.DBF")), tests);
        QCOMPARE(settings.Title.trimmed(), QStringLiteral("Harbour Hearing"));
        QVERIFY(dm->TableTest.isOpen());
        // The orphan added after the backup is gone, which shows the table was replaced.
        QVERIFY(!dm->TableTest.seek(QStringLiteral("ZZZ99999")));
    }

    void failedRestoreSaysWhyAndSkipsTheReindex() {
        QDir().mkpath(backups());
        // A file with the archive's name but junk content.
        writeFile(backups() + QStringLiteral("/backup.zip"), "not an archive at all");
        const QByteArray tests = readFile(data() + QStringLiteral("/Z_TEST.DBF"));
        TFrmBackup window(BackupDirection::Restore, settings, *dm, prompter);
        window.show();
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QVERIFY(!window.succeeded());
        QVERIFY(prompter.lastText().startsWith(
            QStringLiteral("Could not restore, try again\nbut insert the last disk first.\n\n"
                           "Reason: backup.zip is damaged")));
        QVERIFY(prompter.lastText().endsWith(QStringLiteral("\nException Class: ArchiveDamaged")));
        QVERIFY(window.form().exit->isVisible());
        // A failed restore leaves the data files as they were.
        QCOMPARE(readFile(data() + QStringLiteral("/Z_TEST.DBF")), tests);

        // No archive at all.
        QFile::remove(backups() + QStringLiteral("/backup.zip"));
        TFrmBackup again(BackupDirection::Restore, settings, *dm, prompter);
        QTest::mouseClick(again.form().start, Qt::LeftButton);
        QVERIFY(prompter.lastText().startsWith(QStringLiteral("Missing Backup file\n")));
        QVERIFY(!again.succeeded());
    }

    void refusedWhileAnotherWorkstationWorks() {
        // Locks client record 2 from outside the data module, as another workstation would.
        testsupport::ForeignLock other(data(), TableId::Client, 2);
        QVERIFY(other.locked());
        TFrmBackup window(BackupDirection::Backup, settings, *dm, prompter);
        window.show();
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QCOMPARE(prompter.lastText(), FilesInUseMessage());
        QVERIFY(!window.succeeded());
        QVERIFY(window.form().exit->isVisible());
        // Refused before anything is written, so no archive exists.
        QVERIFY(!QFile::exists(backups() + QStringLiteral("/backup.zip")));
    }

    void advancedChoosesAnotherFolder() {
        TFrmBackup window(BackupDirection::Backup, settings, *dm, prompter);
        const QString other = dir->filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(other);
        // Replacing the folder chooser with a lambda avoids a native dialog in the test.
        window.chooseFolder = [&](QWidget*, const QString&) { return other; };
        QTest::mouseClick(window.form().advanced, Qt::LeftButton);
        QCOMPARE(window.form().destination->text(), QStringLiteral("Backup to:  ") + other);
        window.chooseFolder = [&](QWidget*, const QString&) {
            return dir->filePath(QStringLiteral("no such drive"));
        };
        QTest::mouseClick(window.form().advanced, Qt::LeftButton);
        QCOMPARE(prompter.lastText(), QStringLiteral("Drive not accessible, or no disk in drive"));
        // A folder that cannot be reached is rejected, and the earlier choice is kept.
        QCOMPARE(window.backupFolder(), other);
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QVERIFY(QFile::exists(other + QStringLiteral("/backup.zip")));
    }

    // The steps unlock in order: reindex enables backup, and backup enables Start.
    void integrityStepsMarkAndPurgeTheOrphans() {
        addOrphanTest();
        TFrmIntegrity window(settings, *dm, prompter);
        const auto& f = window.form();
        window.show();
        QVERIFY(f.reindex->isEnabled());
        QVERIFY(!f.backup->isEnabled());
        QVERIFY(!f.start->isEnabled());

        whenModal(QStringLiteral("FrmReindex"),
                  [](QWidget* w) { clickWhenReady(w, QStringLiteral("BtnContinue")); });
        QTest::mouseClick(f.reindex, Qt::LeftButton);
        QVERIFY(!f.reindex->isEnabled());
        QVERIFY(f.backup->isEnabled());
        QVERIFY(f.reindexTick->isVisible());

        QTest::mouseClick(f.backup, Qt::LeftButton);
        QVERIFY(f.start->isEnabled());
        QVERIFY(f.backupTick->isVisible());
        // Beside the practice's own archive, never over it.
        QVERIFY(QFile::exists(CheckBackupFolder(backups()) + QStringLiteral("/backup.zip")));
        QVERIFY(!QFile::exists(backups() + QStringLiteral("/backup.zip")));
        QVERIFY(f.totalLabel->text().endsWith(QStringLiteral(" Files backed-up")));

        QTest::mouseClick(f.start, Qt::LeftButton);
        // The one orphan added at the start is the only test error, and no client errors are
        // found.
        QCOMPARE(f.testErrors->text(), QStringLiteral("1"));
        QCOMPARE(f.clientErrors->text(), QStringLiteral("0"));
        QVERIFY(f.purgePanel->isVisible());
        QVERIFY(!f.noErrorsPanel->isVisible());
        QVERIFY(f.purge->isEnabled());
        QVERIFY(prompter.texts().contains(
            QStringLiteral("Errors have been found !!\n\nThe offending records have been marked "
                           "for deletion\nThey must be purged from your system.\n\n")));
        QCOMPARE(f.exit->text(), QStringLiteral("Exit"));

        whenModal(QStringLiteral("FrmReindex"), [](QWidget* w) {
            // The short delay lets the reindex window finish showing before Start is pressed; then
            // Continue is clicked once it is enabled.
            QTimer::singleShot(50, w, [w] {
                w->findChild<QPushButton*>(QStringLiteral("BtnStart"))->click();
                clickWhenReady(w, QStringLiteral("BtnContinue"));
            });
        });
        QTest::mouseClick(f.purge, Qt::LeftButton);
        QVERIFY(!f.purge->isEnabled());
        QVERIFY(f.purgeTick->isVisible());
        QVERIFY(dm->TableTest.isOpen());
        dm->TableTest.setActiveTag(QStringLiteral("ID"));
        QVERIFY(!dm->TableTest.seek(QStringLiteral("ZZZ99999")));
        window.accept();
        // Closing the window sets the client table's active tag to NAME.
        QCOMPARE(dm->TableClient.activeTag(), QStringLiteral("NAME"));
    }

    // A mass of orphans looks like damage: a second question, and a backup beside the regular
    // archive, before any row is marked.
    void integrityAsksBeforeMarkingAMass() {
        settings.DebugMode = true; // Start usable at once
        // Twenty orphans are enough to bring up the damage question.
        for (int i = 0; i < 20; ++i)
            addOrphanTest();
        TFrmIntegrity window(settings, *dm, prompter);
        window.show();
        prompter.clear();
        prompter.answer(PromptButton::No);
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QVERIFY(prompter.texts().first().startsWith(QStringLiteral("The data looks damaged")));
        QVERIFY(prompter.texts().last().contains(QStringLiteral("Nothing was marked")));
        QVERIFY(!window.form().purge->isEnabled());
        QCOMPARE(window.counts().testErrors, 20);
        // With No, neither the extra backup nor the marking takes place, although the errors are
        // still counted.
        QVERIFY(!QFile::exists(CheckBackupFolder(backups()) + QStringLiteral("/backup.zip")));

        prompter.clear();
        prompter.answer(PromptButton::Yes);
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QVERIFY(QFile::exists(CheckBackupFolder(backups()) + QStringLiteral("/backup.zip")));
        QVERIFY(window.form().purge->isEnabled());
        QCOMPARE(window.counts().testErrors, 20);
        dm->TableTest.setActiveTag(QStringLiteral("ID"));
        // With Yes, the orphan rows stay in the table but are marked deleted until they are
        // purged.
        QVERIFY(dm->TableTest.seek(QStringLiteral("ZZZ99999")));
        QVERIFY(dm->TableTest.isDeleted());
    }

    void integrityCountsLockErrorsAndShowsNoErrors() {
        // In debug mode, Start and Backup are enabled as soon as the window is built.
        settings.DebugMode = true; // Start usable at once
        {
            TFrmIntegrity window(settings, *dm, prompter);
            QVERIFY(window.form().start->isEnabled());
            QVERIFY(window.form().backup->isEnabled());
            window.show();
            QTest::mouseClick(window.form().start, Qt::LeftButton);
            QVERIFY(window.form().noErrorsPanel->isVisible());
            QVERIFY(!window.form().purge->isEnabled());
            QVERIFY(!window.form().testLockErrors->isVisible());
        }
        // The locked orphan counts both as a test error and as a lock error.
        testsupport::ForeignLock other(data(), TableId::Test, addOrphanTest());
        QVERIFY(other.locked());
        TFrmIntegrity window(settings, *dm, prompter);
        window.show();
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QCOMPARE(window.form().testErrors->text(), QStringLiteral("1"));
        QVERIFY(window.form().testLockErrors->isVisible());
        QCOMPARE(window.form().testLockErrors->text(), QStringLiteral("1"));
        QCOMPARE(window.counts().testLockErrors, 1);
    }
};

// QTEST_MAIN creates the QApplication the widgets need, and the moc include supplies the Q_OBJECT
// code for a class defined in a .cpp file.
QTEST_MAIN(BackupWindowTest)
#include "backup_window_test.moc"
