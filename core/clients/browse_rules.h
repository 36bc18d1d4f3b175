#pragma once

#include "core/data/record_action.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zentora {

class Clock;
class DataTable;
class Prompter;
class TDM;
struct Settings;

// The rules and record actions of the two browsers that the data entry window does not have.
// Both browsers share the data entry window's search, tag, edit and delete actions
// (client_actions.h); these add the status panel, the test browser's show choice and date
// range, and finding the client of a browsed test.

// ---- client browser

// The tag and status panels report a refused lock with this text.
QString ClientInUseMessage();
// The status panel's close: stores STATUS on the client row put in edit state by
// StartClientTagging (which the status panel shares), posts it and releases the lock. A failure
// leaves the row as it was.
ActionOutcome WriteClientStatus(TDM& dm, Prompter& prompter, const Clock& clock,
                                const QString& status);

// Showing a test from the client browser: refused when the client has no test in view.
ActionOutcome StartClientTestView(TDM& dm);

// ---- test browser

// "All Tests", "Normal tests only", "Abnormal tests only".
enum class TestShowChoice { All, Normal, Abnormal };

// Whether ABNORMAL says abnormal: it begins with "Y", as the condition ABNORMAL="Y" compares.
bool IsAbnormalFlag(const QString& abnormal);
// Filters the test table by the choice: a condition bound in code on ABNORMAL (no text is
// built into an expression). The message to show when no test passes ("No normal Tests",
// "No abnormal Tests"); empty otherwise. The table stands on its first passing row.
QString ApplyTestShowChoice(DataTable& tests, TestShowChoice choice);

// The date range of "Search" as keys of the DATE tag (DTOS: YYYYMMDD), both included.
struct TestDateRange {
    QString fromKey;
    QString toKey;
};
// None when either date is missing or not a date: "Date entry error".
std::optional<TestDateRange> TestDateRangeFor(const QDate& from, const QDate& to);
QString DateEntryErrorMessage();
// Limits the DATE tag to the range; a "from" after "to" leaves no test.
void ApplyTestDateRange(DataTable& tests, const TestDateRange& range);
// "Reset": the whole DATE tag again, on its last row; the show choice stays.
void ClearTestDateRange(DataTable& tests);

// "Employee does not exist anymore" and a line break.
QString EmployeeGoneMessage();
// Puts TableClient (on its ID tag) on the client of the current test; false when no client
// has the test's identifier.
bool FindTestClient(TDM& dm);
// Edit from the test browser: a test not dated today needs the master password; then its
// client must exist (EmployeeGoneMessage) and the row's lock must be had (the locked message).
// Done leaves TableClient on the client and the test locked; release with EndRecordEdit.
ActionOutcome StartBrowsedTestEdit(TDM& dm, Prompter& prompter, const Clock& clock,
                                   Settings& settings);
// View from the test browser: refused with EmployeeGoneMessage when the client is gone;
// otherwise TableClient stands on the client. No lock is taken.
ActionOutcome StartBrowsedTestView(TDM& dm, Prompter& prompter, const Clock& clock);

} // namespace zentora
