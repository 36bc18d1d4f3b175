#include "core/data/backup.h"

#include "core/app/settings.h"
#include "core/data/data_table.h"
#include "core/data/exclusive_use.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zentora {

namespace {

const QString kJournalName = QStringLiteral("restore.journal");
const QString kJournalHeading = QStringLiteral("ZENTORA RESTORE 1");
const QString kStagingSuffix = QStringLiteral(".zentora-restore");

// --- Folders ------------------------------------------------------------------------------

void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

bool sameFileSystem(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
    struct stat sa {
    }, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
#else
    return QStorageInfo(a).rootPath() == QStorageInfo(b).rootPath();
#endif
}

// Where a restore stages its files: beside the data folder, so that the data folder holds
// nothing of it, or inside it when the folder beside is not on the same disk or not writable.
QStringList stagingCandidates(const QString& dataFolder) {
    const QFileInfo info(QDir(dataFolder).absolutePath());
    return {info.dir().filePath(u'.' + info.fileName() + kStagingSuffix),
            QDir(info.filePath()).filePath(kStagingSuffix)};
}

QString makeStaging(const QString& dataFolder) {
    const QStringList candidates = stagingCandidates(dataFolder);
    const QString parent = QFileInfo(QDir(dataFolder).absolutePath()).dir().path();
    for (int i = 0; i < candidates.size(); ++i) {
        if (i == 0 && !sameFileSystem(parent, dataFolder))
            continue;
        QDir(candidates[i]).removeRecursively();
        if (QDir().mkpath(candidates[i] + QStringLiteral("/new")) &&
            QDir().mkpath(candidates[i] + QStringLiteral("/old")))
            return candidates[i];
        QDir(candidates[i]).removeRecursively();
    }
    return {};
}

// The file of the folder whose name matches without regard to case; empty when none.
QString existingName(const QString& folder, const QString& name) {
    const QString path = ResolveDataFile(folder, name);
    return QFileInfo(path).isFile() ? QFileInfo(path).fileName() : QString();
}

bool isPieceName(const QString& name) {
    static const QRegularExpression piece(QStringLiteral("^backup\\.z[0-9][0-9]$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return piece.match(name).hasMatch();
}

// Pieces and case variants of the archive that an earlier backup left and the new one does not
// replace: a restore must never mix them in.
void removeStaleArchiveFiles(const QString& folder, int pieces) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.compare(BackupArchiveName(), Qt::CaseInsensitive) == 0 &&
            name != BackupArchiveName())
            dir.remove(name);
        else if (isPieceName(name) && name.mid(name.size() - 2).toInt() >= pieces)
            dir.remove(name);
    }
}

// --- Journal ------------------------------------------------------------------------------

// One file a restore moves: the archive's name and the file it replaces (empty: none).
struct Move {
    QString name;
    QString existing;
};

bool writeJournal(const QString& staging, const std::vector<Move>& moves) {
    QSaveFile file(QDir(staging).filePath(kJournalName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out << kJournalHeading << '\n';
    for (const auto& move : moves)
        out << "move\t" << move.name << '\t' << move.existing << '\n';
    out.flush();
    if (!file.commit())
        return false;
    syncFolder(staging);
    return true;
}

std::optional<std::vector<Move>> readJournal(const QString& staging) {
    QFile file(QDir(staging).filePath(kJournalName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QTextStream in(&file);
    if (in.readLine() != kJournalHeading)
        return std::nullopt;
    std::vector<Move> moves;
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(u'\t');
        if (parts.size() == 3 && parts[0] == u"move" && EntryNameProblem(parts[1]).isEmpty() &&
            (parts[2].isEmpty() || parts[2].compare(parts[1], Qt::CaseInsensitive) == 0))
            moves.push_back({parts[1], parts[2]});
    }
    return moves;
}

bool renameOver(const QString& from, const QString& to) {
    if (QFile::rename(from, to))
        return true;
        // QFile::rename does not replace; a plain rename(2) does, in one step.
#ifdef Q_OS_UNIX
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return QFile::remove(to) && QFile::rename(from, to);
#endif
}

// Puts the data folder back as the journal found it. Every step can run again after a cut.
bool rollBack(const QString& dataFolder, const QString& staging, const std::vector<Move>& moves) {
    QDir data(dataFolder);
    const QDir newFiles(QDir(staging).filePath(QStringLiteral("new")));
    const QDir oldFiles(QDir(staging).filePath(QStringLiteral("old")));
    bool sound = true;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        const bool placed = !newFiles.exists(it->name);
        if (!it->existing.isEmpty() && oldFiles.exists(it->existing)) {
            if (placed && it->existing != it->name)
                data.remove(it->name);
            sound &= renameOver(oldFiles.filePath(it->existing), data.filePath(it->existing));
        } else if (it->existing.isEmpty() && placed) {
            data.remove(it->name);
        }
    }
    syncFolder(dataFolder);
    return sound;
}

// With the tables held: undoes what a journal left, removes the staging folders.
QString recoverHeld(const QString& dataFolder) {
    QString message;
    for (const QString& staging : stagingCandidates(dataFolder)) {
        if (!QFileInfo(staging).isDir())
            continue;
        if (const auto moves = readJournal(staging)) {
            if (!rollBack(dataFolder, staging, *moves))
                return QStringLiteral("A restore was cut off and could not be undone: the files "
                                      "before it are in ") +
                       staging;
            message = QStringLiteral("A restore was cut off before it finished and has been "
                                     "undone: the data folder is as it was before it.");
        }
        QDir(staging).removeRecursively();
    }
    return message;
}

ArchiveOutcome refused(const QString& message, const QString& errorClass) {
    return {ActionOutcome::refused(message), errorClass, {}, 0, {}};
}

ArchiveOutcome failed(const QString& message, const QString& errorClass) {
    return {ActionOutcome::failed(message), errorClass, {}, 0, {}};
}

bool askForDisk(Prompter& prompter, int n) {
    Prompt prompt;
    prompt.text = InsertDiskMessage(n);
    prompt.icon = PromptIcon::Question;
    prompt.buttons = PromptButton::Ok | PromptButton::Cancel;
    return prompter.ask(prompt) == PromptButton::Ok;
}

QString missingArchiveMessage(const QString& backupFolder) {
    return QStringLiteral("Missing Backup file\n") +
           QDir::toNativeSeparators(QDir(backupFolder).filePath(QStringLiteral("Backup.zip"))) +
           QStringLiteral(" \n  try another disk or change\ndrive letter in SETUP > PREFERENCE");
}

// Restore: every entry of the archive checked and extracted into the staging folder.
struct Staged {
    QStringList names;
};

Staged stageArchive(const QString& zipPath, const QString& staging, const QString& password,
                    ArchiveObserver& observer) {
    ZipReader reader(zipPath);
    QSet<QString> seen;
    qint64 total = 0;
    for (const auto& entry : reader.entries()) {
        QString problem = EntryNameProblem(entry.name);
        if (problem.isEmpty() && (entry.isFolder || entry.isLink))
            problem = QStringLiteral("it is not a plain file");
        if (!problem.isEmpty())
            throw ArchiveError(QStringLiteral("The archive holds \"") + entry.name +
                                   QStringLiteral("\", which may not be restored into the data "
                                                  "folder: ") +
                                   problem,
                               QStringLiteral("UnsafeEntry"));
        if (seen.contains(entry.name.toLower()))
            throw ArchiveError(QStringLiteral("The archive holds \"") + entry.name +
                                   QStringLiteral("\" twice"),
                               QStringLiteral("ArchiveDamaged"));
        seen.insert(entry.name.toLower());
        total += entry.size;
    }
    if (reader.entries().empty())
        throw ArchiveError(QStringLiteral("The archive holds no files"),
                           QStringLiteral("ArchiveDamaged"));
    const QDir target(QDir(staging).filePath(QStringLiteral("new")));
    qint64 done = 0;
    Staged staged;
    for (size_t i = 0; i < reader.entries().size(); ++i) {
        const QString& name = reader.entries()[i].name;
        observer.fileStarted(name);
        reader.extract(i, target.filePath(name), password, observer, [&](qint64 n) {
            done += n;
            observer.totalProgress(done, total);
        });
        staged.names << name;
    }
    syncFolder(target.path());
    return staged;
}

} // namespace

QString BackupArchiveName() {
    return QStringLiteral("backup.zip");
}

QString BackupFolderFromSetting(const QString& backupPath, const QString& dataFolder) {
    // One trailing backslash or none gives the same folder.
    return LocalFolder(backupPath, dataFolder);
}

bool IsBackupContentName(const QString& fileName) {
    static const QRegularExpression content(
        QStringLiteral("^(?:[^/\\\\:]*\\.(?:db[^/\\\\:]|fpt|cfg|rtf|ini|sys)|spell\\.[^/\\\\:]*)$"),
        QRegularExpression::CaseInsensitiveOption);
    return content.match(fileName).hasMatch();
}

QStringList BackupContentFiles(const QString& dataFolder) {
    QStringList names;
    const QDir dir(dataFolder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.isSymLink() || !IsBackupContentName(info.fileName()))
            continue;
        names << info.fileName();
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString EntryNameProblem(const QString& entryName) {
    if (entryName.isEmpty())
        return QStringLiteral("it has no name");
    if (entryName.contains(u'/') || entryName.contains(u'\\'))
        return QStringLiteral("names with a folder are refused");
    if (entryName.contains(u':'))
        return QStringLiteral("names with a drive are refused");
    if (entryName == u"." || entryName == u"..")
        return QStringLiteral("it names a folder");
    for (const QChar c : entryName)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("its name holds control characters");
    if (!IsBackupContentName(entryName))
        return QStringLiteral("it is not a data or settings file");
    return {};
}

bool IsRemovableFolder(const QString& folder) {
#ifdef Q_OS_LINUX
    QStorageInfo storage(folder);
    if (!storage.isValid())
        return false;
    QString device = QString::fromLocal8Bit(storage.device());
    if (!device.startsWith(QStringLiteral("/dev/")))
        return false;
    device = QFileInfo(device).canonicalFilePath().mid(5); // follows /dev/disk/by-... links
    const QString block = QStringLiteral("/sys/class/block/") + device;
    for (const QString& attribute :
         {block + QStringLiteral("/removable"), block + QStringLiteral("/../removable")}) {
        QFile file(attribute);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() == "1";
    }
    return false;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

QString InsertDiskMessage(int n) {
    return QStringLiteral("Please insert Backup disk ") + QString::number(n);
}

ArchiveOutcome BackupDataFolder(const BackupRequest& request, Prompter& prompter,
                                ArchiveObserver& observer) {
    ExclusiveUse use;
    if (!use.acquire(request.dataFolder))
        return refused(FilesInUseMessage(), QStringLiteral("FilesInUse"));
    const QString recovered = recoverHeld(request.dataFolder);
    const QStringList names = BackupContentFiles(request.dataFolder);
    if (names.isEmpty())
        return failed(QStringLiteral("There are no data files in ") + request.dataFolder,
                      QStringLiteral("NothingToBackup"));
    if (!QDir().mkpath(request.backupFolder) || !QFileInfo(request.backupFolder).isWritable())
        return failed(QStringLiteral("Drive not accessible, or no disk in drive: ") +
                          request.backupFolder,
                      QStringLiteral("WriteFailed"));
    const QString archive = QDir(request.backupFolder).filePath(BackupArchiveName());
    ArchiveOutcome result;
    result.recovered = recovered;
    try {
        if (!request.split) {
            WriteZipArchive(archive, request.dataFolder, names, request.password, observer);
            result.pieces = 1;
        } else {
            // The whole archive is made first (libzip writes no pieces), away from the disks.
            QTemporaryDir scratch;
            if (!scratch.isValid())
                return failed(QStringLiteral("Cannot create a temporary folder"),
                              QStringLiteral("WriteFailed"));
            const QString single = scratch.filePath(BackupArchiveName());
            WriteZipArchive(single, request.dataFolder, names, request.password, observer);
            NextPiece beforePiece;
            if (request.askForDisks)
                beforePiece = [&prompter](int n) { return askForDisk(prompter, n); };
            result.pieces = WriteSplitArchive(single, request.backupFolder, BackupArchiveName(),
                                              request.pieceSize, beforePiece);
        }
    } catch (const ArchiveError& e) {
        return failed(e.message(), e.errorClass());
    } catch (const SplitZipError& e) {
        return failed(e.message(), e.message().startsWith(QStringLiteral("Cancelled"))
                                       ? QStringLiteral("Cancelled")
                                       : QStringLiteral("WriteFailed"));
    }
    if (!request.askForDisks)
        removeStaleArchiveFiles(request.backupFolder, result.pieces);
    result.files = names;
    return result;
}

ArchiveOutcome RestoreDataFolder(const RestoreRequest& request, Prompter& prompter,
                                 ArchiveObserver& observer) {
    ExclusiveUse use;
    if (!use.acquire(request.dataFolder))
        return refused(FilesInUseMessage(), QStringLiteral("FilesInUse"));
    const QString recovered = recoverHeld(request.dataFolder);
    const QString archiveName = existingName(request.backupFolder, BackupArchiveName());
    if (archiveName.isEmpty())
        return refused(missingArchiveMessage(request.backupFolder),
                       QStringLiteral("MissingArchive"));
    const QString archive = QDir(request.backupFolder).filePath(archiveName);

    const QString staging = makeStaging(request.dataFolder);
    if (staging.isEmpty())
        return failed(QStringLiteral("Cannot create a temporary folder beside ") +
                          request.dataFolder,
                      QStringLiteral("WriteFailed"));
    struct StagingRemoval {
        QString path;
        bool keep = false;
        ~StagingRemoval() {
            if (!keep)
                QDir(path).removeRecursively();
        }
    } removal{staging};

    Staged staged;
    try {
        QString zipPath = archive;
        if (SplitPieceCount(archive) > 1) {
            zipPath = QDir(staging).filePath(QStringLiteral("joined.zip"));
            JoinSplitArchive(request.backupFolder, archiveName, zipPath,
                             [&prompter](int n) { return askForDisk(prompter, n); });
        }
        QString password = request.password;
        if (password.isEmpty() && ZipReader(zipPath).anyEncrypted()) {
            PasswordPrompt ask;
            ask.caption = QStringLiteral("Backup password");
            ask.label = QStringLiteral("Password of the backup archive");
            ask.maxLength = 64;
            ask.upperCase = false;
            const auto typed = prompter.askPassword(ask);
            if (!typed || typed->isEmpty())
                return refused(QStringLiteral("The archive is protected by a password: nothing "
                                              "was restored"),
                               QStringLiteral("PasswordNeeded"));
            password = *typed;
        }
        staged = stageArchive(zipPath, staging, password, observer);
    } catch (const SplitZipError& e) {
        const QString& why = e.message();
        return failed(why, why.startsWith(QStringLiteral("Missing"))
                               ? QStringLiteral("MissingVolume")
                               : QStringLiteral("ArchiveDamaged"));
    } catch (const ArchiveError& e) {
        return failed(e.errorClass() == u"WrongPassword"
                          ? QStringLiteral("Wrong password for this archive: nothing was restored")
                          : e.message(),
                      e.errorClass());
    }

    std::vector<Move> moves;
    for (const QString& name : staged.names)
        moves.push_back({name, existingName(request.dataFolder, name)});
    if (!writeJournal(staging, moves))
        return failed(QStringLiteral("Cannot write the restore journal in ") + staging,
                      QStringLiteral("WriteFailed"));
    removal.keep = true; // from here on the journal decides what happens to the staging folder
    const QDir data(request.dataFolder);
    const QDir newFiles(QDir(staging).filePath(QStringLiteral("new")));
    const QDir oldFiles(QDir(staging).filePath(QStringLiteral("old")));
    for (const auto& move : moves) {
        const bool moved =
            (move.existing.isEmpty() ||
             renameOver(data.filePath(move.existing), oldFiles.filePath(move.existing))) &&
            renameOver(newFiles.filePath(move.name), data.filePath(move.name));
        if (!moved) {
            const QString reason =
                QStringLiteral("Cannot put ") + move.name + QStringLiteral(" into the data folder");
            if (!rollBack(request.dataFolder, staging, moves))
                return failed(reason + QStringLiteral("; the files before the restore are in ") +
                                  staging,
                              QStringLiteral("WriteFailed"));
            QDir(staging).removeRecursively();
            return failed(reason + QStringLiteral(": nothing was restored"),
                          QStringLiteral("WriteFailed"));
        }
        observer.fileMoved(move.name);
    }
    syncFolder(request.dataFolder);
    // Removing the journal is the moment the restore counts as done.
    QFile::remove(QDir(staging).filePath(kJournalName));
    syncFolder(staging);
    QDir(staging).removeRecursively();

    ArchiveOutcome result;
    result.files = staged.names;
    result.pieces = 1;
    result.recovered = recovered;
    return result;
}

QString RecoverInterruptedRestore(const QString& dataFolder) {
    bool any = false;
    for (const QString& staging : stagingCandidates(dataFolder))
        any |= QFileInfo(staging).isDir();
    if (!any)
        return {};
    ExclusiveUse use;
    if (!use.acquire(dataFolder))
        return {};
    return recoverHeld(dataFolder);
}

std::optional<QString> AskNewArchivePassword(Prompter& prompter) {
    PasswordPrompt ask;
    ask.caption = QStringLiteral("Backup password");
    ask.label = QStringLiteral("Password for the backup archive");
    ask.maxLength = 64;
    ask.upperCase = false;
    const auto first = prompter.askPassword(ask);
    if (!first || first->isEmpty())
        return std::nullopt;
    ask.label = QStringLiteral("Re-Enter");
    const auto second = prompter.askPassword(ask);
    if (!second)
        return std::nullopt;
    if (*second != *first) {
        prompter.beep();
        prompter.error(QStringLiteral("Passwords do not match"));
        return std::nullopt;
    }
    return first;
}

} // namespace zentora
