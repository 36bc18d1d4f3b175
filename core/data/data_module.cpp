/*
 * Holds the program's shared table objects and the record operations the windows use on them. The
 * constructor adds two calculated fields and relays each table's index-damage signal. mOpenDbf
 * prepares every table with the folder and commit level from the settings and opens them in a
 * fixed order, positioning each one on a tag; mCloseDbf closes them. Failures are shown through
 * the prompter and set endRequested_, which decides mOpenDbf's result. Damaged index codes collect
 * in damagedIndexCodes_ until TakeDamagedIndexCodes hands them out in LoadIndexVar order and
 * empties the list.
 */
#include "core/data/data_module.h"

#include "core/app/session_log.h"
#include "core/data/record_action.h"

#include <QDir>
#include <QFileInfo>

namespace zentora {

// Global instance; the destructor clears it only while it still points at the object being
// destroyed.
TDM* DM = nullptr;

namespace {

QString folderText(const QString& folder) {
    // For example, "C:/data/" becomes "C:\data\" on Windows: cleanPath drops the trailing slash
    // and one native separator is added, so a file name can follow directly.
    return QDir::toNativeSeparators(QDir::cleanPath(folder)) + QDir::separator();
}

} // namespace

TDM::TDM(Settings& settings, Prompter& prompter, QObject* parent)
    : QObject(parent), settings_(settings), prompter_(prompter) {
    TableClient.addCalculatedField(QStringLiteral("clienttype"), 10,
                                   [this] { return clientTypeName(); });
    TableTest.addCalculatedField(QStringLiteral("surname"), 36,
                                 [this] { return testClientName(); });
    // Tables whose spec has no code are ignored; a code already collected is not added again, but
    // the signal is emitted for every report.
    for (DataTable* table : allTables())
        connect(table, &DataTable::indexDamaged, this, [this, table](const QString& message) {
            const QString code = table->specEntry().code;
            if (code.isEmpty())
                return;
            if (!damagedIndexCodes_.contains(code))
                damagedIndexCodes_ << code;
            emit indexDamaged(code, message);
        });
}

QStringList TDM::TakeDamagedIndexCodes() {
    QStringList codes;
    // Walking LoadIndexVar instead of the collected list gives rebuild-list order and takes each
    // code once.
    for (const auto& entry : LoadIndexVar())
        if (damagedIndexCodes_.contains(entry.code) && !codes.contains(entry.code))
            codes << entry.code;
    damagedIndexCodes_.clear();
    return codes;
}

TDM::~TDM() {
    mCloseDbf();
    if (DM == this)
        DM = nullptr;
}

std::vector<DataTable*> TDM::allTables() {
    return {&TableControl, &TableSystem, &TableClient, &TableFind, &TableTest,    &TableGroup,
            &TableTester,  &TableMake,   &TableRecall, &TableSite, &TableComment, &xTable};
}

void TDM::prepare(DataTable& table) {
    // The table is closed first so the folder and access apply at the next open; full commit is
    // used unless the Network NT setting is on.
    table.close();
    table.setFolder(settings_.DataFolder);
    table.setAccess(DataTable::Access::Shared);
    table.setFullCommit(!settings_.NetworkNT);
}

bool TDM::DoOpenTable(DataTable& table, const QString& displayName) {
    prepare(table);
    WriteSessionLog(QStringLiteral("Opening ") + displayName + QStringLiteral(" Table"));
    try {
        table.open();
    } catch (const DataError& e) {
        prompter_.error(QStringLiteral("Could not open ") + folderText(settings_.DataFolder) +
                        QFileInfo(table.filePath()).fileName() + u'\n' + e.message());
        // Asks for the end; mOpenDbf returns false once any table has set this.
        endRequested_ = true;
        return false;
    }
    WriteSessionLog(QStringLiteral("Opening ") + displayName + QStringLiteral(" Indexes"));
    return true;
}

bool TDM::mOpenDbf() {
    // Reset so each call reports only its own failures.
    endRequested_ = false;
    prepare(TableControl);
    try {
        TableControl.open();
    } catch (const DataError&) {
        prompter_.error(QStringLiteral("Could not open ") + folderText(settings_.DataFolder) +
                        QStringLiteral("CTRL.DBF ") + u'\n' +
                        QStringLiteral("some reports may not work properly"));
    }
    if (DoOpenTable(TableSystem, QStringLiteral("System")))
        TableSystem.first();

    auto openOnTag = [this](DataTable& table, const QString& display, const QString& tag) {
        if (!DoOpenTable(table, display))
            return;
        try {
            // An empty tag name selects the index's first tag by position; a failure to set the
            // tag or move to the first row also asks for the end.
            if (tag.isEmpty())
                table.setActiveTagPosition(1);
            else
                table.setActiveTag(tag);
            table.first();
        } catch (const DataError& e) {
            prompter_.error(QStringLiteral("Could not open ") + folderText(settings_.DataFolder) +
                            display + QStringLiteral(".DBF") + u'\n' + e.message());
            endRequested_ = true;
        }
    };
    openOnTag(TableClient, QStringLiteral("Client"), QStringLiteral("NAME"));
    openOnTag(TableFind, QStringLiteral("Client FInd"), QStringLiteral("NAME"));
    openOnTag(TableTest, QStringLiteral("Test"), QStringLiteral("ID"));
    openOnTag(TableGroup, QStringLiteral("Client Group"), {});
    openOnTag(TableComment, QStringLiteral("Comment"), {});
    openOnTag(TableTester, QStringLiteral("Tester"), {});
    openOnTag(TableMake, QStringLiteral("Audiometer"), {});
    openOnTag(TableGroup, QStringLiteral("Groups"), {});
    openOnTag(TableSite, QStringLiteral("Locations"), {});
    openOnTag(TableRecall, QStringLiteral("Recall reasons"), {});
    return !endRequested_;
}

void TDM::mCloseDbf() {
    for (auto* table :
         {&TableControl, &TableSystem, &TableClient, &TableFind, &TableTest, &TableGroup,
          &TableTester, &TableMake, &TableRecall, &TableSite, &TableComment, &xTable})
        table->close();
}

void TDM::DoDelete(DataTable& table, const QString& what) {
    ShowOutcome(ToggleDeleteMark(table, what, prompter_), prompter_);
}

bool SeekOrStay(DataTable& table, const QString& key) {
    // The record number is remembered so a miss can return there; if it lies outside
    // 1..recordCount (for example 0 on an empty table), the first row is used instead.
    const quint32 remembered = table.recNo();
    if (!table.seek(key.trimmed().toUpper(), true)) {
        if (remembered >= 1 && remembered <= table.recordCount())
            table.goTo(remembered);
        else
            table.first();
        return false;
    }
    // A soft seek past the last key leaves the table at end of file, so it moves to the last row
    // instead.
    if (table.eof())
        table.last();
    return true;
}

void TDM::DoSearch(const QString& key, DataTable& table) {
    if (!SeekOrStay(table, key))
        prompter_.inform(QStringLiteral("Not Found"));
}

void TDM::DoSave(bool post, DataTable& table) {
    // Posts and then releases every lock held; without post, the pending edit is cancelled.
    if (post) {
        table.post();
        table.unlockAll();
    } else {
        table.cancel();
    }
}

void TDM::InitControl(const QString& command) {
    // Any command other than OPEN, compared trimmed and case-insensitively, posts a pending edit,
    // releases the lock and flushes the files.
    if (command.trimmed().toUpper() != u"OPEN") {
        if (TableControl.isEditing())
            TableControl.post();
        TableControl.unlockAll();
        TableControl.commit();
        return;
    }
    TableControl.first();
    // Walks from the first control record to the first one this workstation can lock; at end of
    // file a blank record is appended, posted and then locked. The locked record is left in edit
    // mode.
    while (true) {
        if (TableControl.eof()) {
            TableControl.append();
            TableControl.post();
            if (TableControl.lockRecord())
                break;
            continue;
        }
        if (TableControl.lockRecord())
            break;
        TableControl.next();
    }
    TableControl.edit();
}

QString TDM::DataFileStatistics() {
    const std::pair<DataTable*, const char*> counts[] = {
        {&TableClient, "Clients"},   {&TableTest, "Tests"},     {&TableGroup, "Groups"},
        {&TableMake, "Audiometers"}, {&TableSite, "Locations"}, {&TableRecall, "Recall purposes"},
        {&TableComment, "Comments"}};
    QString text;
    for (const auto& [table, name] : counts) {
        // A closed table counts as 0, so every line is still listed.
        const quint32 n = table->isOpen() ? table->recordCount() : 0;
        text += QString::number(n) + u'\t' + QString::fromLatin1(name) + u'\n';
    }
    return text + u'\n';
}

QString TDM::clientTypeName() const {
    // Empty text unless the switch is on and the open client table stands on a row.
    if (!ShowClientTypeName || !TableClient.isOpen() || TableClient.eof())
        return QString();
    const QString type = TableClient.text(QStringLiteral("TYPE")).trimmed();
    bool ok = false;
    const int n = type.toInt(&ok);
    // Only a single digit from 1 to 9 is accepted: "1" picks TypeNames[0], while "10" or "0" give
    // empty text. The name is cut to the field's 10 characters.
    if (!ok || type.size() != 1 || n < 1 || n > 9)
        return QString();
    return settings_.TypeNames[static_cast<std::size_t>(n - 1)].left(10);
}

QString TDM::testClientName() const {
    if (!ShowTestClientName || !TableTest.isOpen() || !TableClient.isOpen() || TableTest.eof())
        return QString(36, u' ');
    // The lookup moves the client table, which a const method can do only through the cast; the
    // row it stood on is restored afterwards unless recNo was 0.
    auto& client = const_cast<DataTable&>(TableClient);
    // The first 8 characters of the test's ID are the key sought in the client table.
    const QString id = TableTest.text(QStringLiteral("ID")).left(8);
    const quint32 remembered = client.recNo();
    QString name(36, u' ');
    if (client.seek(id)) {
        // Name and surname are joined by one space and cut to 36 characters; a miss keeps the 36
        // blanks.
        name = (client.text(QStringLiteral("NAME")).trimmed() + u' ' +
                client.text(QStringLiteral("SURNAME")).trimmed())
                   .left(36);
    }
    if (remembered != 0)
        client.goTo(remembered);
    return name;
}

} // namespace zentora
