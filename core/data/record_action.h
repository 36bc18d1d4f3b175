#pragma once

#include <QString>

namespace zentora {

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

// The message every window shows when a row it needs is locked by another workstation.
QString LockedByAnotherUserMessage();

} // namespace zentora
