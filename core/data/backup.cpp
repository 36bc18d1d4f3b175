/*
 * Backs up the data folder into a zip archive and restores it, both while holding the folder for
 * exclusive use. A backup zips the content files, either as one archive or split into pieces. A
 * restore checks the archive's entry names and sizes and extracts into the new/ part of a staging
 * folder, where the tables are checked and completed and their indexes built. It then writes a
 * journal of moves, sets each replaced file aside into old/ and moves the new one in; deleting the
 * journal commits the restore. A staging folder left by a cut-off run is rolled back by its
 * journal, or simply removed, before the next backup or restore.
 */
#include "core/data/backup.h"

#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/data/data_table.h"
#include "core/data/exclusive_use.h"

#include "xbase/dbf_header.h"
#include "xbase/error.h"
#include "xbase/memo_file.h"
#include "xbase/os_file.h"
#include "xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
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

// The journal's first line must equal the heading, or readJournal ignores the file. The suffix
// names both staging folder candidates.
const QString kJournalName = QStringLiteral("restore.journal");
const QString kJournalHeading = QStringLiteral("ZENTORA RESTORE 1");
const QString kStagingSuffix = QStringLiteral(".zentora-restore");

// --- Folders ------------------------------------------------------------------------------

void syncFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    // Flushes the folder's own entries so that renames and removals in it survive a power cut.
    // Failures are ignored, and off Unix nothing is done.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// A rename works only within one file system, so staging beside the data folder is used only when
// both share a device. On Unix, a path that cannot be examined counts as different.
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
    // For the data folder /srv/data, the candidates are /srv/.data.zentora-restore first, then
    // /srv/data/.zentora-restore. Recovery checks the same two paths.
    const QFileInfo info(QDir(dataFolder).absolutePath());
    return {info.dir().filePath(u'.' + info.fileName() + kStagingSuffix),
            QDir(info.filePath()).filePath(kStagingSuffix)};
}

// Leftovers of an earlier staging folder are removed before the new/ and old/ subfolders are made.
// A candidate where either subfolder cannot be made is removed and the next one tried; the result
// is empty when neither works.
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

// Matches split pieces backup.z00 to backup.z99, in any case.
bool isPieceName(const QString& name) {
    static const QRegularExpression piece(QStringLiteral("^backup\\.z[0-9][0-9]$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return piece.match(name).hasMatch();
}

// Pieces and case variants of the archive that an earlier backup left and the new one does not
// replace: a restore must never mix them in.
void removeStaleArchiveFiles(const QString& folder, int pieces) {
    QDir dir(folder);
    // With 3 pieces, backup.z03 and any higher piece are removed. A file named BACKUP.ZIP or
    // Backup.zip is removed too, while backup.zip itself stays.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.compare(BackupArchiveName(), Qt::CaseInsensitive) == 0 &&
            name != BackupArchiveName())
            dir.remove(name);
        else if (isPieceName(name) && name.mid(name.size() - 2).toInt() >= pieces)
            dir.remove(name);
    }
}

// --- Journal ------------------------------------------------------------------------------

// One file a restore moves: the staged file `name` takes the place of `existing` (empty: none),
// or, for a removal, `existing` is set aside.
struct Move {
    QString name;
    QString existing;
    // True for a file that is only set aside: name stays empty, and existing names the data
    // folder's file.
    bool remove = false;
};

// The path in the local 8-bit file name encoding that QFile uses.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The steps below go through the table engine's file calls, so that tests can cut the run at
// each of them as a crash would.
bool renameOver(const QString& from, const QString& to) {
    // Turns the engine's error into false, so that callers such as rollBack can carry on with the
    // remaining steps.
    try {
        xbase::os::renameFile(fsPath(from), fsPath(to));
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

// A plain file name that a journal may move: content files and the index files built with them.
bool journalNameAllowed(const QString& name) {
    // For example, client.cdx passes when client.dbf would be a valid entry name. A name with a
    // folder or drive is refused, so a journal cannot move files outside the data and staging
    // folders.
    return EntryNameProblem(name).isEmpty() ||
           (name.endsWith(QStringLiteral(".cdx"), Qt::CaseInsensitive) &&
            EntryNameProblem(name.chopped(4) + QStringLiteral(".dbf")).isEmpty());
}

bool writeJournal(const QString& staging, const std::vector<Move>& moves) {
    // One line per move: "move", the staged name and the existing name (possibly empty), tab
    // separated; or "remove" and the existing name.
    QByteArray text = kJournalHeading.toUtf8() + '\n';
    for (const auto& move : moves)
        text += (move.remove ? "remove\t" + move.existing.toUtf8()
                             : "move\t" + move.name.toUtf8() + '\t' + move.existing.toUtf8()) +
                '\n';
    const QString journal = QDir(staging).filePath(kJournalName);
    // The journal is written under a .new name, synced and then renamed into place, so a journal
    // on disk is always whole. A leftover .new file from an earlier attempt is removed first,
    // because the file is created as new.
    const QString building = journal + QStringLiteral(".new");
    try {
        xbase::os::removeFile(fsPath(building));
        xbase::os::File file(fsPath(building), xbase::os::File::Access::ReadWrite,
                             xbase::os::File::Create::New);
        file.writeAt(0, text.constData(), static_cast<std::size_t>(text.size()));
        file.sync();
        file.close();
        xbase::os::renameFile(fsPath(building), fsPath(journal));
    } catch (const xbase::Error&) {
        return false;
    }
    // Syncing the folder makes the rename durable before any file is moved.
    syncFolder(staging);
    return true;
}

std::optional<std::vector<Move>> readJournal(const QString& staging) {
    QFile file(QDir(staging).filePath(kJournalName));
    // A missing journal, or one with another first line, gives nullopt; recoverHeld then just
    // deletes the staging folder.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QTextStream in(&file);
    if (in.readLine() != kJournalHeading)
        return std::nullopt;
    std::vector<Move> moves;
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(u'\t');
        // A move whose existing name is neither empty nor the staged name up to case is dropped,
        // as is any malformed line.
        if (parts.size() == 3 && parts[0] == u"move" && journalNameAllowed(parts[1]) &&
            (parts[2].isEmpty() || parts[2].compare(parts[1], Qt::CaseInsensitive) == 0))
            moves.push_back({parts[1], parts[2]});
        else if (parts.size() == 2 && parts[0] == u"remove" && journalNameAllowed(parts[1]))
            moves.push_back({{}, parts[1], true});
    }
    return moves;
}

// Puts the data folder back as the journal found it. Every step can run again after a cut.
bool rollBack(const QString& dataFolder, const QString& staging, const std::vector<Move>& moves) {
    QDir data(dataFolder);
    const QDir newFiles(QDir(staging).filePath(QStringLiteral("new")));
    const QDir oldFiles(QDir(staging).filePath(QStringLiteral("old")));
    bool sound = true;
    // Walks the moves backwards. placed is true for a move whose staged file has already left
    // new/, which means it is now in the data folder. When the old file sits in old/, it is
    // renamed back over the new one. The new one is deleted first only when its name differs in
    // case, since it would otherwise remain beside the old one. A move with no old file deletes
    // its placed file. Steps never begun match neither case and are left alone.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        const bool placed = !it->remove && !newFiles.exists(it->name);
        if (!it->existing.isEmpty() && oldFiles.exists(it->existing)) {
            if (placed && it->existing != it->name)
                xbase::os::removeFileStep(fsPath(data.filePath(it->name)));
            // Only the renames back decide the result; the deletions are not checked.
            sound &= renameOver(oldFiles.filePath(it->existing), data.filePath(it->existing));
        } else if (it->existing.isEmpty() && placed) {
            xbase::os::removeFileStep(fsPath(data.filePath(it->name)));
        }
    }
    syncFolder(dataFolder);
    return sound;
}

// One step of the journal: the existing file aside, the new one in.
bool applyMove(const QDir& data, const QDir& newFiles, const QDir& oldFiles, const Move& move) {
    // The existing file goes aside first; if that rename fails, nothing of this move has happened.
    // A removal stops after setting the file aside.
    if (!move.existing.isEmpty() &&
        !renameOver(data.filePath(move.existing), oldFiles.filePath(move.existing)))
        return false;
    return move.remove || renameOver(newFiles.filePath(move.name), data.filePath(move.name));
}

// With the tables held: undoes what a journal left, removes the staging folders.
QString recoverHeld(const QString& dataFolder) {
    QString message;
    // Needs the folder held. A staging folder with a readable journal is rolled back and then
    // removed. When the rollback fails, the function returns at once and keeps that staging
    // folder, whose old/ holds the earlier files. A staging folder without a valid journal is
    // deleted: it belongs either to a restore that never wrote its journal or to one that already
    // committed.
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
    // Builds outcomes with an error class and no files, pieces or notes.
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
    // True only when Ok is chosen.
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

QString sizeText(qint64 bytes) {
    // Uses the C locale with one decimal: 1536 bytes give 1.5 KB.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// An archive that would unpack to more than the disk holds, or far more than itself, is refused
// before a byte is written.
void checkUnpackedSize(qint64 total, qint64 archiveSize, const QString& staging,
                       const RestoreLimits& limits) {
    // The ratio test applies only from limits.ratioFrom bytes on. It uses whole-number division,
    // with the archive counted as at least 1 byte. For example, 500 MB unpacked from a 1 MB
    // archive is a ratio of 500, which is refused when maxRatio is lower.
    if (total >= limits.ratioFrom && total / std::max<qint64>(archiveSize, 1) > limits.maxRatio)
        throw ArchiveError(QStringLiteral("The archive would unpack to %1 from %2, far more than "
                                          "a backup of tables does: it is not restored")
                               .arg(sizeText(total), sizeText(archiveSize)),
                           QStringLiteral("ArchiveTooLarge"));
    // The staging folder shares the disk of the data folder. With the quarter added for indexes,
    // 400 MB of tables need 500 MB free. Disk information that cannot be read skips the check.
    const QStorageInfo disk(staging);
    // Room for the files and the index files built beside them.
    if (disk.isValid() && total + total / 4 > disk.bytesAvailable())
        throw ArchiveError(QStringLiteral("The archive unpacks to %1 and the disk of the data "
                                          "folder has %2 free: nothing was restored")
                               .arg(sizeText(total), sizeText(disk.bytesAvailable())),
                           QStringLiteral("DiskFull"));
}

Staged stageArchive(const QString& zipPath, const QString& staging, const QString& password,
                    const RestoreLimits& limits, ArchiveObserver& observer) {
    // A first pass over the directory refuses the whole archive before anything is written. It
    // rejects an unsafe name, a folder or link, and a name repeated up to case, since CLIENT.DBF
    // and client.dbf would collide on a case-insensitive disk.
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
        // Negative sizes count as 0 in the total.
        total += std::max<qint64>(entry.size, 0);
    }
    if (reader.entries().empty())
        throw ArchiveError(QStringLiteral("The archive holds no files"),
                           QStringLiteral("ArchiveDamaged"));
    checkUnpackedSize(total, QFileInfo(zipPath).size(), staging, limits);
    const QDir target(QDir(staging).filePath(QStringLiteral("new")));
    qint64 done = 0;
    Staged staged;
    // The second pass extracts each entry into new/ under its own name. The running byte count is
    // checked against the directory's total.
    for (size_t i = 0; i < reader.entries().size(); ++i) {
        const QString& name = reader.entries()[i].name;
        observer.fileStarted(name);
        reader.extract(i, target.filePath(name), password, observer, [&](qint64 n) {
            done += n;
            // The sizes in the directory are the archive's word: hold it to them.
            if (done > total)
                throw ArchiveError(name + QStringLiteral(" unpacks to more than the archive "
                                                         "says: it is damaged"),
                                   QStringLiteral("ArchiveDamaged"));
            observer.totalProgress(done, total);
        });
        staged.names << name;
    }
    // Makes the entries of new/ durable before the journal names them.
    syncFolder(target.path());
    return staged;
}

// --- Checking the staged tables -------------------------------------------------------------

QString memoNameFor(const QString& tableName) {
    // The case of the memo extension follows the table's: CLIENT.DBF gives CLIENT.FPT, while
    // client.dbf gives client.fpt and Client.Dbf gives Client.fpt.
    const QString stem = QFileInfo(tableName).completeBaseName();
    const QString suffix = QFileInfo(tableName).suffix();
    return stem + (suffix == suffix.toUpper() ? QStringLiteral(".FPT") : QStringLiteral(".fpt"));
}

QString engineMessage(const xbase::Error& e, const QDir& folder) {
    // The engine names files by their staging path; the user knows them by name.
    return QString::fromStdString(e.what()).replace(folder.path() + u'/', QString());
}

// The header of a table file; throws xbase::Error when it is not one.
xbase::DbfHeader readHeader(const QString& path) {
    // Reads the fixed 32 bytes first, then the length the header announces (at least 32), and lets
    // the parser check it against the file size.
    xbase::os::File file(fsPath(path), xbase::os::File::Access::ReadOnly);
    std::string first(32, '\0');
    first.resize(file.readAt(0, first.data(), first.size()));
    if (first.size() < 32)
        throw xbase::Error(QFileInfo(path).fileName().toStdString() +
                           ": not a table (shorter than its header)");
    std::string bytes(std::max<std::uint16_t>(xbase::DbfHeader::announcedLength(first), 32), '\0');
    bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    return xbase::DbfHeader::parse(bytes, file.size(), path.toStdString());
}

// Blanks every memo pointer of the table and gives it an empty memo file: what a table whose
// memo file is lost can still be, without pointing into another time's memo file.
void clearMemoFields(const QString& path, const QString& memoPath) {
    // Works in runs of 4096 records, so 10000 records take runs of 4096, 4096 and 1808. A short
    // last read is written back as read, and only the whole records in it are changed.
    const xbase::DbfHeader header = readHeader(path);
    xbase::os::File file(fsPath(path), xbase::os::File::Access::ReadWrite);
    constexpr std::uint32_t kRun = 4096;
    std::string run;
    for (std::uint32_t first = 0; first < header.recordCount; first += kRun) {
        const std::uint32_t count = std::min(kRun, header.recordCount - first);
        const std::uint64_t offset =
            header.headerLength + std::uint64_t(first) * header.recordLength;
        run.resize(std::size_t(count) * header.recordLength);
        run.resize(file.readAt(offset, run.data(), run.size()));
        // Four-byte memo pointers become binary zeros; wider ones become spaces.
        for (std::size_t r = 0; r + header.recordLength <= run.size(); r += header.recordLength)
            for (const auto& field : header.fields)
                if (field.isMemo())
                    std::fill_n(run.begin() + std::ptrdiff_t(r + field.offset), field.def.length,
                                field.def.length == 4 ? '\0' : ' ');
        file.writeAt(offset, run.data(), run.size());
    }
    file.sync();
    // The old memo file, if any, is replaced by a new empty one.
    xbase::os::removeFile(fsPath(memoPath));
    xbase::MemoFile::create(fsPath(memoPath));
}

// Opens the staged table as the program will and reads every memo it points at.
void checkTableFile(const QString& path) {
    // Opening read-only validates the file as the table engine will. Reading every non-system memo
    // of every row makes a broken memo pointer or memo file throw here rather than after the
    // restore.
    xbase::OpenOptions options;
    options.readOnly = true;
    xbase::Table table(fsPath(path), options);
    std::vector<std::size_t> memos;
    for (const auto& field : table.header().fields)
        if (field.isMemo() && !field.isSystem())
            memos.push_back(table.requireField(field.def.name));
    if (memos.empty())
        return;
    for (table.goTop(); !table.eof(); table.skip())
        for (std::size_t i : memos)
            (void)table.memo(i);
}

bool isTableName(const QString& name) {
    return name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive);
}

// What the staged files need before they may replace the data folder's: every table complete
// and sound, its index built beside it. Adds the files built to `names`; returns the notes for
// the user. Throws ArchiveError naming the file at fault.
QStringList prepareStagedTables(const QDir& staged, QStringList& names) {
    // Works in three steps. First, every table that is not a later table must be staged, compared
    // without case. Next, each staged table gets its memo check and a full read. Last, each staged
    // table with tags gets its index built in the staging folder. names only grows.
    QStringList notes, missing;
    const auto stagedName = [&](const QString& name) {
        for (const QString& n : std::as_const(names))
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return n;
        return QString();
    };
    for (const auto& table : TableSpecs())
        if (!IsLaterTable(table.id) && stagedName(table.fileName).isEmpty())
            missing << table.upperFileName();
    if (!missing.isEmpty())
        throw ArchiveError(QStringLiteral("The archive is not a whole backup: it lacks ") +
                               missing.join(QStringLiteral(", ")) +
                               QStringLiteral(". Nothing was restored."),
                           QStringLiteral("IncompleteArchive"));

    // Loops over a copy because memo files are appended to names inside the loop.
    for (const QString& name : QStringList(names)) {
        if (!isTableName(name))
            continue;
        const QString path = staged.filePath(name);
        try {
            // A table with memo fields but no staged memo file has its pointers cleared and a
            // fresh memo file made. That file is added to names so that it moves with the table.
            if (readHeader(path).hasMemoFields()) {
                const QString memo = memoNameFor(name);
                if (stagedName(memo).isEmpty()) {
                    clearMemoFields(path, staged.filePath(memo));
                    names << memo;
                    notes << QStringLiteral("The archive holds no memo file for %1 (as backups "
                                            "of older versions): it was restored with its memo "
                                            "fields empty.")
                                 .arg(name);
                }
            }
            checkTableFile(path);
        } catch (const xbase::Error& e) {
            throw ArchiveError(name + QStringLiteral(" in the archive cannot be restored: ") +
                                   engineMessage(e, staged) +
                                   QStringLiteral(". Nothing was restored."),
                               QStringLiteral("TableDamaged"));
        }
    }

    // The indexes are built here, so that the tables never take their place beside stale ones.
    for (const auto& table : TableSpecs()) {
        const QString name = stagedName(table.fileName);
        if (table.tags.empty() || name.isEmpty())
            continue;
        // Opened exclusively on the staged copy. The index file's name is then added to names
        // once, so that the journal moves it with the table.
        DataTable building(table.id, QStringLiteral("restore"));
        building.setFolder(staged.path());
        building.setTable(table.id, name);
        building.setAccess(DataTable::Access::Exclusive);
        try {
            building.open();
            building.rebuildIndex();
            building.close();
        } catch (const DataError& e) {
            throw ArchiveError(
                name +
                    QStringLiteral(" in the archive cannot be restored: its index cannot be "
                                   "built (") +
                    QString(e.message()).replace(staged.path() + u'/', QString()) +
                    QStringLiteral("). Nothing was restored."),
                QStringLiteral("TableDamaged"));
        }
        const QString index = QFileInfo(ResolveDataFile(staged.path(), table.indexFile)).fileName();
        if (!names.contains(index))
            names << index;
    }
    return notes;
}

// The shift tables the archive lacks: those of the data folder describe other records.
std::vector<Move> setAsideMoves(const QString& dataFolder, const QStringList& names,
                                QStringList& notes) {
    // Later tables other than ShiftRule that the archive lacks but the data folder has are set
    // aside by removal moves, with their index files when present. The note names the table files.
    std::vector<Move> moves;
    QStringList files;
    for (const auto& table : TableSpecs()) {
        if (!IsLaterTable(table.id) || table.id == TableId::ShiftRule)
            continue; // the rules are settings, not records
        bool archived = false;
        for (const QString& n : names)
            archived |= n.compare(table.fileName, Qt::CaseInsensitive) == 0;
        const QString existing = existingName(dataFolder, table.fileName);
        if (archived || existing.isEmpty())
            continue;
        moves.push_back({{}, existing, true});
        files << existing;
        if (const QString index = existingName(dataFolder, table.indexFile); !index.isEmpty())
            moves.push_back({{}, index, true});
    }
    if (!files.isEmpty())
        notes << QStringLiteral("The archive holds no threshold-shift results; those of the "
                                "data folder (%1) described other records and were removed. "
                                "They are made again as tests are evaluated.")
                     .arg(files.join(QStringLiteral(", ")));
    return moves;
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
    // Accepts a plain name ending in .db plus one character, .fpt, .cfg, .rtf, .ini or .sys, or a
    // name beginning with spell. For example, CLIENT.DBF and spell.dic pass, but client.cdx does
    // not.
    static const QRegularExpression content(
        QStringLiteral("^(?:[^/\\\\:]*\\.(?:db[^/\\\\:]|fpt|cfg|rtf|ini|sys)|spell\\.[^/\\\\:]*)$"),
        QRegularExpression::CaseInsensitiveOption);
    return content.match(fileName).hasMatch();
}

QStringList BackupContentFiles(const QString& dataFolder) {
    QStringList names;
    const QDir dir(dataFolder);
    // Hidden files are included; symbolic links and subfolders are not.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.isSymLink() || !IsBackupContentName(info.fileName()))
            continue;
        names << info.fileName();
    }
    // Sorted without regard to case, with case deciding ties, so A.dbf comes before a.dbf and the
    // order is the same on every run.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// The first failing check gives the reason, in this order, so ../client.dbf is refused for its
// folder rather than its dots. An empty result means the name may be restored.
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

QString CheckBackupFolder(const QString& backupFolder) {
    return QDir(backupFolder).filePath(QStringLiteral("before-check"));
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
    // Holding the folder for exclusive use comes first. A restore cut off earlier is then undone
    // before the files are listed, and its message is passed on in recovered.
    ExclusiveUse use;
    if (!use.acquire(request.dataFolder))
        return refused(FilesInUseMessage(), QStringLiteral("FilesInUse"));
    const QString recovered = recoverHeld(request.dataFolder);
    const QStringList names = BackupContentFiles(request.dataFolder);
    if (names.isEmpty())
        return failed(QStringLiteral("There are no data files in ") + request.dataFolder,
                      QStringLiteral("NothingToBackup"));
    // A missing backup folder is made only when asked, and only one level deep: its parent must
    // already exist.
    if (!QFileInfo(request.backupFolder).isDir()) {
        const QFileInfo folder(QDir::cleanPath(request.backupFolder));
        if (!request.createFolder || !folder.dir().exists() ||
            !QDir().mkdir(folder.absoluteFilePath()))
            return failed(QStringLiteral("The backup folder %1 does not exist: drive not "
                                         "accessible, or no disk in drive. Nothing was backed up.")
                              .arg(QDir::toNativeSeparators(request.backupFolder)),
                          QStringLiteral("FolderMissing"));
    }
    if (!QFileInfo(request.backupFolder).isWritable())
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
        // A split error whose message begins with Cancelled is classed as a cancellation; any
        // other is a write failure.
        return failed(e.message(), e.message().startsWith(QStringLiteral("Cancelled"))
                                       ? QStringLiteral("Cancelled")
                                       : QStringLiteral("WriteFailed"));
    }
    // Stale pieces and case variants are cleared from the backup folder only when no disks were
    // asked for.
    if (!request.askForDisks)
        removeStaleArchiveFiles(request.backupFolder, result.pieces);
    result.files = names;
    return result;
}

ArchiveOutcome RestoreDataFolder(const RestoreRequest& request, Prompter& prompter,
                                 ArchiveObserver& observer) {
    // Takes the same exclusive use and recovery as a backup before the archive lookup, which
    // ignores case.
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
    // Deletes the staging folder on every return until keep is set. Once the journal exists, the
    // journal rather than this guard decides what happens to the folder.
    struct StagingRemoval {
        QString path;
        bool keep = false;
        ~StagingRemoval() {
            if (!keep)
                QDir(path).removeRecursively();
        }
    } removal{staging};

    Staged staged;
    QStringList notes;
    try {
        QString zipPath = archive;
        // A split archive is first joined into the staging folder, with a prompt for each disk.
        if (SplitPieceCount(archive) > 1) {
            zipPath = QDir(staging).filePath(QStringLiteral("joined.zip"));
            JoinSplitArchive(request.backupFolder, archiveName, zipPath,
                             [&prompter](int n) { return askForDisk(prompter, n); });
        }
        QString password = request.password;
        // The password is asked for only when none was given and some entry is encrypted.
        // Cancelling, or an empty answer, refuses the restore.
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
        staged = stageArchive(zipPath, staging, password, request.limits, observer);
        notes =
            prepareStagedTables(QDir(QDir(staging).filePath(QStringLiteral("new"))), staged.names);
    } catch (const SplitZipError& e) {
        const QString& why = e.message();
        // Split errors beginning with Missing are a missing piece; any other counts as damage.
        return failed(why, why.startsWith(QStringLiteral("Missing"))
                               ? QStringLiteral("MissingVolume")
                               : QStringLiteral("ArchiveDamaged"));
    } catch (const ArchiveError& e) {
        // A wrong password gets its own message; other archive errors pass their message through.
        return failed(e.errorClass() == u"WrongPassword"
                          ? QStringLiteral("Wrong password for this archive: nothing was restored")
                          : e.message(),
                      e.errorClass());
    }

    // An install of shift results cut off earlier belongs to the tables being replaced: it is
    // finished now, so that it never reaches over the restored ones.
    if (!FinishShiftInstall(request.dataFolder, true))
        return failed(QStringLiteral("An earlier evaluation of threshold shifts was cut off and "
                                     "cannot be finished: nothing was restored"),
                      QStringLiteral("WriteFailed"));
    std::vector<Move> moves;
    // Each staged file replaces the data folder's file of the same name up to case, or none; the
    // set-aside removals follow.
    for (const QString& name : std::as_const(staged.names))
        moves.push_back({name, existingName(request.dataFolder, name)});
    for (const Move& aside : setAsideMoves(request.dataFolder, staged.names, notes))
        moves.push_back(aside);
    // From the written journal on, a run that is cut off is rolled back by recovery rather than
    // simply discarded.
    if (!writeJournal(staging, moves))
        return failed(QStringLiteral("Cannot write the restore journal in ") + staging,
                      QStringLiteral("WriteFailed"));
    removal.keep = true; // from here on the journal decides what happens to the staging folder
    const QDir data(request.dataFolder);
    const QDir newFiles(QDir(staging).filePath(QStringLiteral("new")));
    const QDir oldFiles(QDir(staging).filePath(QStringLiteral("old")));
    for (const auto& move : moves) {
        // On a failed move, the steps already taken are rolled back. When that also fails, the
        // staging folder is kept and named, because it holds the earlier files.
        if (!applyMove(data, newFiles, oldFiles, move)) {
            const QString reason = QStringLiteral("Cannot put ") +
                                   (move.remove ? move.existing : move.name) +
                                   QStringLiteral(" into the data folder");
            if (!rollBack(request.dataFolder, staging, moves))
                return failed(reason + QStringLiteral("; the files before the restore are in ") +
                                  staging,
                              QStringLiteral("WriteFailed"));
            QDir(staging).removeRecursively();
            return failed(reason + QStringLiteral(": nothing was restored"),
                          QStringLiteral("WriteFailed"));
        }
        if (!move.remove)
            observer.fileMoved(move.name);
    }
    // The data folder is synced before the journal is deleted, so the commit never reaches the
    // disk ahead of the moves.
    syncFolder(request.dataFolder);
    // Removing the journal is the moment the restore counts as done.
    xbase::os::removeFileStep(fsPath(QDir(staging).filePath(kJournalName)));
    syncFolder(staging);
    QDir(staging).removeRecursively();

    ArchiveOutcome result;
    // Only content names are reported, so the index files built during staging are left out of
    // files.
    for (const QString& name : std::as_const(staged.names))
        if (IsBackupContentName(name))
            result.files << name;
    result.pieces = 1;
    result.recovered = recovered;
    result.notes = notes;
    return result;
}

QString RecoverInterruptedRestore(const QString& dataFolder) {
    // A quick look without the lock: with no staging folder, nothing is done.
    bool any = false;
    for (const QString& staging : stagingCandidates(dataFolder))
        any |= QFileInfo(staging).isDir();
    if (!any)
        return {};
    ExclusiveUse use;
    QString busy;
    // When another workstation holds the tables, the user is told only if a journal exists; a
    // staging folder without one waits for the next run.
    if (!use.acquire(dataFolder, &busy))
        return RestoreInterrupted(dataFolder)
                   ? QStringLiteral("A restore was cut off before it finished and cannot be "
                                    "undone while another workstation has the tables open (") +
                         busy + QStringLiteral("). Close the program there, then start again.")
                   : QString();
    return recoverHeld(dataFolder);
}

bool RestoreInterrupted(const QString& dataFolder) {
    // True while either candidate staging folder holds a journal, as between writing it and
    // committing or rolling back.
    for (const QString& staging : stagingCandidates(dataFolder))
        if (QFileInfo::exists(QDir(staging).filePath(kJournalName)))
            return true;
    return false;
}

std::optional<QString> AskNewArchivePassword(Prompter& prompter) {
    PasswordPrompt ask;
    ask.caption = QStringLiteral("Backup password");
    ask.label = QStringLiteral("Password for the backup archive");
    ask.maxLength = 64;
    ask.upperCase = false;
    const auto first = prompter.askPassword(ask);
    // No answer or an empty first password gives nullopt, as does cancelling the second. A
    // mismatch beeps, shows the error and gives nullopt.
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
