#pragma once

#include "core/audiometry/threshold_shift.h"
#include "core/data/data_table.h"
#include "core/data/record_action.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zentora {

class Clock;
class TDM;

// A test as the shift tables name it: two tests of one client on one date are told apart by
// their order in the test table (1, 2, ...).
struct TestKey {
    QString clientId; // without trailing blanks
    QDate date;
    int sequence = 1;
    bool operator==(const TestKey&) const = default;
};

// ---- rules of the folder

// The rules stored in the folder's rule table, in table order; the built-in rules when the
// table is missing or empty. Throws DataError when the table cannot be read, and names a rule
// whose criteria are unreadable.
std::vector<ShiftRule> ReadShiftRules(const QString& folder);
std::vector<ShiftRule> RulesInUse(const std::vector<ShiftRule>& rules);
// Replaces the folder's rules (the built-in ones may be changed but are kept). Refused with the
// problem when a rule is invalid or two share a name.
ActionOutcome SaveShiftRules(const QString& folder, const std::vector<ShiftRule>& rules,
                             const Clock& clock, const QString& user);
// Writes one rule into the current row of the rule table (in insert or edit state).
void WriteShiftRuleRow(DataTable& table, const ShiftRule& rule, const QDate& updated,
                       const QString& user);

// ---- references

struct ReferenceChoice {
    Ear ear = Ear::Left;
    TestKey test;
    QDate setOn;
    QString setAt; // "hh:mm:ss"
    QString setBy;
    QString reason;
};
// Every choice made for the client, oldest first.
std::vector<ReferenceChoice> ReferenceHistory(const QString& folder, const QString& clientId);

// Makes `test` the reference of one ear, or of both when `ear` is empty, keeping every earlier
// choice, then evaluates the client's later tests again.
ActionOutcome SetReference(TDM& dm, const TestKey& test, std::optional<Ear> ear, const Clock& clock,
                           const QString& reason = {});

// ---- evaluation of a client's tests

struct ShiftTestInput {
    TestKey key;
    AirLevels air;
    int age = 0; // whole years at the test; 0: unknown
    bool freeField = false;
};

struct ShiftClientInput {
    QString clientId;
    Sex sex = Sex::Unknown;
    std::vector<ShiftTestInput> tests; // in date order, then sequence
    // The reference chosen by the user for each ear, when there is one.
    std::array<std::optional<TestKey>, 2> chosenReference;
};

// What is stored for one test and one rule.
struct StoredShift {
    TestKey test;
    QString rule;
    bool ageCorrected = false;
    struct EarRow {
        ShiftVerdict verdict = ShiftVerdict::NotApplied;
        QDate referenceDate;
        QString shifts;  // eleven signed 3-character shifts, "---" where there is none
        QString finding; // "2/3/4 kHz average +12 dB", "no response at 4000 Hz"
    };
    std::array<EarRow, 2> ears;
    QDate evaluated;
    ShiftVerdict overall() const;
};

// The reference test of each ear: the user's choice while that test exists, otherwise the
// first test with air thresholds in that ear (free-field tests have no ears). -1 when none.
std::array<int, 2> ReferenceIndexes(const ShiftClientInput& client);

// Every rule for every test after an ear's reference. Pure: the one pass over the register and
// the save of one test both use it.
std::vector<StoredShift> EvaluateClientShifts(const ShiftClientInput& client,
                                              const std::vector<ShiftRule>& rules,
                                              const QDate& today);

// A revised reference proposed for one ear: the client's latest test, when it and the test
// before it (both after the reference) shifted by a rule in use, so the shift is confirmed by a
// retest; or when both are better than the reference by 5 dB or more on average at 2000, 3000
// and 4000 Hz. Nothing is proposed for an ear (testIndex -1) otherwise.
struct ReferenceProposal {
    int testIndex = -1;
    QString reason;
};
inline constexpr int kImprovementLimitDb = 5;
std::array<ReferenceProposal, 2> ProposeReferences(const ShiftClientInput& client,
                                                   const std::vector<StoredShift>& results);

// Reads the client's tests, references and the rules in use, evaluates and replaces the
// client's stored results. Failed when a shift table cannot be used (nothing half-written for
// the test being evaluated).
ActionOutcome EvaluateAndStoreClientShifts(TDM& dm, const QString& clientId, const Clock& clock);

struct ShiftPassSummary {
    int clients = 0;
    int tests = 0;
    int results = 0;
    int shifts = 0; // results with a shift in either ear
};
// The whole register in one pass: every rule in use for every test of every client; the
// stored results are replaced. Throws DataError.
ShiftPassSummary EvaluateAllShifts(const QString& folder, const QDate& today,
                                   const DataProgress& progress = {});

// Whether the stored results are those the rules in use give the register's tests: results
// missing for a test (never evaluated, or written by another program) or left from a test or
// rule that is gone.
struct ShiftCoverage {
    int clients = 0;
    int tests = 0;
    int clientsLacking = 0;
    int testsLacking = 0;
};
// Reads only. Throws DataError.
ShiftCoverage CheckShiftCoverage(const QString& folder, const DataProgress& progress = {});
// Evaluates the clients whose results are not those of their tests; returns what was found
// before. Throws DataError (another workstation holding the results a long while).
ShiftCoverage EvaluateMissingShifts(const QString& folder, const QDate& today,
                                    const DataProgress& progress = {});
// "12 tests of 3 clients had no threshold shift results ..."; empty when none lacked them.
QString ShiftCoverageText(const ShiftCoverage& coverage);

// ---- reading results

struct ShiftQuery {
    QDate from; // null: no limit
    QDate to;
    QString rule;           // empty: every rule
    QString clientId;       // empty: every client
    bool shiftsOnly = true; // only results with a shift (or that cannot be evaluated: false)
};
// Stored results in client and date order. Throws DataError.
std::vector<StoredShift> ReadShifts(const QString& folder, const ShiftQuery& query);
// The stored results of one test, one per rule.
std::vector<StoredShift> ShiftsOfTest(const QString& folder, const TestKey& test);

// A test's key from the current row of a test cursor on the ID tag (the sequence counts the
// client's earlier rows of that date, deleted ones included).
TestKey TestKeyOfRow(DataTable& tests);

// ---- what the windows show of a client

struct TestShiftSummary {
    TestKey key;
    std::array<bool, 2> reference{};       // the test is the reference audiogram of that ear
    std::array<QString, 2> proposedReason; // proposed as that ear's new reference, and why
    std::vector<StoredShift> results;
};
// The client's tests by record number in the test table, with their stored results. Throws
// DataError.
std::map<quint32, TestShiftSummary> ClientShiftSummaries(const QString& folder,
                                                         const QString& clientId);
// The reason kept with a reference choice made on this test: the proposal's for that ear (for
// both ears, only when both proposals agree); empty when nothing was proposed.
QString AcceptedProposalReason(const TestShiftSummary& summary, std::optional<Ear> ear);

// "Make reference" on a test of the windows: asks whether the test is to become the reference
// of one ear or both, then sets it (SetReference) with the reason of an accepted proposal.
ActionOutcome MakeReference(TDM& dm, Prompter& prompter, const Clock& clock,
                            const TestShiftSummary& summary, std::optional<Ear> ear);

// The grid's indicator: "Shift" when a rule in use found one, "?" when one could not be
// evaluated, "Ref" for a reference audiogram, otherwise empty.
QString ShiftIndicatorText(const TestShiftSummary& summary);
// The indicator of any test row, for grids over the whole test table: each client's tests are
// read once and kept until clear() (a grid clears it when its table changes).
class ShiftIndicatorCache {
public:
    explicit ShiftIndicatorCache(QString folder) : folder_(std::move(folder)) {}
    // The indicator of the test row `tests` stands on; empty when it cannot be read.
    QString textFor(const DataTable& tests);
    void clear() { byClient_.clear(); }

private:
    static constexpr int kClientsKept = 2000;
    QString folder_;
    std::map<QString, std::map<quint32, QString>> byClient_;
};

// The test page's lines: one per ear and rule with a shift or that could not be evaluated, or
// a line saying there is none (or that this is the reference).
QStringList ShiftSummaryLines(const TestShiftSummary& summary, const std::vector<ShiftRule>& rules);

// Finishes the install of whole-register results that a crash cut off (or clears what a pass
// cut off before its install left). False, changing nothing, while another process holds the
// result table. Every open of a shift table does this first; so do the start-up and each command.
// `tablesHeld`: the caller holds every table of the folder alone (ExclusiveUse).
bool FinishShiftInstall(const QString& folder, bool tablesHeld = false);

// Creates the shift tables that the folder lacks (the rule table with the built-in rules).
// Returns the files created. Throws DataError.
QStringList CreateShiftTables(const QString& folder);

// "Significant threshold shift, left ear, 2/3/4 kHz average +12 dB against the reference of
// 03/05/2021 (US OSHA standard threshold shift)."
QString ShiftParagraph(const StoredShift& result, Ear ear, const QString& ruleCaption);

} // namespace zentora
