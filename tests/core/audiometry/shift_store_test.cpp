/*
 * Tests the threshold-shift store through a Register fixture that creates a data folder with one
 * male client and saves audiometric tests by the same draft open-and-save path the test window
 * uses. Each save evaluates shifts against the ear's reference test for every rule in use. The
 * tests read the stored results back, change references and rules, and lock tables the way another
 * workstation would. They also run whole-register passes, including one killed by SIGKILL at each
 * write, and check that the results stay either the old set or the new one, with a sound index.
 * Pure evaluation (EvaluateClientShifts, ProposeReferences) is driven directly on histories built
 * in memory.
 */
#include "core/app/clock.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/shift_store.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_store.h"
#include "core/reports/shift_report.h"

#include "tests/core/data/data_fixture.h"
#include "tests/support/foreign_lock.h"
#include "xbase/os_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace zentora;
using testsupport::ForeignLock;

namespace {

namespace cf = fields::client;
// Client ID shared by the client record, every saved test and every test key built here.
const QString kId = QStringLiteral("SMI00001");

// SHA-256 of the whole file, or an empty array when the file cannot be opened.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A man born 1970 and the test window's save of tests typed for him.
struct Register : DataFolderFixture {
    // The user name is set first because rule saves and reference changes record it (the history
    // test expects "tester1"). The tables are opened, and then the client is appended, born
    // 1970-01-01.
    Register() {
        settings.UserName = QStringLiteral("tester1");
        dm.mOpenDbf();
        DataTable& c = dm.TableClient;
        c.append();
        c.setText(cf::ID, kId);
        c.setText(cf::SURNAME, QStringLiteral("SMITH"));
        c.setText(cf::SEX, QStringLiteral("M"));
        c.setDate(cf::DOB, QDate(1970, 1, 1));
        c.post();
    }

    // Saves a new test dated `date` with every left-ear air threshold at `left` dB except the
    // listed ones, the right ear at 10 dB.
    ActionOutcome saveTest(QDate date, int left, std::vector<std::pair<int, QString>> at = {}) {
        // The draft takes its date from this clock, which is how each saved test lands on `date`,
        // at 09:00.
        clock.set(date.startOfDay().addSecs(9 * 3600));
        TestDraft draft;
        const ActionOutcome opened =
            OpenTestDraft(dm, prompter, clock, settings, {EntryMode::Add, kId, {}, {}}, draft);
        EXPECT_TRUE(opened.isDone()) << opened.message.toStdString();
        ThresholdSet set;
        // Every air threshold is written as three-character text, right-justified, so 10 becomes "
        // 10", the stored fixed-width form.
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            set.setThreshold(Conduction::Air, Ear::Left, f,
                             QString::number(left).rightJustified(3, u' '));
            set.setThreshold(Conduction::Air, Ear::Right, f, QStringLiteral(" 10"));
        }
        // Overrides replace single left-ear entries by frequency in Hz, including the kNoResult
        // and kNoResponse marks.
        for (const auto& [hz, text] : at)
            set.setThreshold(Conduction::Air, Ear::Left, frequencyIndexOfHz(hz), text);
        // The save evaluates and stores shifts for the rules in use, so the results can be read
        // back at once.
        return SaveTestDraft(dm, prompter, clock, draft, set, lossSettingsFrom(settings),
                             lastLossDetail());
    }

    // `sequence` tells apart tests on one date; 1 is the first saved that day.
    std::vector<StoredShift> shiftsOf(QDate date, int sequence = 1) {
        return ShiftsOfTest(folder(), {kId, date, sequence});
    }

    // Puts exactly the named rules in use, turns every other rule off, and sets age correction
    // only on the OSHA STS rule. The ASSERT inside returns from this helper only, not from the
    // calling test.
    void useRules(std::initializer_list<QString> names, bool ageCorrection = false) {
        std::vector<ShiftRule> rules = ReadShiftRules(folder());
        for (ShiftRule& r : rules) {
            r.inUse = std::find(names.begin(), names.end(), r.name) != names.end();
            if (r.name == kOshaStsRule)
                r.ageCorrection = ageCorrection;
        }
        ASSERT_TRUE(SaveShiftRules(folder(), rules, clock, settings.UserName).isDone());
    }

    // Data module built on the fixture's settings and prompter; its tables stay open until
    // mCloseDbf.
    TDM dm{settings, prompter};
    // Starts at 2024-01-01; saveTest and the reference tests reset it as they need.
    FixedClock clock{QDate(2024, 1, 1)};
};

// Three tests a year apart. The first shows as "05/03/2020" in paragraph text, so paragraphs use
// day/month/year.
const QDate kFirst(2020, 3, 5), kSecond(2021, 3, 5), kThird(2022, 3, 5);

// Left-ear verdict of the named rule's row. When no row has that rule the result is NotApplied, so
// a missing row reads the same as an unjudged ear.
ShiftVerdict leftVerdict(const std::vector<StoredShift>& rows, const QString& rule) {
    for (const auto& r : rows)
        if (r.rule == rule)
            return r.ears[0].verdict;
    return ShiftVerdict::NotApplied;
}

} // namespace

// A fresh folder holds exactly the three built-in rules, and only AS/NZS is in use.
TEST(ShiftStore, NewFolderHasTheBuiltInRulesWithAsNzsInUse) {
    Register r;
    const auto rules = ReadShiftRules(r.folder());
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules, BuiltInShiftRules());
    EXPECT_EQ(RulesInUse(rules).size(), 1u);
    EXPECT_EQ(RulesInUse(rules).front().name, kAsNzsRule);
}

// Deleting the shift files from a fresh folder makes it look older. EnsureDataTables must recreate
// them while the test and client files stay byte-identical, which is checked by hash.
TEST(ShiftStore, AnOlderFolderGetsTheShiftTablesAndKeepsItsOwn) {
    DataFolderFixture f;
    for (const char* name :
         {"Z_SHRULE.DBF", "Z_SHREF.DBF", "Z_SHREF.CDX", "Z_SHIFT.DBF", "Z_SHIFT.CDX"})
        ASSERT_TRUE(QFile::remove(f.folder() + u'/' + QString::fromLatin1(name)));
    const QByteArray test = fileHash(f.folder() + QStringLiteral("/Z_TEST.DBF"));
    const QByteArray client = fileHash(f.folder() + QStringLiteral("/Z_CLIENT.DBF"));
    ASSERT_TRUE(EnsureDataTables(f.folder()));
    for (const char* name : {"Z_SHRULE.DBF", "Z_SHREF.DBF", "Z_SHIFT.DBF", "Z_SHIFT.CDX"})
        EXPECT_TRUE(QFile::exists(f.folder() + u'/' + QString::fromLatin1(name))) << name;
    EXPECT_EQ(fileHash(f.folder() + QStringLiteral("/Z_TEST.DBF")), test);
    EXPECT_EQ(fileHash(f.folder() + QStringLiteral("/Z_CLIENT.DBF")), client);
    EXPECT_EQ(ReadShiftRules(f.folder()).size(), 3u);
}

TEST(ShiftStore, SavingATestFlagsItAgainstTheFirstTest) {
    Register r;
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    EXPECT_TRUE(r.shiftsOf(kFirst).empty()) << "the reference is not judged against itself";

    // 15 dB worse at 1000 Hz: the AS/NZS 1269.4 rule, the only one in use.
    const ActionOutcome saved = r.saveTest(kSecond, 10, {{1000, QStringLiteral(" 25")}});
    ASSERT_TRUE(saved.isDone());
    // An empty message means the save had nothing to warn about, such as a shift table it could
    // not write.
    EXPECT_TRUE(saved.message.isEmpty()) << saved.message.toStdString();
    const auto rows = r.shiftsOf(kSecond);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rule, kAsNzsRule);
    EXPECT_EQ(rows[0].ears[0].verdict, ShiftVerdict::Shift);
    EXPECT_EQ(rows[0].ears[1].verdict, ShiftVerdict::NoShift);
    EXPECT_EQ(rows[0].ears[0].referenceDate, kFirst);
    EXPECT_EQ(rows[0].ears[0].finding, QStringLiteral("+15 dB at 1000 Hz"));
    // The shifts field holds three characters per frequency, so the 1000 Hz value starts at 3 *
    // F1000.
    EXPECT_EQ(rows[0].ears[0].shifts.mid(3 * F1000, 3), QStringLiteral("+15"));
    EXPECT_EQ(ShiftParagraph(rows[0], Ear::Left, QStringLiteral("AS/NZS 1269.4")),
              QStringLiteral("Significant threshold shift, left ear, +15 dB at 1000 Hz against "
                             "the reference of 05/03/2020 (AS/NZS 1269.4)."));

    // A missing threshold the rule needs is reported, never taken as no shift.
    ASSERT_TRUE(r.saveTest(kThird, 10, {{6000, kNoResult}}).isDone());
    // Only the left ear lacks 6000 Hz. Its verdict is CannotEvaluate, and the finding names the
    // missing frequency.
    const auto third = r.shiftsOf(kThird);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].ears[0].verdict, ShiftVerdict::CannotEvaluate);
    EXPECT_EQ(third[0].ears[0].finding, QStringLiteral("no threshold at 6000 Hz"));
}

// With three rules in use, each judged test gets one row per rule, each with its own verdict.
TEST(ShiftStore, EveryRuleInUseIsEvaluatedSideBySide) {
    Register r;
    r.useRules({kOshaStsRule, kOshaRecordableRule, kAsNzsRule});
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    // 2/3/4 kHz average shift 10, current average 20: a standard threshold shift, not
    // recordable; 3/4/6 kHz average 6.7: no AS/NZS shift.
    ASSERT_TRUE(r.saveTest(kSecond, 10,
                           {{2000, QStringLiteral(" 20")},
                            {3000, QStringLiteral(" 20")},
                            {4000, QStringLiteral(" 20")}})
                    .isDone());
    const auto rows = r.shiftsOf(kSecond);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(leftVerdict(rows, kOshaStsRule), ShiftVerdict::Shift);
    EXPECT_EQ(leftVerdict(rows, kOshaRecordableRule), ShiftVerdict::NoShift);
    EXPECT_EQ(leftVerdict(rows, kAsNzsRule), ShiftVerdict::NoShift);
}

// Left thresholds go 10, 30, 30. Against the first test, the third is 20 dB worse. Once the second
// test (30) becomes the left reference, the third equals it and shows no shift.
TEST(ShiftStore, ChangingTheReferenceReEvaluatesLaterTestsAndKeepsHistory) {
    Register r;
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 30).isDone());
    ASSERT_TRUE(r.saveTest(kThird, 30).isDone());
    EXPECT_EQ(leftVerdict(r.shiftsOf(kThird), kAsNzsRule), ShiftVerdict::Shift);

    // The clock time set here is what the history records as setOn and setAt.
    r.clock.set(QDateTime(QDate(2023, 1, 2), QTime(10, 30)));
    ASSERT_TRUE(SetReference(r.dm, {kId, kSecond, 1}, Ear::Left, r.clock).isDone());
    EXPECT_EQ(leftVerdict(r.shiftsOf(kThird), kAsNzsRule), ShiftVerdict::NoShift);
    EXPECT_EQ(r.shiftsOf(kThird)[0].ears[0].referenceDate, kSecond);
    EXPECT_EQ(r.shiftsOf(kThird)[0].ears[1].referenceDate, kFirst) << "the right ear kept its own";
    // A test that is itself the reference is not judged against anything.
    EXPECT_TRUE(r.shiftsOf(kSecond)[0].ears[0].verdict == ShiftVerdict::NotApplied)
        << "the new reference is not judged";

    r.clock.set(QDateTime(QDate(2023, 2, 3), QTime(11, 0)));
    // No ear is given, so the first test becomes the reference again. The third test shifts once
    // more, and the history gains entries beyond the single left-ear change.
    ASSERT_TRUE(SetReference(r.dm, {kId, kFirst, 1}, std::nullopt, r.clock,
                             QStringLiteral("Back to the baseline"))
                    .isDone());
    EXPECT_EQ(leftVerdict(r.shiftsOf(kThird), kAsNzsRule), ShiftVerdict::Shift);

    const auto history = ReferenceHistory(r.folder(), kId);
    // Changes are appended, never overwritten: one left-ear change plus the call without an ear
    // gives three entries.
    ASSERT_EQ(history.size(), 3u) << "every change kept";
    EXPECT_EQ(history[0].ear, Ear::Left);
    EXPECT_EQ(history[0].test.date, kSecond);
    EXPECT_EQ(history[0].setOn, QDate(2023, 1, 2));
    EXPECT_EQ(history[0].setAt, QStringLiteral("10:30:00"));
    EXPECT_EQ(history[0].setBy, QStringLiteral("tester1"));
    EXPECT_EQ(history[2].reason, QStringLiteral("Back to the baseline"));
}

// Sequence numbers follow save order on the date: sequence 1 (40 dB) shifts against the 10 dB
// reference, and the retest at 10 dB (sequence 2) does not.
TEST(ShiftStore, TwoTestsOnOneDateAreToldApart) {
    Register r;
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 40).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 10).isDone()); // the retest of the day
    EXPECT_EQ(leftVerdict(r.shiftsOf(kSecond, 1), kAsNzsRule), ShiftVerdict::Shift);
    EXPECT_EQ(leftVerdict(r.shiftsOf(kSecond, 2), kAsNzsRule), ShiftVerdict::NoShift);
}

// The pass writes the results afresh while it can hold them alone, and row by row while
// another workstation has them open; both give what the saves stored.
TEST(ShiftStore, OnePassGivesWhatTheSavesStored) {
    // Runs the whole scenario twice, once with another handle holding the shift table open, since
    // the pass writes differently in each case.
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "results open elsewhere" : "results held alone");
        Register r;
        // Age correction is set on the STS rule, so stored rows carry the ageCorrected flag.
        r.useRules({kOshaStsRule, kAsNzsRule}, true);
        ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
        ASSERT_TRUE(r.saveTest(kSecond, 25).isDone());
        ASSERT_TRUE(r.saveTest(kThird, 10, {{4000, kNoResponse}}).isDone());
        ShiftQuery all;
        all.shiftsOnly = false;
        const auto saved = ReadShifts(r.folder(), all);
        // Four rows: two rules times the two tests judged against the first, which is the
        // reference and has no rows.
        ASSERT_EQ(saved.size(), 4u);
        EXPECT_TRUE(saved[0].ageCorrected);

        // Another workstation's window reading the results (its own open of the file).
        std::optional<DataTable> other;
        if (heldElsewhere) {
            other.emplace(TableId::Shift, QStringLiteral("elsewhere"));
            other->setFolder(r.folder());
            other->open();
        }
        // The summary counts one client, three tests and four results written.
        const ShiftPassSummary summary = EvaluateAllShifts(r.folder(), r.clock.today());
        // The other handle is released before the read-back so the checks see the pass's final
        // file.
        other.reset();
        EXPECT_EQ(summary.clients, 1);
        EXPECT_EQ(summary.tests, 3);
        EXPECT_EQ(summary.results, 4);
        const auto again = ReadShifts(r.folder(), all);
        ASSERT_EQ(again.size(), saved.size());
        // Rows are compared in read order, field by field, for both ears.
        for (std::size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].test, saved[i].test);
            EXPECT_EQ(again[i].rule, saved[i].rule);
            EXPECT_EQ(again[i].ageCorrected, saved[i].ageCorrected);
            for (int e = 0; e < 2; ++e) {
                EXPECT_EQ(again[i].ears[e].verdict, saved[i].ears[e].verdict);
                EXPECT_EQ(again[i].ears[e].shifts, saved[i].ears[e].shifts);
                EXPECT_EQ(again[i].ears[e].finding, saved[i].ears[e].finding);
                EXPECT_EQ(again[i].ears[e].referenceDate, saved[i].ears[e].referenceDate);
            }
        }
        DataTable shifts(TableId::Shift, QStringLiteral("check"));
        shifts.setFolder(r.folder());
        shifts.open();
        // Four records, not eight: the pass replaced the saves' rows.
        EXPECT_EQ(shifts.recordCount(), 4u) << "results are written over, not piled up";
        EXPECT_TRUE(shifts.checkIndex().isEmpty()) << shifts.checkIndex().join(u'\n').toStdString();
        shifts.close();
        // The pass leaves no side file behind once it has finished.
        EXPECT_FALSE(QFileInfo::exists(r.folder() + QStringLiteral("/Z_SHIFT.DBF.new")));

        ShiftQuery flagged;
        // The default query keeps only shifts. From the third test on, nothing is flagged, because
        // AS/NZS needs 4000 Hz and that test has no response there. Without the date limit, only
        // the second test (25 against 10) is flagged.
        flagged.rule = QStringLiteral("as/nzs1269.4");
        flagged.from = kThird;
        EXPECT_TRUE(ReadShifts(r.folder(), flagged).empty())
            << "the third test cannot be evaluated";
        flagged.from = {};
        EXPECT_EQ(ReadShifts(r.folder(), flagged).size(), 1u);
    }
}

// A duplicated rule is refused, and so is a custom rule without criteria. Once "any 20 at 4000"
// parses into it and it is put in use, the save succeeds and reads back equal, with two rules in
// use.
TEST(ShiftStore, RulesAreCheckedBeforeTheyAreStored) {
    Register r;
    std::vector<ShiftRule> rules = ReadShiftRules(r.folder());
    rules.push_back(rules.back());
    EXPECT_TRUE(SaveShiftRules(r.folder(), rules, r.clock, {}).isRefused());
    rules.back().name = QStringLiteral("PRACTICE");
    rules.back().builtIn = false;
    rules.back().criteria.clear();
    EXPECT_TRUE(SaveShiftRules(r.folder(), rules, r.clock, {}).isRefused());
    ASSERT_TRUE(ParseShiftCriteria(QStringLiteral("any 20 at 4000"), rules.back()));
    rules.back().inUse = true;
    ASSERT_TRUE(SaveShiftRules(r.folder(), rules, r.clock, {}).isDone());
    EXPECT_EQ(ReadShiftRules(r.folder()), rules);
    EXPECT_EQ(RulesInUse(ReadShiftRules(r.folder())).size(), 2u);
}

// Another workstation locks the first shift record. The third save still stores the test (three
// records), and its message says the shifts could not be written.
TEST(ShiftStore, AShiftRowHeldElsewhereLeavesTheTestSavedAndSaysSo) {
    Register r;
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 10).isDone());
    ForeignLock held(r.folder(), TableId::Shift, 1);
    ASSERT_TRUE(held.locked());
    const ActionOutcome saved = r.saveTest(kThird, 30);
    EXPECT_TRUE(saved.isDone());
    EXPECT_TRUE(saved.message.startsWith(QStringLiteral("The test is saved.\nThe threshold "
                                                        "shifts of SMI00001 could not be")))
        << saved.message.toStdString();
    EXPECT_EQ(r.dm.TableTest.recordCount(), 3u);
}

namespace {

// Air levels with every frequency marked Measured, the left ear at `left` dB and the right at
// `right`.
AirLevels levels(int left, int right = 10) {
    AirLevels air;
    for (int e = 0; e < 2; ++e) {
        air.ears[std::size_t(e)].state.fill(EarLevels::State::Measured);
        air.ears[std::size_t(e)].db.fill(std::int16_t(e == 0 ? left : right));
    }
    return air;
}

// A client whose left ear was tested at these levels, one test a year from 2020.
ShiftClientInput history(std::initializer_list<int> leftLevels) {
    ShiftClientInput client;
    client.clientId = kId;
    client.sex = Sex::Male;
    // Tests fall on 1 June, one year apart from 2020, all sequence 1.
    int year = 2020;
    for (int left : leftLevels) {
        ShiftTestInput test;
        test.key = {kId, QDate(year++, 6, 1), 1};
        test.air = levels(left);
        test.age = year - 1970;
        client.tests.push_back(test);
    }
    return client;
}

} // namespace

// The expected cases with the default first-test reference: a shift seen in both of the last two
// tests proposes the latest. Improvement proposes it only when both of the last two are better,
// and 5 dB better passes where 4 dB does not. A history of two tests never proposes.
TEST(ShiftStore, RevisedReferenceIsProposedOnlyForConfirmedShiftsOrLastingImprovement) {
    struct Case {
        const char* name;
        std::initializer_list<int> left;
        int proposedTest; // -1: none
        const char* reason;
    };
    const Case cases[] = {
        {"shift confirmed by a retest", {10, 30, 30}, 2, "shift confirmed by a retest"},
        {"one shift, not retested", {10, 10, 30}, -1, ""},
        {"shift not confirmed", {10, 30, 10}, -1, ""},
        {"better in both of the last two",
         {20, 15, 15},
         2,
         "thresholds persistently better than the reference"},
        {"better once only", {20, 20, 15}, -1, ""},
        {"better by less than the limit", {20, 16, 16}, -1, ""},
        {"only the reference and one test", {20, 10}, -1, ""},
    };
    // Only the built-in rules in use, which is AS/NZS alone.
    const std::vector<ShiftRule> rules = RulesInUse(BuiltInShiftRules());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShiftClientInput client = history(c.left);
        const auto results = EvaluateClientShifts(client, rules, QDate(2024, 1, 1));
        const auto proposals = ProposeReferences(client, results);
        EXPECT_EQ(proposals[0].testIndex, c.proposedTest);
        EXPECT_EQ(proposals[0].reason, QString::fromLatin1(c.reason));
        // The right ear stays at 10 dB throughout, so it never gets a proposal.
        EXPECT_EQ(proposals[1].testIndex, -1); // the right ear never changed
    }
}

// The same confirmed-shift history as above, but with the second test already chosen as the left
// reference, so no new proposal is made.
TEST(ShiftStore, NoProposalWhileTheChosenReferenceIsOneOfTheLastTwo) {
    ShiftClientInput client = history({10, 30, 30});
    client.chosenReference[0] = client.tests[1].key;
    const auto results = EvaluateClientShifts(client, RulesInUse(BuiltInShiftRules()), {});
    EXPECT_EQ(ProposeReferences(client, results)[0].testIndex, -1);
}

// Tests nobody evaluated: results wiped (tests stored before the shift tables existed), a test
// appended by another program, a rule taken into use. Each shows as lacking results until the
// missing ones are evaluated, and then the results are those the saves would have stored.
TEST(ShiftStore, TestsWithoutResultsAreFoundAndEvaluated) {
    Register r;
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 25).isDone());
    ASSERT_TRUE(r.saveTest(kThird, 10, {{1000, QStringLiteral(" 25")}}).isDone());
    ShiftQuery all;
    all.shiftsOnly = false;
    const auto saved = ReadShifts(r.folder(), all);
    // Two rows: AS/NZS alone, for the second and third tests.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(CheckShiftCoverage(r.folder()).testsLacking, 0);

    struct Case {
        const char* name;
        std::function<void()> damage;
        int testsLacking;
    };
    // The cases run in order on one register, each damage adding to the state the one before left.
    // After the wipe, two tests lack results. Next the appended 2023 test does. Finally the newly
    // used rule leaves all three judged tests lacking its rows.
    const Case cases[] = {
        {"results never written",
         [&] {
             // Closes the module's tables before their files are deleted and recreated empty.
             r.dm.mCloseDbf();
             for (const char* name : {"Z_SHIFT.DBF", "Z_SHIFT.CDX"})
                 ASSERT_TRUE(QFile::remove(r.folder() + u'/' + QString::fromLatin1(name)));
             CreateShiftTables(r.folder());
         },
         2},
        {"a test written by another program",
         [&] {
             DataTable tests(TableId::Test, QStringLiteral("other program"));
             tests.setFolder(r.folder());
             tests.open();
             tests.append();
             tests.setText(fields::test::ID, kId);
             tests.setDate(fields::test::DATETEST, QDate(2023, 3, 5));
             // An air field of 66 blanks with only the first threshold set to 40, written outside
             // the save path, so no shift was evaluated for it.
             tests.setText(fields::test::AIR,
                           QString(66, u' ').replace(0, 3, QStringLiteral(" 40")));
             tests.post();
         },
         1},
        {"a rule taken into use",
         [&] {
             r.useRules({kAsNzsRule, kOshaRecordableRule});
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const ShiftCoverage before = CheckShiftCoverage(r.folder());
        EXPECT_EQ(before.clients, 1);
        EXPECT_EQ(before.testsLacking, c.testsLacking);
        EXPECT_EQ(before.clientsLacking, 1);
        EXPECT_FALSE(ShiftCoverageText(before).isEmpty());

        // Records each (done, total) report; at least one is required.
        std::vector<std::pair<qint64, qint64>> progress;
        const ShiftCoverage found =
            EvaluateMissingShifts(r.folder(), r.clock.today(), [&](qint64 done, qint64 total) {
                progress.emplace_back(done, total);
            });
        // The report that evaluation returns counts the same lacking tests as the check before it.
        EXPECT_EQ(found.testsLacking, c.testsLacking);
        EXPECT_FALSE(progress.empty());
        EXPECT_EQ(CheckShiftCoverage(r.folder()).testsLacking, 0);
        EXPECT_TRUE(ShiftCoverageText(CheckShiftCoverage(r.folder())).isEmpty());
    }
    // What the first case rebuilt is what the saves had stored.
    const auto shifts = r.shiftsOf(kSecond);
    ASSERT_EQ(shifts.size(), 2u);
    for (const StoredShift& s : shifts) {
        if (s.rule == kAsNzsRule) {
            EXPECT_EQ(s.ears[0].finding, saved[0].ears[0].finding);
        }
    }
}

// A pass over the register holds the result table alone: an audiogram report waits a moment,
// then prints without the findings and says so.
TEST(ShiftStore, ParagraphsOfATestWhileAPassHoldsTheResults) {
    Register r;
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 10, {{1000, QStringLiteral(" 25")}}).isDone());
    const TestKey second{kId, kSecond, 1};
    const ShiftParagraphs free = ShiftParagraphsFor(r.folder(), second, 100);
    EXPECT_TRUE(free.problem.isEmpty()) << free.problem.toStdString();
    ASSERT_EQ(free.lines.size(), 1);
    {
        // Holds the shift table open exclusively, as a running pass does.
        ForeignLock pass(r.folder(), TableId::Shift, ForeignLock::kExclusiveOpen);
        ASSERT_TRUE(pass.locked());
        // Reading fails with an empty paragraph list and a problem message instead of an
        // exception.
        const ShiftParagraphs held = ShiftParagraphsFor(r.folder(), second, 300);
        EXPECT_TRUE(held.lines.isEmpty());
        EXPECT_TRUE(held.problem.startsWith(
            QStringLiteral("The threshold shift findings could not be read")))
            << held.problem.toStdString();
    }
    // Once the lock is released, the same lines come back.
    EXPECT_EQ(ShiftParagraphsFor(r.folder(), second, 100).lines, free.lines);
}

namespace {

// Makes `to` hold exactly the files of `from` (flat folders).
void copyFolder(const QString& from, const QString& to) {
    // Removing first ensures files that are absent from `from` do not linger in `to`.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// Expects the shift table to have a single index tag, ID, and an index that checks clean, then
// returns the record count.
quint32 shiftRows(const QString& folder) {
    DataTable shifts(TableId::Shift, QStringLiteral("check"));
    shifts.setFolder(folder);
    shifts.open();
    EXPECT_EQ(shifts.tagNames(), QStringList{QStringLiteral("ID")});
    EXPECT_EQ(shifts.checkIndex(), QStringList());
    return shifts.recordCount();
}

} // namespace

// The whole-register pass killed at each write, rename and removal in turn: once any command
// has put right what it left, the results are all the old ones or all the new, with their index.
TEST(ShiftStore, APassKilledAtEveryStepLeavesTheOldResultsOrTheNew) {
    Register r;
    r.useRules({kOshaStsRule, kAsNzsRule});
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 25).isDone());
    ASSERT_TRUE(r.saveTest(kThird, 10).isDone());
    // Closes the module's handles so the copied files are complete and unheld.
    r.dm.mCloseDbf();
    // Fewer rules in use makes a finished pass write fewer rows, so old and new results can be
    // told apart by count.
    r.useRules({kAsNzsRule}); // the pass now keeps fewer rows
    // Each run syncs every file it writes; on a memory file system that costs nothing.
    QTemporaryDir fast(QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/zentora-kill-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/zentora-kill-XXXXXX"));
    ASSERT_TRUE(fast.isValid());
    const QString folder = fast.filePath(QStringLiteral("data"));
    const QString pristine = fast.filePath(QStringLiteral("pristine"));
    copyFolder(r.folder(), pristine);
    copyFolder(pristine, folder);
    const quint32 before = shiftRows(folder);
    EvaluateAllShifts(folder, r.clock.today());
    const quint32 after = shiftRows(folder);
    // If the counts matched, the check after each kill could not tell old results from new.
    ASSERT_NE(before, after);

    bool finished = false;
    int step = 1;
    // Each round restores the pristine files and kills the child at the next write. The loop ends
    // when a child finishes without being killed, or after 499 steps.
    for (; step < 500 && !finished; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        copyFolder(pristine, folder);
        // Forking confines the SIGKILL to the child, and the test process goes on to inspect the
        // files it left.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            xbase::os::killAtNthWriteForTesting(step);
            try {
                EvaluateAllShifts(folder, r.clock.today());
            } catch (...) {
                // _exit skips exit handlers in the forked copy. Exit status 1 fails the check
                // below, which expects 0.
                _exit(1);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A normal exit means the pass completed in fewer writes than `step`, so every kill point
        // has been tried.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            finished = true;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
        }
        ShiftQuery all;
        all.shiftsOnly = false;
        // The read is also what puts the folder right after an interrupted pass.
        EXPECT_NO_THROW(ReadShifts(folder, all)); // what every command does first
        const quint32 rows = shiftRows(folder);
        EXPECT_TRUE(rows == before || rows == after) << rows;
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.zentora-shift")));
        // Stops at the first failure instead of repeating it at every later step.
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_TRUE(finished);
    // More than five steps shows the pass really was interrupted at several writes before it
    // finished.
    EXPECT_GT(step, 5);
}

// What an install of an older version could leave when cut off: the new table, which does not
// announce an index, beside the old index file. Any open of the results puts it right.
TEST(ShiftStore, AResultTableBesideAStaleIndexIsRepairedOnOpen) {
    Register r;
    ASSERT_TRUE(r.saveTest(kFirst, 10).isDone());
    ASSERT_TRUE(r.saveTest(kSecond, 25).isDone());
    r.dm.mCloseDbf();
    {
        QFile table(r.folder() + QStringLiteral("/Z_SHIFT.DBF"));
        ASSERT_TRUE(table.open(QIODevice::ReadWrite));
        // Byte 28 of a dBASE header holds the table flags, including the one marking a production
        // index; zeroing it makes the table stop announcing its index file.
        table.seek(28);
        table.write(QByteArray(1, '\0'));
    }
    ShiftQuery all;
    all.shiftsOnly = false;
    // One row: the second test judged against the first by AS/NZS. shiftRows then checks that the
    // index was rebuilt sound.
    EXPECT_EQ(ReadShifts(r.folder(), all).size(), 1u); // the second test against the first
    EXPECT_EQ(shiftRows(r.folder()), 1u);
}
