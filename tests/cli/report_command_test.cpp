/*
 * Runs zentoractl report against a small data folder built by the test, then reads the text back
 * out of each PDF to check what was rendered. DataFolder writes one client and three tests, one of
 * them stored under another ID. With indexed=true it also runs zentoractl dbf index on both
 * tables, so the parameterised test covers tables with and without an index. Every case asks for
 * client LEE00001, and the text must never contain ZZZ00009. PasswordAndErrors checks a
 * password-protected PDF and the failure cases: exit 1 with a message and no file written, and
 * exit 2 for an unknown report kind.
 */
#include "tests/core/reports/pdf_reading.h"
#include "tests/core/reports/report_fixture.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zentora;
using namespace reporttest;

namespace {

struct CommandRun {
    int exitCode = -1;
    QJsonObject output;
    QString errors;
};

CommandRun report(const QStringList& args) {
    QProcess process;
    // "report" is prefixed here, so callers pass only the report kind and its arguments.
    process.start(QStringLiteral(ZENTORACTL_PATH), QStringList{QStringLiteral("report")} + args);
    CommandRun run;
    // On a one-minute timeout the run keeps exitCode -1 and empty output.
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.output = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The client and test tables; with `indexed`, each with its ID tag, which the command then
// reads the one client's rows through.
struct DataFolder {
    testsupport::TempDir dir;
    // Initialised after dir because dir is declared first; reordering the two members would read
    // an unconstructed directory.
    QString path = QString::fromStdString(dir.path().string());
    explicit DataFolder(bool indexed = false) {
        const QString air =
            slotTexts({"10", "15", "20", "25", "25", "30", "35", "45", "55", "60", "65"},
                      {"15", "20", "20", "25", "30", "35", "40", "50", "60", "70", "75"});
        // The cases expect this 2021 test to be test 2 of the client and the 2024 one test 1; the
        // client has only these two, so "--test 3" is refused.
        MemoryTestRow older = sampleTest(QDate(2021, 2, 1), air);
        older.setEditing(true);
        older.setText(testfield::SITE, QStringLiteral("Old Depot"));
        older.setText(testfield::FREEF, QStringLiteral("F"));
        MemoryTestRow other = sampleTest(QDate(2023, 1, 1), air);
        other.setEditing(true);
        // A different ID puts this test outside client LEE00001, so its ID showing up in a PDF
        // would mean another client's test leaked in.
        other.setText(testfield::ID, QStringLiteral("ZZZ00009"));
        writeDataFolder(path, {sampleClient()}, {sampleTest(QDate(2024, 5, 2), air), older, other});
        if (indexed) {
            // The client table is tagged on ID, the test table on ID plus the test date as a
            // string, both under the tag name ID.
            index("Z_CLIENT.DBF", "ID");
            index("Z_TEST.DBF", "ID+DTOS(DATETEST)");
        }
    }
    void index(const char* table, const char* expression) const {
        QProcess process;
        process.start(QStringLiteral(ZENTORACTL_PATH),
                      {QStringLiteral("dbf"), QStringLiteral("index"), file(table),
                       QStringLiteral("--tag"), QStringLiteral("ID"), QStringLiteral("--on"),
                       QString::fromLatin1(expression)});
        // The return value of the wait is ignored; the exit-code check below is what catches a
        // failed index run.
        process.waitForFinished(30000);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    QString file(const char* name) const { return QString::fromStdString((dir / name).string()); }
};

} // namespace

// The parameter is passed to DataFolder as its `indexed` flag.
class ReportCommandOn : public ::testing::TestWithParam<bool> {};

TEST_P(ReportCommandOn, RendersEachReportFromTheDataFolder) {
    DataFolder data(GetParam());
    const struct {
        QStringList args;
        const char* expect;
        // 0 means the case does not check the "test" number in the JSON output.
        int test;
    } cases[] = {
        {{QStringLiteral("audiogram")}, "North Mine", 1},
        {{QStringLiteral("audiogram"), QStringLiteral("--test"), QStringLiteral("2"),
          QStringLiteral("--double")},
         "Old Depot",
         2},
        {{QStringLiteral("loss"), QStringLiteral("--bone")}, "Bone conduction thresholds", 1},
        {{QStringLiteral("card")}, "Hearing Test Report Card", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case writes its own out0.pdf, out1.pdf and so on, so one case's PDF cannot satisfy
        // another's checks.
        const QString out = data.file(("out" + std::to_string(n++) + ".pdf").c_str());
        QStringList args = c.args;
        // The data folder goes right after the report kind, which is the first argument.
        args.insert(1, data.path);
        args << QStringLiteral("--client") << QStringLiteral("LEE00001") << QStringLiteral("--pdf")
             << out;
        const CommandRun run = report(args);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output.value(QStringLiteral("pdf")).toString(), out);
        if (c.test) {
            EXPECT_EQ(run.output.value(QStringLiteral("test")).toInt(), c.test);
        }
        const QString text = pdfText(out);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.expect))) << c.expect;
        EXPECT_FALSE(text.contains(QStringLiteral("ZZZ00009")));
    }
}

// Bool() runs the suite once with false and once with true.
INSTANTIATE_TEST_SUITE_P(TablesWithAndWithoutIndex, ReportCommandOn, ::testing::Bool());

TEST(ReportCommand, PasswordAndErrors) {
    DataFolder data(true);
    const QString locked = data.file("locked.pdf");
    CommandRun run = report({QStringLiteral("audiogram"), data.path, QStringLiteral("--client"),
                             QStringLiteral("LEE00001"), QStringLiteral("--pdf"), locked,
                             QStringLiteral("--password"), QStringLiteral("open sesame")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(qpdfRequiresPassword(locked), 0);
    // The text is read with the same password passed to the command.
    EXPECT_TRUE(
        pdfText(locked, QStringLiteral("open sesame")).contains(QStringLiteral("Air test")));

    const struct {
        QStringList args;
        const char* error;
    } failures[] = {
        {{QStringLiteral("audiogram"), data.path, QStringLiteral("--client"),
          QStringLiteral("NOBODY"), QStringLiteral("--pdf"), data.file("x.pdf")},
         "no client"},
        {{QStringLiteral("audiogram"), data.path, QStringLiteral("--client"),
          QStringLiteral("LEE00001"), QStringLiteral("--test"), QStringLiteral("3"),
          QStringLiteral("--pdf"), data.file("x.pdf")},
         "not a test of client"},
        {{QStringLiteral("loss"), data.path, QStringLiteral("--client"), QStringLiteral("LEE00001"),
          QStringLiteral("--pdf"), data.file("no/such/dir/x.pdf")},
         "cannot be written"},
        {{QStringLiteral("audiogram"), data.file("missing"), QStringLiteral("--client"),
          QStringLiteral("LEE00001"), QStringLiteral("--pdf"), data.file("x.pdf")},
         "no data folder"},
    };
    for (const auto& f : failures) {
        run = report(f.args);
        EXPECT_EQ(run.exitCode, 1) << f.error;
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(f.error))) << run.errors.toStdString();
    }
    // x.pdf is the target of most failing cases; none of them may leave it behind.
    EXPECT_FALSE(QFile::exists(data.file("x.pdf")));
    // An unknown report kind exits with 2, unlike the runtime failures above, which exit with 1.
    EXPECT_EQ(report({QStringLiteral("chart"), data.path}).exitCode, 2);
}
