/*
 * Clears one tag number from client rows by walking the client table by record number.
 * UntagClients visits each row and skips those whose TAG differs. For a match it hands the row to
 * UntagRow, which locks it, re-reads it and rewrites TAG as 0. UntagResultText turns the counts
 * into the message for the user.
 */
#include "core/clients/untag_clients.h"

#include "core/clients/data_entry_rules.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"

namespace zentora {

namespace {

namespace cf = fields::client;

int RowTag(const DataTable& clients) {
    return TagNumber(clients.text(cf::TAG));
}

// Takes the tag off the current row under its lock. False when another workstation holds it.
bool UntagRow(DataTable& clients, int tag) {
    // When the lock is refused, false is returned before anything is read, and the caller counts
    // the row as locked.
    if (!clients.lockRecord())
        return false;
    try {
        // Read what is stored now: another workstation may have retagged the client meanwhile.
        clients.goTo(clients.recNo());
        if (RowTag(clients) == tag) {
            clients.edit();
            clients.setNumber(cf::TAG, 0);
            clients.post();
        }
        clients.unlockAll();
    } catch (const DataError&) {
        try {
            if (clients.isEditing())
                clients.cancel();
            clients.unlockAll();
        } catch (const DataError&) {
        }
        throw;
    }
    return true;
}

} // namespace

UntagResult UntagClients(TDM& dm, Prompter&, const Clock&, int tag, const UntagProgress& progress) {
    UntagResult result;
    DataTable& clients = dm.TableClient;
    if (!clients.isOpen()) {
        result.failure = QStringLiteral("The client file is not open.");
        return result;
    }
    const quint32 remembered = clients.recNo();
    try {
        // The count is taken once, so rows appended during the walk are not visited.
        result.rows = clients.recordCount();
        for (quint32 recno = 1; recno <= result.rows; ++recno) {
            // With 50 rows, record 11 reports (11 - 1) x 100 / 50 = 20 percent.
            if (progress && recno % 10 == 1)
                progress(int((recno - 1) * 100 / result.rows));
            clients.goTo(recno);
            if (RowTag(clients) != tag)
                continue;
            // Tag 0 only counts: it takes no lock and writes nothing.
            if (tag == 0 || UntagRow(clients, tag))
                ++result.untagged;
            else
                ++result.locked;
        }
    } catch (const DataError& e) {
        result.failure = e.message();
    }
    try {
        // Record 0 means the table stood on no row before the walk, so no position is restored.
        // Errors here are dropped so that the run's result is still returned.
        if (remembered != 0)
            clients.goTo(remembered);
    } catch (const DataError&) {
    }
    if (progress)
        progress(100);
    return result;
}

QString UntagResultText(const UntagResult& result) {
    QString text = QStringLiteral("Number untagged: ") + QString::number(result.untagged);
    if (result.locked > 0)
        text += u'\n' + QString::number(result.locked) +
                QStringLiteral(" more held by another workstation were left tagged; "
                               "run it again later.");
    if (!result.failure.isEmpty())
        text += u'\n' + QStringLiteral("Stopped: ") + result.failure;
    return text;
}

} // namespace zentora
