/*
 * Tests zentoractl's backup, restore, check and reindex commands end to end, on a demo data folder
 * that the fixture builds again for each test with 300 clients. A backup is verified by restoring
 * it into a new folder. The restore is then compared with the source through per-file SHA-256
 * hashes, leaving out index files, and through table dumps that include deleted rows. Refused
 * restores are checked by comparing the data folder before and after. Where the zip and unzip
 * tools are installed, the archives are also read with them.
 */
#include "core/data/schema.h"

#include "tests/support/foreign_lock.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>

namespace {

struct CtlRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

CtlRun run(const QString& program, const QStringList& args, const QString& workingDir = {}) {
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    // The write channel is closed at once, since none of these commands reads input.
    process.start(program, args);
    process.closeWriteChannel();
    CtlRun result;
    // Five-minute limit; on timeout exitCode stays -1, so the caller's exit-code assertion fails.
    if (!process.waitForFinished(300000))
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

CtlRun zentoractl(const QStringList& args) {
    return run(QStringLiteral(ZENTORACTL_PATH), args);
}

bool haveInfoZip() {
    // Both tools are needed: the split case joins the pieces with zip and tests the result with
    // unzip.
    return !QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty();
}

// Hash of every file but the index files, which a restore rebuilds.
std::map<QString, QByteArray> hashes(const QString& folder) {
    std::map<QString, QByteArray> files;
    // Hidden files count too, so a restore that left one out would differ.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        // The comparison ignores case, so .CDX files are skipped as well; a restore rebuilds them,
        // so their bytes need not match.
        if (name.endsWith(QStringLiteral(".cdx"), Qt::CaseInsensitive))
            continue;
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
        files[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

// Every table as zentoractl dumps it, deleted rows included.
std::map<QString, QByteArray> dumps(const QString& folder) {
    std::map<QString, QByteArray> tables;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.dbf")}, QDir::Files)) {
        const CtlRun dump = zentoractl({QStringLiteral("dbf"), QStringLiteral("dump"),
                                        QDir(folder).filePath(name), QStringLiteral("--deleted")});
        EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
        tables[name] = dump.out;
    }
    return tables;
}

class ZentoractlBackup : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test has its own TempDir, so the demo data is built anew for every test and nothing
        // carries over.
        const CtlRun demo = zentoractl(
            {QStringLiteral("demo"), data(), QStringLiteral("--clients"), QStringLiteral("300")});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
    QString data() const { return path("data"); }
    QString backups() const { return path("backups"); }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(ZentoractlBackup, RoundTripSingleSplitAndProtected) {
    QFile secret(path("password"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("Quiet-Room 7\n");
    secret.close();
    struct Case {
        const char* name;
        QStringList options;
    };
    const std::vector<Case> cases = {
        {"single", {}},
        {"split", {QStringLiteral("--piece-size"), QStringLiteral("65536")}},
        {"protected", {QStringLiteral("--password-file"), path("password")}},
    };
    const auto tables = dumps(data());
    // The demo data has 13 tables; each backup must list 17 files.
    ASSERT_EQ(tables.size(), 13u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass so that pieces from the split case cannot mix into a later archive.
        QDir(backups()).removeRecursively();
        const QString target = path("restored-") + QString::fromLatin1(c.name);
        const CtlRun made = zentoractl(
            QStringList{QStringLiteral("backup"), data(), QStringLiteral("--to"), backups()} +
            c.options);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        EXPECT_EQ(made.json()[QStringLiteral("files")].toArray().size(), 17);
        QStringList restoreArgs{QStringLiteral("restore"), target, QStringLiteral("--from"),
                                backups()};
        // Only the protected case passes its options on to restore, because the piece size is a
        // backup-only option.
        if (c.options.contains(QStringLiteral("--password-file")))
            restoreArgs << c.options;
        const CtlRun back = zentoractl(restoreArgs);
        ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
        EXPECT_EQ(back.json()[QStringLiteral("reindex")].toString(),
                  QStringLiteral("Procedure completed"));
        EXPECT_EQ(hashes(target), hashes(data()));
        EXPECT_EQ(dumps(target), tables);

        if (!haveInfoZip())
            continue;
        // For the single archive, unzip -l must show the memo file Z_TEST.FPT and a total of 17
        // files.
        if (c.options.isEmpty()) {
            const CtlRun list =
                run(QStringLiteral("unzip"), {QStringLiteral("-l"), backups() + "/backup.zip"});
            EXPECT_EQ(list.exitCode, 0);
            EXPECT_TRUE(list.out.contains("Z_TEST.FPT"));
            EXPECT_TRUE(list.out.contains("17 files"));
        } else if (c.options.contains(QStringLiteral("--piece-size"))) {
            EXPECT_GT(made.json()[QStringLiteral("pieces")].toInt(), 1);
            EXPECT_TRUE(QFile::exists(backups() + "/backup.z01"));
            // zip -s 0 writes backup.zip and its .z01 pieces as one joined.zip. It runs inside the
            // backups folder because the names are relative.
            const CtlRun join =
                run(QStringLiteral("zip"),
                    {QStringLiteral("-s"), QStringLiteral("0"), QStringLiteral("backup.zip"),
                     QStringLiteral("--out"), QStringLiteral("joined.zip")},
                    backups());
            ASSERT_EQ(join.exitCode, 0) << join.err.toStdString();
            const CtlRun test =
                run(QStringLiteral("unzip"), {QStringLiteral("-t"), backups() + "/joined.zip"});
            EXPECT_EQ(test.exitCode, 0);
            EXPECT_TRUE(test.out.contains("No errors detected"));
        }
    }
}

TEST_F(ZentoractlBackup, FailedRestoresChangeNothing) {
    QFile wrong(path("wrong"));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write("not it\n");
    wrong.close();
    QFile right(path("right"));
    ASSERT_TRUE(right.open(QIODevice::WriteOnly));
    right.write("Quiet-Room 7\n");
    right.close();
    ASSERT_EQ(zentoractl({QStringLiteral("backup"), data(), QStringLiteral("--to"), backups(),
                          QStringLiteral("--password-file"), path("right")})
                  .exitCode,
              0);
    const auto before = hashes(data());
    const QStringList restore{QStringLiteral("restore"), data(), QStringLiteral("--from"),
                              backups()};
    // Without a password file the restore fails and names the missing option.
    const CtlRun noPassword = zentoractl(restore);
    EXPECT_EQ(noPassword.exitCode, 1);
    EXPECT_TRUE(noPassword.err.contains(QStringLiteral("--password-file")));
    const CtlRun wrongPassword =
        zentoractl(restore + QStringList{QStringLiteral("--password-file"), path("wrong")});
    EXPECT_EQ(wrongPassword.exitCode, 1);
    EXPECT_TRUE(wrongPassword.err.contains(QStringLiteral("Wrong password")));
    {
        // Holds an outside lock on the Test table for this block. A restore with the right
        // password must then be refused as busy, and the lock is released at the closing brace.
        testsupport::ForeignLock other(data(), zentora::TableId::Test, 3);
        ASSERT_TRUE(other.locked());
        const CtlRun busy =
            zentoractl(restore + QStringList{QStringLiteral("--password-file"), path("right")});
        EXPECT_EQ(busy.exitCode, 1);
        EXPECT_TRUE(busy.err.contains(QStringLiteral("Files are in use on another workstation")));
    }
    // After three refused restores, every file in the data folder hashes the same as before.
    EXPECT_EQ(hashes(data()), before);
}

TEST_F(ZentoractlBackup, CheckReportsRepairsAndPurgeRemovesTheOrphans) {
    // Client 1 deleted: its tests become orphans.
    ASSERT_EQ(zentoractl({QStringLiteral("dbf"), QStringLiteral("delete"), data() + "/Z_CLIENT.DBF",
                          QStringLiteral("1")})
                  .exitCode,
              0);
    const CtlRun report = zentoractl({QStringLiteral("check"), data()});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    const QJsonObject tests = report.json()[QStringLiteral("tests")].toObject();
    const int orphans = tests[QStringLiteral("errors")].toInt();
    EXPECT_GE(orphans, 1);
    const QJsonArray rows = tests[QStringLiteral("rows")].toArray();
    EXPECT_EQ(rows.size(), orphans);
    EXPECT_EQ(rows.first().toObject()[QStringLiteral("reason")].toString(),
              QStringLiteral("client deleted"));
    for (const auto& row : rows)
        EXPECT_FALSE(row.toObject()[QStringLiteral("marked")].toBool());
    const auto testCount = [&] {
        const CtlRun info =
            zentoractl({QStringLiteral("dbf"), QStringLiteral("info"), data() + "/Z_TEST.DBF"});
        return QJsonDocument::fromJson(info.out).object()[QStringLiteral("records")].toInt();
    };
    const int before = testCount();

    const CtlRun repair = zentoractl({QStringLiteral("check"), data(), QStringLiteral("--repair")});
    ASSERT_EQ(repair.exitCode, 0);
    const QJsonObject repaired = repair.json()[QStringLiteral("tests")].toObject();
    // Repair finds the same number of orphans, with none failing on a lock.
    EXPECT_EQ(repaired[QStringLiteral("errors")].toInt(), orphans);
    EXPECT_EQ(repaired[QStringLiteral("lockErrors")].toInt(), 0);
    // The test expects that after --repair and a reindex with --pack, the record count drops by
    // exactly the orphan count and a new check finds none.
    ASSERT_EQ(zentoractl({QStringLiteral("reindex"), data(), QStringLiteral("--pack")}).exitCode,
              0);
    EXPECT_EQ(testCount(), before - orphans);
    const CtlRun after = zentoractl({QStringLiteral("check"), data()});
    EXPECT_EQ(after.json()[QStringLiteral("tests")].toObject()[QStringLiteral("errors")].toInt(),
              0);
}

// An archive whose client table is not a table: refused, named, nothing changed (index files
// included).
TEST_F(ZentoractlBackup, RestoreRefusesAnArchiveWithABadTable) {
    // A copy of the data in which Z_CLIENT.DBF is replaced by plain text; backup archives it
    // without complaint.
    const QString source = path("source");
    QDir().mkpath(source);
    for (const QString& name : QDir(data()).entryList(QDir::Files))
        QFile::copy(QDir(data()).filePath(name), QDir(source).filePath(name));
    QFile bad(QDir(source).filePath(QStringLiteral("Z_CLIENT.DBF")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("this is not a table");
    bad.close();
    ASSERT_EQ(
        zentoractl({QStringLiteral("backup"), source, QStringLiteral("--to"), backups()}).exitCode,
        0);
    // The raw bytes of every file, .cdx included unlike hashes(), so even an index rebuilt during
    // a refused restore would show.
    std::map<QString, QByteArray> before;
    for (const QString& name : QDir(data()).entryList(QDir::Files)) {
        QFile f(QDir(data()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before[name] = f.readAll();
    }
    const CtlRun back =
        zentoractl({QStringLiteral("restore"), data(), QStringLiteral("--from"), backups()});
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_TRUE(back.err.contains(QStringLiteral("Z_CLIENT.DBF"))) << back.err.toStdString();
    std::map<QString, QByteArray> after;
    for (const QString& name : QDir(data()).entryList(QDir::Files)) {
        QFile f(QDir(data()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        after[name] = f.readAll();
    }
    EXPECT_TRUE(after == before);
}

// A damaged index: the check reports it in its JSON (the rows cannot be walked without it),
// --repair rebuilds it and then checks the rows.
TEST_F(ZentoractlBackup, CheckReportsADamagedIndexAndRepairRebuildsIt) {
    QFile index(data() + QStringLiteral("/Z_TEST.CDX"));
    // Cuts the index to half its length.
    ASSERT_TRUE(index.resize(index.size() / 2));
    const CtlRun report = zentoractl({QStringLiteral("check"), data()});
    // Exit 1 with the index listed as damaged; "tests" is null because the rows cannot be walked
    // without the index.
    EXPECT_EQ(report.exitCode, 1);
    EXPECT_EQ(report.json()[QStringLiteral("indexes")].toObject()[QStringLiteral("damaged")],
              QJsonArray{QStringLiteral("Z_TEST.CDX")})
        << report.out.toStdString();
    EXPECT_TRUE(report.json()[QStringLiteral("tests")].isNull());
    EXPECT_TRUE(report.err.contains(QStringLiteral("Z_TEST.CDX"))) << report.err.toStdString();

    const CtlRun repair = zentoractl({QStringLiteral("check"), data(), QStringLiteral("--repair")});
    // --repair rebuilds the index first, so the row check then runs and reports a positive count.
    ASSERT_EQ(repair.exitCode, 0) << repair.err.toStdString();
    EXPECT_EQ(repair.json()[QStringLiteral("indexes")].toObject()[QStringLiteral("rebuilt")],
              QJsonArray{QStringLiteral("Z_TEST.CDX")});
    EXPECT_GT(repair.json()[QStringLiteral("tests")].toObject()[QStringLiteral("checked")].toInt(),
              0);
    const CtlRun after = zentoractl({QStringLiteral("check"), data()});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}
