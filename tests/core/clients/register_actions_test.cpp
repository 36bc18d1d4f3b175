// Record actions of the lookup lists, the test move and the untag run, on real tables with
// another process holding locks where a case needs one.
#include "core/app/clock.h"
#include "core/app/ini_file.h"
#include "core/clients/client_actions.h"
#include "core/clients/data_entry_rules.h"
#include "core/clients/lookup_lists.h"
#include "core/clients/switch_test.h"
#include "core/clients/untag_clients.h"
#include "xbase/os_file.h"

#include "tests/core/data/data_fixture.h"
#include "tests/support/foreign_lock.h"

#include <QFile>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace zentora;
using testsupport::ForeignLock;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;
using Kind = ActionOutcome::Kind;

// A data folder with an open data module, a fixed clock and an optional lock held from outside
// this process. Each test builds its own World, so the cases share no rows or locks.
struct World : DataFolderFixture {
    World() {
        // Points the system settings file into the temporary folder, so the defaults test writes
        // and rereads a file inside the folder.
        settings.SystemFilePath = folder() + QStringLiteral("/ZENTORA.sys");
        dm.mOpenDbf();
    }
    // Clears any armed write failure, so a case that ended before its own reset cannot fail writes
    // in the next World.
    ~World() { xbase::os::failNthWriteForTesting(0); }

    quint32 addClient(const QString& id, const QString& surname, const QString& name, int tag = 0) {
        DataTable& t = dm.TableClient;
        t.append();
        t.setText(cf::ID, id);
        t.setText(cf::SURNAME, surname);
        t.setText(cf::NAME, name);
        // TAG is stored as a number here; the untag tests read it back through TagNumber.
        t.setNumber(cf::TAG, tag);
        t.post();
        return t.recNo();
    }
    quint32 addTest(const QString& id, const QDate& date) {
        DataTable& t = dm.TableTest;
        t.append();
        t.setText(tf::ID, id);
        t.setDate(tf::DATETEST, date);
        // Every test gets the same BINAURAL value, so the move test can check that the moved row
        // kept its data.
        t.setText(tf::BINAURAL, QStringLiteral("12.5"));
        t.post();
        return t.recNo();
    }
    quint32 addLookup(LookupKind kind, const QString& name, const QString& active) {
        DataTable& t = LookupTable(dm, kind);
        t.append();
        // The key field differs by kind and comes from LookupShapeFor. ACTIVE takes "Y" or "N".
        t.setText(LookupShapeFor(kind).keyField, name);
        t.setText(QStringLiteral("ACTIVE"), active);
        t.post();
        return t.recNo();
    }
    // Dates of one client's tests in the order the test lists show them.
    std::vector<QDate> testDates(const QString& clientId) {
        // The scope on the ID tag limits the walk to this client's tests. The order is index
        // order, which the move tests expect to be by date.
        const TestScope scope = TestScopeFor(clientId);
        DataTable& t = dm.TableTest;
        t.setActiveTag(tags::test::ID);
        t.setScope(scope.top, scope.bottom);
        std::vector<QDate> dates;
        for (t.first(); !t.eof(); t.next())
            dates.push_back(t.date(tf::DATETEST));
        return dates;
    }
    qint64 testCount(const QString& clientId) {
        const TestScope scope = TestScopeFor(clientId);
        dm.TableTest.setActiveTag(tags::test::ID);
        dm.TableTest.setScope(scope.top, scope.bottom);
        // Counts within the same scope that testDates uses.
        return dm.TableTest.countInScope();
    }
    void holdElsewhere(TableId table, quint32 recno) {
        // The lock lives in foreign until it is reset. The ASSERT only ends this helper, not the
        // calling test.
        foreign = std::make_unique<ForeignLock>(folder(), table, recno);
        ASSERT_TRUE(foreign->locked());
    }
    // Whether this process still holds a lock on the record.
    bool heldHere(TableId table, quint32 recno) {
        // Drops the outside lock first, so the probe below tests only this process's lock. The
        // probe fails to lock when this process still holds the record. For example, after a
        // failed save the recall row stays held, so heldHere returns true.
        foreign.reset();
        return !ForeignLock(folder(), table, recno).locked();
    }

    TDM dm{settings, prompter};
    FixedClock clock{QDate(2024, 6, 3)};
    std::unique_ptr<ForeignLock> foreign;
};

// A failure's text comes from the failing write, so only its presence is checked. Any other
// outcome must carry exactly the given message, which is empty by default.
void ExpectOutcome(const ActionOutcome& outcome, Kind kind, const QString& message = {}) {
    EXPECT_EQ(outcome.kind, kind) << outcome.message.toStdString();
    if (kind == Kind::Failed)
        EXPECT_FALSE(outcome.message.isEmpty());
    else
        EXPECT_EQ(outcome.message, message);
}

} // namespace

// ---- lookup lists

TEST(LookupLists, SearchFindsANameTypedWithoutItsFlagLetter) {
    World w;
    DataTable& sites = w.dm.TableSite;
    const quint32 bondi = w.addLookup(LookupKind::Sites, QStringLiteral("BONDI"), "Y");
    // Stored with ACTIVE "N", yet the cases find it from its name alone.
    const quint32 oldMill = w.addLookup(LookupKind::Sites, QStringLiteral("OLD MILL"), "N");
    const quint32 noosa = w.addLookup(LookupKind::Sites, QStringLiteral("NOOSA"), "Y");
    // The cases show the search supplying the flag letter itself: a name is found whether it is
    // active or not, and a typed flag letter is still honoured.
    sites.setActiveTag(tags::site::SITE);
    struct Case {
        const char* typed;
        quint32 found; // 0: not found, position kept
    } cases[] = {
        {"bon", bondi},      // active, lower case typed
        {" old m", oldMill}, // inactive only
        {"NOO", noosa},      // an active name beginning with N is not mistaken for an inactive one
        {"NBONDI", 0},       // no inactive BONDI and no name "NBONDI"
        {"YNOOSA", noosa},   // the flag letter typed by hand still works
        {"ZZ", 0},           {"   ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts on BONDI, so a miss can be seen to leave the cursor where it was.
        sites.goTo(bondi);
        const bool found = SeekLookupName(sites, QString::fromLatin1(c.typed));
        EXPECT_EQ(found, c.found != 0);
        EXPECT_EQ(sites.recNo(), c.found ? c.found : bondi);
    }
}

TEST(LookupLists, AddReachesTheTableOnlyOnSave) {
    World w;
    DataTable& sites = w.dm.TableSite;
    LookupDraft draft;
    // Starting an add only fills the draft row with defaults: ACTIVE "Y", SPARE1 "N" and TAG -1.
    // The table stays empty.
    ExpectOutcome(StartLookupAdd(w.dm, w.prompter, w.clock, LookupKind::Sites, draft), Kind::Done);
    EXPECT_EQ(sites.recordCount(), 0u);
    EXPECT_EQ(draft.row.text(QStringLiteral("ACTIVE")), QStringLiteral("Y"));
    EXPECT_EQ(draft.row.text(fields::site::SPARE1), QStringLiteral("N"));
    EXPECT_EQ(draft.row.number(QStringLiteral("TAG")), -1);

    // Cancelled: nothing written.
    AbandonLookupDraft(w.dm, draft);
    EXPECT_EQ(sites.recordCount(), 0u);

    // The outcome of this second start is not checked; the save below covers it.
    StartLookupAdd(w.dm, w.prompter, w.clock, LookupKind::Sites, draft);
    draft.row.setText(fields::site::SITE, QStringLiteral("BONDI"));
    draft.row.setText(fields::site::SITE_ID, QStringLiteral("B1"));
    ExpectOutcome(SaveLookupDraft(w.dm, w.prompter, w.clock, draft), Kind::Done);
    ASSERT_EQ(sites.recordCount(), 1u);
    sites.goTo(1);
    EXPECT_EQ(sites.text(fields::site::SITE).trimmed(), QStringLiteral("BONDI"));
    EXPECT_EQ(sites.number(QStringLiteral("TAG")), -1); // a new site shows no picture
    EXPECT_EQ(sites.text(fields::site::SPARE1), QStringLiteral("N"));
    // After the save, the draft remembers the record it wrote and is no longer editing.
    EXPECT_EQ(draft.recno, 1u);
    EXPECT_FALSE(draft.editing());
}

// A group saved without a name is accepted and stored with a blank name.
TEST(LookupLists, EmptyGroupNameIsStoredEmpty) {
    World w;
    LookupDraft draft;
    StartLookupAdd(w.dm, w.prompter, w.clock, LookupKind::Groups, draft);
    draft.row.setText(fields::group::COMMENT, QStringLiteral("No name given"));
    ExpectOutcome(SaveLookupDraft(w.dm, w.prompter, w.clock, draft), Kind::Done);
    w.dm.TableGroup.goTo(1);
    EXPECT_EQ(w.dm.TableGroup.text(fields::group::GROUP).trimmed(), QString());
    EXPECT_EQ(w.dm.TableGroup.text(fields::group::COMMENT).trimmed(),
              QStringLiteral("No name given"));
}

TEST(LookupLists, EditLocksTheRowUntilSaveOrCancel) {
    struct Case {
        const char* name;
        bool heldElsewhere;
        int failWrite; // 0: none
        bool save;
        Kind kind;
        QString stored; // REASON afterwards
        bool heldAfter; // still locked by this process afterwards
    };
    // "Post failing" arms the first write to fail. The old value stays on disk and the row stays
    // locked here, so the user can save again.
    const Case cases[] = {
        {"free row saved", false, 0, true, Kind::Done, QStringLiteral("HEARING CHANGE"), false},
        {"free row cancelled", false, 0, false, Kind::Done, QStringLiteral("NOISE"), false},
        {"row held elsewhere", true, 0, true, Kind::Refused, QStringLiteral("NOISE"), false},
        {"post failing keeps it for another try", false, 1, true, Kind::Failed,
         QStringLiteral("NOISE"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        const quint32 row = w.addLookup(LookupKind::RecallReasons, QStringLiteral("NOISE"), "Y");
        DataTable& recalls = w.dm.TableRecall;
        recalls.goTo(row);
        // The outside lock is taken before the edit starts, so StartLookupEdit meets a held row.
        if (c.heldElsewhere)
            w.holdElsewhere(TableId::Recall, row);
        LookupDraft draft;
        const ActionOutcome started =
            StartLookupEdit(w.dm, w.prompter, w.clock, LookupKind::RecallReasons, draft);
        if (c.heldElsewhere) {
            ExpectOutcome(started, Kind::Refused, LockedByAnotherUserMessage());
            // A refused start leaves the draft not editing, so there is nothing to save or
            // abandon.
            EXPECT_FALSE(draft.editing());
        } else {
            ExpectOutcome(started, Kind::Done);
            EXPECT_EQ(draft.row.text(fields::recall::REASON), QStringLiteral("NOISE"));
            draft.row.setText(fields::recall::REASON, QStringLiteral("HEARING CHANGE"));
            if (c.save) {
                // The failure is armed only around the save and cleared at once, so the reread and
                // the lock probe below can write and lock normally.
                xbase::os::failNthWriteForTesting(c.failWrite);
                ExpectOutcome(SaveLookupDraft(w.dm, w.prompter, w.clock, draft), c.kind);
                xbase::os::failNthWriteForTesting(0);
            } else {
                AbandonLookupDraft(w.dm, draft);
            }
        }
        recalls.goTo(row);
        EXPECT_EQ(recalls.text(fields::recall::REASON).trimmed(), c.stored);
        EXPECT_EQ(w.heldHere(TableId::Recall, row), c.heldAfter);
    }
}

TEST(LookupLists, FailedAddLeavesNoBlankRow) {
    World w;
    LookupDraft draft;
    StartLookupAdd(w.dm, w.prompter, w.clock, LookupKind::Testers, draft);
    draft.row.setText(fields::tester::NAME, QStringLiteral("PAT"));
    // Fails the save's second write. Whatever rows the save had made by then must end up deleted.
    // With no rows at all, the loop passes trivially.
    xbase::os::failNthWriteForTesting(2);
    ExpectOutcome(SaveLookupDraft(w.dm, w.prompter, w.clock, draft), Kind::Failed);
    xbase::os::failNthWriteForTesting(0);
    DataTable& testers = w.dm.TableTester;
    for (quint32 r = 1; r <= testers.recordCount(); ++r) {
        testers.goTo(r);
        EXPECT_TRUE(testers.isDeleted()) << "a blank tester row stayed live";
    }
}

TEST(LookupLists, InactiveRecallReasonsListBeforeActiveOnes) {
    World w;
    w.addLookup(LookupKind::RecallReasons, QStringLiteral("ANNUAL"), "Y");
    w.addLookup(LookupKind::RecallReasons, QStringLiteral("ZONE CHANGE"), "N");
    DataTable& recalls = w.dm.TableRecall;
    // The order seen here puts the "N" row before the "Y" row against the alphabet, so inactive
    // reasons come first. Clearing the scope walks every row.
    recalls.setActiveTag(tags::recall::REASON);
    recalls.clearScope();
    QStringList order;
    for (recalls.first(); !recalls.eof(); recalls.next())
        order << recalls.text(fields::recall::REASON).trimmed();
    EXPECT_EQ(order, (QStringList{QStringLiteral("ZONE CHANGE"), QStringLiteral("ANNUAL")}));
    // The client window's list keeps to the active ones.
    recalls.setScope(QStringLiteral("Y"), QStringLiteral("Y"));
    EXPECT_EQ(recalls.countInScope(), 1);
}

TEST(LookupLists, DefaultsGoToTheSharedSettingsFile) {
    World w;
    const quint32 row = w.addLookup(LookupKind::Testers, QStringLiteral("PAT LEE"), "Y");
    DataTable& testers = w.dm.TableTester;
    testers.goTo(row);
    testers.edit();
    testers.setText(fields::tester::TITLE, QStringLiteral("Audiologist"));
    testers.setText(fields::tester::APPRO_NO, QStringLiteral("A12"));
    testers.post();
    // Reads the default from the current tester row: name, title and approval number.
    const LookupDefault tester = LookupDefaultOf(LookupKind::Testers, testers);
    EXPECT_EQ(tester, (LookupDefault{QStringLiteral("PAT LEE"), QStringLiteral("Audiologist"),
                                     QStringLiteral("A12")}));
    SetLookupDefault(LookupKind::Testers, w.settings, tester);
    SetLookupDefault(LookupKind::Groups, w.settings, {QStringLiteral("NIGHT"), {}, {}});
    SetLookupDefault(LookupKind::Sites, w.settings,
                     {QStringLiteral("BONDI"), QStringLiteral("B1"), {}});
    // Only the testers' save is called, yet groups and sites come back too. One save writes every
    // kind's default to the shared system file.
    ASSERT_TRUE(SaveLookupDefaultFile(LookupKind::Testers, w.settings));
    // Fresh settings loaded from the same path, so the values come from the file and not from
    // memory.
    Settings reread;
    InitSettingsDefaults(reread, w.folder());
    ASSERT_TRUE(LoadSystemSettings(reread, w.settings.SystemFilePath));
    EXPECT_EQ(CurrentLookupDefault(LookupKind::Testers, reread), tester);
    EXPECT_EQ(CurrentLookupDefault(LookupKind::Groups, reread).key, QStringLiteral("NIGHT"));
    EXPECT_EQ(CurrentLookupDefault(LookupKind::Sites, reread),
              (LookupDefault{QStringLiteral("BONDI"), QStringLiteral("B1"), {}}));
    // No default was set for recall reasons, so an empty default comes back.
    EXPECT_EQ(CurrentLookupDefault(LookupKind::RecallReasons, reread), LookupDefault{});
}

// ---- moving a test

namespace {

// SMITH (three tests) received one of JONES's two tests by mistake; LEE has no identifier.
struct MoveWorld : World {
    // Positions three cursors for the move: the test on JONES's 2022 test, the main client cursor
    // on JONES, and a second client cursor on SMITH as the receiver. All rows are added first,
    // because appending moves the cursors.
    MoveWorld() {
        jones =
            addClient(QStringLiteral("JON00001"), QStringLiteral("JONES"), QStringLiteral("AL"));
        smith =
            addClient(QStringLiteral("SMI00002"), QStringLiteral("SMITH"), QStringLiteral("BO"));
        lee = addClient(QString(), QStringLiteral("LEE"), QStringLiteral("CY"));
        addTest(QStringLiteral("SMI00002"), QDate(2020, 1, 1));
        addTest(QStringLiteral("SMI00002"), QDate(2023, 1, 1));
        addTest(QStringLiteral("SMI00002"), QDate(2024, 1, 1));
        addTest(QStringLiteral("JON00001"), QDate(2019, 5, 5));
        moving = addTest(QStringLiteral("JON00001"), QDate(2022, 7, 7));
        receiving.setFolder(folder());
        receiving.open();
        receiving.goTo(smith);
        dm.TableClient.goTo(jones);
        dm.TableTest.goTo(moving);
    }
    // The date text is what the confirmation prompt quotes.
    ActionOutcome move() {
        return MoveTestToClient(
            dm, prompter, clock,
            {&dm.TableTest, &dm.TableClient, &receiving, QStringLiteral("07/07/2022")});
    }
    QString testOwner(quint32 recno) {
        // Clears any scope left by testDates, so goTo can reach the row whoever owns it.
        dm.TableTest.clearScope();
        dm.TableTest.goTo(recno);
        return dm.TableTest.text(tf::ID).trimmed();
    }

    // A second cursor on the client table, independent of dm.TableClient, so the source and
    // receiving clients can sit on different rows.
    DataTable receiving{TableId::Client, QStringLiteral("TableClient2")};
    quint32 jones = 0, smith = 0, lee = 0, moving = 0;
};

} // namespace

TEST(MoveTest, MovedTestListsUnderTheReceivingClientInDateOrder) {
    MoveWorld w;
    w.prompter.answer(PromptButton::Yes);
    ExpectOutcome(w.move(), Kind::Done);
    // The prompt names both clients with the given name first.
    EXPECT_EQ(w.prompter.shown.at(0).text,
              QStringLiteral("Move test performed on 07/07/2022\n\nFrom: AL JONES\n\n\nTo    : "
                             "BO SMITH\n"));
    // The 2022 test lands between SMITH's 2020 and 2023 tests, and JONES keeps only the 2019 one.
    EXPECT_EQ(w.testDates(QStringLiteral("SMI00002")),
              (std::vector<QDate>{QDate(2020, 1, 1), QDate(2022, 7, 7), QDate(2023, 1, 1),
                                  QDate(2024, 1, 1)}));
    EXPECT_EQ(w.testDates(QStringLiteral("JON00001")), (std::vector<QDate>{QDate(2019, 5, 5)}));
    EXPECT_EQ(w.testCount(QStringLiteral("SMI00002")), 4);
    // The test keeps what it was given; only its identifier changes.
    w.dm.TableTest.clearScope();
    w.dm.TableTest.goTo(w.moving);
    EXPECT_EQ(w.dm.TableTest.text(tf::BINAURAL).trimmed(), QStringLiteral("12.5"));
    // After a move, both the test row and the receiving client are unlocked.
    EXPECT_FALSE(w.heldHere(TableId::Test, w.moving));
    EXPECT_FALSE(w.heldHere(TableId::Client, w.smith));
}

TEST(MoveTest, RefusalsAndFailuresLeaveTheTestWhereItWas) {
    struct Case {
        const char* name;
        std::function<void(MoveWorld&)> arrange;
        Kind kind;
        QString message;
    };
    const std::vector<Case> cases = {
        {"the user answers No",
         [](MoveWorld& w) { w.prompter.answer(PromptButton::No); },
         Kind::Refused,
         {}},
        {"no test selected",
         [](MoveWorld& w) {
             // A scope of eight Z's matches no test here, so first() leaves the table at
             // end-of-file with no test selected.
             w.dm.TableTest.setActiveTag(tags::test::ID);
             w.dm.TableTest.setScope(QStringLiteral("ZZZZZZZZ"), QStringLiteral("ZZZZZZZZ"));
             w.dm.TableTest.first();
         },
         Kind::Refused, QStringLiteral("No Test to move")},
        {"receiving client without identifier",
         [](MoveWorld& w) {
             w.receiving.goTo(w.lee);
             w.prompter.answer(PromptButton::Yes);
         },
         Kind::Refused, BlankReceivingIdMessage()},
        {"identifier blanked by another workstation after the client was chosen",
         [](MoveWorld& w) {
             // Another cursor blanks SMITH's identifier after the receiver was chosen. The refusal
             // shows that the move sees the stored blank, not only what was read earlier.
             DataTable other(TableId::Client, QStringLiteral("other"));
             other.setFolder(w.folder());
             other.open();
             other.goTo(w.smith);
             other.edit();
             other.setText(cf::ID, QString());
             other.post();
             w.prompter.answer(PromptButton::Yes);
         },
         Kind::Refused, BlankReceivingIdMessage()},
        {"test row held elsewhere",
         [](MoveWorld& w) {
             w.holdElsewhere(TableId::Test, w.moving);
             w.prompter.answer(PromptButton::Yes);
         },
         Kind::Refused, SwitchLockedMessage()},
        {"receiving client held elsewhere",
         [](MoveWorld& w) {
             w.holdElsewhere(TableId::Client, w.smith);
             w.prompter.answer(PromptButton::Yes);
         },
         Kind::Refused, SwitchLockedMessage()},
        {"post failing",
         [](MoveWorld& w) {
             w.prompter.answer(PromptButton::Yes);
             // Fails the first write, after the user has said Yes.
             xbase::os::failNthWriteForTesting(1);
         },
         Kind::Failed,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveWorld w;
        c.arrange(w);
        // Taken before the move. With no test selected, there is no row whose lock could be
        // checked.
        const bool noTest = w.dm.TableTest.eof();
        ExpectOutcome(w.move(), c.kind, c.message);
        xbase::os::failNthWriteForTesting(0);
        // Whatever the refusal or failure, the test still belongs to JONES and the receiving
        // client is not left locked.
        EXPECT_EQ(w.testOwner(w.moving), QStringLiteral("JON00001"));
        if (!noTest) {
            EXPECT_FALSE(w.heldHere(TableId::Test, w.moving));
        }
        EXPECT_FALSE(w.heldHere(TableId::Client, w.smith));
    }
}

TEST(MoveTest, MovingToTheSameClientChangesNothing) {
    MoveWorld w;
    // Choosing JONES as the receiver still reports Done, and his two tests stay his.
    w.receiving.goTo(w.jones);
    w.prompter.answer(PromptButton::Yes);
    ExpectOutcome(w.move(), Kind::Done);
    EXPECT_EQ(w.testDates(QStringLiteral("JON00001")),
              (std::vector<QDate>{QDate(2019, 5, 5), QDate(2022, 7, 7)}));
}

TEST(MoveTest, ViewingHoldsTheTestOfTheUpperClientOnly) {
    MoveWorld w;
    // The current test belongs to JONES, so asking for SMITH's test is refused and nothing is
    // locked.
    ExpectOutcome(HoldTestForViewing(w.dm.TableTest, QStringLiteral("SMI00002")), Kind::Refused,
                  QStringLiteral("No Test to Edit"));
    EXPECT_FALSE(w.heldHere(TableId::Test, w.moving));
    w.dm.TableTest.goTo(w.moving);
    // For the owning client the row is locked here, and EndRecordEdit releases it.
    ExpectOutcome(HoldTestForViewing(w.dm.TableTest, QStringLiteral("JON00001")), Kind::Done);
    EXPECT_TRUE(w.heldHere(TableId::Test, w.moving));
    EndRecordEdit(w.dm.TableTest);
    EXPECT_FALSE(w.heldHere(TableId::Test, w.moving));
}

// ---- untagging

TEST(UntagClients, ClearsOneTagAndReportsRowsHeldElsewhere) {
    World w;
    const quint32 a = w.addClient(QStringLiteral("A1"), QStringLiteral("ADAMS"), {}, 3);
    const quint32 b = w.addClient(QStringLiteral("B1"), QStringLiteral("BROWN"), {}, 3);
    const quint32 c = w.addClient(QStringLiteral("C1"), QStringLiteral("CLARK"), {}, 5);
    const quint32 d = w.addClient(QStringLiteral("D1"), QStringLiteral("DAVIS"), {}, 3);
    // The client table in tag order: rewriting TAG must not make the walk skip a row.
    w.dm.TableClient.setActiveTag(tags::client::MTAG);
    // The walk starts from CLARK in the middle, and the cursor must end back on CLARK.
    w.dm.TableClient.goTo(c);
    w.holdElsewhere(TableId::Client, b);

    // Four rows are walked. ADAMS and DAVIS are untagged, BROWN is counted as held elsewhere, and
    // CLARK's tag 5 is left alone.
    const UntagResult result = UntagClients(w.dm, w.prompter, w.clock, 3);
    EXPECT_EQ(result.rows, 4);
    EXPECT_EQ(result.untagged, 2);
    EXPECT_EQ(result.locked, 1);
    EXPECT_TRUE(result.failure.isEmpty());
    EXPECT_EQ(w.dm.TableClient.recNo(), c);
    EXPECT_EQ(UntagResultText(result),
              QStringLiteral("Number untagged: 2\n1 more held by another workstation were left "
                             "tagged; run it again later."));
    w.foreign.reset();
    // BROWN keeps tag 3 because it could not be locked, and CLARK keeps tag 5.
    const std::pair<quint32, int> expected[] = {{a, 0}, {b, 3}, {c, 5}, {d, 0}};
    for (const auto& [recno, tag] : expected) {
        w.dm.TableClient.goTo(recno);
        EXPECT_EQ(TagNumber(w.dm.TableClient.text(cf::TAG)), tag) << recno;
    }
    // Untagging does not leave this process holding locks on the rows it rewrote.
    EXPECT_FALSE(w.heldHere(TableId::Client, a));
}

TEST(UntagClients, NoTagCountsUntaggedClientsAndWritesNothing) {
    World w;
    w.addClient(QStringLiteral("A1"), QStringLiteral("ADAMS"), {}, 0);
    w.addClient(QStringLiteral("B1"), QStringLiteral("BROWN"), {}, 2);
    // A row appended without TAG holds blanks there: it counts as tag 0.
    DataTable raw(TableId::Client, QStringLiteral("raw"));
    raw.setFolder(w.folder());
    raw.open();
    raw.append();
    raw.setText(cf::SURNAME, QStringLiteral("CLARK"));
    raw.post();
    raw.close();
    const QByteArray before = [&] {
        QFile f(w.dm.TableClient.filePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // With tag 0, the run counts ADAMS and the blank-tag row (two) but rewrites nothing, as the
    // unchanged file bytes show.
    const UntagResult result = UntagClients(w.dm, w.prompter, w.clock, 0);
    EXPECT_EQ(result.untagged, 2);
    QFile after(w.dm.TableClient.filePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST(UntagClients, GaugeMovesEveryTenthRowThenToTheEnd) {
    World w;
    QStringList surnames;
    for (int i = 0; i < 25; ++i)
        surnames << QStringLiteral("C%1").arg(i);
    // The rows are added while the module is closed, and the module is reopened before the run.
    w.dm.mCloseDbf();
    w.addClients(surnames);
    w.dm.mOpenDbf();
    std::vector<int> gauge;
    // 25 rows with a report every tenth row: 0/25 = 0, 10/25 = 40 and 20/25 = 80, then 100 at the
    // end.
    UntagClients(w.dm, w.prompter, w.clock, 4, [&](int percent) { gauge.push_back(percent); });
    EXPECT_EQ(gauge, (std::vector<int>{0, 40, 80, 100}));
    // An empty table only ends the gauge.
    World empty;
    gauge.clear();
    // An empty table walks no rows and reports only 100.
    EXPECT_EQ(UntagClients(empty.dm, empty.prompter, empty.clock, 4,
                           [&](int percent) { gauge.push_back(percent); })
                  .rows,
              0);
    EXPECT_EQ(gauge, (std::vector<int>{100}));
}
