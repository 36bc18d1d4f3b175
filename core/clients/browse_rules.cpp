/*
 * Record actions and messages for the client and test browsers over the TDM tables. Actions answer
 * with ActionOutcome: refused with a message, failed with a DataError's message, or done. The test
 * browser's edit and view first require a current test row, then place TableClient on its client
 * through FindTestClient, which switches the client table to its ID tag and seeks the test's
 * identifier. The show choice sets a filter and the date range a scope on the test table, each set
 * or cleared on its own.
 */
#include "core/clients/browse_rules.h"

#include "core/app/clock.h"
#include "core/app/passwords.h"
#include "core/app/settings.h"
#include "core/clients/client_actions.h"
#include "core/clients/data_entry_rules.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"

namespace zentora {

namespace tf = fields::test;

QString ClientInUseMessage() {
    return QStringLiteral("This records is in use, try again later");
}

// Reuses the edit state left by tagging and starts one only when none is open; unlockAll after
// post releases the row's lock.
ActionOutcome WriteClientStatus(TDM& dm, Prompter&, const Clock&, const QString& status) {
    DataTable& clients = dm.TableClient;
    try {
        if (!clients.isEditing())
            clients.edit();
        clients.setText(fields::client::STATUS, status);
        clients.post();
        clients.unlockAll();
    } catch (const DataError& e) {
        // Any DataError from edit, setText, post or unlockAll undoes the pending edit before
        // reporting failure.
        RollbackEdit(clients);
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

ActionOutcome StartClientTestView(TDM& dm) {
    if (!TestInView(dm.TableTest))
        return ActionOutcome::refused(QStringLiteral("No test to view!"));
    return ActionOutcome::done();
}

// Case-sensitive and only the first character counts: "Yes" is abnormal, "y" or " Y" is not.
bool IsAbnormalFlag(const QString& abnormal) {
    return abnormal.startsWith(u'Y');
}

QString ApplyTestShowChoice(DataTable& tests, TestShowChoice choice) {
    switch (choice) {
    case TestShowChoice::All:
        tests.clearFilter();
        tests.first();
        return {};
    case TestShowChoice::Normal:
        // Normal is the exact complement: a blank flag or any value not starting with "Y" passes.
        tests.setFilter(QStringLiteral("ABNORMAL<>\"Y\""),
                        [](const DataTable& t) { return !IsAbnormalFlag(t.text(tf::ABNORMAL)); });
        tests.first();
        // On a filtered table, eof right after first() means no row passed.
        return tests.eof() ? QStringLiteral("No normal Tests") : QString();
    case TestShowChoice::Abnormal:
        tests.setFilter(QStringLiteral("ABNORMAL=\"Y\""),
                        [](const DataTable& t) { return IsAbnormalFlag(t.text(tf::ABNORMAL)); });
        tests.first();
        return tests.eof() ? QStringLiteral("No abnormal Tests") : QString();
    }
    return {};
}

std::optional<TestDateRange> TestDateRangeFor(const QDate& from, const QDate& to) {
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    // Zero-padded year, month and day, so comparing keys as text orders them as dates.
    const QString format = QStringLiteral("yyyyMMdd");
    return TestDateRange{from.toString(format), to.toString(format)};
}

QString DateEntryErrorMessage() {
    return QStringLiteral("Date entry error");
}

void ApplyTestDateRange(DataTable& tests, const TestDateRange& range) {
    tests.setScope(range.fromKey, range.toKey);
    tests.first();
}

void ClearTestDateRange(DataTable& tests) {
    tests.clearScope();
    // After the reset the table stands on its last row rather than its first.
    tests.last();
}

QString EmployeeGoneMessage() {
    return QStringLiteral("Employee does not exist anymore") + u'\n';
}

bool FindTestClient(TDM& dm) {
    DataTable& tests = dm.TableTest;
    DataTable& clients = dm.TableClient;
    if (!OnARow(tests) || !clients.isOpen())
        return false;
    // The tag is changed only when it differs, compared without regard to case.
    if (clients.activeTag().compare(tags::client::ID, Qt::CaseInsensitive) != 0)
        clients.setActiveTag(tags::client::ID);
    const QString id = tests.text(tf::ID);
    // A blank identifier belongs to no client, whatever blank rows the client table holds.
    return !id.trimmed().isEmpty() && clients.seek(id) && OnARow(clients);
}

ActionOutcome StartBrowsedTestEdit(TDM& dm, Prompter& prompter, const Clock& clock,
                                   Settings& settings) {
    DataTable& tests = dm.TableTest;
    if (!OnARow(tests))
        return ActionOutcome::refused(QStringLiteral("No test to edit!"));
    // A refused password returns refused without a message of its own.
    if (TestEditNeedsMasterPassword(tests.date(tf::DATETEST), clock.today()) &&
        !CheckPassword(AccessLevel::Master, settings, prompter))
        return ActionOutcome::refused(); // the password box said why
    try {
        if (!FindTestClient(dm))
            return ActionOutcome::refused(EmployeeGoneMessage());
        if (!tests.lockRecord())
            return ActionOutcome::refused(LockedByAnotherUserMessage());
        // What is on disk now: another workstation may have changed the test meanwhile.
        tests.goTo(tests.recNo());
    } catch (const DataError& e) {
        RollbackEdit(tests);
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

ActionOutcome StartBrowsedTestView(TDM& dm, Prompter&, const Clock&) {
    if (!OnARow(dm.TableTest))
        return ActionOutcome::refused(QStringLiteral("No test to view!"));
    try {
        if (!FindTestClient(dm))
            return ActionOutcome::refused(EmployeeGoneMessage());
    } catch (const DataError& e) {
        // No rollback here: nothing was edited or locked.
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

} // namespace zentora
