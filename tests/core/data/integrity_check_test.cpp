/*
 * Runs IntegrityCheck over small client and test tables with known faults. It checks what the
 * check counts, reports and, when told to mark, flags as deleted: clients without an identifier
 * and tests whose client is missing, deleted or unidentified. Each check opens its own TDM, runs
 * the action and closes it again, and rows() then rereads the tables through a cursor that shows
 * deleted rows. Further tests cover a row locked elsewhere, a failed disk write, purging marked
 * rows with the Reindexer, and a mass of orphans that is marked only after separate confirmation.
 */
#include "core/data/integrity_check.h"
#include "core/data/reindex.h"

#include "tests/core/data/data_fixture.h"
#include "tests/support/foreign_lock.h"
#include "xbase/os_file.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zentora;

namespace {

// id goes to ID and name to SURNAME for a client or TESTER for a test; deleted marks the row after
// it is stored.
struct Row {
    const char* id;
    const char* name; // surname of a client, a label of a test
    bool deleted = false;
};

// Keeps the last report of each phase as (done, total, errors so far), so a test sees the final
// totals.
class Progress : public IntegrityObserver {
public:
    void clientsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) override {
        clients = {done, total, counts.clientErrors};
    }
    void testsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) override {
        tests = {done, total, counts.testErrors};
    }
    std::tuple<qint64, qint64, int> clients, tests;
};

class Integrity : public ::testing::Test, public DataFolderFixture {
protected:
    void SetUp() override {
        // Clients: a sound one, one without identifier, a deleted one with tests, and two that
        // share an identifier of which only one is deleted.
        fill(TableId::Client, {{"SMI00001", "SMITH"},
                               {"", "NOID"},
                               {"JON00003", "JONES", true},
                               {"DUP00006", "DUPE-GONE", true},
                               {"DUP00006", "DUPE-LIVE"}});
        // Four of these tests are faulty: both JON00003 ones (one already marked), XXX99999 and
        // the one without identifier. DUP00006 passes because one client with it is live. Record
        // order matters: record 5 is the test of no client, which the lock test holds.
        fill(TableId::Test, {{"SMI00001", "smith 1"},
                             {"SMI00001", "smith 2"},
                             {"JON00003", "of a deleted client"},
                             {"JON00003", "already marked", true},
                             {"XXX99999", "of no client"},
                             {"", "without identifier"},
                             {"DUP00006", "of the live duplicate"}});
    }

    // Appends through a cursor without full commit. Each row is posted live first and only then
    // marked deleted when asked.
    void fill(TableId id, const std::vector<Row>& rows) {
        DataTable t(id, QStringLiteral("setup"));
        t.setFolder(folder());
        t.setFullCommit(false);
        t.open();
        const QString label =
            id == TableId::Client ? QStringLiteral("SURNAME") : QStringLiteral("TESTER");
        for (const Row& row : rows) {
            t.append();
            t.setText(QStringLiteral("ID"), QString::fromLatin1(row.id));
            t.setText(label, QString::fromLatin1(row.name));
            if (id == TableId::Test)
                t.setDate(QStringLiteral("DATETEST"), QDate(2024, 3, 1));
            t.post();
            if (row.deleted)
                t.deleteRecord();
        }
        t.close();
    }

    // Labels of the rows of a table in record order, "*" before the deleted ones.
    QStringList rows(TableId id) {
        DataTable t(id, QStringLiteral("check"));
        t.setFolder(folder());
        t.open();
        // Deleted rows are shown so they can be listed with their '*'.
        t.setShowDeleted(true);
        QStringList out;
        const QString label =
            id == TableId::Client ? QStringLiteral("SURNAME") : QStringLiteral("TESTER");
        for (t.first(); !t.eof(); t.next())
            out << (t.isDeleted() ? QStringLiteral("*") : QString()) + t.text(label).trimmed();
        return out;
    }

    // Runs one full check in a module of its own and closes it, so the tables are shut before
    // rows() reopens them. RestoreBrowsing must put the client table back on its NAME tag. The
    // run's findings are kept for the test to inspect.
    IntegrityCounts check(bool mark, Progress* progress = nullptr) {
        TDM dm(settings, prompter);
        EXPECT_TRUE(dm.mOpenDbf());
        IntegrityCheck action(dm);
        Progress quiet;
        // Without a caller's observer, a local one takes the progress reports.
        EXPECT_TRUE(action.run(mark, progress ? *progress : quiet).isDone());
        findings = action.findings();
        action.RestoreBrowsing();
        EXPECT_EQ(dm.TableClient.activeTag(), QStringLiteral("NAME"));
        dm.mCloseDbf();
        return action.counts();
    }

    std::vector<IntegrityFinding> findings;
};

} // namespace

TEST_F(Integrity, MarksClientsWithoutIdentifierAndOrphanTests) {
    // A report alone changes nothing.
    const auto before = std::make_pair(rows(TableId::Client), rows(TableId::Test));
    // With mark false the check only reports: both tables must read the same before and after.
    IntegrityCounts seen = check(false);
    EXPECT_EQ(std::make_pair(rows(TableId::Client), rows(TableId::Test)), before);
    EXPECT_EQ(seen.clientErrors, 1);
    EXPECT_EQ(seen.testErrors, 4);

    Progress progress;
    const IntegrityCounts counts = check(true, &progress);
    // clients and tests count every row scanned, deleted ones included: 5 and 7.
    EXPECT_EQ(counts.clients, 5);
    EXPECT_EQ(counts.tests, 7);
    EXPECT_EQ(counts.clientErrors, 1);
    EXPECT_EQ(counts.testErrors, 4);
    EXPECT_EQ(counts.clientLockErrors + counts.testLockErrors, 0);
    // Each phase's last report has done equal to total, with the final error count.
    EXPECT_EQ(progress.clients, std::make_tuple(qint64(5), qint64(5), 1));
    EXPECT_EQ(progress.tests, std::make_tuple(qint64(7), qint64(7), 4));
    EXPECT_EQ(
        rows(TableId::Client),
        (QStringList{QStringLiteral("SMITH"), QStringLiteral("*NOID"), QStringLiteral("*JONES"),
                     QStringLiteral("*DUPE-GONE"), QStringLiteral("DUPE-LIVE")}));
    EXPECT_EQ(
        rows(TableId::Test),
        (QStringList{QStringLiteral("smith 1"), QStringLiteral("smith 2"),
                     QStringLiteral("*of a deleted client"), QStringLiteral("*already marked"),
                     QStringLiteral("*of no client"), QStringLiteral("*without identifier"),
                     QStringLiteral("of the live duplicate")}));
    std::vector<IntegrityFinding::Reason> reasons;
    for (const auto& f : findings)
        reasons.push_back(f.reason);
    using R = IntegrityFinding::Reason;
    // Tests come in identifier order: the empty one first.
    EXPECT_EQ(reasons, (std::vector<R>{R::ClientWithoutId, R::TestWithoutId, R::DeletedClient,
                                       R::DeletedClient, R::MissingClient}));

    // Marked rows are found and counted again by a second check.
    const IntegrityCounts again = check(true);
    EXPECT_EQ(again.clientErrors, 1);
    EXPECT_EQ(again.testErrors, 4);
}

TEST_F(Integrity, RowHeldByAnotherWorkstationIsALockError) {
    // Record 5 is held by a lock from outside this module. The check still counts it among the 4
    // test errors but cannot mark it, so it adds one lock error and its finding has lockError set
    // and marked false.
    testsupport::ForeignLock other(folder(), TableId::Test, 5); // the test of no client
    ASSERT_TRUE(other.locked());
    const IntegrityCounts counts = check(true);
    EXPECT_EQ(counts.testErrors, 4);
    EXPECT_EQ(counts.testLockErrors, 1);
    EXPECT_EQ(rows(TableId::Test).at(4), QStringLiteral("of no client"));
    const auto held =
        std::find_if(findings.begin(), findings.end(), [](const auto& f) { return f.lockError; });
    ASSERT_NE(held, findings.end());
    EXPECT_EQ(held->recno, 5u);
    EXPECT_FALSE(held->marked);
}

TEST_F(Integrity, PurgeAfterTheCheckRemovesExactlyTheMarkedRows) {
    // The Reindexer, run over every index code LoadIndexVar lists, drops the rows the check
    // marked. Only the live rows stay, and a fresh report-only check finds no error.
    check(true);
    ReindexObserver quiet;
    DataTable scratch(TableId::Client, QStringLiteral("xTable"));
    QSet<QString> all;
    for (const auto& entry : LoadIndexVar())
        all.insert(entry.code);
    ASSERT_EQ(Reindexer(folder(), scratch, quiet).StartProcess(all, all),
              Reindexer::Outcome::Completed);
    EXPECT_EQ(rows(TableId::Client),
              (QStringList{QStringLiteral("SMITH"), QStringLiteral("DUPE-LIVE")}));
    EXPECT_EQ(rows(TableId::Test),
              (QStringList{QStringLiteral("smith 1"), QStringLiteral("smith 2"),
                           QStringLiteral("of the live duplicate")}));
    const IntegrityCounts after = check(false);
    EXPECT_FALSE(after.anyError());
}

TEST_F(Integrity, AWriteThatFailsStopsTheCheckWithItsReason) {
    TDM dm(settings, prompter);
    ASSERT_TRUE(dm.mOpenDbf());
    IntegrityCheck action(dm);
    IntegrityObserver quiet;
    xbase::os::failNthWriteForTesting(1); // the first deleted mark meets a full disk
    // run stops with a failed outcome carrying a message. The write failure is reset straight
    // after run, before closing writes anything.
    const ActionOutcome outcome = action.run(true, quiet);
    xbase::os::failNthWriteForTesting(0);
    EXPECT_TRUE(outcome.isFailed());
    EXPECT_FALSE(outcome.message.isEmpty());
    dm.mCloseDbf();
    // The client without identifier, second in record order, is still live.
    EXPECT_EQ(rows(TableId::Client).at(1), QStringLiteral("NOID")); // not marked
}

// Orphans past a tenth of the tests (and at least a few) look like a damaged table: nothing is
// marked until the user confirms it separately. (A few are marked at once: see above.)
TEST_F(Integrity, AMassOfOrphansIsReportedAndMarkedOnlyWhenConfirmed) {
    // Twenty more tests with an identifier of no client give 27 tests and 24 orphans: the 4 faulty
    // ones plus these 20.
    fill(TableId::Test, std::vector<Row>(20, Row{"GONE0001", "lost"}));
    const QStringList before = rows(TableId::Test);
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "confirmed" : "not confirmed");
        TDM dm(settings, prompter);
        ASSERT_TRUE(dm.mOpenDbf());
        IntegrityCheck action(dm);
        IntegrityObserver quiet;
        // The third argument says whether the user confirmed. Unconfirmed, the run is refused with
        // a message naming the file and the counts, and no row changes. Confirmed, the orphans are
        // marked and the sound tests stay live.
        const ActionOutcome outcome = action.run(true, quiet, confirmed);
        dm.mCloseDbf();
        EXPECT_EQ(action.counts().testErrors, 24);
        if (!confirmed) {
            EXPECT_TRUE(outcome.isRefused());
            EXPECT_TRUE(outcome.message.contains(QStringLiteral("Z_TEST.DBF (24 of 27 tests")))
                << outcome.message.toStdString();
            EXPECT_EQ(rows(TableId::Test), before);
        } else {
            EXPECT_TRUE(outcome.isDone());
            EXPECT_EQ(rows(TableId::Test).count(QStringLiteral("*lost")), 20);
            EXPECT_EQ(rows(TableId::Test).first(), QStringLiteral("smith 1"));
        }
    }
    // The first argument is the orphans, the second the total. More than a tenth is needed, so 10
    // of 100 passes and 11 of 100 trips, and 4 of 4 is too few to count.
    EXPECT_FALSE(LooksLikeMassDamage(4, 4));
    EXPECT_FALSE(LooksLikeMassDamage(10, 100));
    EXPECT_TRUE(LooksLikeMassDamage(11, 100));
}
