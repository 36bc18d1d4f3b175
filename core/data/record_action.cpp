/*
 * Helpers shared by record windows: ShowOutcome turns an ActionOutcome into a beep and a Prompter
 * message, OnARow and RollbackEdit guard edits, the entry-mode functions map the settings letter
 * both ways, and ToggleDeleteMark locks the current row, asks the user, sets or clears the deleted
 * mark, commits and unlocks before it returns an outcome.
 */
#include "core/data/record_action.h"

#include "core/app/prompter.h"
#include "core/data/data_table.h"

namespace zentora {

bool ShowOutcome(const ActionOutcome& outcome, Prompter& prompter) {
    if (outcome.isDone())
        return true;
    // A refusal or a failure with an empty message returns false without a beep or a box.
    if (outcome.message.isEmpty())
        return false;
    prompter.beep();
    if (outcome.isFailed())
        prompter.error(outcome.message);
    else
        prompter.inform(outcome.message);
    return false;
}

bool OnARow(const DataTable& table) {
    return table.isOpen() && !table.eof() && !table.bof();
}

void RollbackEdit(DataTable& table) {
    // Any DataError from cancel or unlockAll is swallowed, so a caller that is already handling a
    // failure never gets a second exception.
    try {
        if (table.isEditing())
            table.cancel();
        table.unlockAll();
    } catch (const DataError&) {
    }
}

QString LockedByAnotherUserMessage() {
    return QStringLiteral("This record is locked by another user\ntry again later\n");
}

EntryMode EntryModeFromLetter(const QString& letter) {
    const QString trimmed = letter.trimmed();
    if (trimmed == QLatin1String("A"))
        return EntryMode::Add;
    if (trimmed == QLatin1String("E"))
        return EntryMode::Change;
    // The comparison is case-sensitive after trimming: " A " gives Add, but "a" or "e" falls
    // through to View.
    return EntryMode::View;
}

QString EntryModeLetter(EntryMode mode) {
    switch (mode) {
    case EntryMode::Add:
        return QStringLiteral("A");
    case EntryMode::Change:
        return QStringLiteral("E");
    case EntryMode::View:
        break;
    }
    return QStringLiteral("V");
}

ActionOutcome ToggleDeleteMark(DataTable& table, const QString& what, Prompter& prompter) {
    // A scope that is at eof and bof at once holds no rows, so there is nothing to delete.
    if (!table.isOpen() || table.countInScope() == 0 || (table.eof() && table.bof()))
        return ActionOutcome::refused(QStringLiteral("No ") + what +
                                      QStringLiteral(" to delete !"));
    // The refusal only carries the text; the beep comes from ShowOutcome when it shows the text.
    if (!table.lockRecord())
        return ActionOutcome::refused(QStringLiteral("This ") + what +
                                      QStringLiteral(" is now locked,") + u'\n' +
                                      QStringLiteral("try again later") + QStringLiteral("\n\n"));
    prompter.beep();
    bool changed = false;
    try {
        if (table.isDeleted()) {
            if (prompter.confirm(QStringLiteral("Un-Delete this ") + what + u'?',
                                 PromptIcon::Warning)) {
                table.recall();
                changed = true;
            }
        } else if (prompter.confirm(QStringLiteral("Delete this ") + what + u'?',
                                    PromptIcon::Warning)) {
            table.deleteRecord();
            changed = true;
        }
        // Commit runs even when the user answered No; changed then stays false and the result is a
        // refusal with no message, which ShowOutcome shows silently.
        table.commit();
    } catch (const DataError& e) {
        // The lock is released before the failure is returned, so the row is not left held.
        table.unlockAll();
        return ActionOutcome::failed(e.message());
    }
    table.unlockAll();
    return changed ? ActionOutcome::done() : ActionOutcome::refused();
}

} // namespace zentora
