/*
 * Tests client and test-record actions against a real data folder: giving identifiers, starting
 * edits, tagging, deleting tests, and the browser's edit, view, filter and status actions. World
 * sets up the folder, two clients and the identifier counter, and gives helpers to add rows, scope
 * the test table and probe record locks. A ForeignLock plays another workstation holding a record,
 * and failNthWriteForTesting makes a chosen write fail. Each action runs through a table of cases,
 * each naming a setup, the expected outcome kind and message, and a check of the tables and locks
 * left behind.
 */
#include "core/app/clock.h"
#include "core/app/passwords.h"
#include "core/clients/browse_rules.h"
#include "core/clients/client_actions.h"
#include "core/clients/data_entry_rules.h"
#include "xbase/os_file.h"

#include "tests/core/data/data_fixture.h"
#include "tests/support/action_cases.h"
#include "tests/support/foreign_lock.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace zentora;
using testsupport::ForeignLock;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;
using Kind = ActionOutcome::Kind;

// FixedClock holds today at this date, so "today's test" and the dates around it are fixed.
const QDate kToday(2024, 6, 3);

// A data folder with two clients and an open data module: LI ANN without an identifier (the
// current client) and SMITH with SMI00001; the identifier counter stands at 6.
struct World : DataFolderFixture {
    // The client and system tables are filled before the client row is chosen, so LI ends as the
    // current client.
    World() {
        dm.mOpenDbf();
        // The minimal cost applies to the passwords that the cases set with SetPassword.
        SetPasswordHashCost(PasswordHashCost::Minimal);
        li = addClient(QString(), QStringLiteral("LI"), QStringLiteral("ANN"));
        smith =
            addClient(QStringLiteral("SMI00001"), QStringLiteral("SMITH"), QStringLiteral("JO"));
        DataTable& system = dm.TableSystem;
        system.first();
        // The counter lives in the system table's first row. That row is created and named CLIENT
        // if the table is empty, and edited otherwise.
        if (system.eof()) {
            system.append();
            system.setText(fields::system::NAME, QStringLiteral("CLIENT"));
        } else {
            system.edit();
        }
        // With the counter at 6, the next identifier number handed out is 7.
        system.setNumber(fields::system::ID, 6);
        system.post();
        dm.TableClient.goTo(li);
    }
    // Passing 0 resets any write failure a case armed, so it cannot carry into a later World.
    ~World() { xbase::os::failNthWriteForTesting(0); }

    quint32 addClient(const QString& id, const QString& surname, const QString& name) {
        DataTable& t = dm.TableClient;
        t.append();
        t.setText(cf::ID, id);
        t.setText(cf::SURNAME, surname);
        t.setText(cf::NAME, name);
        t.post();
        // The record number lets cases and checks return to this row later.
        return t.recNo();
    }
    quint32 addTest(const QString& id, const QDate& date) {
        DataTable& t = dm.TableTest;
        t.append();
        t.setText(tf::ID, id);
        t.setDate(tf::DATETEST, date);
        t.post();
        return t.recNo();
    }
    // The test table as the data entry window shows it: one client's tests, on one of them.
    void showTest(const QString& clientId, quint32 recno) {
        // The scope keeps the ID-ordered test table to this client's tests. A recno of 0 moves to
        // the first one, or to end of file when there is none.
        const TestScope scope = TestScopeFor(clientId);
        dm.TableTest.setActiveTag(tags::test::ID);
        dm.TableTest.setScope(scope.top, scope.bottom);
        if (recno != 0)
            dm.TableTest.goTo(recno);
        else
            dm.TableTest.first();
    }
    void holdElsewhere(TableId table, quint32 recno) {
        // ASSERT_TRUE here returns only from this helper, so a lock that was not taken still lets
        // the case run.
        foreign = std::make_unique<ForeignLock>(folder(), table, recno);
        ASSERT_TRUE(foreign->locked());
    }
    // Whether this process still holds a lock on the record.
    bool heldHere(TableId table, quint32 recno) {
        // The foreign lock is dropped first; otherwise its own hold would make the probe below
        // fail. After this call, holdElsewhere no longer holds anything.
        foreign.reset();
        // If a fresh lock from outside cannot be taken, the lock must be held by this process.
        return !ForeignLock(folder(), table, recno).locked();
    }
    QString clientText(quint32 recno, const QString& field) {
        dm.TableClient.goTo(recno);
        // Fields are padded, so values are trimmed before comparison.
        return dm.TableClient.text(field).trimmed();
    }
    double counter() {
        dm.TableSystem.first();
        return dm.TableSystem.number(fields::system::ID);
    }

    TDM dm{settings, prompter};
    FixedClock clock{kToday};
    quint32 li = 0;
    quint32 smith = 0;
    std::unique_ptr<ForeignLock> foreign;
};

using Case = testsupport::ActionCase<World>;

// Each case names a setup, the expected outcome kind and message, and a check run after the
// action.
void RunCases(const std::vector<Case>& cases, const std::function<ActionOutcome(World&)>& action) {
    testsupport::RunActionCases(cases, action);
}

} // namespace

// The identifier is the first three surname characters, padded with a blank, followed by the
// counter plus one as five digits. For example, LI gives "LI 00007"; SMITH with number 1 would
// give "SMI00001".
TEST(ClientActions, GiveClientIdentifier) {
    const QString recordError = ClientRecordErrorMessage();
    RunCases(
        {
            {"free row: a short surname keeps its blank, the counter moves on",
             {},
             Kind::Done,
             {},
             [](World& w) {
                 EXPECT_EQ(w.clientText(w.li, cf::ID), QStringLiteral("LI 00007"));
                 EXPECT_EQ(w.counter(), 7);
                 EXPECT_FALSE(w.heldHere(TableId::Client, w.li));
             }},
            {"the number in use is skipped",
             [](World& w) {
                 // Taking "LI 00007" first makes the action pass over 7 and hand out 8.
                 w.addClient(QStringLiteral("LI 00007"), QStringLiteral("LIM"), {});
                 w.dm.TableClient.goTo(w.li);
             },
             Kind::Done,
             {},
             [](World& w) { EXPECT_EQ(w.clientText(w.li, cf::ID), QStringLiteral("LI 00008")); }},
            {"row locked by another workstation: no counter number is used up",
             [](World& w) { w.holdElsewhere(TableId::Client, w.li); }, Kind::Refused, recordError,
             [](World& w) {
                 // The client row is locked before the counter moves, so a refusal uses up no
                 // number.
                 EXPECT_EQ(w.counter(), 6);
                 EXPECT_EQ(w.clientText(w.li, cf::ID), QString());
             }},
            {"counter record held elsewhere: the client still gets its identifier",
             [](World& w) { w.holdElsewhere(TableId::System, 1); },
             Kind::Done,
             {},
             [](World& w) {
                 // A counter held elsewhere does not stop the identifier, but the counter itself
                 // stays at 6.
                 EXPECT_EQ(w.clientText(w.li, cf::ID), QStringLiteral("LI 00007"));
                 EXPECT_EQ(w.counter(), 6);
             }},
            {"counter write failing: the row is left as it was and unlocked",
             [](World&) { xbase::os::failNthWriteForTesting(1); },
             Kind::Failed,
             {},
             [](World& w) {
                 // With the first write, the counter's, failing, the row gets no identifier and
                 // both records are unlocked.
                 EXPECT_EQ(w.clientText(w.li, cf::ID), QString());
                 EXPECT_FALSE(w.heldHere(TableId::Client, w.li));
                 EXPECT_FALSE(w.heldHere(TableId::System, 1));
             }},
            {"post of the client row failing",
             [](World&) { xbase::os::failNthWriteForTesting(2); },
             Kind::Failed,
             {},
             [](World& w) {
                 // With the second write, the client row's post, failing, the identifier is not
                 // kept and the row is released.
                 EXPECT_EQ(w.clientText(w.li, cf::ID), QString());
                 EXPECT_FALSE(w.heldHere(TableId::Client, w.li));
             }},
            {"allocation failing gives a message instead of escaping",
             [](World& w) { w.dm.TableSystem.close(); },
             Kind::Failed,
             {},
             [](World& w) {
                 // With the system table closed, allocation cannot read the counter. The action
                 // reports Failed instead of throwing.
                 EXPECT_EQ(w.clientText(w.li, cf::ID), QString());
                 EXPECT_FALSE(w.heldHere(TableId::Client, w.li));
             }},
        },
        [](World& w) { return GiveClientIdentifier(w.dm, w.prompter, w.clock); });
}

TEST(ClientActions, StartTestEdit) {
    // Adds a SMITH test on the given date and shows it as the data entry window would.
    const auto onSmithTest = [](const QDate& date) {
        return [date](World& w) {
            w.showTest(QStringLiteral("SMI00001"), w.addTest(QStringLiteral("SMI00001"), date));
        };
    };
    // NedP "Y" turns on password protection with BOSS as the master password. The prompter answers
    // with the typed text, or closes the box when typed is empty.
    const auto withPasswords = [](const QDate& date, std::optional<QString> typed) {
        return [date, typed](World& w) {
            w.settings.NedP = QStringLiteral("Y");
            SetPassword(w.settings, PasswordKind::Master, QStringLiteral("BOSS"));
            w.prompter.answerPassword(typed);
            w.showTest(QStringLiteral("SMI00001"), w.addTest(QStringLiteral("SMI00001"), date));
        };
    };
    const auto lockedHere = [](World& w) {
        EXPECT_TRUE(w.heldHere(TableId::Test, w.dm.TableTest.recNo()));
    };
    const auto notLocked = [](World& w) {
        // With no test in view, recNo is 0 and there is no record lock to probe.
        if (w.dm.TableTest.recNo() != 0) {
            EXPECT_FALSE(w.heldHere(TableId::Test, w.dm.TableTest.recNo()));
        }
    };
    RunCases(
        {
            {"today's test opens at once", onSmithTest(kToday), Kind::Done, {}, lockedHere},
            {"another day without password protection",
             onSmithTest(kToday.addDays(-30)),
             Kind::Done,
             {},
             lockedHere},
            {"a later day needs the password too; the right one opens it",
             withPasswords(kToday.addDays(1), QStringLiteral("boss")),
             Kind::Done,
             {},
             [lockedHere](World& w) {
                 // The lower-case "boss" opens the test, so the password match ignores case, and
                 // exactly one prompt was shown.
                 EXPECT_EQ(w.prompter.passwordPrompts.size(), 1u);
                 lockedHere(w);
             }},
            {"password refused",
             withPasswords(kToday.addDays(-1), QStringLiteral("GUESS")),
             Kind::Refused,
             {},
             notLocked},
            {"password box closed",
             withPasswords(kToday.addDays(-1), std::nullopt),
             Kind::Refused,
             {},
             notLocked},
            {"today's test asks no password",
             withPasswords(kToday, std::nullopt),
             Kind::Done,
             {},
             [](World& w) { EXPECT_TRUE(w.prompter.passwordPrompts.empty()); }},
            {"row locked by another workstation",
             [onSmithTest](World& w) {
                 onSmithTest(kToday)(w);
                 w.holdElsewhere(TableId::Test, w.dm.TableTest.recNo());
             },
             Kind::Refused,
             LockedByAnotherUserMessage(),
             {}},
            {"a test of another client is not edited",
             [](World& w) {
                 // The action is asked about SMI00001, so a test belonging to another identifier
                 // is refused and left unlocked.
                 const quint32 recno = w.addTest(QStringLiteral("XYZ00001"), kToday);
                 w.showTest(QStringLiteral("XYZ00001"), recno);
             },
             Kind::Refused, QStringLiteral("No Test to Edit"), notLocked},
            {"no test in view",
             [](World& w) { w.showTest(QStringLiteral("SMI00001"), 0); },
             Kind::Refused,
             QStringLiteral("No test to edit!"),
             {}},
        },
        [](World& w) {
            // SMI00001 is passed in as the client the window shows, which each test in view must
            // belong to.
            return StartTestEdit(w.dm, w.prompter, w.clock, w.settings, QStringLiteral("SMI00001"));
        });
}

TEST(ClientActions, StartClientEdit) {
    // Starting a client edit takes the row's lock and keeps it until the edit ends.
    RunCases(
        {
            {"free row",
             {},
             Kind::Done,
             {},
             [](World& w) { EXPECT_TRUE(w.heldHere(TableId::Client, w.li)); }},
            {"row locked by another workstation",
             [](World& w) { w.holdElsewhere(TableId::Client, w.li); },
             Kind::Refused,
             LockedByAnotherUserMessage(),
             {}},
        },
        [](World& w) { return StartClientEdit(w.dm, w.prompter, w.clock); });
}

TEST(ClientActions, TagPanel) {
    const ClientTags tags{3, QStringLiteral("B")};
    const auto tagged = [tags](World& w) {
        // The tags are written and the row is released once the panel closes.
        EXPECT_EQ(CurrentClientTags(w.dm.TableClient), tags);
        EXPECT_FALSE(w.heldHere(TableId::Client, w.li));
    };
    const auto untouched = [](World& w) {
        w.dm.TableClient.goTo(w.li);
        EXPECT_EQ(CurrentClientTags(w.dm.TableClient), ClientTags{});
        EXPECT_FALSE(w.heldHere(TableId::Client, w.li));
    };
    RunCases(
        {
            {"free row", {}, Kind::Done, {}, tagged},
            {"row locked by another workstation",
             [](World& w) { w.holdElsewhere(TableId::Client, w.li); }, Kind::Refused,
             LockedByAnotherUserMessage(), untouched},
            {"post failing",
             [](World&) { xbase::os::failNthWriteForTesting(1); },
             Kind::Failed,
             {},
             untouched},
        },
        [tags](World& w) {
            // StartClientTagging opens and locks the row. A refused or failed start is returned as
            // it is, without writing.
            const ActionOutcome opened = StartClientTagging(w.dm, w.prompter, w.clock);
            if (!opened.isDone())
                return opened;
            // The panel is open: the row is ours until it closes.
            EXPECT_TRUE(w.dm.TableClient.isEditing());
            return WriteClientTags(w.dm, w.prompter, w.clock, tags);
        });

    World w;
    // Abandoning the panel releases the row without writing any tags.
    ASSERT_TRUE(StartClientTagging(w.dm, w.prompter, w.clock).isDone());
    AbandonClientTags(w.dm);
    untouched(w);
}

TEST(ClientActions, DeleteTest) {
    const auto sapPath = [](World& w) {
        // The check reads SAP.txt from the data folder.
        return QDir(w.folder()).filePath(QStringLiteral("SAP.txt"));
    };
    const auto onTest = [](bool sap, bool deleted) {
        return [sap, deleted](World& w) {
            // settings.SAP decides whether a deletion writes a line. MDPath is cleared for every
            // case.
            w.settings.SAP = sap;
            w.settings.MDPath.clear();
            w.dm.TableClient.goTo(w.smith);
            const quint32 recno = w.addTest(QStringLiteral("SMI00001"), kToday);
            if (deleted) {
                w.dm.TableTest.goTo(recno);
                // Deleting the record first makes DeleteTest find it already deleted, so the
                // action restores it.
                w.dm.TableTest.deleteRecord();
            }
            w.showTest(QStringLiteral("SMI00001"), recno);
            // The queued Yes answers the confirmation that DeleteTest asks.
            w.prompter.answer(PromptButton::Yes);
        };
    };
    const auto sapLines = [sapPath](World& w) {
        QFile file(sapPath(w));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    RunCases(
        {
            {"deleted, SAP on: one D line",
             onTest(true, false),
             Kind::Done,
             {},
             [sapLines](World& w) {
                 EXPECT_TRUE(w.dm.TableTest.isDeleted());
                 // A deletion writes one quoted line: "D", then the client's surname and name,
                 // ending in CR LF.
                 EXPECT_EQ(sapLines(w), QStringLiteral("\"D\",\"SMITH\",\"JO\"\r\n"));
             }},
            {"deleted, SAP off: no line",
             onTest(false, false),
             Kind::Done,
             {},
             [sapLines](World& w) {
                 EXPECT_TRUE(w.dm.TableTest.isDeleted());
                 EXPECT_EQ(sapLines(w), QString());
             }},
            {"undeleted: no line",
             onTest(true, true),
             Kind::Done,
             {},
             [sapLines](World& w) {
                 // Acting on a deleted test restores it and writes no SAP line.
                 EXPECT_FALSE(w.dm.TableTest.isDeleted());
                 EXPECT_EQ(sapLines(w), QString());
             }},
            {"answered No: nothing changes, no line",
             [onTest](World& w) {
                 onTest(true, false)(w);
                 // The Yes queued by the setup is cleared so that the confirmation gets No.
                 w.prompter.clear();
                 w.prompter.answer(PromptButton::No);
             },
             Kind::Refused,
             {},
             [sapLines](World& w) {
                 EXPECT_FALSE(w.dm.TableTest.isDeleted());
                 EXPECT_EQ(sapLines(w), QString());
             }},
            {"row locked by another workstation",
             [onTest](World& w) {
                 onTest(true, false)(w);
                 w.holdElsewhere(TableId::Test, w.dm.TableTest.recNo());
             },
             Kind::Refused, QStringLiteral("This Test is now locked,\ntry again later\n\n"),
             [sapLines](World& w) { EXPECT_EQ(sapLines(w), QString()); }},
            {"post failing",
             [onTest](World& w) {
                 onTest(true, false)(w);
                 xbase::os::failNthWriteForTesting(1);
             },
             Kind::Failed,
             {},
             [sapLines](World& w) {
                 // The same record is visited again before its deleted flag is read.
                 w.dm.TableTest.goTo(w.dm.TableTest.recNo());
                 EXPECT_FALSE(w.dm.TableTest.isDeleted());
                 EXPECT_EQ(sapLines(w), QString());
             }},
            {"SAP file cannot be created: the deletion stays",
             [onTest](World& w) {
                 onTest(true, false)(w);
                 // A folder named SAP.txt blocks the file from being created. The deletion is
                 // kept, but the outcome is Failed.
                 ASSERT_TRUE(QDir(w.folder()).mkdir(QStringLiteral("SAP.txt")));
             },
             Kind::Failed,
             {},
             [](World& w) { EXPECT_TRUE(w.dm.TableTest.isDeleted()); }},
            {"no test",
             [](World& w) { w.showTest(QStringLiteral("SMI00001"), 0); },
             Kind::Refused,
             QStringLiteral("No Test to delete !"),
             {}},
        },
        [](World& w) { return DeleteTest(w.dm, w.prompter, w.clock, w.settings); });
}

// ---- the browsers

namespace {

// The test table as the test browser shows it: every test in date order, on one of them.
void BrowseTests(World& w, quint32 recno) {
    // The date tag with no scope shows every client's tests, not just one client's.
    w.dm.TableTest.setActiveTag(tags::test::DATE);
    w.dm.TableTest.clearScope();
    w.dm.TableTest.goTo(recno);
}

} // namespace

TEST(BrowseRules, StartBrowsedTestEdit) {
    const auto onTest = [](const QString& id, const QDate& date) {
        // Adds a test for the given identifier and date and shows it in the browser.
        return [id, date](World& w) { BrowseTests(w, w.addTest(id, date)); };
    };
    const auto lockedHere = [](World& w) {
        EXPECT_TRUE(w.heldHere(TableId::Test, w.dm.TableTest.recNo()));
        // Starting the edit also moves the client table to the test's client.
        EXPECT_EQ(w.dm.TableClient.text(cf::ID), QStringLiteral("SMI00001"));
    };
    const auto notLocked = [](World& w) {
        EXPECT_FALSE(w.heldHere(TableId::Test, w.dm.TableTest.recNo()));
    };
    // A test with an empty identifier is refused as gone, rather than matched to LI, whose
    // identifier is also empty.
    RunCases(
        {
            {"today's test of a client",
             onTest(QStringLiteral("SMI00001"), kToday),
             Kind::Done,
             {},
             lockedHere},
            {"a test whose client is gone", onTest(QStringLiteral("GONE0001"), kToday),
             Kind::Refused, QStringLiteral("Employee does not exist anymore\n"), notLocked},
            {"a test without an identifier belongs to no client, not to LI without one",
             onTest(QString(), kToday), Kind::Refused, EmployeeGoneMessage(), notLocked},
            {"row locked by another workstation",
             [onTest](World& w) {
                 onTest(QStringLiteral("SMI00001"), kToday)(w);
                 w.holdElsewhere(TableId::Test, w.dm.TableTest.recNo());
             },
             Kind::Refused,
             LockedByAnotherUserMessage(),
             {}},
            {"password refused before anything else is asked",
             [](World& w) {
                 // The test is three days old and belongs to a gone client. A wrong password gives
                 // a refusal with no message, not the gone-client message, so the password is
                 // checked before the client is looked up.
                 w.settings.NedP = QStringLiteral("Y");
                 SetPassword(w.settings, PasswordKind::Master, QStringLiteral("BOSS"));
                 w.prompter.answerPassword(QStringLiteral("GUESS"));
                 BrowseTests(w, w.addTest(QStringLiteral("GONE0001"), kToday.addDays(-3)));
             },
             Kind::Refused,
             {},
             notLocked},
        },
        [](World& w) { return StartBrowsedTestEdit(w.dm, w.prompter, w.clock, w.settings); });
}

TEST(BrowseRules, ViewNeedsTheClientButNoLock) {
    World w;
    BrowseTests(w, w.addTest(QStringLiteral("GONE0001"), kToday));
    // Viewing a test still needs its client to exist.
    EXPECT_EQ(StartBrowsedTestView(w.dm, w.prompter, w.clock).message, EmployeeGoneMessage());
    const quint32 smithTest = w.addTest(QStringLiteral("SMI00001"), kToday);
    BrowseTests(w, smithTest);
    w.holdElsewhere(TableId::Test, smithTest);
    // A lock held elsewhere does not block viewing, because viewing takes no lock.
    EXPECT_TRUE(StartBrowsedTestView(w.dm, w.prompter, w.clock).isDone());
    // A view also moves the client table to the test's client.
    EXPECT_EQ(w.dm.TableClient.text(cf::SURNAME).trimmed(), QStringLiteral("SMITH"));
}

// The show choice is a condition in code: an ABNORMAL value that looks like expression text
// is only compared, and the date range works on DTOS keys.
TEST(BrowseRules, ShowChoiceAndDateRange) {
    World w;
    // Adds a SMITH test with the given date and ABNORMAL value, written through edit and post.
    const auto add = [&w](const QDate& date, const QString& abnormal) {
        const quint32 recno = w.addTest(QStringLiteral("SMI00001"), date);
        DataTable& t = w.dm.TableTest;
        t.goTo(recno);
        t.edit();
        t.setText(tf::ABNORMAL, abnormal);
        t.post();
    };
    add(QDate(2023, 1, 5), QStringLiteral("Y"));
    add(QDate(2023, 3, 9), QStringLiteral("N"));
    // A lone quote in ABNORMAL must be compared as data and not break the show condition.
    add(QDate(2024, 2, 1), QStringLiteral("\""));
    add(QDate(2024, 7, 1), QStringLiteral("Y"));
    DataTable& t = w.dm.TableTest;
    t.setActiveTag(tags::test::DATE);
    const auto dates = [&t] {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.date(tf::DATETEST).toString(Qt::ISODate);
        return out;
    };
    // An empty return means some test passes. Abnormal shows only the two "Y" tests.
    EXPECT_EQ(ApplyTestShowChoice(t, TestShowChoice::Abnormal), QString());
    EXPECT_EQ(dates(), (QStringList{QStringLiteral("2023-01-05"), QStringLiteral("2024-07-01")}));
    // Normal shows the "N" test and the quote test.
    EXPECT_EQ(ApplyTestShowChoice(t, TestShowChoice::Normal), QString());
    EXPECT_EQ(dates().size(), 2);

    // Range ends become eight-digit year-month-day keys.
    const auto range = TestDateRangeFor(QDate(2023, 2, 1), QDate(2024, 6, 30));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->fromKey, QStringLiteral("20230201"));
    ApplyTestDateRange(t, *range);
    // With Normal still chosen, the range keeps the two normal tests inside it.
    EXPECT_EQ(dates(), (QStringList{QStringLiteral("2023-03-09"), QStringLiteral("2024-02-01")}));
    // A range whose start follows its end lets nothing through.
    ApplyTestDateRange(t, *TestDateRangeFor(QDate(2024, 6, 30), QDate(2023, 2, 1)));
    EXPECT_TRUE(dates().isEmpty());
    // A missing date gives no range at all.
    EXPECT_FALSE(TestDateRangeFor(QDate(), QDate(2023, 2, 1)));

    // Reset keeps the choice and goes to the last passing test.
    ApplyTestDateRange(t, *TestDateRangeFor(QDate(2023, 1, 1), QDate(2023, 12, 31)));
    EXPECT_EQ(ApplyTestShowChoice(t, TestShowChoice::Abnormal), QString());
    // Clearing the range keeps the Abnormal choice and moves to the last passing test, 2024-07-01.
    ClearTestDateRange(t);
    EXPECT_EQ(t.date(tf::DATETEST), QDate(2024, 7, 1));
    EXPECT_EQ(dates().size(), 2);

    ApplyTestDateRange(t, *TestDateRangeFor(QDate(2023, 2, 1), QDate(2023, 12, 31)));
    // When nothing passes, the choice returns its message instead of an empty string.
    EXPECT_EQ(ApplyTestShowChoice(t, TestShowChoice::Abnormal),
              QStringLiteral("No abnormal Tests"));
    ApplyTestDateRange(t, *TestDateRangeFor(QDate(2023, 1, 1), QDate(2023, 1, 31)));
    EXPECT_EQ(ApplyTestShowChoice(t, TestShowChoice::Normal), QStringLiteral("No normal Tests"));
}

TEST(BrowseRules, StatusPanel) {
    const auto statusOf = [](World& w) { return w.clientText(w.smith, cf::STATUS); };
    RunCases(
        {
            {"the status is stored and the row released",
             [](World& w) {
                 w.dm.TableClient.goTo(w.smith);
                 // ClientInUseMessage is passed as the message that a refused start gives.
                 ASSERT_TRUE(
                     StartClientTagging(w.dm, w.prompter, w.clock, ClientInUseMessage()).isDone());
             },
             Kind::Done,
             {},
             [statusOf](World& w) {
                 // The status is written and the row is released after the write.
                 EXPECT_EQ(statusOf(w), QStringLiteral("Q"));
                 EXPECT_FALSE(w.heldHere(TableId::Client, w.smith));
             }},
        },
        [](World& w) { return WriteClientStatus(w.dm, w.prompter, w.clock, QStringLiteral("Q")); });
    World w;
    w.dm.TableClient.goTo(w.smith);
    w.holdElsewhere(TableId::Client, w.smith);
    // A lock held elsewhere refuses the start with the in-use message.
    EXPECT_EQ(StartClientTagging(w.dm, w.prompter, w.clock, ClientInUseMessage()).message,
              QStringLiteral("This records is in use, try again later"));
}
