#pragma once

#include "core/data/data_module.h"
#include "core/data/record_action.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

struct IntegrityCounts {
    qint64 clients = 0;
    int clientErrors = 0;
    int clientLockErrors = 0;
    qint64 tests = 0;
    int testErrors = 0;
    int testLockErrors = 0;
    bool anyError() const { return clientErrors + testErrors > 0; }
};

// Whether `errors` faulty rows out of `rows` are more than a repair may mark on its own: over a
// tenth of the table and at least a few rows. So many orphans or rows without a key are a sign of
// a damaged table (or index), not of a few slips, and marking them would bury the records.
bool LooksLikeMassDamage(qint64 errors, qint64 rows);

// One faulty row: a client without an identifier, or a test whose client is missing or carries
// the deleted mark (an orphan).
struct IntegrityFinding {
    enum class Reason { ClientWithoutId, TestWithoutId, MissingClient, DeletedClient };
    TableId table = TableId::Client;
    quint32 recno = 0;
    QString id;
    Reason reason = Reason::ClientWithoutId;
    bool marked = false;    // the deleted mark is now set
    bool lockError = false; // another workstation held the row: not marked
};
QString IntegrityReasonText(IntegrityFinding::Reason reason);

// What the integrity window shows while the check runs: every tenth row and at the end.
class IntegrityObserver {
public:
    virtual ~IntegrityObserver() = default;
    virtual void clientsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) {
        Q_UNUSED(done);
        Q_UNUSED(total);
        Q_UNUSED(counts);
    }
    virtual void testsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) {
        Q_UNUSED(done);
        Q_UNUSED(total);
        Q_UNUSED(counts);
    }
};

// The data integrity check on the open tables of the data module: finds clients without an
// identifier and orphan tests and, when `mark` is set, locks each one and sets its deleted mark
// so that a purge removes it. When a table looks damaged (LooksLikeMassDamage) marking is refused
// with the findings reported unless `allowMass` says the user confirmed it separately, after a
// backup. A row another workstation holds is counted as a lock error and
// left alone. Every faulty row counts one error, marked or not; a row already marked is found
// (and counted) again. The tables are left on the ID tag, deleted rows shown; RestoreBrowsing
// puts them back as the windows expect them.
class IntegrityCheck {
public:
    explicit IntegrityCheck(TDM& dm);

    // Done; refused (nothing marked) when marking would touch a mass of rows without
    // `allowMass`; failed with the reason when a table cannot be read.
    ActionOutcome run(bool mark, IntegrityObserver& observer, bool allowMass = false);
    // Why the findings look like a damaged table rather than a few faulty rows; empty when not.
    QString massDamage() const;

    const IntegrityCounts& counts() const { return counts_; }
    const std::vector<IntegrityFinding>& findings() const { return findings_; }
    // The index trees walked after the rows (DamagedIndexTrees): one line per damaged index.
    const QStringList& indexDamage() const { return indexDamage_; }

    // The client table on its NAME tag at the first row, the test table on its ID tag, no
    // scopes; deleted rows stay visible.
    void RestoreBrowsing();

private:
    void checkClients(bool mark, IntegrityObserver& observer);
    void checkTests(bool mark, IntegrityObserver& observer);
    bool clientIsLive(const QString& id, IntegrityFinding::Reason& reason);
    void markRow(DataTable& table, IntegrityFinding& finding, int& lockErrors);

    TDM& dm_;
    IntegrityCounts counts_;
    std::vector<IntegrityFinding> findings_;
    QStringList indexDamage_;
};

} // namespace zentora
