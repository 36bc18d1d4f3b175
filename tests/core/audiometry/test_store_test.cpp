/*
 * Exercises the test-record store on real data files from the fixture's folder. OpenTestDraft
 * fills a TestDraft for adding, changing or viewing a client's test. SaveTestDraft encodes a
 * threshold set into the draft and then appends or overwrites the stored row. AbandonTestDraft
 * gives up a change. Each case names a setup, the expected ActionOutcome kind and message, and
 * checks on the World afterwards. Locks held by a second workstation are simulated with
 * ForeignLock, and failed writes are forced through xbase::os.
 */
#include "core/app/clock.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_store.h"
#include "xbase/os_file.h"

#include "tests/core/data/data_fixture.h"
#include "tests/support/action_cases.h"
#include "tests/support/foreign_lock.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace zentora;
using testsupport::ForeignLock;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;
using Kind = ActionOutcome::Kind;

// With the client born on 1 Jan 1970, this date makes the expected age of a new test 54.
const QDate kToday(2024, 6, 3);
const QString kClientId = QStringLiteral("SMI00001");

// A client SMITH born 1970 with one stored test, TableClient and TableTest on them.
struct World : DataFolderFixture {
    // Sets up one client and one test dated 2020 with tester "OLD", and keeps that test's record
    // number so cases can lock or read it.
    World() {
        settings.DefSite = QStringLiteral("MAIN");
        dm.mOpenDbf();
        DataTable& c = dm.TableClient;
        c.append();
        c.setText(cf::ID, kClientId);
        c.setText(cf::SURNAME, QStringLiteral("SMITH"));
        c.setText(cf::SEX, QStringLiteral("M"));
        c.setText(cf::GROUP, QStringLiteral("NIGHTS"));
        c.setDate(cf::DOB, QDate(1970, 1, 1));
        c.post();
        DataTable& t = dm.TableTest;
        t.append();
        t.setText(tf::ID, kClientId);
        t.setDate(tf::DATETEST, QDate(2020, 2, 2));
        t.setText(tf::TESTER, QStringLiteral("OLD"));
        t.setText(tf::AIR, newThresholdsText());
        t.setText(tf::BONE, newThresholdsText());
        t.post();
        test = t.recNo();
    }
    // Passes 0 on teardown to clear any write failure a case armed, since that setting lives in
    // xbase::os rather than in the World.
    ~World() { xbase::os::failNthWriteForTesting(0); }

    EntryRequest request(EntryMode mode) const { return {mode, kClientId, {}, {}}; }
    void holdElsewhere(quint32 recno) {
        foreign = std::make_unique<ForeignLock>(folder(), TableId::Test, recno);
        ASSERT_TRUE(foreign->locked());
    }
    // Drops this World's own foreign lock first so it cannot be mistaken for the store's. The
    // result is true when a fresh outside lock on the record cannot be taken.
    bool heldHere(quint32 recno) {
        foreign.reset();
        return !ForeignLock(folder(), TableId::Test, recno).locked();
    }
    // Moves TableTest to the record as a side effect, which is why the change failure case cancels
    // before calling it.
    QString stored(quint32 recno, const QString& field) {
        dm.TableTest.goTo(recno);
        return dm.TableTest.text(field).trimmed();
    }

    // The settings and prompter belong to the fixture base, which is constructed before this
    // member, so dm receives them ready.
    TDM dm{settings, prompter};
    FixedClock clock{kToday};
    quint32 test = 0;
    TestDraft draft;
    std::unique_ptr<ForeignLock> foreign;
};

using Case = testsupport::ActionCase<World>;

void RunCases(const std::vector<Case>& cases, const std::function<ActionOutcome(World&)>& action) {
    testsupport::RunActionCases(cases, action);
}

ActionOutcome Open(World& w, EntryMode mode) {
    return OpenTestDraft(w.dm, w.prompter, w.clock, w.settings, w.request(mode), w.draft);
}

ActionOutcome Save(World& w) {
    ThresholdSet set;
    DecodeTest(w.draft.row, set);
    // Changes one slot, left-ear 1000 Hz air, so each save case can tell a stored threshold set
    // from a new row's dashes.
    set.air[slotIndex(Ear::Left, F1000)] = QStringLiteral(" 40");
    return SaveTestDraft(w.dm, w.prompter, w.clock, w.draft, set, lossSettingsFrom(w.settings),
                         lastLossDetail());
}

} // namespace

TEST(TestStore, OpenDraft) {
    RunCases(
        {
            {"add: a new test with the client's and the settings' defaults",
             {},
             Kind::Done,
             {},
             [](World& w) {
                 EXPECT_EQ(w.draft.mode, EntryMode::Add);
                 const TestRow& row = w.draft.row;
                 EXPECT_EQ(row.text(tf::ID), kClientId);
                 EXPECT_EQ(row.date(tf::DATETEST), kToday);
                 EXPECT_EQ(row.text(tf::GROUP), QStringLiteral("NIGHTS"));
                 EXPECT_EQ(row.text(tf::SITE), QStringLiteral("MAIN"));
                 EXPECT_EQ(row.text(tf::AGE).trimmed(), QStringLiteral("54"));
                 EXPECT_EQ(w.draft.sex.trimmed(), QStringLiteral("M"));
                 // Opening for Add writes nothing. The new test exists only in the draft until it
                 // is saved.
                 EXPECT_EQ(w.dm.TableTest.recordCount(), 1u); // nothing stored yet
             }},
        },
        [](World& w) { return Open(w, EntryMode::Add); });
    RunCases(
        {
            {"change, free row: read and locked",
             {},
             Kind::Done,
             {},
             [](World& w) {
                 EXPECT_EQ(w.draft.mode, EntryMode::Change);
                 EXPECT_EQ(w.draft.row.text(tf::TESTER).trimmed(), QStringLiteral("OLD"));
                 EXPECT_TRUE(w.heldHere(w.test));
             }},
            {"change, row locked by another workstation: shown read-only",
             [](World& w) { w.holdElsewhere(w.test); }, Kind::Refused, TestLockedMessage(),
             [](World& w) {
                 EXPECT_EQ(w.draft.mode, EntryMode::View);
                 EXPECT_EQ(w.draft.row.date(tf::DATETEST), QDate(2020, 2, 2));
             }},
            {"test file not open",
             [](World& w) { w.dm.TableTest.close(); },
             Kind::Failed,
             {},
             [](World& w) { EXPECT_EQ(w.draft.mode, EntryMode::View); }},
        },
        [](World& w) { return Open(w, EntryMode::Change); });
}

TEST(TestStore, SaveDraft) {
    const auto opened = [](EntryMode mode) {
        return [mode](World& w) { ASSERT_FALSE(Open(w, mode).isFailed()); };
    };
    RunCases(
        {
            {"add: appended with its calculations, no lock left",
             opened(EntryMode::Add),
             Kind::Done,
             {},
             [](World& w) {
                 ASSERT_EQ(w.dm.TableTest.recordCount(), 2u);
                 EXPECT_EQ(w.stored(2, tf::ID), kClientId);
                 // The new test is record 2, and its left 1000 Hz air slot starts at character 3 ×
                 // F1000 of AIR. AIRNORM_L being filled shows the save also stored its
                 // calculations.
                 EXPECT_EQ(w.stored(2, tf::AIR).mid(3 * F1000, 3), QStringLiteral(" 40"));
                 EXPECT_FALSE(w.stored(2, tf::AIRNORM_L).isEmpty());
                 EXPECT_FALSE(w.heldHere(2));
             }},
            {"add, free field: no averages",
             [](World& w) {
                 ASSERT_TRUE(Open(w, EntryMode::Add).isDone());
                 w.draft.row.setText(tf::FREEF, QStringLiteral("F"));
             },
             Kind::Done,
             {},
             [](World& w) {
                 EXPECT_EQ(w.stored(2, tf::FAHLL), QStringLiteral("---"));
                 EXPECT_EQ(w.stored(2, tf::FAHLR), QStringLiteral("---"));
             }},
            {"add while another workstation holds the whole file: nothing appended",
             [](World& w) {
                 ASSERT_TRUE(Open(w, EntryMode::Add).isDone());
                 // A whole-file lock held elsewhere blocks the append, so the save fails with only
                 // the original test in the table.
                 w.foreign = std::make_unique<ForeignLock>(w.folder(), TableId::Test,
                                                           ForeignLock::kWholeFile);
                 ASSERT_TRUE(w.foreign->locked());
             },
             Kind::Failed,
             {},
             [](World& w) {
                 w.foreign.reset();
                 w.dm.TableTest.first();
                 EXPECT_EQ(w.dm.TableTest.countInScope(), 1);
             }},
            {"add, post failing: no blank test left behind",
             [](World& w) {
                 ASSERT_TRUE(Open(w, EntryMode::Add).isDone());
                 // Arming the second write to fail lets the append start but breaks the post. The
                 // check shows no blank test is left behind.
                 xbase::os::failNthWriteForTesting(2);
             },
             Kind::Failed,
             {},
             [](World& w) {
                 w.dm.TableTest.first();
                 EXPECT_EQ(w.dm.TableTest.countInScope(), 1);
             }},
            {"change: written over the row, lock released",
             [](World& w) {
                 ASSERT_TRUE(Open(w, EntryMode::Change).isDone());
                 w.draft.row.setText(tf::TESTER, QStringLiteral("NEW"));
             },
             Kind::Done,
             {},
             [](World& w) {
                 EXPECT_EQ(w.stored(w.test, tf::TESTER), QStringLiteral("NEW"));
                 EXPECT_EQ(w.dm.TableTest.recordCount(), 1u);
                 EXPECT_FALSE(w.heldHere(w.test));
             }},
            {"change, post failing: stored test unchanged and still ours",
             [](World& w) {
                 ASSERT_TRUE(Open(w, EntryMode::Change).isDone());
                 w.draft.row.setText(tf::TESTER, QStringLiteral("NEW"));
                 // With the first write failing, the changed test stays locked by this
                 // workstation. The table is cancelled before reading back so the stored tester
                 // can be compared.
                 xbase::os::failNthWriteForTesting(1);
             },
             Kind::Failed,
             {},
             [](World& w) {
                 EXPECT_TRUE(w.heldHere(w.test));
                 w.dm.TableTest.cancel();
                 EXPECT_EQ(w.stored(w.test, tf::TESTER), QStringLiteral("OLD"));
             }},
            {"view saves nothing",
             opened(EntryMode::View),
             Kind::Refused,
             {},
             [](World& w) { EXPECT_EQ(w.stored(w.test, tf::TESTER), QStringLiteral("OLD")); }},
        },
        Save);
}

// Abandoning after an edit releases the lock and leaves the stored test as it was, with tester
// still "OLD".
TEST(TestStore, AbandonReleasesAChangedTest) {
    World w;
    ASSERT_TRUE(Open(w, EntryMode::Change).isDone());
    w.draft.row.setText(tf::TESTER, QStringLiteral("NEW"));
    AbandonTestDraft(w.dm, w.draft);
    EXPECT_FALSE(w.heldHere(w.test));
    EXPECT_EQ(w.stored(w.test, tf::TESTER), QStringLiteral("OLD"));
}
