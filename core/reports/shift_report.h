#pragma once

#include "core/audiometry/shift_store.h"
#include "core/reports/report_common.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

struct Settings;

// Which results the shift report and `zentoractl shifts` list.
struct ShiftReportSelection {
    QDate from; // test dates; null: no limit
    QDate to;
    QString rule;  // a rule's name; empty: every rule
    QString group; // the client's group; empty: every group
    QString site;  // the client's site; empty: every site
};

// One ear of one test with a shift by one rule.
struct ShiftReportRow {
    QString clientId;
    QString surname;
    QString name;
    QString group;
    QString site;
    QString rule;
    QString ruleCaption;
    Ear ear = Ear::Left;
    TestKey test;
    QDate referenceDate;
    QString finding;
    QString shifts; // eleven 3-character shifts, 125 to 8000 Hz
    bool ageCorrected = false;
};

struct ShiftRuleSummary {
    QString rule;
    QString caption;
    int shifts = 0;         // ears with a shift
    int clients = 0;        // clients with at least one
    int cannotEvaluate = 0; // ears that could not be judged
};

struct ShiftReportData {
    std::vector<ShiftReportRow> rows;      // in client order, then date, rule and ear
    std::vector<ShiftRuleSummary> summary; // one per rule seen or in use
    ShiftReportSelection selection;
};

// Empty when the selection can be reported; otherwise why not (dates the wrong way round).
QString ShiftSelectionProblem(const ShiftReportSelection& selection);

// Reads the stored results, the client names and the rules. Throws DataError.
ShiftReportData CollectShiftReport(const QString& folder, const ShiftReportSelection& selection);

// The report: a heading with the selection, one line per shifted ear with its per-frequency
// shifts beneath, and a summary line per rule.
void BuildShiftReport(ReportDocument& document, const ShiftReportData& data,
                      const Settings& settings, const QDate& printDate);
ReportOutcome PrintShiftReport(const ShiftReportData& data, const Settings& settings,
                               ReportDestination& destination);

// The audiogram report's lines on a test's shifts: one per ear and rule with a shift or that
// could not be evaluated. No lines when the folder has no results for it (nothing is created).
// A result table held by another workstation (a whole-register pass) is waited for up to
// `waitMs`; then `problem` says that the findings could not be read, and why.
struct ShiftParagraphs {
    QStringList lines;
    QString problem;
};
inline constexpr int kShiftReadWaitMs = 3000;
ShiftParagraphs ShiftParagraphsFor(const QString& folder, const TestKey& test,
                                   int waitMs = kShiftReadWaitMs);

// "Left" / "Right".
QString EarName(Ear ear);

} // namespace zentora
