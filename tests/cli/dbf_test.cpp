/*
 * Checks the dbf subcommands of zentoractl end to end on real table files: create, append, dump,
 * set, delete, eval, pack, info, index and seek. A fixture builds a two-record table with one
 * field of each kind. Each test runs the program as a child process and compares either its exact
 * standard output (one JSON object per line) or its exit code and error text. Where they are
 * installed, a Python dbf module and Perl's XBase::Index also read the files to confirm the memo
 * layout and the tag order; the tests skip when these readers are absent.
 */
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <sstream>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the run times out.
struct DbfRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Every call puts the dbf subcommand in front of args. The input is written to standard input and
// the channel is closed before the wait of up to 30 seconds.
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
    // This relies on dir being built first, which its earlier declaration guarantees, because
    // members are initialized in declaration order.
    QString file = QString::fromStdString((dir / "T.DBF").string());

    void SetUp() override {
        // Seven fields, one per kind letter: character, date, numeric of width 5 with one decimal,
        // logical, memo, and B.
        DbfRun created = dbf({QStringLiteral("create"), file, QStringLiteral("--fields"),
                              QStringLiteral("ID C 4, SURNAME C 10, DOB D, NBTEST N 5 1, OK L, "
                                             "NOTES M, PIC B")});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        // The first line sets every field, while the second sets only ID and SURNAME, so the dump
        // test can show how unset fields read back.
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
    // Character fields come back padded to their width: A1 gets two spaces to fill ID's 4, and
    // smith gets five to fill SURNAME's 10. Unset date, memo and B fields read as empty strings,
    // and unset numeric and logical fields read as null.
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
    // Delete only marks the record; the record stays in the file until pack.
    EXPECT_EQ(dbf({QStringLiteral("delete"), file, QStringLiteral("1")}).out,
              "{\"_recno\":1,\"_deleted\":true}\n");
    // Without --deleted the dump skips the marked record 1, so the output starts at record 2.
    EXPECT_EQ(dbf({QStringLiteral("dump"), file}).out.substr(0, 12), "{\"_recno\":2,");
    DbfRun filtered = dbf({QStringLiteral("dump"), file, QStringLiteral("--deleted"),
                           QStringLiteral("--filter"), QStringLiteral("UPPER(SURNAME)=\"SMITH\"")});
    // With --deleted, record 1 could have been listed, so its absence shows that the filter alone
    // excluded it.
    EXPECT_EQ(filtered.out.find("\"_recno\":1"), std::string::npos);
    EXPECT_NE(filtered.out.find("\"NBTEST\":7,\"OK\":false"), std::string::npos);
    // Eval also visits the deleted record. STR(NBTEST,4) right-aligns the number in four columns
    // and rounds 2.5 to 3, so record 1 prints A1, its two pad spaces, three spaces and 3. Record 2
    // prints the 7 stored by set.
    EXPECT_EQ(dbf({QStringLiteral("eval"), file, QStringLiteral("UPPER(ID)+STR(NBTEST,4)")}).out,
              "1\tA1     3\n2\tA2     7\n");
    // Pack drops the one marked record and leaves one record.
    EXPECT_EQ(dbf({QStringLiteral("pack"), file}).out, "{\"records\":1,\"removed\":1}\n");
    EXPECT_NE(dbf({QStringLiteral("info"), file}).out.find("\"records\":1,"), std::string::npos);
}

TEST_F(ZentoractlDbf, BadInputIsReportedAndChangesNothing) {
    struct Case {
        QStringList args;
        QByteArray input;
        const char* message;
    };
    // The first append case has a valid line before the bad one, and the unchanged dump after the
    // loop shows that the whole input is refused, not just the bad line. 123456 needs six digits
    // but NBTEST has width 5. Record 9 lies past the two records in the table. A date needs eight
    // digits, as in 19700131.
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
    // The dump is compared with the one taken before the loop, which shows that no failing command
    // changed the table.
    EXPECT_EQ(dbf({QStringLiteral("dump"), file}).out, before);
}

// A program other than ours, run to its end; empty output when it cannot start.
std::string runOther(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // A timeout or a nonzero exit also yields empty output, so callers cannot tell a failure from
    // a program that printed nothing.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

// The record numbers of a dump, in the order it printed them.
std::vector<int> dumpedRecnos(const std::string& out) {
    std::vector<int> recnos;
    const std::string marker = "\"_recno\":";
    // std::stoi reads the digits right after the marker and stops at the following comma. The next
    // search starts one character past the last match. The Perl walk below prints the same marker,
    // so its output parses the same way.
    for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
        recnos.push_back(std::stoi(out.substr(at + marker.size())));
    return recnos;
}

TEST(ZentoractlDbfCreate, MemoBlockSizeIsTakenAndOtherToolsReadTheMemos) {
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "M.DBF").string());
    // --memo-block sets the block size of the memo file to 512.
    DbfRun created = dbf({QStringLiteral("create"), file, QStringLiteral("--fields"),
                          QStringLiteral("ID C 4, NOTES M"), QStringLiteral("--memo-block"),
                          QStringLiteral("512")});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    // Longer than one block, with a character outside ASCII.
    const std::string notes = std::string(700, 'x') + "\xc3\xa9nd";
    ASSERT_EQ(dbf({QStringLiteral("append"), file},
                  QByteArray::fromStdString("{\"ID\":\"A1\",\"NOTES\":\"" + notes + "\"}\n"))
                  .exitCode,
              0);
    // The memo file takes the table's base name with the FPT extension.
    QFile memo(QString::fromStdString((dir / "M.FPT").string()));
    ASSERT_TRUE(memo.open(QIODevice::ReadOnly));
    const QByteArray head = memo.read(8);
    // Bytes 6 and 7 of the memo header hold the block size with the high byte first, so the bytes
    // 0x02 and 0x00 give 512.
    EXPECT_EQ((static_cast<unsigned char>(head[6]) << 8) | static_cast<unsigned char>(head[7]),
              512);
    // The note is longer than one 512-byte block, so it takes two blocks after the header's block,
    // making 1536 bytes in all.
    EXPECT_EQ(memo.size(), 512 * 3); // the header, then the memo in two blocks

    // The checks on the memo file above still run when this skip is taken.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "Debian's python3 is not installed";
    // The script prints the stripped ID, the block size the module read from the header, and the
    // memo text, joined by bars and encoded as UTF-8. A match shows that the other reader finds
    // the same block size and decodes the non-ASCII character.
    const std::string read = runOther(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import dbf, sys\n"
                        "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n"
                        "r = t[0]\n"
                        "sys.stdout.buffer.write(('%s|%d|%s' % (r.id.strip(), t._meta.memo_size, "
                        "r.notes)).encode('utf-8'))"),
         file});
    EXPECT_EQ(read, "A1|512|" + notes);
}

// Keys typed on the command line are UTF-8; the table's keys are Windows-1252.
TEST(ZentoractlDbfKeys, NonAsciiKeysSeekExactSoftAndScoped) {
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "K.DBF").string());
    ASSERT_EQ(dbf({QStringLiteral("create"), file, QStringLiteral("--fields"),
                   QStringLiteral("SURNAME C 12")})
                  .exitCode,
              0);
    // Record numbers 1 to 6.
    ASSERT_EQ(dbf({QStringLiteral("append"), file},
                  "{\"SURNAME\":\"ZED\"}\n{\"SURNAME\":\"M\xc3\x9cLLER\"}\n"
                  "{\"SURNAME\":\"\xc3\x96ZT\xc3\x9cRK\"}\n{\"SURNAME\":\"JOS\xc3\x89\"}\n"
                  "{\"SURNAME\":\"MULLER\"}\n{\"SURNAME\":\"OZ\"}\n")
                  .exitCode,
              0);
    // Builds the UPPER(SURNAME) tag that the seeks and the scoped dump below use.
    ASSERT_EQ(
        dbf({QStringLiteral("index"), file, QStringLiteral("--tag"), QStringLiteral("SURNAME"),
             QStringLiteral("--on"), QStringLiteral("UPPER(SURNAME)")})
            .exitCode,
        0);
    // An exact seek prints the record number or "not found". A soft seek lands on the next key in
    // tag order, or prints eof when no key follows.
    const struct {
        const char* key;
        bool soft;
        const char* out;
    } seeks[] = {
        {"M\xc3\x9cLLER", false, "2\n"},
        {"\xc3\x96ZT\xc3\x9cRK", false, "3\n"},
        {"JOS\xc3\x89", false, "4\n"},
        {"M\xc3\x9c", false, "2\n"},    // a partial key
        {"M\xc3\x9cLLES", true, "6\n"}, // after MÜLLER comes OZ
        {"\xc3\x96ZU", true, "eof\n"},  // after every key
        {"\xc3\x89", true, "3\n"},      // É sorts before Ö
        {"M\xc3\x9cLLES", false, "not found\n"},
    };
    for (const auto& c : seeks) {
        QStringList args = {QStringLiteral("seek"), file, QStringLiteral("--tag"),
                            QStringLiteral("SURNAME"), QString::fromUtf8(c.key)};
        if (c.soft)
            args << QStringLiteral("--soft");
        EXPECT_EQ(dbf(args).out, c.out) << c.key;
    }
    // The scope runs from record 4's key to record 2's key, both included. The expected 4, 5, 2
    // places record 5's MULLER between them, ahead of record 2.
    DbfRun scoped =
        dbf({QStringLiteral("dump"), file, QStringLiteral("--tag"), QStringLiteral("SURNAME"),
             QStringLiteral("--scope"), QString::fromUtf8("JOS\xc3\x89:M\xc3\x9cLLER")});
    ASSERT_EQ(scoped.exitCode, 0) << scoped.err;
    EXPECT_EQ(dumpedRecnos(scoped.out), (std::vector<int>{4, 5, 2}));
    // A key with characters that code page 1252 cannot hold is refused with exit 1 instead of
    // being looked up.
    DbfRun unheld =
        dbf({QStringLiteral("seek"), file, QStringLiteral("--tag"), QStringLiteral("SURNAME"),
             QString::fromUtf8("\xc5\x81\xc3\xb3"
                               "d\xc5\xba")});
    EXPECT_EQ(unheld.exitCode, 1);
    EXPECT_NE(unheld.err.find("key: the text has characters code page 1252 cannot hold"),
              std::string::npos)
        << unheld.err;
}

// A tag sorted in another program's collation is walked in its stored order; seeking and
// scoping on it stay refused, as its order is unknown here.
TEST(ZentoractlDbfKeys, ForeignCollationTagIsWalkedInStoredOrder) {
    // The test skips unless the shared fixture files are present.
    ZENTORA_REQUIRE_FIXTURES();
    const auto folder = testsupport::fixturesDir() / "xbase" / "vfpx-samples" / "coverage";
    const QString table = QString::fromStdString((folder / "SavedCovLog.dbf").string());
    const QString index = QString::fromStdString((folder / "SavedCovLog.cdx").string());
    const std::string perlWalk =
        "$i = XBase::Index->new($ARGV[0], tag => $ARGV[1], type => \"C\") or die; "
        "$i->prepare_select; while (my ($k, $r) = $i->fetch) { print \"\\\"_recno\\\":$r\\n\" }";
    // --deleted makes the walk include every record, which is 274 for each of the three tags.
    for (const char* tag : {"CODE", "SOURCE", "HITS"}) {
        DbfRun walked = dbf({QStringLiteral("dump"), table, QStringLiteral("--tag"),
                             QString::fromLatin1(tag), QStringLiteral("--deleted")});
        ASSERT_EQ(walked.exitCode, 0) << walked.err;
        const std::vector<int> ours = dumpedRecnos(walked.out);
        EXPECT_EQ(ours.size(), 274u) << tag;
        const std::string perl =
            runOther(QStringLiteral("perl"),
                     {QStringLiteral("-MXBase::Index"), QStringLiteral("-e"),
                      QString::fromStdString(perlWalk), index, QString::fromLatin1(tag)});
        // GTEST_SKIP returns from the test, so without Perl the refusal checks below are never
        // reached.
        if (perl.empty())
            GTEST_SKIP() << "Perl XBase::Index not installed";
        // Matching the record order of Perl's reader shows that the walk follows the stored key
        // order instead of sorting again.
        EXPECT_EQ(ours, dumpedRecnos(perl)) << tag;
    }
    // Both seeking and scoping depend on the collation's order, so both are expected to be refused
    // on the CODE tag.
    const QStringList refused[] = {
        {QStringLiteral("seek"), table, QStringLiteral("--tag"), QStringLiteral("CODE"),
         QStringLiteral("x")},
        {QStringLiteral("dump"), table, QStringLiteral("--tag"), QStringLiteral("CODE"),
         QStringLiteral("--scope"), QStringLiteral("x")},
    };
    for (const auto& args : refused) {
        DbfRun run = dbf(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("the PINYIN collation is not supported for seeking or checking"),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(ZentoractlDbf, DumpInTagOrderOverABrokenLeafChainFailsInsteadOfLooping) {
    QByteArray rows;
    // The 300 new rows plus the fixture's two make 302 records, enough for the tag to span at
    // least three leaves.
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
    // After the patch, the chain runs from the second leaf to the third and back to the second, so
    // a walk that only follows links would cycle forever.
    testsupport::patchLe32(cdx, leaves[2] + 8, leaves[1]); // back to its left neighbour
    DbfRun run =
        dbf({QStringLiteral("dump"), file, QStringLiteral("--tag"), QStringLiteral("SURNAME")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("index damaged"), std::string::npos) << run.err;
    // Each dumped row is well under 200 bytes, so output longer than 302 rows of 200 bytes could
    // only come from repeated rows.
    EXPECT_LT(run.out.size(), 302u * 200) << "rows repeated";
}

} // namespace
