#include "tests/support/test_support.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct DbfRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

DbfRun dbf(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral(ZENTORACTL_PATH), QStringList{QStringLiteral("dbf")} + args);
    process.write(input);
    process.closeWriteChannel();
    DbfRun run;
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

class ZentoractlDbf : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString file = QString::fromStdString((dir / "T.DBF").string());

    void SetUp() override {
        DbfRun created = dbf({QStringLiteral("create"), file, QStringLiteral("--fields"),
                              QStringLiteral("ID C 4, SURNAME C 10, DOB D, NBTEST N 5 1, OK L, "
                                             "NOTES M, PIC B")});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        DbfRun appended = dbf({QStringLiteral("append"), file},
                              "{\"ID\":\"A1\",\"SURNAME\":\"Jos\xc3\xa9\",\"DOB\":\"19700131\","
                              "\"NBTEST\":2.5,\"OK\":true,\"NOTES\":\"a\\nb\",\"PIC\":\"AAEC\"}\n"
                              "{\"ID\":\"A2\",\"SURNAME\":\"smith\"}\n");
        ASSERT_EQ(appended.exitCode, 0) << appended.err;
        EXPECT_EQ(appended.out, "{\"appended\":2,\"first_recno\":1}\n");
    }
};

TEST_F(ZentoractlDbf, DumpShowsEveryFieldKindAsJson) {
    DbfRun run = dbf({QStringLiteral("dump"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"_recno\":1,\"_deleted\":false,\"ID\":\"A1  \",\"SURNAME\":\"Jos\xc3\xa9      \","
              "\"DOB\":\"19700131\",\"NBTEST\":2.5,\"OK\":true,\"NOTES\":\"a\\nb\","
              "\"PIC\":\"AAEC\"}\n"
              "{\"_recno\":2,\"_deleted\":false,\"ID\":\"A2  \",\"SURNAME\":\"smith     \","
              "\"DOB\":\"\",\"NBTEST\":null,\"OK\":null,\"NOTES\":\"\",\"PIC\":\"\"}\n");
}

TEST_F(ZentoractlDbf, SetDeleteFilterEvalAndPack) {
    ASSERT_EQ(dbf({QStringLiteral("set"), file, QStringLiteral("2"), QStringLiteral("NBTEST=7"),
                   QStringLiteral("OK=F")})
                  .exitCode,
              0);
    EXPECT_EQ(dbf({QStringLiteral("delete"), file, QStringLiteral("1")}).out,
              "{\"_recno\":1,\"_deleted\":true}\n");
    EXPECT_EQ(dbf({QStringLiteral("dump"), file}).out.substr(0, 12), "{\"_recno\":2,");
    DbfRun filtered = dbf({QStringLiteral("dump"), file, QStringLiteral("--deleted"),
                           QStringLiteral("--filter"), QStringLiteral("UPPER(SURNAME)=\"SMITH\"")});
    EXPECT_EQ(filtered.out.find("\"_recno\":1"), std::string::npos);
    EXPECT_NE(filtered.out.find("\"NBTEST\":7,\"OK\":false"), std::string::npos);
    EXPECT_EQ(dbf({QStringLiteral("eval"), file, QStringLiteral("UPPER(ID)+STR(NBTEST,4)")}).out,
              "1\tA1     3\n2\tA2     7\n");
    EXPECT_EQ(dbf({QStringLiteral("pack"), file}).out, "{\"records\":1,\"removed\":1}\n");
    EXPECT_NE(dbf({QStringLiteral("info"), file}).out.find("\"records\":1,"), std::string::npos);
}

TEST_F(ZentoractlDbf, BadInputIsReportedAndChangesNothing) {
    struct Case {
        QStringList args;
        QByteArray input;
        const char* message;
    };
    const Case cases[] = {
        {{QStringLiteral("append"), file}, "{\"ID\":\"A3\"}\n{\"NOPE\":1}\n", "no field NOPE"},
        {{QStringLiteral("append"), file}, "{\"NBTEST\":123456}\n", "does not fit"},
        {{QStringLiteral("append"), file}, "not json\n", "not a JSON object"},
        {{QStringLiteral("set"), file, QStringLiteral("9"), QStringLiteral("ID=x")},
         {},
         "out of range"},
        {{QStringLiteral("set"), file, QStringLiteral("1"), QStringLiteral("DOB=2020")},
         {},
         "not a date"},
        {{QStringLiteral("eval"), file, QStringLiteral("UPPER(")}, {}, "position"},
        {{QStringLiteral("dump"), file + QStringLiteral("x")}, {}, "file not found"},
    };
    const std::string before = dbf({QStringLiteral("dump"), file}).out;
    for (const auto& c : cases) {
        DbfRun run = dbf(c.args, c.input);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(dbf({QStringLiteral("dump"), file}).out, before);
}

TEST_F(ZentoractlDbf, DumpInTagOrderOverABrokenLeafChainFailsInsteadOfLooping) {
    QByteArray rows;
    for (int i = 0; i < 300; ++i)
        rows += QStringLiteral("{\"ID\":\"%1\",\"SURNAME\":\"Name%1\"}\n").arg(1000 + i).toUtf8();
    ASSERT_EQ(dbf({QStringLiteral("append"), file}, rows).exitCode, 0);
    DbfRun indexed =
        dbf({QStringLiteral("index"), file, QStringLiteral("--tag"), QStringLiteral("SURNAME"),
             QStringLiteral("--on"), QStringLiteral("UPPER(SURNAME)")});
    ASSERT_EQ(indexed.exitCode, 0) << indexed.err;
    const auto cdx = dir / "T.CDX";
    const auto leaves = testsupport::cdxFirstTagLeaves(cdx, 10);
    ASSERT_GE(leaves.size(), 3u);
    testsupport::patchLe32(cdx, leaves[2] + 8, leaves[1]); // back to its left neighbour
    DbfRun run =
        dbf({QStringLiteral("dump"), file, QStringLiteral("--tag"), QStringLiteral("SURNAME")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("index damaged"), std::string::npos) << run.err;
    EXPECT_LT(run.out.size(), 302u * 200) << "rows repeated";
}

} // namespace
