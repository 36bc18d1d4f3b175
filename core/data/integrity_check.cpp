/*
 * Scans the client and test tables of the data module for clients with a blank identifier and for
 * tests with no live client, recording findings and counts. Run resets that state, sets both
 * tables to the ID tag with deleted rows shown, and makes a first pass that marks nothing. Only
 * when marking is asked and no table looks massively damaged does a second pass lock, delete and
 * commit each faulty row. The index trees are checked last. Read holds on the indexes are dropped
 * around every change and taken again afterwards.
 */
#include "core/data/integrity_check.h"

#include "core/data/data_folder.h"

namespace zentora {

namespace {

const QString kId = QStringLiteral("ID");
// Width of the identifier key; clientIsLive pads or cuts an identifier to it before seeking.
constexpr int kIdWidth = 8;
// Progress is reported on every tenth row, for example rows 10, 20 and 30, plus once at the end.
constexpr int kShowEvery = 10;

QString storedId(const DataTable& table) {
    // Trimmed, so a blank identifier made only of spaces reads as empty.
    return table.text(kId).trimmed();
}

// Shows deleted rows, the ID tag, no scope: every row in identifier order.
void prepare(DataTable& table) {
    table.setShowDeleted(true);
    table.setActiveTag(kId);
    table.clearScope();
}

} // namespace

QString IntegrityReasonText(IntegrityFinding::Reason reason) {
    switch (reason) {
    case IntegrityFinding::Reason::ClientWithoutId:
        return QStringLiteral("client without identifier");
    case IntegrityFinding::Reason::TestWithoutId:
        return QStringLiteral("test without identifier");
    case IntegrityFinding::Reason::MissingClient:
        return QStringLiteral("client missing");
    case IntegrityFinding::Reason::DeletedClient:
        return QStringLiteral("client deleted");
    }
    // Reached only for a value outside the enum; it gives an empty text.
    return {};
}

bool LooksLikeMassDamage(qint64 errors, qint64 rows) {
    constexpr qint64 kFewRows = 5;
    // For example, 5 errors in 40 rows is mass damage (5 >= 5 and 50 > 40). 5 in 50 is not (50 is
    // not above 50), and 4 in 10 is not (fewer than 5).
    return errors >= kFewRows && errors * 10 > rows;
}

IntegrityCheck::IntegrityCheck(TDM& dm) : dm_(dm) {}

ActionOutcome IntegrityCheck::run(bool mark, IntegrityObserver& observer, bool allowMass) {
    // State from a previous run is cleared so findings are never mixed across runs.
    counts_ = {};
    findings_.clear();
    indexDamage_.clear();
    try {
        if (!dm_.TableClient.isOpen() || !dm_.TableTest.isOpen())
            return ActionOutcome::failed(QStringLiteral("The client and test tables are not open"));
        prepare(dm_.TableClient);
        prepare(dm_.TableTest);
        // A first look marks nothing: only a few faulty rows are marked without a question.
        checkClients(false, observer);
        checkTests(false, observer);
        if (mark) {
            // A refusal still walks the index trees so the report shows their damage with the row
            // findings.
            if (const QString damage = massDamage(); !damage.isEmpty() && !allowMass) {
                indexDamage_ = DamagedIndexTrees(dm_.settings().DataFolder);
                return ActionOutcome::refused(damage);
            }
            // The first pass already counted every row; without this reset each row would be
            // counted twice.
            counts_ = {};
            findings_.clear();
            checkClients(true, observer);
            checkTests(true, observer);
        }
        // The trees last, once the rows are settled: their walk reopens every table.
        indexDamage_ = DamagedIndexTrees(dm_.settings().DataFolder);
    } catch (const DataError& e) {
        // Any row lock still held when a read or write throws is dropped before the failure is
        // reported.
        dm_.TableClient.unlockAll();
        dm_.TableTest.unlockAll();
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

QString IntegrityCheck::massDamage() const {
    QStringList tables;
    if (LooksLikeMassDamage(counts_.clientErrors, counts_.clients))
        tables << QStringLiteral("%1 (%2 of %3 clients have no identifier)")
                      .arg(TableSpecFor(TableId::Client).upperFileName())
                      .arg(counts_.clientErrors)
                      .arg(counts_.clients);
    if (LooksLikeMassDamage(counts_.testErrors, counts_.tests))
        tables << QStringLiteral("%1 (%2 of %3 tests have no client or no identifier)")
                      .arg(TableSpecFor(TableId::Test).upperFileName())
                      .arg(counts_.testErrors)
                      .arg(counts_.tests);
    if (tables.isEmpty())
        return {};
    return QStringLiteral("The data looks damaged: ") + tables.join(QStringLiteral("; ")) +
           QStringLiteral(". Nothing was marked for deletion. Restore a backup or have the files "
                          "looked at; mark these rows only if you are sure, after a backup.");
}

void IntegrityCheck::markRow(DataTable& table, IntegrityFinding& finding, int& lockErrors) {
    // A row held elsewhere is counted and left unmarked, and the walk goes on.
    if (!table.lockRecord()) {
        finding.lockError = true;
        ++lockErrors;
        return;
    }
    try {
        // The mark is committed at once; on a failure the lock is dropped and the error goes up to
        // run, which reports it.
        table.deleteRecord();
        table.commit();
    } catch (const DataError&) {
        table.unlockAll();
        throw;
    }
    table.unlockAll();
    finding.marked = true;
}

void IntegrityCheck::checkClients(bool mark, IntegrityObserver& observer) {
    DataTable& clients = dm_.TableClient;
    // Taken before the walk and used as the denominator of every progress call; the final call
    // reports total of total.
    const qint64 total = clients.recordCount();
    // The read hold keeps the index steady during the walk and is released when it leaves scope.
    auto hold = clients.holdIndexRead();
    for (clients.first(); !clients.eof(); clients.next()) {
        ++counts_.clients;
        if (storedId(clients).isEmpty()) {
            ++counts_.clientErrors;
            IntegrityFinding finding{
                TableId::Client, clients.recNo(), {}, IntegrityFinding::Reason::ClientWithoutId};
            if (mark) {
                hold.reset(); // a change takes the index's write lock
                markRow(clients, finding, counts_.clientLockErrors);
                hold = clients.holdIndexRead();
            }
            findings_.push_back(finding);
        }
        if (counts_.clients % kShowEvery == 0)
            observer.clientsProgress(counts_.clients, total, counts_);
    }
    observer.clientsProgress(total, total, counts_);
}

// Whether a client that carries no deleted mark has this identifier. Several clients may
// share one; any live one keeps the test.
bool IntegrityCheck::clientIsLive(const QString& id, IntegrityFinding::Reason& reason) {
    DataTable& clients = dm_.TableClient;
    // The seek key is padded with spaces or cut to the key width, so "AB12" seeks as "AB12"
    // followed by four spaces.
    const QString key = id.leftJustified(kIdWidth, u' ', true);
    if (!clients.seek(key)) {
        reason = IntegrityFinding::Reason::MissingClient;
        return false;
    }
    // If no row after the seek carries this identifier, the reason stays MissingClient; each
    // deleted match turns it to DeletedClient.
    reason = IntegrityFinding::Reason::MissingClient;
    // Clients sharing an identifier sit together on the ID tag, so the walk stops at the first
    // different one.
    for (; !clients.eof() && storedId(clients) == id; clients.next()) {
        if (!clients.isDeleted())
            return true;
        reason = IntegrityFinding::Reason::DeletedClient;
    }
    return false;
}

void IntegrityCheck::checkTests(bool mark, IntegrityObserver& observer) {
    DataTable& tests = dm_.TableTest;
    const qint64 total = tests.recordCount();
    // The client index is held as well, because clientIsLive seeks the client table for every
    // test.
    auto holdClients = dm_.TableClient.holdIndexRead();
    auto hold = tests.holdIndexRead();
    for (tests.first(); !tests.eof(); tests.next()) {
        ++counts_.tests;
        const QString id = storedId(tests);
        // This reason stays only for a blank identifier; otherwise clientIsLive overwrites it
        // through the short-circuit.
        IntegrityFinding::Reason reason = IntegrityFinding::Reason::TestWithoutId;
        if (id.isEmpty() || !clientIsLive(id, reason)) {
            ++counts_.testErrors;
            IntegrityFinding finding{TableId::Test, tests.recNo(), id, reason};
            if (mark) {
                // Only the test table's hold is dropped; the client hold stays, since only the
                // test row changes.
                hold.reset();
                markRow(tests, finding, counts_.testLockErrors);
                hold = tests.holdIndexRead();
            }
            findings_.push_back(finding);
        }
        if (counts_.tests % kShowEvery == 0)
            observer.testsProgress(counts_.tests, total, counts_);
    }
    observer.testsProgress(total, total, counts_);
}

void IntegrityCheck::RestoreBrowsing() {
    try {
        // A table that is closed is left as it is.
        if (dm_.TableClient.isOpen()) {
            dm_.TableClient.setActiveTag(QStringLiteral("NAME"));
            dm_.TableClient.clearScope();
            dm_.TableClient.first();
            dm_.TableClient.setShowDeleted(true);
        }
        if (dm_.TableTest.isOpen()) {
            dm_.TableTest.setActiveTag(kId);
            dm_.TableTest.clearScope();
            dm_.TableTest.setShowDeleted(true);
        }
    } catch (const DataError&) {
        // Browsing state only: the windows set their own order when they open.
    }
}

} // namespace zentora
