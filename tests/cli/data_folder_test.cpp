/*
 * Drives the zentoractl program as a child process through the life of a data folder. Init creates
 * the tables and the ZENTORA.sys settings file, demo fills the folder with generated clients and
 * tests, reindex rebuilds it, and password stores a new maintenance password read from standard
 * input. Each step checks the exit code and the JSON printed on standard output. Each step needs
 * the folder the earlier ones built, so the order of the steps matters.
 */
#include "core/app/ini_file.h"
#include "core/app/passwords.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Outcome of one run: exitCode stays -1 and json stays empty when the program does not finish in
// time.
struct CtlRun {
    int exitCode = -1;
    QJsonObject json;
    std::string err;
};

// Closing standard input after writing lets a command that reads stdin see the end of its input.
// The wait lasts up to 120000 ms, which is two minutes. Standard output that is not one JSON
// object parses to an empty object.
CtlRun zentoractl(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral(ZENTORACTL_PATH), args);
    process.write(input);
    process.closeWriteChannel();
    CtlRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
    run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace

TEST(ZentoractlDataFolder, InitDemoReindexPassword) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString((dir / "data").string());
    CtlRun init = zentoractl({QStringLiteral("init"), folder});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_EQ(init.json[QStringLiteral("created")].toArray().size(), 13); // 10 and the shift tables
    // The password step below reads ZENTORA.sys back, so init must have created it.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Z_CLIENT.CDX")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/ZENTORA.sys")));

    CtlRun demo = zentoractl(
        {QStringLiteral("demo"), folder, QStringLiteral("--clients"), QStringLiteral("30")});
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    EXPECT_EQ(demo.json[QStringLiteral("clients")].toInt(), 30);
    // At least one test per client is expected, so 30 clients give 30 or more tests.
    EXPECT_GE(demo.json[QStringLiteral("tests")].toInt(), 30);
    // A folder that holds clients is not filled again.
    EXPECT_EQ(zentoractl({QStringLiteral("demo"), folder}).exitCode, 1);

    CtlRun reindex = zentoractl({QStringLiteral("reindex"), folder, QStringLiteral("--pack")});
    ASSERT_EQ(reindex.exitCode, 0) << reindex.err;
    EXPECT_EQ(reindex.json[QStringLiteral("status")].toString(),
              QStringLiteral("Procedure completed"));

    // The new password reaches the program through standard input and ends with a newline.
    CtlRun password = zentoractl(
        {QStringLiteral("password"), folder, QStringLiteral("maintenance")}, "newpass\n");
    ASSERT_EQ(password.exitCode, 0) << password.err;
    zentora::IniFile ini;
    ASSERT_TRUE(ini.load(folder + QStringLiteral("/ZENTORA.sys")));
    const auto stored = ini.value(u"Definitions", u"Maintenance");
    ASSERT_TRUE(stored.has_value());
    // The password was typed in lower case, yet it is expected to match its upper-case form.
    EXPECT_TRUE(zentora::PasswordMatches(*stored, QStringLiteral("NEWPASS")));

    // A missing folder exits with 1, while an unknown password name exits with 2, so the two
    // failures can be told apart.
    EXPECT_EQ(zentoractl({QStringLiteral("reindex"), folder + QStringLiteral("/none")}).exitCode,
              1);
    EXPECT_EQ(zentoractl({QStringLiteral("password"), folder, QStringLiteral("boss")}).exitCode, 2);
}
