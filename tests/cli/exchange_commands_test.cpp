/*
 * Runs zentoractl's exchange commands as child processes against two freshly initialized data
 * folders: audiogram XML import and export, FHIR bundle export, and list export to workbooks. Most
 * tests first import a fixture file of three patients, then check exit codes, the JSON summary on
 * standard output, and the files written. A folder's tests are counted by exporting them to XML,
 * so several checks depend on that export working.
 */
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the run does not finish. json() parses standard output and returns an
// empty object when the output is not one JSON object.
struct CommandRun {
    int exitCode = -1;
    QByteArray output;
    QString errors;
    QJsonObject json() const { return QJsonDocument::fromJson(output).object(); }
};

// Nothing is written to standard input here, and the wait lasts up to 120000 ms.
CommandRun zentoractl(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ZENTORACTL_PATH), args);
    CommandRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Fixture paths are fixed at build time from the source directory.
QString fixture(const char* name) {
    return QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/exchange/fixtures/") +
           QLatin1String(name);
}

// A missing or unreadable file yields an empty array.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExchangeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders are initialized before every test, so each test starts from two fresh
        // folders.
        for (const QString& folder : {data(), other()}) {
            const CommandRun init = zentoractl({QStringLiteral("init"), folder});
            ASSERT_EQ(init.exitCode, 0) << init.errors.toStdString();
        }
    }
    QString path(const char* name) const {
        return QString::fromStdString(dir_.path().string()) + u'/' + QLatin1String(name);
    }
    QString data() const { return path("data"); }
    QString other() const { return path("other"); }
    // Tests of a folder, counted by exporting them all.
    int tests(const QString& folder) {
        const CommandRun run =
            zentoractl({QStringLiteral("audiogram-xml"), QStringLiteral("export"), folder,
                        QStringLiteral("--out"), path("count.xml")});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        return run.json().value(QStringLiteral("tests")).toInt(-1);
    }

    testsupport::TempDir dir_;
};

TEST_F(ExchangeCommands, AudiogramImportLeavesUnmatchedPatientsUntilTold) {
    const QStringList import{QStringLiteral("audiogram-xml"), QStringLiteral("import"), data(),
                             fixture("patients_502.xml")};
    // Exit code 3 marks an import that left patients without a matching client. The import writes
    // nothing in that case, so the count stays 0.
    CommandRun run = zentoractl(import);
    EXPECT_EQ(run.exitCode, 3) << run.errors.toStdString();
    QJsonArray patients = run.json().value(QStringLiteral("patients")).toArray();
    ASSERT_EQ(patients.size(), 3);
    for (const auto& p : patients)
        EXPECT_EQ(p.toObject().value(QStringLiteral("status")).toString(),
                  QStringLiteral("no matching client"));
    EXPECT_EQ(tests(data()), 0);

    // The second patient alone, as a new client.
    run = zentoractl(import + QStringList{QStringLiteral("--patient"), QStringLiteral("2"),
                                          QStringLiteral("--new-client")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    patients = run.json().value(QStringLiteral("patients")).toArray();
    ASSERT_EQ(patients.size(), 1);
    const QJsonObject bert = patients[0].toObject();
    EXPECT_EQ(bert.value(QStringLiteral("patient")).toInt(), 2);
    EXPECT_TRUE(bert.value(QStringLiteral("new_client")).toBool());
    EXPECT_EQ(tests(data()), 1);

    // Now the second patient matches; the others are still left.
    run = zentoractl(import);
    EXPECT_EQ(run.exitCode, 3);
    patients = run.json().value(QStringLiteral("patients")).toArray();
    EXPECT_EQ(patients[1].toObject().value(QStringLiteral("tests_already_there")).toInt(), 1);
    EXPECT_EQ(tests(data()), 1);

    // The third patient into the client made for the second.
    run = zentoractl(import + QStringList{QStringLiteral("--patient"), QStringLiteral("3"),
                                          QStringLiteral("--client"),
                                          bert.value(QStringLiteral("client")).toString()});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(tests(data()), 2);
}

// Importing everything and then exporting at version 500 from each folder must give byte-identical
// files, which shows that import reads back everything export writes.
TEST_F(ExchangeCommands, AudiogramRoundTripThroughTwoFolders) {
    CommandRun run = zentoractl({QStringLiteral("audiogram-xml"), QStringLiteral("import"), data(),
                                 fixture("patients_502.xml"), QStringLiteral("--new-client")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList exportFirst{QStringLiteral("audiogram-xml"),
                                  QStringLiteral("export"),
                                  data(),
                                  QStringLiteral("--out"),
                                  path("first.xml"),
                                  QStringLiteral("--version"),
                                  QStringLiteral("500")};
    run = zentoractl(exportFirst);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.json().value(QStringLiteral("patients")).toInt(), 3);
    run = zentoractl({QStringLiteral("audiogram-xml"), QStringLiteral("import"), other(),
                      path("first.xml"), QStringLiteral("--new-client")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The import reports the file's version: 500, as written by the first export.
    EXPECT_EQ(run.json().value(QStringLiteral("version")).toInt(), 500);
    run = zentoractl({QStringLiteral("audiogram-xml"), QStringLiteral("export"), other(),
                      QStringLiteral("--out"), path("second.xml"), QStringLiteral("--version"),
                      QStringLiteral("500")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(bytes(path("first.xml")), bytes(path("second.xml")));
}

TEST_F(ExchangeCommands, AudiogramErrorsWriteNothing) {
    QFile bad(path("bad.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<Patients>\n<Patient><LastName>Cut</LastName>\n");
    bad.close();
    // --client without --patient is refused. --client and --new-client cannot be combined. Patient
    // 4 lies past the three patients in the file.
    const struct {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"malformed file",
         {QStringLiteral("import"), data(), path("bad.xml"), QStringLiteral("--new-client")},
         "not well-formed XML (line 3"},
        {"missing file", {QStringLiteral("import"), data(), path("none.xml")}, "cannot open"},
        {"no folder",
         {QStringLiteral("import"), path("nofolder"), fixture("patients_502.xml")},
         "no data folder"},
        {"--client for a file of three patients",
         {QStringLiteral("import"), data(), fixture("patients_502.xml"), QStringLiteral("--client"),
          QStringLiteral("X")},
         "--client needs --patient N"},
        {"both choices",
         {QStringLiteral("import"), data(), fixture("patients_502.xml"), QStringLiteral("--client"),
          QStringLiteral("X"), QStringLiteral("--new-client")},
         "exclude each other"},
        {"patient past the end",
         {QStringLiteral("import"), data(), fixture("patients_502.xml"),
          QStringLiteral("--patient"), QStringLiteral("4")},
         "the file holds 3 patients"},
        {"export of a missing test",
         {QStringLiteral("export"), data(), QStringLiteral("--out"), path("x.xml"),
          QStringLiteral("--test"), QStringLiteral("7")},
         "no test 7"},
    };
    for (const auto& c : cases) {
        const CommandRun run = zentoractl(QStringList{QStringLiteral("audiogram-xml")} + c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.message)))
            << c.name << ": " << run.errors.toStdString();
    }
    // The failed export of test 7 must leave no output file, and none of the failed imports may
    // add tests.
    EXPECT_FALSE(QFile::exists(path("x.xml")));
    EXPECT_EQ(tests(data()), 0);
}

TEST_F(ExchangeCommands, FhirBundleToFileOrStandardOutput) {
    CommandRun run = zentoractl({QStringLiteral("audiogram-xml"), QStringLiteral("import"), data(),
                                 fixture("patients_502.xml"), QStringLiteral("--new-client")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // --from narrows the bundle to 2 patients and 2 tests with 4 observations, written to the file
    // as 6 entries. Only the summary goes to standard output.
    run = zentoractl({QStringLiteral("fhir"), data(), QStringLiteral("--out"), path("b.json"),
                      QStringLiteral("--from"), QStringLiteral("2024-05-07")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.json().value(QStringLiteral("patients")).toInt(), 2);
    EXPECT_EQ(run.json().value(QStringLiteral("tests")).toInt(), 2);
    EXPECT_EQ(run.json().value(QStringLiteral("observations")).toInt(), 4);
    const QJsonObject file = QJsonDocument::fromJson(bytes(path("b.json"))).object();
    EXPECT_EQ(file.value(QStringLiteral("entry")).toArray().size(), 6);

    // Without --out, the bundle itself goes to standard output: an unfiltered collection of 9
    // entries.
    run = zentoractl({QStringLiteral("fhir"), data()});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.json().value(QStringLiteral("type")).toString(), QStringLiteral("collection"));
    EXPECT_EQ(run.json().value(QStringLiteral("entry")).toArray().size(), 9);

    // An unknown client fails with exit 1, and no file is created.
    run = zentoractl({QStringLiteral("fhir"), data(), QStringLiteral("--client"),
                      QStringLiteral("NOBODY"), QStringLiteral("--out"), path("c.json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QLatin1String("no client NOBODY")));
    EXPECT_FALSE(QFile::exists(path("c.json")));
}

TEST_F(ExchangeCommands, ExportsAsWorkbooks) {
    CommandRun run = zentoractl({QStringLiteral("audiogram-xml"), QStringLiteral("import"), data(),
                                 fixture("patients_502.xml"), QStringLiteral("--new-client")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // After the three patients are imported, both the clients list and the tests list give three
    // rows.
    for (const char* list : {"clients", "tests"}) {
        run = zentoractl({QStringLiteral("export"), QLatin1String(list), data(),
                          QStringLiteral("--out"), path("list.xlsx"), QStringLiteral("--format"),
                          QStringLiteral("xlsx")});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.json().value(QStringLiteral("rows")).toInt(), 3) << list;
        // xlsx workbooks are ZIP archives, so the file must start with the ZIP local header
        // signature.
        EXPECT_TRUE(bytes(path("list.xlsx")).startsWith("PK\x03\x04")) << list;
    }
    // Only csv and xlsx are accepted, so ods is refused with exit 1.
    run = zentoractl({QStringLiteral("export"), QStringLiteral("tests"), data(),
                      QStringLiteral("--out"), path("x.ods"), QStringLiteral("--format"),
                      QStringLiteral("ods")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QLatin1String("--format needs csv or xlsx")));
}

} // namespace
