#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/zip_archive.h"
#include "gui/data/backup_form.h"

#include <QDialog>

#include <functional>

namespace zentora::gui {

enum class BackupDirection { Backup, Restore };

// "Backup & Restore": copies the data and settings files into backup.zip in the backup folder,
// or restores them from it. All tables are closed while it is open.
class TFrmBackup : public QDialog, private ArchiveObserver {
    Q_OBJECT
public:
    TFrmBackup(BackupDirection direction, Settings& settings, TDM& dm, Prompter& prompter,
               QWidget* parent = nullptr);
    ~TFrmBackup() override;

    const BackupForm& form() const { return form_; }
    const QString& backupFolder() const { return backupFolder_; }
    // Set when Start begins, cleared by every failure: the restore sequence reads it.
    bool succeeded() const { return success_; }

    // The "Advanced" folder dialog; replaceable so that tests choose without a dialog.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;

    void BtnStartClick();
    void BtnAdvancedClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void prepareForm();
    void showDestination();
    void finish(int files);
    void reportFailure(const QString& reason, const QString& errorClass);
    bool startBackup();
    bool startRestore();
    void reloadSettings();

    // ArchiveObserver
    void fileStarted(const QString& name) override;
    void fileProgress(qint64 done, qint64 total) override;
    void totalProgress(qint64 done, qint64 total) override;

    BackupDirection direction_;
    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    BackupForm form_;
    QString backupFolder_;
    bool success_ = false;
    bool tablesClosed_ = false;
    bool centred_ = false;
};

// Utility menu "Restore" after the master password: the two questions, the window in restore
// form, and the full reindex when the restore succeeded. True when it did.
bool RunRestoreSequence(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent);

// The main menu items "Backup", "Restore" and "Data Integrity Check".
void RegisterBackupWindows(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
