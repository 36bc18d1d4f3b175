#pragma once

#include "core/audiometry/test_row.h"
#include "core/data/record_action.h"

#include <QDate>
#include <QString>

namespace zentora {

class Clock;
class Prompter;
class TDM;
struct LossDetail;
struct LossSettings;
struct Settings;
struct ThresholdSet;

// The row the test window edits: a copy of the test (or a new test's defaults) that reaches
// TableTest only on save, with what the calculations need of the client.
struct TestDraft {
    EntryMode mode = EntryMode::View; // Change falls back to View when the row is held elsewhere
    MemoryTestRow row;
    QDate birth; // the client's date of birth (null when unknown)
    QString sex;
};

// "This Test is now locked," / "try again later".
QString TestLockedMessage();

// Opens the draft for `request`: Add fills a new test with the settings' defaults, the client's
// identifier, group and site (TableClient stands on the client) and today's date; Change puts
// the current test in edit state, which locks it, and reads it as stored now; View reads it.
// Refused with TestLockedMessage() when another workstation holds the test (the draft is then
// a read-only view); failed when the test file cannot be used.
ActionOutcome OpenTestDraft(TDM& dm, Prompter& prompter, const Clock& clock,
                            const Settings& settings, const EntryRequest& request,
                            TestDraft& draft);

// What a save computes (averages, age, percentages, verdict) without storing anything.
void RecalculateDraft(TestDraft& draft, const ThresholdSet& set, const LossSettings& loss,
                      LossDetail& detail);

// Save: calculates as RecalculateDraft, then appends the new test (Add) or writes over the
// locked row (Change) and posts. A failure cancels the change, leaves no blank test behind and
// keeps a changed test locked for another try; the outcome then says why.
ActionOutcome SaveTestDraft(TDM& dm, Prompter& prompter, const Clock& clock, TestDraft& draft,
                            const ThresholdSet& set, const LossSettings& loss, LossDetail& detail);

// Cancel: a changed test leaves edit state and its lock; nothing else to undo.
void AbandonTestDraft(TDM& dm, const TestDraft& draft);

} // namespace zentora
