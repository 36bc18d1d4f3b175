#include "cli/command.h"

#include "core/app/settings.h"
#include "core/data/backup.h"
#include "core/data/data_module.h"
#include "core/data/integrity_check.h"
#include "core/data/reindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

#include <unistd.h>

namespace zentoractl {

namespace {

const char* const kBackupUsage =
    "backup DIR --to FOLDER [--split] [--piece-size BYTES] [--password-file F]";
const char* const kRestoreUsage = "restore DIR --from FOLDER [--password-file F]";
const char* const kCheckUsage = "check DIR [--repair]";

void printJson(std::ostream& out, const QJsonObject& object) {
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << '\n';
}

int fail(const Invocation& inv, const QString& message) {
    inv.err << "zentoractl: " << message.toStdString() << '\n';
    return 1;
}

QString absoluteFolder(const std::string& arg) {
    return QDir(QString::fromStdString(arg)).absolutePath();
}

// The first line of the file, without its line end.
bool readPasswordFile(const std::string& path, QString& password, QString& error) {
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
    TerminalProgress(std::ostream& err, QString verb)
        : err_(err), verb_(std::move(verb)), enabled_(::isatty(STDERR_FILENO) != 0) {}
    ~TerminalProgress() override {
        if (enabled_ && shown_)
            err_ << '\n';
    }
    void fileStarted(const QString& name) override { name_ = name; }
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
    int percent_ = -1;
};

QString outcomeText(const zentora::ArchiveOutcome& result) {
    return QString(result.outcome.message).replace(u'\n', u' ').simplified();
}

QString reindexAll(const QString& folder) {
    QSet<QString> codes;
    for (const auto& entry : zentora::LoadIndexVar())
        codes.insert(entry.code);
    zentora::DataTable scratch(zentora::TableId::Client, QStringLiteral("xTable"));
    struct Status : zentora::ReindexObserver {
        QString text;
        void showStatus(const QString& status) override { text = status; }
    } status;
    zentora::Reindexer(folder, scratch, status).StartProcess(codes, {});
    return status.text;
}

} // namespace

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
    request.split = split || havePieceSize;
    if (havePieceSize) {
        bool ok = false;
        request.pieceSize = QString::fromStdString(pieceSize).toLongLong(&ok);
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
    printJson(inv.out, {{QStringLiteral("archive"),
                         QDir(request.backupFolder).filePath(zentora::BackupArchiveName())},
                        {QStringLiteral("files"), QJsonArray::fromStringList(result.files)},
                        {QStringLiteral("pieces"), result.pieces},
                        {QStringLiteral("encrypted"), !request.password.isEmpty()}});
    return 0;
}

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
    if (!result.recovered.isEmpty())
        inv.err << "zentoractl: " << result.recovered.toStdString() << '\n';
    if (!result.outcome.isDone())
        return fail(inv,
                    outcomeText(result) + (result.errorClass == u"PasswordNeeded"
                                               ? QStringLiteral(" (give it with --password-file)")
                                               : QString()));
    // The archive holds no index files: every index is rebuilt from the restored tables.
    const QString reindexed = reindexAll(request.dataFolder);
    printJson(inv.out, {{QStringLiteral("restored"), QJsonArray::fromStringList(result.files)},
                        {QStringLiteral("reindex"), reindexed}});
    return reindexed == u"Procedure completed" ? 0 : 1;
}

int runCheck(const Invocation& inv) {
    auto args = inv.args;
    const bool repair = takeFlag(args, "--repair");
    if (args.size() != 1)
        return usageError(inv, kCheckUsage);
    const QString folder = absoluteFolder(args[0]);
    if (!QFileInfo(folder).isDir())
        return fail(inv, QStringLiteral("no such folder ") + folder);
    zentora::RecoverInterruptedRestore(folder);

    zentora::Settings settings;
    zentora::InitSettingsDefaults(settings, folder);
    zentora::BuildSettingsPaths(settings);
    zentora::LoadSystemSettings(settings, settings.SystemFilePath);
    zentora::TDM dm(settings, zentora::appPrompter());
    if (!dm.DoOpenTable(dm.TableClient, QStringLiteral("Client")) ||
        !dm.DoOpenTable(dm.TableTest, QStringLiteral("Test")))
        return 1;
    zentora::IntegrityCheck check(dm);
    zentora::IntegrityObserver quiet;
    const auto outcome = check.run(repair, quiet);
    if (!outcome.isDone())
        return fail(inv, outcome.message);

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
    printJson(inv.out,
              {{QStringLiteral("repair"), repair},
               {QStringLiteral("damagedIndexes"), QJsonArray::fromStringList(check.indexDamage())},
               {QStringLiteral("clients"),
                QJsonObject{{QStringLiteral("checked"), counts.clients},
                            {QStringLiteral("errors"), counts.clientErrors},
                            {QStringLiteral("lockErrors"), counts.clientLockErrors},
                            {QStringLiteral("rows"), clients}}},
               {QStringLiteral("tests"),
                QJsonObject{{QStringLiteral("checked"), counts.tests},
                            {QStringLiteral("errors"), counts.testErrors},
                            {QStringLiteral("lockErrors"), counts.testLockErrors},
                            {QStringLiteral("rows"), tests}}}});
    return 0;
}

} // namespace zentoractl
