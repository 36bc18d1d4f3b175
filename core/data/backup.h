#pragma once

#include "core/app/prompter.h"
#include "core/data/record_action.h"
#include "core/data/split_zip.h"
#include "core/data/zip_archive.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zentora {

// The archive of a backup folder.
QString BackupArchiveName(); // "backup.zip"
// The folder of the `Backup Path` setting here (a floppy drive letter means ~/zentora-backup).
QString BackupFolderFromSetting(const QString& backupPath, const QString& dataFolder);

// The files a backup holds: tables (*.db?) with their memo files (*.fpt), settings (*.ini,
// *.sys), mail-merge lists (*.cfg), letters (*.rtf) and the spell checker's words (Spell.*),
// matched without regard to case, straight in the data folder.
bool IsBackupContentName(const QString& fileName);
// The content files of a data folder, sorted by name.
QStringList BackupContentFiles(const QString& dataFolder);
// Why an archive entry may not be restored into the data folder; empty when it may. Only plain
// names of content files restore: no folder, drive, "..", backslash or other file.
QString EntryNameProblem(const QString& entryName);

// Where the integrity check keeps the copy it makes before it repairs: a folder of its own in
// the backup folder, so that the practice's regular archive there is never replaced by it.
QString CheckBackupFolder(const QString& backupFolder);

// Whether the folder lies on removable media (a USB stick, a floppy).
bool IsRemovableFolder(const QString& folder);

// The question asked before each next disk of a multi-disk archive, n from 2 on.
QString InsertDiskMessage(int n);

struct BackupRequest {
    QString dataFolder;
    QString backupFolder;
    bool split = false;                // pieces of at most pieceSize bytes
    qint64 pieceSize = kDiskPieceSize; //
    bool askForDisks = false;          // "Please insert Backup disk n" before each next piece
    QString password;                  // AES-256 when not empty
    // The folder was typed or picked just now and may be made (its parent must exist). A
    // folder from the settings must exist: missing, it is a drive not mounted, and a backup
    // made in its place on the local disk would be lost with it.
    bool createFolder = false;
};

// What an archive may unpack to before a restore refuses it: more than the disk beside the data
// folder holds, or (from `ratioFrom` bytes on) more than `maxRatio` times its own size, as a
// crafted archive would.
struct RestoreLimits {
    qint64 ratioFrom = qint64(256) << 20;
    int maxRatio = 200;
};

struct RestoreRequest {
    QString dataFolder;
    QString backupFolder;
    QString password; // empty: asked when the archive is protected
    RestoreLimits limits = {};
};

// What a backup or restore did. A refusal or failure changed nothing in the data folder;
// `errorClass` names the kind of failure for the session log.
struct ArchiveOutcome {
    ActionOutcome outcome;
    QString errorClass;
    QStringList files; // archived or restored, in order
    int pieces = 0;
    QString recovered; // a cut-off earlier restore that was undone first (its message)
    QStringList notes; // what a done restore changed beyond the archive's files, for the user
};

// Archives the content files of the data folder into backupFolder/backup.zip (or its pieces),
// holding every table for itself meanwhile. Refused when another workstation has the tables
// open; an earlier archive is replaced only by a complete new one.
ArchiveOutcome BackupDataFolder(const BackupRequest& request, Prompter& prompter,
                                ArchiveObserver& observer);

// Restores backupFolder/backup.zip (or its pieces, asking for a missing one) into the data
// folder. Every entry is extracted beside the data folder and checked before any file of the
// data folder is touched: the archive must hold every table but the threshold-shift ones, and
// each table must open with its records and memo pointers inside its files. A table whose memo
// file the archive lacks (archives of older versions) is restored with its memo fields empty,
// which `notes` says; shift tables the archive lacks are set aside, since they would describe
// other records. The index files are built beside as well; then all files are moved into place
// under a journal, so that a run cut off halfway is undone by RecoverInterruptedRestore. Refused
// while another workstation has the tables open.
ArchiveOutcome RestoreDataFolder(const RestoreRequest& request, Prompter& prompter,
                                 ArchiveObserver& observer);

// Undoes a restore that was cut off while it moved files into the data folder, and removes the
// temporary files of one cut off earlier. Returns what it did for the user (empty: nothing to
// do). While another workstation has the tables open nothing happens and the message says so.
QString RecoverInterruptedRestore(const QString& dataFolder);
// Whether a cut-off restore still waits to be undone: nothing may open the tables meanwhile.
bool RestoreInterrupted(const QString& dataFolder);

// Asks for a new archive password twice; nothing when the user gave up or the two differ
// ("Passwords do not match" shown).
std::optional<QString> AskNewArchivePassword(Prompter& prompter);

} // namespace zentora
