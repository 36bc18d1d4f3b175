#pragma once

#include <QPoint>
#include <QString>

namespace zentora {

class DataTable;
class Prompter;

// What a record action did. An action is every step that changes records (append, edit, post,
// delete mark, move, tag, identifier allocation) with its locks, questions and rollback; it
// takes the data module, a Prompter and a clock, and the window that called it only shows this.
struct ActionOutcome {
    enum class Kind {
        Done,    // the change is stored
        Refused, // a rule or the user stopped it; `message` says why (may be empty: the user
                 // answered No, nothing to show)
        Failed,  // the storage layer failed; `message` is the reason; nothing half-written
    };
    Kind kind = Kind::Done;
    QString message;

    static ActionOutcome done() { return {}; }
    static ActionOutcome refused(QString why = {}) { return {Kind::Refused, std::move(why)}; }
    static ActionOutcome failed(QString reason) { return {Kind::Failed, std::move(reason)}; }

    bool isDone() const { return kind == Kind::Done; }
    bool isRefused() const { return kind == Kind::Refused; }
    bool isFailed() const { return kind == Kind::Failed; }
};

// Shows an outcome the way every window does: a refusal with a message beeps and informs, a
// failure beeps and shows an error; done and a silent refusal show nothing. True when done.
bool ShowOutcome(const ActionOutcome& outcome, Prompter& prompter);

// Whether the table stands on a row: open, and neither before the first row nor past the last.
bool OnARow(const DataTable& table);
// Gives up an edit and its lock after a failure; a second failure changes nothing more.
void RollbackEdit(DataTable& table);

// The message every window shows when a row it needs is locked by another workstation.
QString LockedByAnotherUserMessage();

// How a record window is opened: "A" add, "E" change, "V" view, as the settings' EntryMode
// letter stores it.
enum class EntryMode { Add, Change, View };
// "A" and "E" (blanks around them ignored); anything else is view.
EntryMode EntryModeFromLetter(const QString& letter);
QString EntryModeLetter(EntryMode mode);

// What the opener of a record window hands it: the mode, the client (identifier and display
// name; the data module's TableClient stands on that client), and the opener's top-left corner,
// where the window places itself.
struct EntryRequest {
    EntryMode mode = EntryMode::View;
    QString clientId;
    QString clientName;
    QPoint callerPosition;
};

// The shared delete operation on the current row of a table: asks to delete it, or to undelete
// a row that carries the deleted mark, under a record lock. `what` names the row in the texts
// ("Employee", "Test"). Refused without a message when the user answered No.
ActionOutcome ToggleDeleteMark(DataTable& table, const QString& what, Prompter& prompter);

} // namespace zentora
