/*
 * Moves a test between the shared test table and a TestDraft held in memory. OpenTestDraft fills
 * the draft: new defaults for Add, otherwise a copy of the stored row, locked first for Change.
 * SaveTestDraft recalculates, writes the draft back and then evaluates the client's shifts, and
 * AbandonTestDraft releases a Change lock. The draft's mode carries state between these calls: a
 * failed lock or read demotes it to View, and View makes a save refuse.
 */
#include "core/audiometry/test_store.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/shift_store.h"
#include "core/audiometry/test_entry.h"
#include "core/data/data_module.h"

namespace zentora {

namespace {

// Only spaces are removed, and only at the end; leading blanks and other whitespace stay, unlike
// QString::trimmed.
QString WithoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

void ReadClient(const DataTable& clients, TestDraft& draft, NewTestClient* facts) {
    // With TableClient on no row, the draft keeps its earlier birth and sex, and facts keep their
    // empty group, site and birth.
    if (!OnARow(clients))
        return;
    draft.birth = clients.date(fields::client::DOB);
    draft.sex = clients.text(fields::client::SEX);
    if (facts) {
        facts->group = WithoutTrailingBlanks(clients.text(fields::client::GROUP));
        facts->site = WithoutTrailingBlanks(clients.text(fields::client::SITE));
        facts->birth = draft.birth;
    }
}

} // namespace

QString TestLockedMessage() {
    return QStringLiteral("This Test is now locked,") + u'\n' + QStringLiteral("try again later") +
           u'\n';
}

ActionOutcome OpenTestDraft(TDM& dm, Prompter&, const Clock& clock, const Settings& settings,
                            const EntryRequest& request, TestDraft& draft) {
    DataTable& tests = dm.TableTest;
    draft.mode = request.mode;
    // A closed file forces View, so a later SaveTestDraft refuses instead of writing.
    if (!tests.isOpen()) {
        draft.mode = EntryMode::View;
        return ActionOutcome::failed(QStringLiteral("The test file is not open."));
    }
    if (draft.mode == EntryMode::Add) {
        NewTestClient facts{request.clientId, {}, {}, {}};
        ReadClient(dm.TableClient, draft, &facts);
        InitNewTestRow(draft.row, settings, facts, clock.today());
        draft.row.setText(fields::test::MEMO, QString());
        return ActionOutcome::done();
    }
    ReadClient(dm.TableClient, draft, nullptr);
    ActionOutcome outcome = ActionOutcome::done();
    if (draft.mode == EntryMode::Change) {
        try {
            // edit() is what takes the lock, and any DataError here is treated as the row being
            // held elsewhere; the row is still read below as a view.
            tests.edit();
        } catch (const DataError&) {
            draft.mode = EntryMode::View;
            outcome = ActionOutcome::refused(TestLockedMessage());
        }
    }
    try {
        // Read after the lock, so the window shows what is stored now.
        if (OnARow(tests))
            CopyTestRow(tests, draft.row);
    } catch (const DataError& e) {
        // Releases the lock taken above, if any, because mode is still Change at this point and
        // the draft will not be saved.
        AbandonTestDraft(dm, draft);
        draft.mode = EntryMode::View;
        return ActionOutcome::failed(e.message());
    }
    return outcome;
}

void RecalculateDraft(TestDraft& draft, const ThresholdSet& set, const LossSettings& loss,
                      LossDetail& detail) {
    RecalculateTest(set, draft.sex, draft.birth, loss, detail, draft.row);
}

ActionOutcome SaveTestDraft(TDM& dm, Prompter&, const Clock& clock, TestDraft& draft,
                            const ThresholdSet& set, const LossSettings& loss, LossDetail& detail) {
    if (draft.mode == EntryMode::View)
        return ActionOutcome::refused();
    RecalculateDraft(draft, set, loss, detail);
    DataTable& tests = dm.TableTest;
    const bool adding = draft.mode == EntryMode::Add;
    bool appended = false;
    try {
        if (adding) {
            tests.append();
            appended = true;
        } else if (!tests.isEditing()) {
            tests.edit();
        }
        CopyTestRow(draft.row, tests);
        tests.post();
        tests.unlockAll();
    } catch (const DataError& error) {
        try {
            // cancel undoes the unposted append or edit; errors while cleaning up are swallowed,
            // so the outcome carries the original error's message.
            tests.cancel();
            // A shared append is on disk already: leave no blank test behind.
            if (appended) {
                tests.deleteRecord();
                tests.unlockAll();
            } else if (!adding) {
                tests.edit(); // keep the test ours for another try
            }
        } catch (const DataError&) {
        }
        return ActionOutcome::failed(QStringLiteral("The test could not be saved.") + u'\n' +
                                     error.message());
    }
    // The test is stored whatever happens here; a failure travels with the outcome.
    const ActionOutcome shifts =
        EvaluateAndStoreClientShifts(dm, draft.row.text(fields::test::ID), clock);
    ActionOutcome saved = ActionOutcome::done();
    // A shift failure still returns done, with its message prefixed by a note that the test itself
    // was saved.
    if (!shifts.isDone())
        saved.message = QStringLiteral("The test is saved.") + u'\n' + shifts.message;
    return saved;
}

void AbandonTestDraft(TDM& dm, const TestDraft& draft) {
    // Add and View hold no lock, so only Change needs a cancel.
    if (draft.mode != EntryMode::Change)
        return;
    try {
        dm.TableTest.cancel();
    } catch (const DataError&) {
    }
}

} // namespace zentora
