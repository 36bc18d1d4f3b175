/*
 * Implements three commands on a data folder: backup writes an archive to a folder, restore
 * rebuilds a data folder from one, and check finds damaged indexes and rows and can repair them.
 * Each command strips its options from a copy of the arguments, resolves folders to absolute paths
 * and calls the core routine with the app prompter. On success it prints one compact JSON line to
 * stdout; on failure it writes messages to stderr and returns exit status 1. Backup and restore
 * report progress through TerminalProgress. Check runs its steps in a fixed order: folder
 * recovery, index repair or refusal, opening the client and test tables, the integrity check, and,
 * when asked, a backup followed by a forced mass repair.
 */
#include "cli/command.h"

#include "core/app/settings.h"
#include "core/data/backup.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "core/data/integrity_check.h"
#include "core/data/reindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <ostream>

#include <unistd.h>

namespace zentoractl {

namespace {

const char* const kBackupUsage =
    "backup DIR --to FOLDER [--split] [--piece-size BYTES] [--password-file F]";
const char* const kRestoreUsage = "restore DIR --from FOLDER [--password-file F]";
const char* const kCheckUsage = "check DIR [--repair [--force-mass-repair [--backup-to FOLDER]]]";

// Compact JSON keeps each report on one line, ended by a newline.
void printJson(std::ostream& out, const QJsonObject& object) {
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << '\n';
}

int fail(const Invocation& inv, const QString& message) {
    inv.err << "zentoractl: " << message.toStdString() << '\n';
    return 1;
}

// Relative paths resolve against the current directory; the folder need not exist.
QString absoluteFolder(const std::string& arg) {
    return QDir(QString::fromStdString(arg)).absolutePath();
}

// The first line of the file, without its line end.
bool readPasswordFile(const std::string& path, QString& password, QString& error) {
    // Both \n and \r are removed, so CRLF files work. A file that cannot be opened or has an empty
    // first line is an error, so no empty password gets through.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the password file ") + file.fileName();
        return false;
    }
    password = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
    if (password.isEmpty()) {
        error = QStringLiteral("the password file is empty");
        return false;
    }
    return true;
}

// Progress on stderr, one line rewritten in place, only when stderr is a terminal.
class TerminalProgress : public zentora::ArchiveObserver {
public:
    // Whether stderr is a terminal is checked once, here. When it is not, every call does nothing
    // and no progress is printed.
    TerminalProgress(std::ostream& err, QString verb)
        : err_(err), verb_(std::move(verb)), enabled_(::isatty(STDERR_FILENO) != 0) {}
    // Ends the progress line with a newline only if a line was drawn, so later output starts on a
    // line of its own.
    ~TerminalProgress() override {
        if (enabled_ && shown_)
            err_ << '\n';
    }
    // Only stores the name; the name is drawn with the next totalProgress call.
    void fileStarted(const QString& name) override { name_ = name; }
    // Redraws only when the percentage or the file name changed. A total of zero or less is
    // skipped, which also avoids dividing by zero. For example, done = 512 and total = 2048 give
    // 25%. \r returns to the line start and \033[K clears what was there.
    void totalProgress(qint64 done, qint64 total) override {
        if (!enabled_ || total <= 0)
            return;
        const int percent = static_cast<int>(done * 100 / total);
        if (percent == percent_ && name_ == shownName_)
            return;
        percent_ = percent;
        shownName_ = name_;
        shown_ = true;
        err_ << "\r\033[K" << verb_.toStdString() << " - " << name_.toStdString() << "  " << percent
             << '%' << std::flush;
    }

private:
    std::ostream& err_;
    QString verb_;
    bool enabled_;
    bool shown_ = false;
    QString name_, shownName_;
    // Starts at -1 so the first call with a positive total always draws.
    int percent_ = -1;
};

// Newlines become spaces and simplified collapses runs of whitespace, giving a one-line message.
QString outcomeText(const zentora::ArchiveOutcome& result) {
    return QString(result.outcome.message).replace(u'\n', u' ').simplified();
}

} // namespace

// Option values are checked before the data folder is tested and before the password file is read.
int runBackup(const Invocation& inv) {
    auto args = inv.args;
    std::string to, passwordFile, pieceSize;
    const bool split = takeFlag(args, "--split");
    const bool haveTo = takeOption(args, "--to", to);
    const bool havePassword = takeOption(args, "--password-file", passwordFile);
    const bool havePieceSize = takeOption(args, "--piece-size", pieceSize);
    if (args.size() != 1 || !haveTo)
        return usageError(inv, kBackupUsage);
    zentora::BackupRequest request;
    request.dataFolder = absoluteFolder(args[0]);
    request.backupFolder = absoluteFolder(to);
    // --piece-size on its own implies --split.
    request.split = split || havePieceSize;
    request.createFolder = true; // typed just now; its parent must exist
    if (havePieceSize) {
        bool ok = false;
        request.pieceSize = QString::fromStdString(pieceSize).toLongLong(&ok);
        // A non-number or anything below kMinimumPieceSize is refused, and the message names the
        // minimum.
        if (!ok || request.pieceSize < zentora::kMinimumPieceSize)
            return fail(inv, QStringLiteral("--piece-size takes a number of bytes, at least %1")
                                 .arg(zentora::kMinimumPieceSize));
    }
    if (!QFileInfo(request.dataFolder).isDir())
        return fail(inv, QStringLiteral("no such folder ") + request.dataFolder);
    QString error;
    if (havePassword && !readPasswordFile(passwordFile, request.password, error))
        return fail(inv, error);

    TerminalProgress progress(inv.err, QStringLiteral("Backup"));
    const auto result = zentora::BackupDataFolder(request, zentora::appPrompter(), progress);
    if (!result.outcome.isDone())
        return fail(inv, outcomeText(result));
    // encrypted is reported true whenever a non-empty password was read.
    printJson(inv.out, {{QStringLiteral("archive"),
                         QDir(request.backupFolder).filePath(zentora::BackupArchiveName())},
                        {QStringLiteral("files"), QJsonArray::fromStringList(result.files)},
                        {QStringLiteral("pieces"), result.pieces},
                        {QStringLiteral("encrypted"), !request.password.isEmpty()}});
    return 0;
}

// Unlike backup, restore creates the data folder, with any missing parents, so it can target a new
// path.
int runRestore(const Invocation& inv) {
    auto args = inv.args;
    std::string from, passwordFile;
    const bool haveFrom = takeOption(args, "--from", from);
    const bool havePassword = takeOption(args, "--password-file", passwordFile);
    if (args.size() != 1 || !haveFrom)
        return usageError(inv, kRestoreUsage);
    zentora::RestoreRequest request;
    request.dataFolder = absoluteFolder(args[0]);
    request.backupFolder = absoluteFolder(from);
    if (!QDir().mkpath(request.dataFolder))
        return fail(inv, QStringLiteral("cannot create ") + request.dataFolder);
    QString error;
    if (havePassword && !readPasswordFile(passwordFile, request.password, error))
        return fail(inv, error);

    // No one answers questions here: a missing piece or a password stops the run.
    TerminalProgress progress(inv.err, QStringLiteral("Restore"));
    const auto result = zentora::RestoreDataFolder(request, zentora::appPrompter(), progress);
    // Any recovery message goes to stderr even if the restore then fails.
    if (!result.recovered.isEmpty())
        inv.err << "zentoractl: " << result.recovered.toStdString() << '\n';
    // A PasswordNeeded failure adds a hint to use --password-file.
    if (!result.outcome.isDone())
        return fail(inv,
                    outcomeText(result) + (result.errorClass == u"PasswordNeeded"
                                               ? QStringLiteral(" (give it with --password-file)")
                                               : QString()));
    // Notes go to stderr and also into the JSON report.
    for (const QString& note : result.notes)
        inv.err << "zentoractl: " << note.toStdString() << '\n';
    // The restore built every index from the restored tables before it counted as done.
    printJson(inv.out, {{QStringLiteral("restored"), QJsonArray::fromStringList(result.files)},
                        {QStringLiteral("notes"), QJsonArray::fromStringList(result.notes)},
                        {QStringLiteral("reindex"), QStringLiteral("Procedure completed")}});
    return 0;
}

namespace {

// Findings for the Client table go to clients and all others go to tests; only test rows carry an
// id. Counts are copied from the check as they are.
QJsonObject findingsReport(const zentora::IntegrityCheck& check, bool repair) {
    QJsonArray clients, tests;
    for (const auto& finding : check.findings()) {
        QJsonObject row{{QStringLiteral("recno"), static_cast<qint64>(finding.recno)},
                        {QStringLiteral("reason"), zentora::IntegrityReasonText(finding.reason)},
                        {QStringLiteral("marked"), finding.marked},
                        {QStringLiteral("lockError"), finding.lockError}};
        if (finding.table == zentora::TableId::Test)
            row.insert(QStringLiteral("id"), finding.id);
        (finding.table == zentora::TableId::Client ? clients : tests).append(row);
    }
    const auto& counts = check.counts();
    return {
        {QStringLiteral("repair"), repair},
        {QStringLiteral("damagedIndexes"), QJsonArray::fromStringList(check.indexDamage())},
        {QStringLiteral("clients"),
         QJsonObject{{QStringLiteral("checked"), counts.clients},
                     {QStringLiteral("errors"), counts.clientErrors},
                     {QStringLiteral("lockErrors"), counts.clientLockErrors},
                     {QStringLiteral("rows"), clients}}},
        {QStringLiteral("tests"), QJsonObject{{QStringLiteral("checked"), counts.tests},
                                              {QStringLiteral("errors"), counts.testErrors},
                                              {QStringLiteral("lockErrors"), counts.testLockErrors},
                                              {QStringLiteral("rows"), tests}}}};
}

// Maps table codes to index file names; a code with no table spec is dropped.
QStringList indexFiles(const QStringList& codes) {
    QStringList files;
    for (const QString& code : codes)
        if (const auto* table = zentora::TableSpecForCode(code))
            files << table->indexFile;
    return files;
}

} // namespace

// --force-mass-repair needs --repair. --backup-to is accepted on its own but is used only by the
// mass-repair path.
int runCheck(const Invocation& inv) {
    auto args = inv.args;
    const bool repair = takeFlag(args, "--repair");
    const bool mass = takeFlag(args, "--force-mass-repair");
    std::string backupTo;
    const bool haveBackupTo = takeOption(args, "--backup-to", backupTo);
    if (args.size() != 1 || (mass && !repair))
        return usageError(inv, kCheckUsage);
    const QString folder = absoluteFolder(args[0]);
    if (!QFileInfo(folder).isDir())
        return fail(inv, QStringLiteral("no such folder ") + folder);
    bool blocked = false;
    // A blocked recovery stops the check with its message; otherwise a non-empty message is only
    // reported on stderr.
    const QString recovered = zentora::RecoverDataFolder(folder, &blocked);
    if (blocked)
        return fail(inv, recovered);
    if (!recovered.isEmpty())
        inv.err << "zentoractl: " << recovered.toStdString() << '\n';

    // The rows are walked on the index files: those come first.
    QJsonObject indexes{{QStringLiteral("damaged"), QJsonArray()},
                        {QStringLiteral("rebuilt"), QJsonArray()}};
    // Without --repair, damaged indexes of other tables are only reported and the check goes on.
    // Damage on the client or test table stops it, since the rows are walked through those index
    // files.
    const QStringList damaged = zentora::TablesNeedingIndexes(folder);
    if (!damaged.isEmpty()) {
        indexes[QStringLiteral("damaged")] = QJsonArray::fromStringList(indexFiles(damaged));
        if (!repair) {
            const bool rowsUnreadable =
                damaged.contains(zentora::TableSpecFor(zentora::TableId::Client).code) ||
                damaged.contains(zentora::TableSpecFor(zentora::TableId::Test).code);
            if (rowsUnreadable) {
                // clients and tests are null to show that no rows were checked.
                printJson(inv.out, {{QStringLiteral("repair"), false},
                                    {QStringLiteral("indexes"), indexes},
                                    {QStringLiteral("clients"), QJsonValue()},
                                    {QStringLiteral("tests"), QJsonValue()}});
                return fail(inv, QStringLiteral("the index files %1 are missing or damaged; "
                                                "check --repair rebuilds them")
                                     .arg(indexFiles(damaged).join(QStringLiteral(", "))));
            }
        } else {
            zentora::DataTable scratch(zentora::TableId::Client, QStringLiteral("xTable"));
            struct Messages : zentora::ReindexObserver {
                QStringList lines;
                void message(const QString& text) override { lines << text; }
            } messages;
            const QStringList codes = damaged;
            // Only the damaged tables are rebuilt. Any outcome other than Completed prints the
            // report and fails with the Reindexer's messages joined on one line.
            if (zentora::Reindexer(folder, scratch, messages)
                    .StartProcess(QSet<QString>(codes.begin(), codes.end()), {}) !=
                zentora::Reindexer::Outcome::Completed) {
                printJson(inv.out, {{QStringLiteral("repair"), true},
                                    {QStringLiteral("indexes"), indexes},
                                    {QStringLiteral("clients"), QJsonValue()},
                                    {QStringLiteral("tests"), QJsonValue()}});
                return fail(inv, messages.lines.join(u' ').replace(u'\n', u' '));
            }
            indexes[QStringLiteral("rebuilt")] = QJsonArray::fromStringList(indexFiles(damaged));
        }
    }

    // Order matters: defaults for the folder come first, then the paths derived from them, then
    // the system settings file at the path just built.
    zentora::Settings settings;
    zentora::InitSettingsDefaults(settings, folder);
    zentora::BuildSettingsPaths(settings);
    zentora::LoadSystemSettings(settings, settings.SystemFilePath);
    auto dm = std::make_unique<zentora::TDM>(settings, zentora::appPrompter());
    // Reused after the mass-repair backup, which closes the tables. && stops at the first failure,
    // so Test is not opened when Client fails. Either failure returns 1 with no message of its
    // own.
    const auto openTables = [&] {
        return dm->DoOpenTable(dm->TableClient, QStringLiteral("Client")) &&
               dm->DoOpenTable(dm->TableTest, QStringLiteral("Test"));
    };
    if (!openTables())
        return 1;
    auto check = std::make_unique<zentora::IntegrityCheck>(*dm);
    zentora::IntegrityObserver quiet;
    auto outcome = check->run(repair, quiet);
    // A refused run with --force-mass-repair closes the tables and makes a backup, to --backup-to
    // or to the folder from the BackupPath setting. It then reopens the tables and runs the check
    // again with repair on and its third argument set.
    if (outcome.isRefused() && mass) {
        // Confirmed separately: a copy of the folder first, beside the regular archive.
        dm->mCloseDbf();
        zentora::BackupRequest request;
        request.dataFolder = folder;
        request.backupFolder =
            haveBackupTo ? absoluteFolder(backupTo)
                         : zentora::CheckBackupFolder(
                               zentora::BackupFolderFromSetting(settings.BackupPath, folder));
        request.createFolder = true;
        zentora::ArchiveObserver silent;
        const auto copy = zentora::BackupDataFolder(request, zentora::appPrompter(), silent);
        // If the backup fails, the second run never happens, so nothing is marked.
        if (!copy.outcome.isDone())
            return fail(inv, QStringLiteral("no backup before the repair, nothing was marked: ") +
                                 outcomeText(copy));
        inv.err << "zentoractl: backed up to "
                << QDir(request.backupFolder).filePath(zentora::BackupArchiveName()).toStdString()
                << '\n';
        if (!openTables())
            return 1;
        outcome = check->run(true, quiet, true);
    }
    QJsonObject report = findingsReport(*check, repair);
    report.insert(QStringLiteral("indexes"), indexes);
    // A refused outcome still prints the findings, with the reason under damaged, before failing
    // with a hint for the mass repair.
    if (outcome.isRefused()) {
        report.insert(QStringLiteral("damaged"), outcome.message);
        printJson(inv.out, report);
        return fail(inv, outcome.message +
                             QStringLiteral(" (--repair --force-mass-repair marks them after a "
                                            "backup)"));
    }
    // Any other unfinished outcome fails without printing a report.
    if (!outcome.isDone())
        return fail(inv, outcome.message);
    printJson(inv.out, report);
    return 0;
}

} // namespace zentoractl
