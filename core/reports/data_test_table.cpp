/*
 * Adapts the data module's test table to the interface the reports walk. It keeps the client ID of
 * the current ID-tag scope, so remember() can restore the scope, the deleted-row flag and the
 * record position.
 */
#include "core/reports/data_test_table.h"

#include "core/clients/data_entry_rules.h"

namespace zentora {

void DataTestTable::goTo(quint32 recno) {
    // Record number 0 stands for end of file, as recNo() reports it, so it is reproduced by
    // stepping past the last row.
    if (recno == 0) {
        table_.last();
        table_.next();
    } else {
        table_.goTo(recno);
    }
}

void DataTestTable::setShowDeleted(bool show) {
    // A no-op when unchanged; otherwise the cursor goes to the first row after the switch.
    if (table_.showDeleted() == show)
        return;
    table_.setShowDeleted(show);
    table_.first();
}

void DataTestTable::limitToClient(const QString& clientId) {
    if (table_.activeTag().compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
        table_.setActiveTag(QStringLiteral("ID"));
    const TestScope scope = TestScopeFor(clientId);
    table_.setScope(scope.top, scope.bottom);
    clientId_ = clientId;
}

// The restore applies the deleted flag and the client scope before goTo, since changing them moves
// the cursor.
std::function<void()> DataTestTable::remember() {
    const quint32 recno = recNo();
    const bool deleted = table_.showDeleted();
    const QString clientId = clientId_;
    return [this, recno, deleted, clientId] {
        if (table_.showDeleted() != deleted)
            table_.setShowDeleted(deleted);
        if (clientId_ != clientId)
            limitToClient(clientId);
        goTo(recno);
    };
}

} // namespace zentora
