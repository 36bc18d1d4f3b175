/*
 * Backs up the data folder to an archive, or restores it from one, inside a modal dialog. Opening
 * the dialog closes every data table, and done reopens them. Start hides the buttons, shows the
 * progress parts and calls BackupDataFolder or RestoreDataFolder with the dialog itself as the
 * ArchiveObserver; the observer callbacks fill the file list and the gauges as files go by. After
 * either run the settings files are reloaded. RunRestoreSequence reads the success flag to decide
 * on the reindex that follows.
 */
#include "gui/data/backup_window.h"
#include "core/app/session_log.h"
#include "core/data/backup.h"
#include "gui/app/window_registry.h"
#include "gui/data/form_helpers.h"
#include "gui/data/integrity_window.h"
#include "gui/data/reindex_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace zentora::gui {

namespace {

// Scales to the gauges' range of 0 to 1000. For example, 3 of 4 bytes gives 3 * 1000 / 4 = 750. A
// zero or negative total gives 0 instead of dividing by zero.
int permille(qint64 done, qint64 total) {
    return total <= 0 ? 0 : static_cast<int>(done * 1000 / total);
}

// A floppy drive letter in the setting means disks, as does a removable destination.
bool meansDisks(const QString& backupPath, const QString& folder) {
    // The setting is trimmed and uppercased, so " a:\backup" still counts as the A: drive.
    const QString setting = backupPath.trimmed().toUpper();
    return setting.startsWith(QStringLiteral("A:")) || setting.startsWith(QStringLiteral("B:")) ||
           IsRemovableFolder(folder);
}

} // namespace

TFrmBackup::TFrmBackup(BackupDirection direction, Settings& settings, TDM& dm, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent), direction_(direction), settings_(settings), dm_(dm), prompter_(prompter) {
    setObjectName(QStringLiteral("FrmBackup"));
    setWindowTitle(QStringLiteral("Backup & Restore"));
    setModal(true);
    SetPanelColour(this, settings_.SchemeFormColour);
    // The mode is set from the direction before the form is built or prepared.
    settings_.UtilityMode =
        direction_ == BackupDirection::Backup ? QStringLiteral("B") : QStringLiteral("R");
    form_.build(this);
    chooseFolder = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Backup folder"), start);
    };
    connect(form_.start, &QPushButton::clicked, this, &TFrmBackup::BtnStartClick);
    connect(form_.advanced, &QPushButton::clicked, this, &TFrmBackup::BtnAdvancedClick);
    connect(form_.exit, &QPushButton::clicked, this, &QDialog::accept);
    // prepareForm closes the tables and sets tablesClosed_, which is what lets done reopen them.
    prepareForm();
    resize(520, 420);
}

TFrmBackup::~TFrmBackup() = default;

void TFrmBackup::prepareForm() {
    dm_.mCloseDbf();
    tablesClosed_ = true;
    // The folder starts from the BackupPath setting, with DataFolder also passed in. Advanced can
    // replace it later.
    backupFolder_ = BackupFolderFromSetting(settings_.BackupPath, settings_.DataFolder);
    form_.fileName->clear();
    if (direction_ == BackupDirection::Restore) {
        setWindowTitle(QStringLiteral("Restore from disk"));
        form_.directionNote->setText(QStringLiteral("In case of a multi-disk set, always insert "
                                                    "the last disk first ,  then follow "
                                                    "instructions."));
        form_.start->setText(QStringLiteral("Start Restore"));
        // A restore uses neither splitting nor a password, so both check boxes are hidden.
        form_.split->hide();
        form_.protect->hide();
    } else {
        setWindowTitle(QStringLiteral("Backup data to disk"));
        form_.directionNote->setText(QStringLiteral("In case of a multi-disk set, make sure to "
                                                    "number the disks starting with 1"));
        form_.start->setText(QStringLiteral("Start Backup"));
        // The split default is on for an A: or B: setting, or for a removable destination.
        form_.split->setChecked(meansDisks(settings_.BackupPath, backupFolder_));
    }
    showDestination();
}

void TFrmBackup::showDestination() {
    const QString folder = QDir::toNativeSeparators(backupFolder_);
    form_.destination->setText(direction_ == BackupDirection::Restore
                                   ? QStringLiteral("Restore data from:  ") + folder
                                   : QStringLiteral("Backup to:  ") + folder);
}

void TFrmBackup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is centred on its screen only the first time it is shown. Later shows keep
    // wherever the user moved it.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TFrmBackup::BtnAdvancedClick() {
    const QString chosen = chooseFolder(this, backupFolder_);
    // An empty string means the folder dialog was cancelled, so the current folder stays.
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // A path that is not a readable folder is refused and leaves backupFolder_ unchanged.
    if (!info.isDir() || !info.isReadable()) {
        prompter_.beep();
        prompter_.error(QStringLiteral("Drive not accessible, or no disk in drive"));
        return;
    }
    backupFolder_ = QDir(chosen).absolutePath();
    if (direction_ == BackupDirection::Backup)
        form_.split->setChecked(IsRemovableFolder(backupFolder_));
    showDestination();
}

void TFrmBackup::BtnStartClick() {
    WaitCursor wait;
    // The flag starts each run true, and every refusal or failure below clears it.
    success_ = true;
    form_.advanced->hide();
    form_.exit->hide();
    // All three buttons stay hidden during the run. Only Exit returns afterwards, apart from the
    // cancelled-password path in startBackup.
    form_.start->hide();
    form_.split->setEnabled(false);
    form_.protect->setEnabled(false);
    form_.files->clear();
    form_.showProgress(true);
    WriteSessionLog(QStringLiteral("Opening Client Table in Backup"));
    if (direction_ == BackupDirection::Restore)
        startRestore();
    else
        startBackup();
    form_.exit->show();
    form_.exit->setFocus();
    // The settings are reloaded after a backup as well as after a restore.
    reloadSettings();
    prompter_.beep();
    form_.fileName->clear();
}

bool TFrmBackup::startRestore() {
    RestoreRequest request{settings_.DataFolder, backupFolder_, {}};
    const ArchiveOutcome result = RestoreDataFolder(request, prompter_, *this);
    // Recovery text is shown before the outcome is checked, so it appears even when the restore is
    // refused or fails.
    if (!result.recovered.isEmpty())
        prompter_.warn(result.recovered);
    // A refusal may carry no message, and unlike a failure it is not logged.
    if (result.outcome.isRefused()) {
        success_ = false;
        if (!result.outcome.message.isEmpty())
            prompter_.error(result.outcome.message);
        return false;
    }
    if (result.outcome.isFailed()) {
        reportFailure(result.outcome.message, result.errorClass);
        return false;
    }
    if (!result.notes.isEmpty())
        prompter_.inform(result.notes.join(QStringLiteral("\n\n")));
    finish(static_cast<int>(result.files.size()));
    return true;
}

bool TFrmBackup::startBackup() {
    BackupRequest request;
    request.dataFolder = settings_.DataFolder;
    request.backupFolder = backupFolder_;
    request.split = form_.split->isChecked();
    // Asking for disks depends only on whether the folder is removable, while splitting follows
    // the check box.
    request.askForDisks = IsRemovableFolder(backupFolder_);
    if (form_.protect->isChecked()) {
        const auto password = AskNewArchivePassword(prompter_);
        // Cancelling the password brings back Start, Advanced and both check boxes, so the user
        // can try again; BtnStartClick still shows Exit afterwards.
        if (!password) {
            success_ = false;
            form_.start->show();
            form_.advanced->show();
            form_.protect->setEnabled(true);
            form_.split->setEnabled(true);
            return false;
        }
        request.password = *password;
    }
    // The run only starts once any password has been obtained.
    const ArchiveOutcome result = BackupDataFolder(request, prompter_, *this);
    if (result.outcome.isRefused()) {
        success_ = false;
        prompter_.error(result.outcome.message);
        return false;
    }
    if (result.outcome.isFailed()) {
        reportFailure(result.outcome.message, result.errorClass);
        return false;
    }
    finish(static_cast<int>(result.files.size()));
    return true;
}

void TFrmBackup::reportFailure(const QString& reason, const QString& errorClass) {
    success_ = false;
    prompter_.beep();
    // The error is logged under the dialog's object name with "BtnStartClick" as the method,
    // whichever direction failed.
    LogError(reason, objectName(), QStringLiteral("BtnStartClick"), errorClass);
    const QString text =
        direction_ == BackupDirection::Restore
            ? QStringLiteral("Could not restore, try again\nbut insert the last disk first.\n\n")
            : QStringLiteral("Could not backup!\n");
    prompter_.error(text + QStringLiteral("Reason: ") + reason +
                    QStringLiteral("\nException Class: ") + errorClass);
}

void TFrmBackup::finish(int files) {
    form_.total->setValue(form_.total->maximum());
    // The "Total" label is replaced by the count, for example "12 Files backed-up".
    form_.totalLabel->setText(QString::number(files) + (direction_ == BackupDirection::Restore
                                                            ? QStringLiteral(" Files restored")
                                                            : QStringLiteral(" Files backed-up")));
}

// A restore may have replaced the settings files: the record follows the files again.
void TFrmBackup::reloadSettings() {
    // Each settings file is reloaded only if it exists, while the colour scheme and date format
    // are applied again in every case.
    if (QFileInfo::exists(settings_.WorkstationIniPath))
        LoadWorkstationSettings(settings_, settings_.WorkstationIniPath);
    if (QFileInfo::exists(settings_.SystemFilePath))
        LoadSystemSettings(settings_, settings_.SystemFilePath);
    ApplyColourScheme(settings_);
    ApplyDateFormat(settings_);
}

void TFrmBackup::fileStarted(const QString& name) {
    const QString verb = direction_ == BackupDirection::Restore ? QStringLiteral("Restore - ")
                                                                : QStringLiteral("Backup - ");
    // Each file is added to the end of the list and scrolled into view, and the per-file gauge
    // restarts at 0.
    form_.files->addItem(verb + name);
    form_.files->scrollToBottom();
    form_.fileName->setText(name);
    form_.thisFile->setValue(0);
    KeepResponsive();
}

void TFrmBackup::fileProgress(qint64 done, qint64 total) {
    // Every observer callback ends with KeepResponsive after updating its gauge.
    form_.thisFile->setValue(permille(done, total));
    KeepResponsive();
}

void TFrmBackup::totalProgress(qint64 done, qint64 total) {
    form_.total->setValue(permille(done, total));
    KeepResponsive();
}

void TFrmBackup::done(int result) {
    form_.files->clear();
    // The flag is cleared before mOpenDbf, so a second call to done does not reopen the tables
    // again.
    if (tablesClosed_) {
        WaitCursor wait;
        tablesClosed_ = false;
        dm_.mOpenDbf();
    }
    QDialog::done(result);
}

bool RunRestoreSequence(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent) {
    settings.UtilityMode = QStringLiteral("R");
    // Either question answered no returns false before any dialog opens.
    if (!prompter.confirm(QStringLiteral("    Do you really want to Restore ?\nThis function "
                                         "will overwrite your existing data\n         with the "
                                         "data from the diskette! ")))
        return false;
    if (!prompter.confirm(QStringLiteral("Are you sure ?\n     \n")))
        return false;
    bool restored = false;
    {
        TFrmBackup window(BackupDirection::Restore, settings, dm, prompter, parent);
        window.exec();
        restored = window.succeeded();
    }
    if (restored) {
        prompter.inform(QStringLiteral("Files will now be reindexed\n"));
        // The mode changes from "R" to "S" before the reindex runs.
        settings.UtilityMode = QStringLiteral("S");
        TFrmReindex reindex(settings, dm, prompter, parent);
        reindex.exec();
    }
    return restored;
}

void RegisterBackupWindows(Settings& settings, Prompter& prompter) {
    // Each entry does nothing while DM is null, and the settings and prompter captured by
    // reference must outlive the registry.
    RegisterWindow(QStringLiteral("Backup"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        TFrmBackup window(BackupDirection::Backup, settings, *DM, prompter, parent);
        window.exec();
    });
    RegisterWindow(QStringLiteral("Restore"), [&settings, &prompter](QWidget* parent) {
        if (DM)
            RunRestoreSequence(settings, *DM, prompter, parent);
    });
    RegisterWindow(QStringLiteral("IntegrityCheck"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        TFrmIntegrity window(settings, *DM, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
