/*
 * Carries out the data entry window's record actions on the data module's client and test tables,
 * each returning an ActionOutcome for the caller to show. The actions that start an edit
 * (StartClientTagging, StartClientEdit, StartTestEdit) leave a lock for a later call to release:
 * WriteClientTags or AbandonClientTags after tagging, EndRecordEdit after the record edits.
 * Storage errors arrive as DataError and mostly become a failed outcome after RollbackEdit on the
 * table involved. DeleteTest chains the delete mark, a new shift evaluation for the test's client
 * and, for a deletion with the SAP setting on, a line appended to the SAP file.
 */
#include "core/clients/client_actions.h"

#include "core/app/clock.h"
#include "core/app/passwords.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/clients/browse_rules.h"
#include "core/clients/client_id.h"
#include "core/clients/data_entry_rules.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"

namespace zentora {

namespace cf = fields::client;

// With no current row the result is the default, tag 0 with an empty mark, which reads the same as
// an untagged client.
ClientTags CurrentClientTags(const DataTable& clients) {
    if (!OnARow(clients))
        return {};
    return {TagNumber(clients.text(cf::TAG)), clients.text(cf::MARK).trimmed()};
}

ActionOutcome StartClientTagging(TDM& dm, Prompter&, const Clock&, const QString& lockedMessage) {
    DataTable& clients = dm.TableClient;
    if (!OnARow(clients))
        return ActionOutcome::refused();
    try {
        // edit() puts the row in edit state. A DataError here is taken as the row being held
        // elsewhere, so the caller's lockedMessage is returned instead of the error text.
        clients.edit();
    } catch (const DataError&) {
        return ActionOutcome::refused(lockedMessage);
    }
    return ActionOutcome::done();
}

ActionOutcome WriteClientTags(TDM& dm, Prompter&, const Clock&, const ClientTags& tags) {
    DataTable& clients = dm.TableClient;
    try {
        // The row may already be in edit state from StartClientTagging. Calling edit only when it
        // is not lets this also serve a panel whose tagging was never started, as
        // KeepClientWindowState may call it.
        if (!clients.isEditing())
            clients.edit();
        clients.setNumber(cf::TAG, tags.tag);
        clients.setText(cf::MARK, tags.mark);
        clients.post();
        // The lock taken by the edit is released only after the post has succeeded.
        clients.unlockAll();
    } catch (const DataError& e) {
        // A failure in any step (edit, either set, post or unlock) rolls the row back, so the tags
        // stored before stay in place.
        RollbackEdit(clients);
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

void AbandonClientTags(TDM& dm) {
    RollbackEdit(dm.TableClient);
}

QString ClientRecordErrorMessage() {
    return QStringLiteral("Error in Client Record, ") + u'\n' +
           QStringLiteral("Please re-enter Client as new Employee entry");
}

ActionOutcome GiveClientIdentifier(TDM& dm, Prompter&, const Clock&) {
    DataTable& clients = dm.TableClient;
    if (!OnARow(clients))
        return ActionOutcome::refused(ClientRecordErrorMessage());
    try {
        // The lock comes before the allocation, so a refused lock uses up no counter number. The
        // allocation can still throw, for example when no number is free for the surname's prefix.
        if (!clients.lockRecord())
            return ActionOutcome::refused(ClientRecordErrorMessage());
        // This overload probes with TableFind and updates TableSystem, so the current client row
        // and its lock are not moved by the allocation.
        const QString id = AllocateClientId(dm, clients.text(cf::SURNAME)).id;
        clients.edit();
        clients.setText(cf::ID, id);
        clients.post();
        clients.unlockAll();
    } catch (const DataError& e) {
        RollbackEdit(clients);
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

void KeepClientWindowState(TDM& dm, Prompter& prompter, const Clock& clock, Settings& settings,
                           bool tagPanelOpen) {
    DataTable& clients = dm.TableClient;
    // The tags are written before the record number is kept, so a panel left open posts its values
    // and frees the row. The outcome is shown on its own and does not stop the steps below.
    if (tagPanelOpen)
        ShowOutcome(WriteClientTags(dm, prompter, clock, CurrentClientTags(clients)), prompter);
    try {
        // The record number is stored only when the table is on a row, so closing on an empty
        // table keeps the previous ClientRecno.
        if (OnARow(clients))
            settings.ClientRecno = static_cast<int>(clients.recNo());
        if (!settings.WorkstationIniPath.isEmpty())
            SaveWorkstationSettings(settings, settings.WorkstationIniPath);
        // This clears the limit to one client that LimitTestsToClient set on the test table.
        if (dm.TableTest.isOpen())
            dm.TableTest.clearScope();
    } catch (const DataError& e) {
        prompter.error(e.message());
    }
}

void LimitTestsToClient(TDM& dm, Settings& settings, const QString& clientId) {
    // CurrentClientId is stored even when the test table is closed; only the scope and the move
    // need an open table.
    settings.CurrentClientId = clientId;
    DataTable& tests = dm.TableTest;
    if (!tests.isOpen())
        return;
    const TestScope scope = TestScopeFor(clientId);
    tests.setScope(scope.top, scope.bottom);
    // A blank identifier still gets its scope but no move to the last test.
    if (!clientId.trimmed().isEmpty())
        tests.last();
}

bool SeekClientKey(DataTable& clients, const QString& key) {
    // The position is taken before the seek because a failed seek moves the cursor; 0 stands for
    // "on no row".
    const quint32 remembered = OnARow(clients) ? clients.recNo() : 0;
    const bool found = clients.seek(key, true);
    if (!found) {
        if (remembered != 0)
            clients.goTo(remembered);
        else
            clients.first();
    } else if (clients.eof()) {
        clients.last();
    }
    return found;
}

bool TestInView(const DataTable& tests) {
    // Both must hold: a current row, and at least one test inside the scope LimitTestsToClient
    // set.
    return OnARow(tests) && tests.countInScope() > 0;
}

ActionOutcome StartClientEdit(TDM& dm, Prompter&, const Clock&) {
    DataTable& clients = dm.TableClient;
    if (!OnARow(clients))
        return ActionOutcome::refused();
    try {
        // A refused lock gets the shared locked-by-another-user message. A DataError returns its
        // own text with no rollback, because nothing has been edited yet.
        if (!clients.lockRecord())
            return ActionOutcome::refused(LockedByAnotherUserMessage());
    } catch (const DataError& e) {
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

ActionOutcome StartTestEdit(TDM& dm, Prompter& prompter, const Clock& clock, Settings& settings,
                            const QString& clientId) {
    DataTable& tests = dm.TableTest;
    if (!TestInView(tests))
        return ActionOutcome::refused(QStringLiteral("No test to edit!"));
    // The date check and the password come before the lock, so a refused password leaves no lock
    // behind.
    if (TestEditNeedsMasterPassword(tests.date(fields::test::DATETEST), clock.today()) &&
        !CheckPassword(AccessLevel::Master, settings, prompter))
        return ActionOutcome::refused(); // the password box said why
    try {
        if (!tests.lockRecord())
            return ActionOutcome::refused(LockedByAnotherUserMessage());
        // Read what is on disk now: another workstation may have moved the test meanwhile.
        tests.goTo(tests.recNo());
        // After the re-read, a test that does not belong to clientId is unlocked and refused, so
        // the test window does not open on another client's test.
        if (tests.text(fields::test::ID) != clientId) {
            tests.unlockAll();
            return ActionOutcome::refused(QStringLiteral("No Test to Edit"));
        }
    } catch (const DataError& e) {
        RollbackEdit(tests);
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

void EndRecordEdit(DataTable& table) {
    RollbackEdit(table);
}

ActionOutcome DeleteClient(TDM& dm, Prompter& prompter, const Clock&) {
    return ToggleDeleteMark(dm.TableClient, QStringLiteral("Employee"), prompter);
}

ActionOutcome DeleteTest(TDM& dm, Prompter& prompter, const Clock& clock,
                         const Settings& settings) {
    DataTable& tests = dm.TableTest;
    // Both values are read before the toggle. wasDeleted tells a deletion from an undelete, and
    // clientId names the client whose shifts are evaluated again.
    const bool wasDeleted = TestInView(tests) && tests.isDeleted();
    const QString clientId = TestInView(tests) ? tests.text(fields::test::ID) : QString();
    // Browsers that walk every test keep the client table elsewhere: the SAP line names the
    // test's own client.
    if (!clientId.trimmed().isEmpty() && OnARow(dm.TableClient) &&
        dm.TableClient.text(cf::ID).trimmed() != clientId.trimmed())
        FindTestClient(dm);
    const ActionOutcome outcome = ToggleDeleteMark(tests, QStringLiteral("Test"), prompter);
    // A deleted test no longer counts as a reference or a shift; an undeleted one counts again.
    if (outcome.isDone()) {
        const ActionOutcome shifts = EvaluateAndStoreClientShifts(dm, clientId, clock);
        // A failed shift evaluation is returned ahead of the SAP line, so no line is written in
        // that case.
        if (!shifts.isDone())
            return shifts;
    }
    // The practice program hears of a deletion only, not of an undelete or a No.
    if (!outcome.isDone() || wasDeleted || !settings.SAP)
        return outcome;
    const DataTable& clients = dm.TableClient;
    // The surname and name go on the line only when the current client row is the test's own
    // client; otherwise both are empty.
    const bool ownClient = OnARow(clients) && clients.text(cf::ID).trimmed() == clientId.trimmed();
    const QString surname = ownClient ? clients.text(cf::SURNAME) : QString();
    const QString name = ownClient ? clients.text(cf::NAME) : QString();
    const QString message = AppendSapLine(SapFilePath(settings), SapDeletionLine(surname, name));
    // An empty message from AppendSapLine means the line was written. Otherwise its text is
    // returned as a failure, while the deletion already posted stays.
    return message.isEmpty() ? outcome : ActionOutcome::failed(message);
}

} // namespace zentora
