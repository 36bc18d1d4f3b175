/*
 * Implements the data folder commands init, demo, reindex and password. Each command turns its DIR
 * argument into an absolute path, does its work through the core data and settings functions, and
 * prints a one-line JSON summary on stdout. Errors go to stderr with exit status 1, or 2 for
 * usage. init and reindex first let recoverFirst repair what a crash left in the folder, and they
 * stop when a pending restore blocks it. StreamObserver relays rebuild messages to stderr and
 * keeps the last status text for the summary.
 */
#include "cli/command.h"

#include "core/app/passwords.h"
#include "core/app/startup.h"
#include "core/data/data_folder.h"
#include "core/data/demo_data.h"
#include "core/data/reindex.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <istream>
#include <ostream>
#include <string>

namespace zentoractl {

namespace {

// Relative paths are resolved against the current directory, so the JSON reports an absolute
// folder.
QString folderArg(const std::string& arg) {
    return QDir(QString::fromStdString(arg)).absolutePath();
}

// The compact form keeps each summary on a single line.
void printJson(std::ostream& out, const QJsonObject& object) {
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << '\n';
}

// Writes progress and messages of a rebuild as lines on stderr.
class StreamObserver : public zentora::ReindexObserver {
public:
    // Step, file and status are only remembered, and only message text is written out; the last
    // status is read after StartProcess returns.
    explicit StreamObserver(std::ostream& err) : err_(err) {}
    void showStep(const QString& label) override { step_ = label; }
    void showFile(const QString& file) override { file_ = file; }
    void message(const QString& text) override { err_ << text.toStdString() << '\n'; }
    void showStatus(const QString& text) override { status_ = text; }
    const QString& status() const { return status_; }

private:
    std::ostream& err_;
    QString step_, file_, status_;
};

// What a crash cut off in the folder is put right before a table is created or opened. False
// while a cut-off restore waits for other workstations.
bool recoverFirst(const Invocation& inv, const QString& folder) {
    // RecoverDataFolder sets blocked and returns a description of what it did; that text is
    // printed even when the command then stops.
    bool blocked = false;
    const QString recovered = zentora::RecoverDataFolder(folder, &blocked);
    if (!recovered.isEmpty())
        inv.err << "zentoractl: " << recovered.toStdString() << '\n';
    return !blocked;
}

} // namespace

// The folder is created with its parents before recovery and table creation. created lists
// whatever CreateDataTables reports, and the settings are prepared after the tables exist.
int runInit(const Invocation& inv) {
    if (inv.args.size() != 1)
        return usageError(inv, "init DIR");
    const QString folder = folderArg(inv.args[0]);
    if (!QDir().mkpath(folder)) {
        inv.err << "zentoractl: cannot create " << folder.toStdString() << '\n';
        return 1;
    }
    if (!recoverFirst(inv, folder))
        return 1;
    try {
        const QStringList created = zentora::CreateDataTables(folder);
        zentora::Settings s;
        QString error;
        if (!zentora::PrepareSettings(s, folder, &error)) {
            inv.err << "zentoractl: " << error.toStdString() << '\n';
            return 1;
        }
        printJson(inv.out, {{QStringLiteral("folder"), folder},
                            {QStringLiteral("created"), QJsonArray::fromStringList(created)}});
    } catch (const zentora::DataError& e) {
        inv.err << "zentoractl: " << e.message().toStdString() << '\n';
        return 1;
    }
    return 0;
}

// Options are taken out first, so DIR is the single argument that remains. A value that std::stoi,
// stod or stoul cannot read makes them throw, and this is reported as a usage error.
int runDemo(const Invocation& inv) {
    auto args = inv.args;
    zentora::DemoOptions options;
    std::string value;
    try {
        if (takeOption(args, "--clients", value))
            options.clients = std::stoi(value);
        if (takeOption(args, "--tests-per-client", value))
            options.testsPerClient = std::stod(value);
        if (takeOption(args, "--seed", value))
            options.seed = static_cast<quint32>(std::stoul(value));
    } catch (const std::exception&) {
        return usageError(inv, "demo DIR [--clients N] [--tests-per-client X] [--seed S]");
    }
    // Zero clients is allowed, but fewer than one test per client is not.
    if (args.size() != 1 || options.clients < 0 || options.testsPerClient < 1)
        return usageError(inv, "demo DIR [--clients N] [--tests-per-client X] [--seed S]");
    const QString folder = folderArg(args[0]);
    try {
        const auto summary = zentora::GenerateDemoData(folder, options);
        zentora::Settings s;
        QString error;
        if (!zentora::PrepareSettings(s, folder, &error)) {
            inv.err << "zentoractl: " << error.toStdString() << '\n';
            return 1;
        }
        // Demo settings are applied on top of the prepared settings, then both the system file and
        // the workstation file are written. If either write fails, the status is 1 even though the
        // tables were already generated.
        zentora::ApplyDemoSettings(s);
        if (!zentora::SaveSystemSettings(s, s.SystemFilePath) ||
            !zentora::SaveWorkstationSettings(s, s.WorkstationIniPath)) {
            inv.err << "zentoractl: cannot write the settings of " << folder.toStdString() << '\n';
            return 1;
        }
        printJson(inv.out, {{QStringLiteral("folder"), folder},
                            {QStringLiteral("clients"), summary.clients},
                            {QStringLiteral("tests"), summary.tests}});
    } catch (const zentora::DataError& e) {
        inv.err << "zentoractl: " << e.message().toStdString() << '\n';
        return 1;
    }
    return 0;
}

int runReindex(const Invocation& inv) {
    auto args = inv.args;
    const bool pack = takeFlag(args, "--pack");
    if (args.size() != 1)
        return usageError(inv, "reindex DIR [--pack]");
    const QString folder = folderArg(args[0]);
    if (!QFileInfo(folder).isDir()) {
        inv.err << "zentoractl: no such folder " << folder.toStdString() << '\n';
        return 1;
    }
    if (!recoverFirst(inv, folder))
        return 1;
    // Every code from LoadIndexVar is rebuilt. With --pack the same set is also packed; without it
    // the pack set is empty.
    QSet<QString> codes;
    for (const auto& entry : zentora::LoadIndexVar())
        codes.insert(entry.code);
    zentora::DataTable scratch(zentora::TableId::Client, QStringLiteral("xTable"));
    StreamObserver observer(inv.err);
    zentora::Reindexer reindexer(folder, scratch, observer);
    const auto outcome = reindexer.StartProcess(codes, pack ? codes : QSet<QString>());
    printJson(inv.out,
              {{QStringLiteral("status"), observer.status()}, {QStringLiteral("packed"), pack}});
    // The summary is printed whatever the outcome; only Completed yields status 0.
    return outcome == zentora::Reindexer::Outcome::Completed ? 0 : 1;
}

// The kind word is checked before any file is touched. The new password is the first stdin line,
// trimmed, so an empty line passes an empty text to SetPassword.
int runPassword(const Invocation& inv) {
    static const char* usage = "password DIR master|user|maintenance  (new password on stdin)";
    if (inv.args.size() != 2)
        return usageError(inv, usage);
    zentora::PasswordKind kind;
    if (inv.args[1] == "master")
        kind = zentora::PasswordKind::Master;
    else if (inv.args[1] == "user")
        kind = zentora::PasswordKind::User;
    else if (inv.args[1] == "maintenance")
        kind = zentora::PasswordKind::Maintenance;
    else
        return usageError(inv, usage);
    const QString folder = folderArg(inv.args[0]);
    zentora::Settings s;
    zentora::InitSettingsDefaults(s, folder);
    if (!zentora::LoadSystemSettings(s, s.SystemFilePath)) {
        inv.err << "zentoractl: no system file " << s.SystemFilePath.toStdString() << '\n';
        return 1;
    }
    std::string line;
    std::getline(inv.in, line);
    const QString typed = QString::fromStdString(line).trimmed();
    // Length is counted in QString characters after trimming.
    if (typed.size() > zentora::kPasswordLength) {
        inv.err << "zentoractl: a password has at most 8 characters\n";
        return 1;
    }
    zentora::SetPassword(s, kind, typed);
    if (!zentora::SaveSystemSettings(s, s.SystemFilePath)) {
        inv.err << "zentoractl: cannot write " << s.SystemFilePath.toStdString() << '\n';
        return 1;
    }
    printJson(inv.out, {{QStringLiteral("changed"), QString::fromStdString(inv.args[1])}});
    return 0;
}

} // namespace zentoractl
