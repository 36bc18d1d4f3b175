/*
 * Moves a test row from one client to another, and holds a test for read-only viewing, both under
 * record locks. Each action first checks that its tables stand on a row, then takes the locks. It
 * re-reads the locked rows as stored now and checks them again before writing. Every way out
 * releases what it locked, except a successful HoldTestForViewing, which keeps its lock for the
 * viewer.
 */
#include "core/clients/switch_test.h"

#include "core/app/prompter.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"

namespace zentora {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// A null or closed table, or one standing past either end, has no current row.
bool OnARow(const DataTable* table) {
    return table && table->isOpen() && !table->eof() && !table->bof();
}

// Used on failure paths. A pending edit is cancelled before unlocking so that nothing half-written
// is posted. Storage errors are swallowed so that cleanup never replaces the error being reported.
void Release(DataTable& table) {
    try {
        if (table.isEditing())
            table.cancel();
        table.unlockAll();
    } catch (const DataError&) {
    }
}

// Re-reads the current row from the file after its lock was taken.
void Reread(DataTable& table) {
    // Going to the current record number reloads the row from the file, replacing values the
    // cursor read before the lock was taken.
    table.goTo(table.recNo());
}

} // namespace

QString SwitchLockedMessage() {
    return QStringLiteral("This record is locked by another process,") + u'\n' +
           QStringLiteral("try again later !");
}

QString BlankReceivingIdMessage() {
    return QStringLiteral("The receiving employee has no client identifier,") + u'\n' +
           QStringLiteral("so the test would belong to no one.") + u'\n' +
           QStringLiteral("Open the employee in Data Entry and add a test to give one.");
}

QString MoveTestQuestion(const QString& testDate, const QString& fromName,
                         const QString& fromSurname, const QString& toName,
                         const QString& toSurname) {
    return QStringLiteral("Move test performed on ") + testDate + QStringLiteral("\n\n") +
           QStringLiteral("From: ") + fromName + u' ' + fromSurname + u'\n' +
           QStringLiteral("\n\n") + QStringLiteral("To    : ") + toName + u' ' + toSurname + u'\n';
}

ActionOutcome MoveTestToClient(TDM&, Prompter& prompter, const Clock&,
                               const MoveTestRequest& request) {
    const QString noTest = QStringLiteral("No Test to move");
    if (!OnARow(request.tests) || request.tests->text(tf::ID).trimmed().isEmpty())
        return ActionOutcome::refused(noTest);
    if (!OnARow(request.toClients))
        return ActionOutcome::refused(QStringLiteral("No employee to receive the test"));
    DataTable& tests = *request.tests;
    DataTable& receiver = *request.toClients;
    if (receiver.text(cf::ID).trimmed().isEmpty())
        return ActionOutcome::refused(BlankReceivingIdMessage());

    const auto clientText = [](const DataTable* t, const QString& field) {
        return OnARow(t) ? t->text(field).trimmed() : QString();
    };
    prompter.beep();
    if (!prompter.confirm(
            MoveTestQuestion(request.testDateText, clientText(request.fromClients, cf::NAME),
                             clientText(request.fromClients, cf::SURNAME),
                             clientText(&receiver, cf::NAME), clientText(&receiver, cf::SURNAME))))
        return ActionOutcome::refused();

    // Taken before locking, to compare with the row as re-read. It is the upper client's ID when
    // that table stands on a row, else the test's own ID, in which case the check only catches a
    // test whose ID changed meanwhile.
    const QString fromId = OnARow(request.fromClients) ? request.fromClients->text(cf::ID).trimmed()
                                                       : tests.text(tf::ID).trimmed();
    try {
        // The test is locked first. When the receiver cannot be locked, the test's lock is
        // released so that no lock is left behind.
        if (!tests.lockRecord())
            return ActionOutcome::refused(SwitchLockedMessage());
        if (!receiver.lockRecord()) {
            Release(tests);
            return ActionOutcome::refused(SwitchLockedMessage());
        }
        Reread(tests);
        Reread(receiver);
        // Another workstation may have moved the test or changed the client meanwhile.
        if (tests.text(tf::ID).trimmed() != fromId) {
            Release(tests);
            Release(receiver);
            return ActionOutcome::refused(noTest);
        }
        // Taken untrimmed, so the test stores the receiver's ID exactly as the client row holds
        // it.
        const QString toId = receiver.text(cf::ID);
        if (toId.trimmed().isEmpty()) {
            Release(tests);
            Release(receiver);
            return ActionOutcome::refused(BlankReceivingIdMessage());
        }
        tests.edit();
        tests.setText(tf::ID, toId);
        tests.post();
        tests.unlockAll();
        receiver.unlockAll();
    } catch (const DataError& e) {
        // Any storage error inside, including one from the post, releases both rows. Release
        // cancels an edit still open, so the test keeps its old ID.
        Release(tests);
        Release(receiver);
        return ActionOutcome::failed(QStringLiteral("The test could not be moved.") + u'\n' +
                                     e.message());
    }
    return ActionOutcome::done();
}

ActionOutcome HoldTestForViewing(DataTable& tests, const QString& clientId) {
    if (!OnARow(&tests))
        return ActionOutcome::refused(QStringLiteral("No Test to Edit"));
    try {
        if (!tests.lockRecord())
            return ActionOutcome::refused(SwitchLockedMessage());
        Reread(tests);
        // Compared after the re-read, so that a test moved to another client since the list was
        // shown is refused; the lock is dropped before refusing.
        if (tests.text(tf::ID).trimmed() != clientId.trimmed()) {
            tests.unlockAll();
            return ActionOutcome::refused(QStringLiteral("No Test to Edit"));
        }
    } catch (const DataError& e) {
        Release(tests);
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

} // namespace zentora
