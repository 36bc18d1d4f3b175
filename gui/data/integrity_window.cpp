/*
 * Runs the integrity dialog as four ordered steps (reindex, backup, check, purge), where each
 * button enables the next and shows its tick. tablesClosed_ records whether this dialog has closed
 * the data tables, so each path that needs them reopens them once, done() included. The backup and
 * the check report back into the dialog through its progress methods, which move the gauges,
 * refresh the counts and let the window repaint. A refused check can be repeated as a mass repair
 * after a second question and a fresh backup. When the dialog ends after a check, browsing is
 * restored through IntegrityCheck.
 */
#include "gui/data/integrity_window.h"
#include "core/data/backup.h"
#include "core/data/exclusive_use.h"
#include "gui/data/form_helpers.h"
#include "gui/data/reindex_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace zentora::gui {

namespace {

int permille(qint64 done, qint64 total) {
    // Maps progress to the gauges' 0..1000 range: 250 of 1000 gives 250, and 3 of 7 gives 428. An
    // empty total shows a full bar. The product is formed in 64 bits.
    return total <= 0 ? 1000 : static_cast<int>(done * 1000 / total);
}

} // namespace

TFrmIntegrity::TFrmIntegrity(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), dm_(dm), prompter_(prompter) {
    setObjectName(QStringLiteral("FrmIntegrity"));
    setWindowTitle(QStringLiteral("Data Integrity Check"));
    setModal(true);
    SetPanelColour(this, settings_.SchemeFormColour);
    form_.build(this);
    connect(form_.reindex, &QPushButton::clicked, this, &TFrmIntegrity::BtnReindexClick);
    connect(form_.backup, &QPushButton::clicked, this, &TFrmIntegrity::BtnBackupClick);
    connect(form_.start, &QPushButton::clicked, this, &TFrmIntegrity::BtnStartClick);
    connect(form_.purge, &QPushButton::clicked, this, &TFrmIntegrity::BtnPurgeClick);
    connect(form_.exit, &QPushButton::clicked, this, &QDialog::accept);
    // Backup and Start wait for the earlier steps unless DebugMode is set; Purge waits until
    // errors are found.
    form_.backup->setEnabled(settings_.DebugMode);
    form_.start->setEnabled(settings_.DebugMode);
    form_.purge->setEnabled(false);
    // The lock counts are shown only once showCounts sees one above zero.
    form_.clientLockCaption->hide();
    form_.clientLockErrors->hide();
    form_.testLockCaption->hide();
    form_.testLockErrors->hide();
    resize(600, 640);
    move(settings_.CallerLeft, settings_.CallerTop);
}

TFrmIntegrity::~TFrmIntegrity() = default;

void TFrmIntegrity::closeTables() {
    // The flag keeps mCloseDbf from running again while the tables are already closed.
    if (!tablesClosed_) {
        dm_.mCloseDbf();
        tablesClosed_ = true;
    }
}

void TFrmIntegrity::BtnReindexClick() {
    settings_.FileCode = QStringLiteral("  ");
    closeTables();
    {
        ExclusiveUse use;
        if (!use.acquire(settings_.DataFolder)) {
            prompter_.beep();
            prompter_.error(FilesInUseMessage());
            // The tables were closed for the attempt only.
            dm_.mOpenDbf();
            tablesClosed_ = false;
            return;
        }
    }
    // The reindex step uses the pair "S"/"M"; the purge step opens the same window with "M"/"D".
    settings_.UtilityMode = QStringLiteral("S");
    settings_.CallerMode = QStringLiteral("M");
    {
        // The index window reopens the tables when it closes.
        TFrmReindex window(settings_, dm_, prompter_, this);
        window.exec();
    }
    // Following the note above, the tables are open again after the index window, so the flag is
    // cleared without calling mOpenDbf.
    tablesClosed_ = false;
    form_.reindex->setEnabled(false);
    form_.backup->setEnabled(true);
    form_.reindexTick->show();
}

void TFrmIntegrity::BtnBackupClick() {
    makeBackup();
}

bool TFrmIntegrity::makeBackup() {
    // The tables stay closed after the backup; Start or done() reopens them.
    closeTables();
    form_.files->clear();
    form_.files->show();
    ArchiveOutcome result;
    {
        WaitCursor wait;
        BackupRequest request;
        request.dataFolder = settings_.DataFolder;
        // A folder of its own beside the regular archive, which this copy must not replace.
        request.backupFolder =
            CheckBackupFolder(BackupFolderFromSetting(settings_.BackupPath, settings_.DataFolder));
        request.createFolder = true;
        // A removable target asks for disks and splits the archive; a fixed one does neither.
        request.askForDisks = IsRemovableFolder(request.backupFolder);
        request.split = request.askForDisks;
        // The dialog itself receives the progress through fileStarted, fileProgress and
        // totalProgress.
        result = BackupDataFolder(request, prompter_, *this);
    }
    // The WaitCursor ended with its block, so the messages below show the normal cursor.
    if (result.outcome.isDone()) {
        form_.start->setEnabled(true);
    } else {
        // After a failed backup, Start stays available only in debug mode.
        form_.start->setEnabled(settings_.DebugMode);
        prompter_.beep();
        prompter_.error(QStringLiteral("Could not backup") +
                        (result.outcome.message.isEmpty()
                             ? QString()
                             : QStringLiteral("\n\nReason: ") + result.outcome.message));
    }
    // The summary, beep, disabled Backup button and tick follow whether or not the backup
    // succeeded, e.g. "12 Files backed-up".
    form_.totalLabel->setText(QString::number(result.files.size()) +
                              QStringLiteral(" Files backed-up"));
    prompter_.beep();
    form_.backup->setEnabled(false);
    form_.thisFile->hide();
    form_.thisFileLabel->hide();
    form_.backupTick->show();
    return result.outcome.isDone();
}

void TFrmIntegrity::BtnStartClick() {
    WaitCursor wait;
    // The check needs the tables open, and they are still closed after a backup.
    if (tablesClosed_) {
        dm_.mOpenDbf();
        tablesClosed_ = false;
    }
    form_.purgePanel->hide();
    form_.noErrorsPanel->hide();
    form_.files->hide();
    form_.backup->setEnabled(false);
    form_.start->setEnabled(false);
    // Empty counts zero the labels and hide the lock fields before the run.
    showCounts({});
    form_.clientGauge->setValue(0);
    form_.testGauge->setValue(0);

    IntegrityCheck check(dm_);
    ActionOutcome outcome = check.run(true, *this);
    // A refused first run is repeated with the extra true only when the user agrees and the backup
    // made for it succeeds.
    if (outcome.isRefused() && confirmMassRepair(outcome.message))
        outcome = check.run(true, *this, true);
    // checked_ makes done() restore browsing even when the check failed.
    checked_ = true;
    counts_ = check.counts();
    showCounts(counts_);
    // Index damage is reported only after a completed run, before the verdict below.
    if (outcome.isDone() && !check.indexDamage().isEmpty()) {
        prompter_.beep();
        prompter_.warn(QStringLiteral("An index file is damaged:\n") +
                       check.indexDamage().join(u'\n') +
                       QStringLiteral("\n\nRebuild the indexes (Utility, Reindex Files)."));
    }
    // One verdict follows: an error message, the "No Errors" panel, or the Purge panel with Purge
    // enabled.
    if (!outcome.isDone()) {
        prompter_.beep();
        prompter_.error(outcome.message);
    } else if (!counts_.anyError()) {
        form_.noErrorsPanel->show();
    } else {
        form_.purgePanel->show();
        form_.orphanCaption->show();
        prompter_.beep();
        form_.purge->setEnabled(true);
        prompter_.inform(QStringLiteral("Errors have been found !!\n\nThe offending records have "
                                        "been marked for deletion\nThey must be purged from your "
                                        "system.\n\n"));
    }
    form_.exit->setText(QStringLiteral("Exit"));
    // Start is enabled again so the check can be rerun.
    form_.start->setEnabled(true);
    form_.checkTick->show();
}

// The second, separate question before a mass of rows is marked; a backup is made first.
bool TFrmIntegrity::confirmMassRepair(const QString& damage) {
    Prompt question;
    question.text = damage + QStringLiteral("\n\nMark every one of these rows for deletion "
                                            "anyway? A backup is made first.");
    question.icon = PromptIcon::Warning;
    question.buttons = PromptButton::Yes | PromptButton::No;
    // No is the default, so Enter declines the mass repair.
    question.defaultButton = PromptButton::No;
    if (prompter_.ask(question) != PromptButton::Yes)
        return false;
    // makeBackup closes the tables, so they are reopened here before the second run whatever the
    // result; a failed backup returns false and no rows are marked.
    const bool backedUp = makeBackup();
    dm_.mOpenDbf();
    tablesClosed_ = false;
    return backedUp;
}

void TFrmIntegrity::BtnPurgeClick() {
    settings_.UtilityMode = QStringLiteral("M");
    settings_.CallerMode = QStringLiteral("D");
    {
        TFrmReindex window(settings_, dm_, prompter_, this);
        window.exec();
    }
    // Purge is a single run, after which Exit is enabled and the tick shown.
    form_.purge->setEnabled(false);
    form_.exit->setEnabled(true);
    form_.purgeTick->show();
}

void TFrmIntegrity::showCounts(const IntegrityCounts& counts) {
    form_.clientErrors->setText(QString::number(counts.clientErrors));
    form_.testErrors->setText(QString::number(counts.testErrors));
    form_.clientLockErrors->setText(QString::number(counts.clientLockErrors));
    form_.testLockErrors->setText(QString::number(counts.testLockErrors));
    const bool clientLocks = counts.clientLockErrors > 0;
    const bool testLocks = counts.testLockErrors > 0;
    form_.clientLockCaption->setVisible(clientLocks);
    form_.clientLockErrors->setVisible(clientLocks);
    form_.testLockCaption->setVisible(testLocks);
    form_.testLockErrors->setVisible(testLocks);
}

void TFrmIntegrity::clientsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) {
    form_.clientGauge->setValue(permille(done, total));
    // The running counts show as the scan goes, and KeepResponsive repaints at most every 50 ms.
    showCounts(counts);
    KeepResponsive();
}

void TFrmIntegrity::testsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) {
    form_.testGauge->setValue(permille(done, total));
    showCounts(counts);
    KeepResponsive();
}

void TFrmIntegrity::fileStarted(const QString& name) {
    form_.files->addItem(QStringLiteral("Backup - ") + name);
    form_.files->scrollToBottom();
    // Each new file restarts the per-file gauge while the total gauge carries on.
    form_.thisFile->setValue(0);
    KeepResponsive();
}

void TFrmIntegrity::fileProgress(qint64 done, qint64 total) {
    form_.thisFile->setValue(permille(done, total));
    KeepResponsive();
}

void TFrmIntegrity::totalProgress(qint64 done, qint64 total) {
    form_.total->setValue(permille(done, total));
    KeepResponsive();
}

// Exit reaches here through accept and closing the dialog through reject, so both paths reopen
// closed tables and, after a check, restore browsing before the dialog ends.
void TFrmIntegrity::done(int result) {
    WaitCursor wait;
    if (tablesClosed_) {
        tablesClosed_ = false;
        dm_.mOpenDbf();
    }
    if (checked_)
        IntegrityCheck(dm_).RestoreBrowsing();
    QDialog::done(result);
}

} // namespace zentora::gui
