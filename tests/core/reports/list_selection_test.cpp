/*
 * Checks how list criteria become selections and which rows the client and test walks then yield.
 * BuildClientSelection, BuildTestSelection and BuildParagraphSelection each return a selection
 * with a description and an ok/error state. ClientListWalk and TestListWalk take the data module,
 * a selection and a purpose, and step through the matching rows with next(). The fixture's five
 * clients and eight tests are traced through each criterion alone and in combination. Further
 * tests cover quoted user text, incomplete date ranges, deleted records, a writer on another
 * thread during a walk, and criteria stored in the control record between InitControl("OPEN") and
 * InitControl("CLOSE").
 */
#include "core/reports/list_control.h"
#include "core/reports/list_selection.h"
#include "core/reports/list_walk.h"
#include "tests/core/reports/list_fixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace zentora;

namespace {

// The group, site and recall-reason values hold double quotes, an apostrophe, a comma and
// brackets, so matching and descriptions are checked with characters that could close a quoted
// literal.
const QString kQuotedGroup = QStringLiteral("O\"Neil's");
const QString kQuotedSite = QStringLiteral("Site \"B\", east");
const QString kQuotedReason = QStringLiteral("Re\"call [x]");

// Five clients (Adams .. Evans) and their tests, chosen so that each criterion splits them.
class SelectionTest : public ListFixture {
protected:
    // The ZIPs 2000, 3000, 2500, 4000 and 2100 put C1, C3 and C5 inside the 2000 to 2500 range.
    // C2's status T and C3's status D are the ones a list report leaves out.
    void SetUp() override {
        ListFixture::SetUp();
        addClient("C1", "Adams",
                  {{"ZIP", "2000"},
                   {"TAG", "1"},
                   {"MARK", "A"},
                   {"GROUP", kQuotedGroup},
                   {"SITE", kQuotedSite},
                   {"REFTYPE", "Medicare"},
                   {"RECALL_WHY", kQuotedReason},
                   {"RECALL_YES", "Y"},
                   {"ENTERED", "2024-01-10"},
                   {"RECAL_DATE", "2024-06-01"}});
        addClient("C2", "Brown",
                  {{"STATUS", "T"},
                   {"ZIP", "3000"},
                   {"TAG", "2"},
                   {"MARK", "B"},
                   {"GROUP", "MINE"},
                   {"SITE", "NORTH"},
                   {"REFTYPE", "DVA"},
                   {"ENTERED", "2023-05-05"},
                   {"RECAL_DATE", "2025-01-01"}});
        addClient("C3", "Clark",
                  {{"STATUS", "D"},
                   {"ZIP", "2500"},
                   {"TAG", "1"},
                   {"GROUP", "MINE"},
                   {"ENTERED", "2024-03-03"}});
        addClient("C4", "Davis", {{"ZIP", "4000"}, {"GROUP", "OFFICE"}});
        addClient("C5", "Evans", {{"STATUS", "Q"}, {"ZIP", "2100"}, {"TAG", "1"}, {"MARK", "A"}});
        // C2's tests are added newest first, so the last-test cases depend on the test date, not
        // on the order of insertion. C1's last test is the abnormal 2024-02-01 one (25.0), C2's is
        // the normal 2024-03-01 one, and C4's is the normal 2024-09-01 one (5.0). C5 has a single
        // abnormal test and C3 has none.
        addTest("C1", "2023-01-01", {{"ABNORMAL", "N"}, {"BINAURAL", " 10.0"}});
        addTest("C1", "2024-02-01", {{"ABNORMAL", "Y"}, {"BINAURAL", " 25.0"}});
        addTest("C2", "2024-03-01", {{"ABNORMAL", "N"}});
        addTest("C2", "2022-05-05", {{"ABNORMAL", "Y"}});
        addTest("C4", "2023-06-01", {{"ABNORMAL", "Y"}, {"BINAURAL", " 40.0"}});
        addTest("C4", "2024-09-01", {{"ABNORMAL", "N"}, {"BINAURAL", "  5.0"}});
        addTest("C5", "2024-01-15",
                {{"ABNORMAL", "Y"},
                 {"BINAURAL", " 12.5"},
                 {"MEMO", "{\\rtf1\\ansi Mild hea{\\b ring} loss\\par}"}});
        addTest("ZZ", "2024-04-04", {{"ABNORMAL", "Y"}}); // its client is gone
    }

    // Walks the whole selection and collects each client's trimmed ID in walk order, so the
    // expected lists below check order as well as membership.
    QStringList clients(const ListSelection& sel, ClientListWalk::Purpose purpose) {
        ClientListWalk walk(dm, sel, purpose);
        QStringList ids;
        while (walk.next())
            ids << walk.clients().text(QStringLiteral("ID")).trimmed();
        return ids;
    }

    // Each test row becomes ID@ISO date, for example "C1@2024-02-01", so a case sees both which
    // tests match and in what order.
    QStringList tests(const ListSelection& sel, TestListWalk::Purpose purpose) {
        TestListWalk walk(dm, sel, purpose);
        QStringList rows;
        while (walk.next())
            rows << walk.tests().text(QStringLiteral("ID")).trimmed() + u'@' +
                        walk.tests().date(QStringLiteral("DATETEST")).toString(Qt::ISODate);
        return rows;
    }
};

// One client case. set fills in a default ClientListCriteria. report picks the Report purpose,
// which drops terminated and deceased clients unless that status is chosen; otherwise the Mailing
// purpose is used.
struct ClientCase {
    const char* name;
    std::function<void(ClientListCriteria&)> set;
    bool report; // list report (status exclusion) or mailing
    QStringList expected;
    QString description;
};

TEST_F(SelectionTest, EachClientCriterionAloneAndCombined) {
    using C = ClientListCriteria;
    // Calendar year 2024, captured by reference in the entered-date, recall-date and combined
    // cases.
    const QDate y24a(2024, 1, 1), y24b(2024, 12, 31);
    // In the last-test cases only each client's newest test counts. LastAbnormal gives C1 and C5,
    // LastNormal gives C2 and C4, and C3, having no tests, is in neither.
    const std::vector<ClientCase> cases = {
        {"all, list report", [](C&) {}, true, {"C1", "C4", "C5"}, "All Clients"},
        {"all, mailing", [](C&) {}, false, {"C1", "C2", "C3", "C4", "C5"}, "All Clients"},
        {"postcode",
         [](C& c) {
             // Both ends are inclusive: C1 at 2000 and C3 at 2500 are in, along with C5 at 2100.
             // They come in surname order (Adams, Clark, Evans), not postcode order.
             c.option1 = ClientOption1::Postcode;
             c.postcodeFrom = "2000";
             c.postcodeTo = "2500";
         },
         false,
         {"C1", "C3", "C5"},
         "Client postcode >= 2000 and <=2500"},
        {"tag 1 lists in tag then surname order",
         [](C& c) {
             // C1, C3 and C5 carry TAG 1 and C2 carries TAG 2. With a single tag value, the tag
             // ordering reduces to surname order.
             c.option1 = ClientOption1::Tag1;
             c.tag1 = 1;
         },
         false,
         {"C1", "C3", "C5"},
         "Tag 1=Tag (general purpose)"},
        {"tag 2",
         [](C& c) {
             // Tag 2 is read from MARK: C1 and C5 have A, C2 has B. In the next case tag2 is left
             // empty, which selects the clients with no MARK, C3 and C4.
             c.option1 = ClientOption1::Tag2;
             c.tag2 = "A";
         },
         false,
         {"C1", "C5"},
         "Tag 2=Tag (general purpose)"},
        {"tag 2 none",
         [](C& c) { c.option1 = ClientOption1::Tag2; },
         false,
         {"C3", "C4"},
         "Tag 2=No tag"},
        {"group with quotes",
         [](C& c) {
             // Only C1 matches, so the quoted value is compared as plain text. The description
             // upper-cases it and pads it to 12 characters (8 plus 4 spaces), just as "MINE" gets
             // 8 spaces further down.
             c.option1 = ClientOption1::Group;
             c.group = kQuotedGroup;
         },
         false,
         {"C1"},
         "Group=O\"NEIL'S    "},
        {"date entered",
         [&](C& c) {
             // Only C1 (2024-01-10) and C3 (2024-03-03) were entered in 2024. C2's 2023-05-05 is
             // before the range, and C4 and C5 have no ENTERED date.
             c.option1 = ClientOption1::DateEntered;
             c.date1 = y24a;
             c.date2 = y24b;
         },
         false,
         {"C1", "C3"},
         "Date Client entered from 01/01/2024  to 31/12/2024"},
        {"recall date",
         [&](C& c) {
             // C1's recall date of 2024-06-01 is inside the range; C2's 2025-01-01 is past the To
             // date.
             c.option1 = ClientOption1::RecallDate;
             c.date1 = y24a;
             c.date2 = y24b;
         },
         false,
         {"C1"},
         "Date Client recall from 01/01/2024  to 31/12/2024"},
        {"reference upper-cased",
         [](C& c) {
             // The lower-case input still matches C1's stored "Medicare", and the description
             // shows it upper-cased.
             c.option1 = ClientOption1::Reference;
             c.reference = "medicare";
         },
         false,
         {"C1"},
         "Reference=MEDICARE"},
        {"reference with a quote matches nothing",
         [](C& c) {
             // A quote inside the reference still builds a selection that passes ok(); it simply
             // matches no client.
             c.option1 = ClientOption1::Reference;
             c.reference = "Medi\"care";
         },
         false,
         {},
         "Reference=MEDI\"CARE"},
        {"last test abnormal: no client without tests",
         [](C& c) { c.option2 = ClientOption2::LastAbnormal; },
         false,
         {"C1", "C5"},
         "All Clients and last test Abnormal"},
        {"last test normal",
         [](C& c) { c.option2 = ClientOption2::LastNormal; },
         false,
         {"C2", "C4"},
         "All Clients and last test Normal"},
        {"status alone lists in status then surname order",
         [](C& c) {
             // C1 and C4 set no STATUS in SetUp, yet they are the clients listed for N. C5 (Q), C2
             // (T) and C3 (D) are not.
             c.option2 = ClientOption2::Status;
             c.status = "N";
         },
         false,
         {"C1", "C4"},
         "All Clients and Client Status=Noise exposed"},
        {"terminated listed when chosen",
         [](C& c) {
             // Under the Report purpose C2 is normally dropped, but choosing T as the status lists
             // it. The D case below does the same for C3.
             c.option2 = ClientOption2::Status;
             c.status = "T";
         },
         true,
         {"C2"},
         "All Clients and Client Status=Terminated"},
        {"deceased listed when chosen",
         [](C& c) {
             c.option2 = ClientOption2::Status;
             c.status = "D";
         },
         true,
         {"C3"},
         "All Clients and Client Status=Deceased"},
        {"site with quotes and a comma",
         [](C& c) {
             // The site is matched whole, comma included. The description upper-cases it and pads
             // it to 20 characters (14 plus 6 spaces).
             c.option2 = ClientOption2::Site;
             c.site = kQuotedSite;
         },
         false,
         {"C1"},
         "All Clients and Site=SITE \"B\", EAST      "},
        {"binaural range of the last test",
         [](C& c) {
             // Only the last test's BINAURAL counts. C1's 25.0 and C5's 12.5 fall within 10 to 30,
             // while C4's last test is 5.0 and its older 40.0 is ignored.
             c.option2 = ClientOption2::Binaural;
             c.binauralFrom = 10;
             c.binauralTo = 30;
         },
         false,
         {"C1", "C5"},
         "All Clients, binaural % Loss between 10 and 30"},
        {"group in the second group",
         [](C& c) {
             // With option1 left unset, group plays no part and group2 alone selects. "mine"
             // matches the stored "MINE" of C2 and C3, and the description keeps it as typed
             // rather than padded and upper-cased.
             c.option2 = ClientOption2::Group;
             c.group = "office"; // the first group's box, not chosen
             c.group2 = "mine";
         },
         false,
         {"C2", "C3"},
         "All Clients and Group=mine"},
        {"a group in each group of choices",
         [](C& c) {
             // Choosing the same group in both places selects the same two clients. The
             // description joins the padded, upper-cased first part and the as-typed second part
             // with " and ".
             c.option1 = ClientOption1::Group;
             c.group = "mine";
             c.option2 = ClientOption2::Group;
             c.group2 = "mine";
         },
         false,
         {"C2", "C3"},
         "Group=MINE         and Group=mine"},
        {"recall reason with a quote and brackets",
         [](C& c) {
             // C1's reason matches with its quote and brackets intact, and the description repeats
             // it unchanged.
             c.option2 = ClientOption2::RecallReason;
             c.recallReason = kQuotedReason;
         },
         false,
         {"C1"},
         "All Clients and Recall reason=" + kQuotedReason},
        {"needs recall",
         [](C& c) { c.option2 = ClientOption2::NeedsRecall; },
         false,
         {"C1"},
         "All Clients and needs recall"},
        {"last test in range",
         [](C& c) {
             // The last test dates of C1 (2024-02-01), C2 (2024-03-01) and C5 (2024-01-15) fall in
             // the first half of 2024. C4's last test, 2024-09-01, does not.
             c.dateRange = ClientDateRange::LastTestDate;
             c.date3 = QDate(2024, 1, 1);
             c.date4 = QDate(2024, 6, 30);
         },
         false,
         {"C1", "C2", "C5"},
         "All Clients Last test date from 01/01/2024  to 30/06/2024"},
        {"an older test in range does not count",
         [](C& c) {
             // C1 and C4 each have a 2023 test, but neither is their last, so nothing matches.
             c.dateRange = ClientDateRange::LastTestDate;
             c.date3 = QDate(2023, 1, 1);
             c.date4 = QDate(2023, 12, 31);
         },
         false,
         {},
         "All Clients Last test date from 01/01/2023  to 31/12/2023"},
        {"postcode, last test abnormal and recall date together",
         [&](C& c) {
             // Each criterion narrows the list further. The postcode range keeps C1, C3 and C5,
             // last test abnormal keeps C1 and C5, and only C1 has a recall date in 2024.
             c.option1 = ClientOption1::Postcode;
             c.postcodeFrom = "2000";
             c.postcodeTo = "2500";
             c.option2 = ClientOption2::LastAbnormal;
             c.dateRange = ClientDateRange::RecallDate;
             c.date3 = y24a;
             c.date4 = y24b;
         },
         false,
         {"C1"},
         "Client postcode >= 2000 and <=2500 and last test Abnormal and Date Client recall from "
         "01/01/2024  to 31/12/2024"},
        {"tag 1 and status keep the tag order",
         [](C& c) {
             // Of the tag 1 clients C1, C3 and C5, only C5 has status Q.
             c.option1 = ClientOption1::Tag1;
             c.tag1 = 1;
             c.option2 = ClientOption2::Status;
             c.status = "Q";
         },
         false,
         {"C5"},
         "Tag 1=Tag (general purpose) and Client Status=Quiet environment"},
    };
    // Each case starts from default-constructed criteria, so no setting carries over from the case
    // before.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ClientListCriteria criteria;
        tc.set(criteria);
        const ListSelection sel = BuildClientSelection(criteria, settings);
        // An ASSERT failure here ends the whole test, not just this case, so the cases after a
        // failed build are not run.
        ASSERT_TRUE(sel.ok());
        EXPECT_EQ(sel.description, tc.description);
        EXPECT_EQ(clients(sel, tc.report ? ClientListWalk::Purpose::Report
                                         : ClientListWalk::Purpose::Mailing),
                  tc.expected);
    }
}

TEST_F(SelectionTest, UserTextReachesConditionsOnlyAsLiterals) {
    // Text that would close a pasted literal and add a condition of its own.
    const QString hostile = QStringLiteral("X\" .OR. \"A\"=\"A");
    ClientListCriteria c;
    c.option1 = ClientOption1::Group;
    c.group = hostile;
    c.option2 = ClientOption2::Site;
    // The site uses the other delimiters, apostrophes and brackets, around .OR. .T.
    c.site = QStringLiteral("]' .OR. .T. .OR. '[");
    // Pasted between quotes, "A"="A" would make the condition true for every client.
    const ListSelection sel = BuildClientSelection(c, settings);
    // An empty list shows both texts were compared as plain values, since no client has such a
    // group or site.
    EXPECT_EQ(clients(sel, ClientListWalk::Purpose::Mailing), QStringList());

    // The same texts go into a test selection's postcode range and keyword, and no test matches
    // either.
    TestListCriteria t;
    t.option1 = TestOption1::Postcode;
    t.postcodeFrom = hostile;
    t.postcodeTo = QStringLiteral("\"'[]");
    t.option2 = TestOption2::Keyword;
    t.keyword = hostile;
    EXPECT_EQ(tests(BuildTestSelection(t, settings), TestListWalk::Purpose::Export), QStringList());
}

TEST_F(SelectionTest, IncompleteDateRangesStopTheRun) {
    const QDate day(2024, 1, 1);
    struct Case {
        const char* name;
        std::function<void(ClientListCriteria&)> set;
    };
    const std::vector<Case> cases = {
        {"entered without To",
         [&](ClientListCriteria& c) {
             c.option1 = ClientOption1::DateEntered;
             c.date1 = day;
         }},
        {"recall without From",
         [&](ClientListCriteria& c) {
             c.option1 = ClientOption1::RecallDate;
             c.date2 = day;
         }},
        {"last test date without either",
         [](ClientListCriteria& c) { c.dateRange = ClientDateRange::LastTestDate; }},
        {"recall range without To",
         [&](ClientListCriteria& c) {
             c.dateRange = ClientDateRange::RecallDate;
             c.date3 = day;
         }},
    };
    // Each case leaves one or both ends of a date range empty. Building then fails with ok() false
    // and the client selection's two-line message.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ClientListCriteria c;
        tc.set(c);
        const ListSelection sel = BuildClientSelection(c, settings);
        EXPECT_FALSE(sel.ok());
        EXPECT_EQ(sel.error, QStringLiteral("Date entry error\nEnter year as 4 digit"));
    }
    // A test date range with only From set fails with DateEntryErrorText().
    TestListCriteria t;
    t.dateRange = TestListDateRange::TestDate;
    t.date1 = day;
    EXPECT_EQ(BuildTestSelection(t, settings).error, DateEntryErrorText());
    // A paragraph selection by date with only To set fails with the shorter one-line message.
    ParagraphListCriteria p;
    p.byDate = true;
    p.to = day;
    EXPECT_EQ(BuildParagraphSelection(p, settings).error, QStringLiteral("Date entry error"));
}

// One test-list case. report picks the Report purpose; otherwise the Export purpose is used.
struct TestCase {
    const char* name;
    std::function<void(TestListCriteria&)> set;
    bool report;
    QStringList expected;
    QString description;
};

TEST_F(SelectionTest, EachTestCriterionInTestDateOrder) {
    using C = TestListCriteria;
    // Rows come in test date order across clients; for example, C2's 2022 test comes first even
    // though C2 follows C1 by surname. In the all-tests cases, ZZ's orphan test never appears. In
    // the abnormal case, every test flagged Y is listed, including C2's 2022 test and C4's 2023
    // test, which are not their clients' last.
    const std::vector<TestCase> cases = {
        {"all: tests without a client are skipped",
         [](C&) {},
         false,
         {"C2@2022-05-05", "C1@2023-01-01", "C4@2023-06-01", "C5@2024-01-15", "C1@2024-02-01",
          "C2@2024-03-01", "C4@2024-09-01"},
         "All Tests"},
        {"all, report leaves out the terminated client",
         [](C&) {},
         true,
         {"C1@2023-01-01", "C4@2023-06-01", "C5@2024-01-15", "C1@2024-02-01", "C4@2024-09-01"},
         "All Tests"},
        {"abnormal",
         [](C& c) { c.option2 = TestOption2::Abnormal; },
         false,
         {"C2@2022-05-05", "C4@2023-06-01", "C5@2024-01-15", "C1@2024-02-01"},
         "last test Abnormal"},
        {"date of test",
         [](C& c) {
             // January to June 2024 holds C5's 2024-01-15, C1's 2024-02-01 and C2's 2024-03-01
             // tests. C4's 2024-09-01 test falls outside.
             c.dateRange = TestListDateRange::TestDate;
             c.date1 = QDate(2024, 1, 1);
             c.date2 = QDate(2024, 6, 30);
         },
         false,
         {"C5@2024-01-15", "C1@2024-02-01", "C2@2024-03-01"},
         "Date tested from 01/01/2024  to 30/06/2024"},
        {"empty date range",
         [](C& c) {
             // No test falls in 2020. A range that matches nothing still builds and yields an
             // empty list.
             c.dateRange = TestListDateRange::TestDate;
             c.date1 = QDate(2020, 1, 1);
             c.date2 = QDate(2020, 12, 31);
         },
         false,
         {},
         "Date tested from 01/01/2020  to 31/12/2020"},
        {"keyword in the interpretation's text, across rich-text runs",
         [](C& c) {
             // C5's memo splits "hearing" across a bold group, "hea{\\b ring}". It is still found,
             // so the match runs over the text with the rich-text markup removed. The description
             // upper-cases the keyword inside quotes.
             c.option2 = TestOption2::Keyword;
             c.keyword = "hearing";
         },
         false,
         {"C5@2024-01-15"},
         "\"HEARING\" in test comment"},
        {"terminated chosen",
         [](C& c) {
             // Lower-case "t" still selects Terminated, and with the Report purpose both of C2's
             // tests are listed.
             c.option2 = TestOption2::Status;
             c.status = "t";
         },
         true,
         {"C2@2022-05-05", "C2@2024-03-01"},
         "Employee Status=Terminated"},
        {"tag 1 and binaural",
         [](C& c) {
             // Tag 1 limits the rows to tests of C1, C3 and C5. Of these, only C1's 2023 test at
             // 10.0 lies within 10 to 12; C5's 12.5 and C1's 25.0 do not. So here the binaural
             // range is checked on each test, with 10 inclusive.
             c.option1 = TestOption1::Tag1;
             c.tag1 = 1;
             c.option2 = TestOption2::Binaural;
             c.binauralFrom = 10;
             c.binauralTo = 12;
         },
         false,
         {"C1@2023-01-01"},
         "Tag=Tag (general purpose), binaural % Loss between 10 and 12"},
        {"group with a quote",
         [](C& c) {
             // Both of C1's tests are listed. In this description the group is upper-cased and
             // padded, while the site in the next case is shown as typed.
             c.option1 = TestOption1::Group;
             c.group = kQuotedGroup;
         },
         false,
         {"C1@2023-01-01", "C1@2024-02-01"},
         "Group = O\"NEIL'S    "},
        {"site with a quote",
         [](C& c) {
             // Of C1's two tests, only the 2023 one is normal.
             c.option1 = TestOption1::Site;
             c.site = kQuotedSite;
             c.option2 = TestOption2::Normal;
         },
         false,
         {"C1@2023-01-01"},
         "Site=Site \"B\", east and last test Normal"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestListCriteria criteria;
        tc.set(criteria);
        const ListSelection sel = BuildTestSelection(criteria, settings);
        ASSERT_TRUE(sel.ok());
        EXPECT_EQ(sel.description, tc.description);
        EXPECT_EQ(
            tests(sel, tc.report ? TestListWalk::Purpose::Report : TestListWalk::Purpose::Export),
            tc.expected);
    }
}

TEST_F(SelectionTest, DeletedClientsAreSkipped) {
    // C4 is deleted after SetUp, and the all-clients mailing walk then lists the remaining four.
    deleteClient(QStringLiteral("C4"));
    const ListSelection all = BuildClientSelection({}, settings);
    EXPECT_EQ(clients(all, ClientListWalk::Purpose::Mailing),
              (QStringList{"C1", "C2", "C3", "C5"}));
}

TEST_F(SelectionTest, ADeletedLastTestLeavesTheOneBeforeItAsTheLast) {
    ClientListCriteria c;
    c.option2 = ClientOption2::LastAbnormal;
    const ListSelection sel = BuildClientSelection(c, settings);
    EXPECT_EQ(clients(sel, ClientListWalk::Purpose::Mailing), (QStringList{"C1", "C5"}));
    DataTable& t = dm.TableTest;
    // Seeks C4 in ID order, then steps forward to its 2024-09-01 test.
    t.setActiveTag(QStringLiteral("ID"));
    ASSERT_TRUE(t.seek(QStringLiteral("C4")));
    while (!t.eof() && t.date(QStringLiteral("DATETEST")) != QDate(2024, 9, 1))
        t.next();
    ASSERT_FALSE(t.eof());
    t.deleteRecord(); // C4's normal 2024 test; its abnormal 2023 one is the last now
    // The same sel, built before the delete, now also lists C4. This shows the last test is found
    // when the walk runs, not when the selection is built.
    EXPECT_EQ(clients(sel, ClientListWalk::Purpose::Mailing), (QStringList{"C1", "C4", "C5"}));
}

// Another workstation adds a test while a long list walks slowly: the walk lets the writer in
// between its runs of rows instead of keeping it out to the end, and sees the change after.
TEST_F(SelectionTest, AWriterElsewhereGetsItsTurnWhileAListWalks) {
    // The 400 extra clients make the walk long enough, at 2 ms a row, for the writer to finish
    // before it ends. Together with C1 to C5 the walk has 405 rows.
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("Zulu");
    addClients(many);
    const ListSelection all = BuildClientSelection({}, settings);
    ClientListWalk walk(dm, all, ClientListWalk::Purpose::Mailing);
    ASSERT_TRUE(walk.next()); // the read locks are held from here
    // added is atomic because the loop below polls it while the other thread sets it. failure is a
    // plain QString because it is read only after join.
    std::atomic<bool> added{false};
    QString failure;
    std::thread elsewhere([&] {
        try {
            // The writer opens its own Test table on the same folder and appends an abnormal test
            // for C3, who had no tests.
            DataTable t(TableId::Test, QStringLiteral("elsewhere"));
            t.setFolder(folder());
            t.open();
            t.append();
            t.setText(QStringLiteral("ID"), QStringLiteral("C3"));
            t.setDate(QStringLiteral("DATETEST"), QDate(2024, 7, 1));
            t.setText(QStringLiteral("ABNORMAL"), QStringLiteral("Y"));
            t.post();
            t.close();
            added = true;
        } catch (const DataError& e) {
            failure = e.message();
        }
    });
    // rows starts at 1 to count the row that the first next() has already produced.
    int rows = 1;
    bool more = true;
    // The walk continues until the writer reports done or the rows run out. more records whether
    // the walk reached its end here, so the loop further down does not call next() past the end.
    while (!added && (more = walk.next())) {
        ++rows;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // added is read before pause, so only an append that finished while the walk was still
    // stepping counts.
    const bool addedMidWalk = added;
    // Pausing before join keeps the join from waiting on a writer the walk might still be keeping
    // out.
    walk.pause();
    elsewhere.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(addedMidWalk) << "the writer waited for the end of the walk";
    // After the pause, the walk must yield the remaining rows with none lost or repeated: 5
    // fixture clients plus 400 make 405.
    while (more && walk.next())
        ++rows;
    EXPECT_EQ(rows, 405);
    // A fresh walk sees C3's new test. It is C3's only test, and therefore its last, and it is
    // abnormal, so C3 joins C1 and C5.
    ClientListCriteria c;
    c.option2 = ClientOption2::LastAbnormal;
    EXPECT_EQ(clients(BuildClientSelection(c, settings), ClientListWalk::Purpose::Mailing),
              (QStringList{"C1", "C3", "C5"}));
}

TEST_F(SelectionTest, NotIncludingNamesWhatTheStatusRuleLeavesOut) {
    // With no status chosen, both statuses are named. Choosing T or D removes that one from the
    // text, and with D the trailing comma and space stay.
    EXPECT_EQ(NotIncludingText(QString()), QStringLiteral("Not including Terminated, Deceased"));
    EXPECT_EQ(NotIncludingText(QStringLiteral("T")), QStringLiteral("Not including Deceased"));
    EXPECT_EQ(NotIncludingText(QStringLiteral("D")), QStringLiteral("Not including Terminated, "));
}

TEST_F(SelectionTest, CriteriaLiveInTheWorkstationsControlRecordKeptApart) {
    // Each use of the control record sits between OPEN and CLOSE. The second OPEN reads back what
    // the first session stored.
    dm.InitControl(QStringLiteral("OPEN"));
    ClientListCriteria c;
    c.tag2 = QStringLiteral("B");
    c.status = QStringLiteral("T");
    c.tag1 = 3;
    c.binauralTo = 40;
    c.binauralFrom = 5;
    c.postcodeFrom = QStringLiteral("2\"00");
    c.date3 = QDate(2024, 2, 29);
    c.reference = QStringLiteral("DVA");
    StoreClientCriteria(dm.TableControl, c);
    // The test criteria are loaded from the same record, given a new keyword and stored again. The
    // client values read back below show that storing test criteria leaves them untouched.
    TestListCriteria t;
    LoadTestCriteria(dm.TableControl, t);
    t.keyword = QStringLiteral("sixteen-letters-and-more");
    StoreTestCriteria(dm.TableControl, t);
    StoreGroupTag(dm.TableControl, 12);
    dm.InitControl(QStringLiteral("CLOSE"));

    dm.InitControl(QStringLiteral("OPEN"));
    ClientListCriteria back;
    LoadClientCriteria(dm.TableControl, back);
    EXPECT_EQ(back.tag2, QStringLiteral("B"));
    EXPECT_EQ(back.status, QStringLiteral("T"));
    EXPECT_EQ(back.tag1, 3);
    EXPECT_EQ(back.binauralFrom, 5);
    EXPECT_EQ(back.binauralTo, 40);
    // The postcode keeps its quote.
    EXPECT_EQ(back.postcodeFrom, QStringLiteral("2\"00"));
    // A leap day survives the round trip.
    EXPECT_EQ(back.date3, QDate(2024, 2, 29));
    EXPECT_EQ(back.reference, QStringLiteral("DVA"));
    TestListCriteria testBack;
    LoadTestCriteria(dm.TableControl, testBack);
    // The 24-character keyword comes back as its first 16 characters, upper-cased.
    EXPECT_EQ(testBack.keyword, QStringLiteral("SIXTEEN-LETTERS-"));
    EXPECT_EQ(LoadGroupTag(dm.TableControl), 12);
    dm.InitControl(QStringLiteral("CLOSE"));
}

// This test uses its own Settings rather than the fixture's: defaults plus a D/M/Y date format,
// which appears as 01/01/2024 in the description.
TEST(ParagraphSelection, TypeCategoryAndDatesTogether) {
    Settings s;
    InitSettingsDefaults(s, QString());
    s.DateFormat = QStringLiteral("D/M/Y");
    ApplyDateFormat(s);
    ParagraphListCriteria c;
    c.type = ParagraphTestType::Tymp;
    c.category = ParagraphCategory::Mild;
    ParagraphSelection sel = BuildParagraphSelection(c, s);
    EXPECT_EQ(sel.description, QStringLiteral("Tympanometry and category = Mild"));
    // Type and category give one condition each. The by-date option adds one condition for each
    // end of the range, making 4.
    EXPECT_EQ(sel.conditions.size(), 2);
    c.byDate = true;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 3, 31);
    sel = BuildParagraphSelection(c, s);
    EXPECT_EQ(sel.conditions.size(), 4);
    EXPECT_EQ(sel.description,
              QStringLiteral("Tympanometry and category = Mild and Date updated >=01/01/2024 and "
                             "Date updated <=31/03/2024"));
    // Default criteria are described as "All Tests".
    EXPECT_EQ(BuildParagraphSelection({}, s).description, QStringLiteral("All Tests"));
}

} // namespace
