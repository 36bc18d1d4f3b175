/*
 * Runs the zentoractl export command as a child process against a demo data folder and compares
 * its CSV byte for byte with what the in-process list export writes for the same criteria. The
 * suite builds the demo folder once in SetUpTestSuite. Each test reads it through folder() and
 * writes its outputs beside it through out(). zentoractl() collects the exit code, standard output
 * parsed as a JSON object, and standard error. The second test feeds it unclear or invalid
 * argument sets and expects exit code 1, a matching message and no output file.
 */
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/reports/list_csv.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// exitCode stays -1 when the process does not finish in time, so a hung command fails the
// exit-code assertions instead of passing as 0.
struct CommandRun {
    int exitCode = -1;
    QJsonObject output;
    QString errors;
};

CommandRun zentoractl(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ZENTORACTL_PATH), args);
    CommandRun run;
    // On a two-minute timeout the run is returned with its defaults: exit code -1, empty output
    // and empty errors.
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
    // Output that is not a JSON object parses to an empty object, so later value() lookups give
    // empty values and the comparisons fail rather than crash.
    run.output = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportCommand : public ::testing::Test {
protected:
    // Runs once for the whole suite, so both tests share one 60-client demo folder; dir_ lives on
    // the heap because it must outlive each test fixture instance.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const CommandRun demo = zentoractl(
            {QStringLiteral("demo"), folder(), QStringLiteral("--clients"), QStringLiteral("60")});
        ASSERT_EQ(demo.exitCode, 0) << demo.errors.toStdString();
    }
    static void TearDownTestSuite() {
        // Nulling the pointer keeps a later suite from reaching the deleted directory object.
        delete dir_;
        dir_ = nullptr;
    }
    // The data folder is the "data" subfolder; out() places files one level up, outside it.
    static QString folder() { return QString::fromStdString(dir_->path().string()) + "/data"; }
    static QString out(const QString& name) {
        return QString::fromStdString(dir_->path().string()) + u'/' + name;
    }

    // The same file written in this process by the list code the windows call.
    static QByteArray written(bool clients, const ListSelection& selection) {
        // Settings are prepared in order: defaults for the demo folder, a fixed computer name, the
        // paths, the system file read from the folder, then the date format.
        Settings s;
        InitSettingsDefaults(s, folder());
        s.ComputerName = QStringLiteral("nobody");
        BuildSettingsPaths(s);
        LoadSystemSettings(s, ResolveDataFile(folder(), SystemFileName()));
        ApplyDateFormat(s);
        ScriptedPrompter prompter;
        TDM dm(s, prompter);
        // EXPECT rather than ASSERT: if the tables fail to open, the export below still runs and
        // the byte comparison fails.
        EXPECT_TRUE(dm.mOpenDbf());
        // Every call writes the same inprocess.csv, overwriting the last one, so its bytes are
        // read back at once.
        const QString path = out(QStringLiteral("inprocess.csv"));
        const auto outcome = clients ? WriteClientExport(dm, selection, s, path)
                                     : WriteTestExport(dm, selection, s, path);
        EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
        return bytes(path);
    }

    static testsupport::TempDir* dir_;
};

testsupport::TempDir* ExportCommand::dir_ = nullptr;

TEST_F(ExportCommand, WritesWhatTheListWindowsWrite) {
    const QString tests = out(QStringLiteral("tests.csv"));
    // The date range is wide enough to cover every demo test, so only the abnormal filter narrows
    // the rows.
    const CommandRun run = zentoractl({"export", "tests", folder(), "--out", tests, "--result",
                                       "abnormal", "--date", "2000-01-01:2100-12-31"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output.value("file").toString(), tests);
    // The selection text has two spaces before "to".
    EXPECT_EQ(run.output.value("selection").toString(),
              QStringLiteral("last test Abnormal and Date tested from 01/01/2000  to 31/12/2100"));
    TestListCriteria t;
    t.option2 = TestOption2::Abnormal;
    t.dateRange = TestListDateRange::TestDate;
    t.date1 = QDate(2000, 1, 1);
    t.date2 = QDate(2100, 12, 31);
    Settings s;
    // Only the defaults are loaded here; this `s` is used just to build the selections.
    InitSettingsDefaults(s, folder());
    const QByteArray expected = written(false, BuildTestSelection(t, s));
    EXPECT_EQ(bytes(tests), expected);
    // The row count equals the CRLF count minus one for the header line; for example, 13 line ends
    // mean 12 data rows.
    EXPECT_EQ(run.output.value("rows").toInt(), expected.count("\r\n") - 1);
    // Guards against both sides being empty, which would also satisfy the equality above.
    EXPECT_GT(run.output.value("rows").toInt(), 0);

    const QString clients = out(QStringLiteral("clients.csv"));
    const CommandRun c = zentoractl({"export", "clients", folder(), "--out", clients, "--last-test",
                                     "normal", "--encoding", "utf8"});
    ASSERT_EQ(c.exitCode, 0) << c.errors.toStdString();
    ClientListCriteria cc;
    cc.option2 = ClientOption2::LastNormal;
    EXPECT_EQ(bytes(clients), written(true, BuildClientSelection(cc, s)));
}

TEST_F(ExportCommand, RefusesUnclearCriteria) {
    struct Case {
        QStringList args;
        const char* error;
    };
    // Every case points at the same x.csv, so the check after the loop covers all of them.
    const QString f = out(QStringLiteral("x.csv"));
    const std::vector<Case> cases = {
        {{"export", "clients", folder(), "--out", f, "--tag1", "1", "--group", "A"},
         "--tag1 and --group are both first-group criteria"},
        {{"export", "tests", folder(), "--out", f, "--date", "2024-01-01"}, "--date needs FROM:TO"},
        {{"export", "tests", folder(), "--out", f, "--date", "1/1/24:2/2/24"},
         "--date needs two dates YYYY-MM-DD"},
        {{"export", "clients", folder(), "--out", f, "--status", "Z"}, "--status needs one of"},
        {{"export", "clients", folder(), "--out", f, "--bogus"}, "unknown option --bogus"},
        {{"export", "tests", folder(), "--out", f, "--mail-merge"}, "--mail-merge is for clients"},
        {{"export", "clients", folder(), "--out", f, "--mail-merge"}, "No Fields Defined"},
        {{"export", "clients", folder() + "/nowhere", "--out", f}, "no data folder"},
    };
    for (const auto& tc : cases) {
        // Prints the failing argument list with any assertion in the loop.
        SCOPED_TRACE(tc.args.join(u' ').toStdString());
        const CommandRun run = zentoractl(tc.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(tc.error))) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(f));
}

} // namespace
