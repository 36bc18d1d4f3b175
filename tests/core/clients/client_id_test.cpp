/*
 * Checks how client identifiers are formed and allocated against a client folder.
 * ClientIdCandidate is tested alone; the fixture tests call AllocateClientId, which reads a
 * counter kept in the system table, probes upward past identifiers already posted, and writes the
 * number it used back. They also cover what happens when the counter wraps, when another
 * workstation holds the counter records, and when the system table is empty.
 */
#include "core/clients/client_id.h"

#include "tests/core/clients/clients_fixture.h"
#include "tests/core/clients/record_lock_holder.h"

using namespace zentora;

// The identifier is the surname's first three letters in upper case, padded with spaces when the
// surname is shorter, followed by the last five digits of the number. So 123456 gives 23456, and
// an empty surname gives three spaces.
TEST(ClientIdCandidate, PrefixAndFiveDigits) {
    struct Case {
        const char* surname;
        long long number;
        const char* id;
    } cases[] = {
        {"SMITH", 42, "SMI00042"},     {"smith", 42, "SMI00042"}, {"Li", 7, "LI 00007"},
        {"O", 1, "O  00001"},          {"", 5, "   00005"},       {"JONES", 99000, "JON99000"},
        {"JONES", 123456, "JON23456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClientIdCandidate(QString::fromUtf8(c.surname), c.number),
                  QString::fromUtf8(c.id))
            << c.surname << " " << c.number;
}

using ClientId = ClientsFixture;

TEST_F(ClientId, FreshFolderCountsFromOne) {
    auto first = AllocateClientId(dm, QStringLiteral("SMITH"));
    EXPECT_EQ(first.id, QStringLiteral("SMI00001"));
    EXPECT_TRUE(first.counterWritten);
    // The counter lives in the first system record and now holds the number just used.
    EXPECT_EQ(counter(1), 1.0);
    EXPECT_EQ(AllocateClientId(dm, QStringLiteral("Brown")).id, QStringLiteral("BRO00002"));
    EXPECT_EQ(counter(1), 2.0);
    // The second system record is only a fallback and stays untouched while the first can be
    // written.
    EXPECT_EQ(counter(2), 0.0);
}

// Numbers already posted (a deleted-marked client included) are stepped over, and the counter
// records the number used.
TEST_F(ClientId, ProbeStepsOverTakenNumbers) {
    setCounter(1, 41);
    addClient(QStringLiteral("SMI00042"), QStringLiteral("SMITH"));
    // The true flag adds this row as deleted-marked, yet its number 43 still counts as taken.
    addClient(QStringLiteral("SMI00043"), QStringLiteral("SMITHERS"), {}, true);
    addClient(QStringLiteral("JON00044"), QStringLiteral("JONES"));
    // The counter is at 41, so the probe tries 42 and 43, both posted under other identifiers, and
    // settles on 44. Numbers are taken across all prefixes, since JON00044 does not block SMI00044
    // here.
    const auto a = AllocateClientId(dm, QStringLiteral("Smith"));
    EXPECT_EQ(a.id, QStringLiteral("SMI00044"));
    EXPECT_EQ(a.number, 44);
    EXPECT_EQ(counter(1), 44.0);
}

TEST_F(ClientId, PastNinetyNineThousandStartsAgainAtOne) {
    setCounter(1, 99000);
    addClient(QStringLiteral("SMI00001"), QStringLiteral("SMITH"));
    // From 99000 the next number would be 99001, which is past the limit, so numbering restarts at
    // 1. Number 1 is already posted, so 2 is used.
    EXPECT_EQ(AllocateClientId(dm, QStringLiteral("SMITH")).id, QStringLiteral("SMI00002"));
    EXPECT_EQ(counter(1), 2.0);
    setCounter(1, 98999);
    // From 98999 the next number is 99000, which is still allowed, so no wrap happens.
    EXPECT_EQ(AllocateClientId(dm, QStringLiteral("SMITH")).id, QStringLiteral("SMI99000"));
}

// The list that follows the surname stays where it was.
TEST_F(ClientId, LeavesTheFindCursorAlone) {
    addClient(QStringLiteral("AAA00001"), QStringLiteral("AARON"));
    addClient(QStringLiteral("ZZZ00002"), QStringLiteral("ZULU"));
    // The Find cursor's index and record are saved here so they can be compared after allocation.
    dm.TableFind.setActiveTag(QStringLiteral("NAME"));
    dm.TableFind.seek(QStringLiteral("ZULU"), true);
    const quint32 at = dm.TableFind.recNo();
    AllocateClientId(dm, QStringLiteral("ZULU"));
    EXPECT_EQ(dm.TableFind.activeTag(), QStringLiteral("NAME"));
    EXPECT_EQ(dm.TableFind.recNo(), at);
}

TEST_F(ClientId, LockedCounterFallsBackToTheNextRecord) {
    setCounter(1, 10);
    setCounter(2, 500);
    // The holder locks system record 1 the way a second workstation would, so the allocator cannot
    // write to it.
    RecordLockHolder other;
    ASSERT_TRUE(other.start(folder(), QStringLiteral("system"), {QStringLiteral("1")}));
    const auto a = AllocateClientId(dm, QStringLiteral("SMITH"));
    // The number still follows record 1's value of 10, not record 2's 500. Only the place the
    // result is written moves.
    EXPECT_EQ(a.id, QStringLiteral("SMI00011"));
    EXPECT_TRUE(a.counterWritten);
    other.release();
    EXPECT_EQ(counter(1), 10.0);
    // The fallback record receives 11, and its old 500 is overwritten.
    EXPECT_EQ(counter(2), 11.0);
}

TEST_F(ClientId, BothCounterRecordsLockedStillGivesAnIdentifier) {
    setCounter(1, 10);
    RecordLockHolder other;
    ASSERT_TRUE(other.start(folder(), QStringLiteral("system"),
                            {QStringLiteral("1"), QStringLiteral("2")}));
    const auto a = AllocateClientId(dm, QStringLiteral("SMITH"));
    EXPECT_EQ(a.id, QStringLiteral("SMI00011"));
    // With both records locked, an identifier is still returned, but counterWritten reports that
    // nothing was stored. Neither counter changes.
    EXPECT_FALSE(a.counterWritten);
    other.release();
    EXPECT_EQ(counter(1), 10.0);
    EXPECT_EQ(counter(2), 0.0);
}

// A system table without records gets its counter record.
TEST_F(ClientId, EmptySystemTableGetsACounterRecord) {
    dm.TableSystem.first();
    // Each row is marked deleted while the loop walks the table. Hiding deleted rows afterwards
    // leaves the table with no visible records.
    while (!dm.TableSystem.eof()) {
        dm.TableSystem.deleteRecord();
        dm.TableSystem.next();
    }
    dm.TableSystem.setShowDeleted(false);
    const auto a = AllocateClientId(dm, QStringLiteral("SMITH"));
    EXPECT_EQ(a.id, QStringLiteral("SMI00001"));
    EXPECT_TRUE(a.counterWritten);
    // The allocator had to add a counter record itself, and the test expects three physical
    // records once it has done so.
    EXPECT_EQ(dm.TableSystem.recordCount(), 3u);
}
