#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace zentora {

struct Settings;

// The criteria of the client list, as its three groups of choices and their value boxes hold
// them. The control record of the workstation keeps them between runs (list_control.h).
enum class ClientOption1 { All, Postcode, Tag1, Tag2, DateEntered, RecallDate, Reference, Group };
enum class ClientOption2 {
    All,
    LastAbnormal,
    LastNormal,
    Status,
    Site,
    Binaural,
    Group,
    RecallReason,
    NeedsRecall
};
enum class ClientDateRange { All, LastTestDate, RecallDate };

// The value boxes the client and the test list both have; the control record keeps them in the
// same fields for both.
struct CommonListCriteria {
    QString postcodeFrom, postcodeTo;
    int tag1 = 0;   // 0 untagged, 1..9
    QString tag2;   // "A".."M", empty for untagged
    QString status; // a status code of the client code table
    QDate date1, date2;
    int binauralFrom = 0, binauralTo = 0;
};

struct ClientListCriteria : CommonListCriteria {
    ClientOption1 option1 = ClientOption1::All;
    ClientOption2 option2 = ClientOption2::All;
    ClientDateRange dateRange = ClientDateRange::All;
    // date1, date2: the Option 1 date range.
    QDate date3, date4; // Date Range group
    QString reference;  // reference type ("Medicare", ...)
    QString group;      // Option 1 "By Group"
    QString group2;     // Option 2 "By Group"; both may be chosen at once
    QString site, recallReason;
};

// The criteria of the test list.
enum class TestOption1 { All, Tag1, Tag2, Postcode, Group, Site };
enum class TestOption2 { All, Abnormal, Normal, Keyword, Status, Binaural };
enum class TestListDateRange { All, TestDate };

struct TestListCriteria : CommonListCriteria {
    TestOption1 option1 = TestOption1::All;
    TestOption2 option2 = TestOption2::All;
    TestListDateRange dateRange = TestListDateRange::All;
    QString keyword; // upper case, at most 16 characters
    QString group, site;
};

// What a run selects: xBase conditions on the client row and on the (last) test row, each
// built from literals so that no value can change what a condition means, and how the walked
// table is ordered and limited. Conditions not set by any criterion are left out (true).
struct ListSelection {
    QStringList clientConditions;
    QStringList testConditions;
    // Test list: a word the test's interpretation must hold (upper case; empty: none).
    QString keyword;
    // Client list: a client without tests is taken only when no criterion looks at the test.
    bool testRequired = false;
    QString description;
    // Client list: the tag of the client table and the key prefix it is limited to.
    QString clientTag = QStringLiteral("NAME");
    QString clientScope;
    // Test list: the DATE tag limited to keys from..to (DTOS), empty for every test.
    QString testScopeFrom, testScopeTo;
    // The status code chosen in this run ("" when the status criterion is not chosen).
    QString chosenStatus;
    // Set when a date range is incomplete: the message to show, and nothing runs.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The two lines shown for an incomplete date range.
QString DateEntryErrorText();

ListSelection BuildClientSelection(const ClientListCriteria& criteria, const Settings& settings);
ListSelection BuildTestSelection(const TestListCriteria& criteria, const Settings& settings);

// List reports leave out terminated (T) and deceased (D) clients unless that status is chosen.
bool ExcludedByStatus(const QString& clientStatus, const QString& chosenStatus);
// "Not including " followed by "Terminated, " and "Deceased" as the chosen status leaves them
// out; empty when neither is left out.
QString NotIncludingText(const QString& chosenStatus);

// The group list: all groups, or those with one group tag (1..15).
struct GroupListCriteria {
    bool byTag = false;
    int tag = -1;
};
struct GroupSelection {
    QString condition; // empty: every group
    QString description;
};
GroupSelection BuildGroupSelection(const GroupListCriteria& criteria, const Settings& settings);
// The group tag names: "No Tag" (code -1) and OTag1..OTag15 (codes 1..15).
QString GroupTagName(const Settings& settings, int tag);

// The paragraph list.
enum class ParagraphTestType { All, Hearing, Tymp, History, Note };
enum class ParagraphCategory { All, None, Normal, Mild, Moderate, Severe, Profound };
struct ParagraphListCriteria {
    ParagraphTestType type = ParagraphTestType::All;
    ParagraphCategory category = ParagraphCategory::All;
    bool byDate = false;
    QDate from, to;
};
struct ParagraphSelection {
    QStringList conditions;
    QString description;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
ParagraphSelection BuildParagraphSelection(const ParagraphListCriteria& criteria,
                                           const Settings& settings);

// Captions of the choices, in the order of the window's groups (also the command line's words).
const QStringList& ClientReferenceTypes(); // "Medicare", "DVA", ...

} // namespace zentora
