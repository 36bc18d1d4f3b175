/*
 * Prepares a data folder for the program: it recovers a cut-off restore or shift install, creates
 * missing tables from the table specs, and walks index trees for damage. Each table is created in
 * two steps. The xbase layer first writes an empty file from the spec's field definitions. A
 * DataTable opened exclusively then adds each tag and, for the system table, its starting records.
 * EnsureDataTables does a full creation for a fresh folder and adds only the shift tables to one
 * that already has tables.
 */
#include "core/data/data_folder.h"

#include "core/app/session_log.h"
#include "core/audiometry/shift_store.h"
#include "core/data/backup.h"
#include "core/data/code_page.h"

#include "xbase/error.h"
#include "xbase/table.h"

#include <QFileInfo>

namespace zentora {

namespace {

// Maps each spec field to an engine field definition in spec order, so the file's columns follow
// the order of TableSpec::fields.
std::vector<xbase::FieldDef> fieldDefs(const TableSpec& specEntry) {
    std::vector<xbase::FieldDef> defs;
    for (const auto& f : specEntry.fields) {
        xbase::FieldDef def;
        def.name = f.name.toStdString();
        def.type = f.typeLetter();
        def.length = static_cast<std::uint8_t>(f.width());
        def.decimals = static_cast<std::uint8_t>(f.decimals());
        defs.push_back(def);
    }
    return defs;
}

void createOne(const QString& folder, const TableSpec& specEntry) {
    const QString path = ResolveDataFile(folder, specEntry.fileName);
    // Engine errors become DataError, the exception type the callers here catch.
    try {
        xbase::createTable(path.toStdString(), fieldDefs(specEntry));
    } catch (const xbase::Error& e) {
        throw DataError(QString::fromStdString(e.what()));
    }
    DataTable table(specEntry.id, specEntry.fileName);
    table.setFolder(folder);
    // Exclusive access is held while the tags are built; the table is closed before returning so
    // later opens can share it.
    table.setAccess(DataTable::Access::Exclusive);
    table.open();
    for (const auto& tag : specEntry.tags)
        table.createTag(tag.name, tag.expression);
    // The system table starts with two records, CLIENT and CLIENT2, each with ID 0.
    if (specEntry.id == TableId::System) {
        for (const char* name : {"CLIENT", "CLIENT2"}) {
            table.append();
            table.setText(QStringLiteral("NAME"), QString::fromLatin1(name));
            table.setNumber(QStringLiteral("ID"), 0);
            table.post();
        }
    }
    table.close();
}

} // namespace

QString RecoverDataFolder(const QString& folder, bool* blocked) {
    // The restore is handled first; the shift install is finished only when no restore is still
    // waiting, because no table may be opened before then.
    const QString message = RecoverInterruptedRestore(folder);
    const bool waiting = RestoreInterrupted(folder);
    if (blocked)
        *blocked = waiting;
    if (!waiting)
        FinishShiftInstall(folder);
    return message;
}

bool DataFolderHasTables(const QString& folder) {
    for (const auto& specEntry : TableSpecs())
        if (QFileInfo::exists(ResolveDataFile(folder, specEntry.fileName)))
            return true;
    return false;
}

QStringList CreateDataTables(const QString& folder) {
    QStringList created;
    for (const auto& specEntry : TableSpecs()) {
        // Tables that IsLaterTable names are left out here, and so are files already present, so a
        // rerun creates only what is missing; CreateShiftTables adds its own files and their names
        // are appended.
        if (IsLaterTable(specEntry.id) ||
            QFileInfo::exists(ResolveDataFile(folder, specEntry.fileName)))
            continue;
        createOne(folder, specEntry);
        created << specEntry.fileName;
    }
    return created + CreateShiftTables(folder);
}

bool EnsureDataTables(const QString& folder, QString* error) {
    if (DataFolderHasTables(folder)) {
        // An older folder gets the shift tables; its own tables stay as they are. Without them
        // the program still runs and says so when a test is saved.
        try {
            // A failure here is only logged; the folder still counts as ready.
            for (const QString& file : CreateShiftTables(folder))
                WriteSessionLog(QStringLiteral("Created ") + file);
        } catch (const DataError& e) {
            WriteSessionLog(QStringLiteral("Shift tables not created: ") + e.message());
        }
        return true;
    }
    try {
        CreateDataTables(folder);
    } catch (const DataError& e) {
        if (error)
            *error = QStringLiteral("Cannot create the tables in %1:\n%2").arg(folder, e.message());
        return false;
    }
    return true;
}

QStringList DamagedIndexTrees(const QString& folder, const std::function<bool()>& cancelled) {
    QStringList damaged;
    for (const auto& entry : LoadIndexVar()) {
        // Only the first index entry of each table is probed, so a table listed under several
        // entries is walked once; once cancelled returns true, every remaining entry is skipped.
        if (!entry.firstOfTable() || (cancelled && cancelled()))
            continue;
        const TableSpec* specEntry = TableSpecForCode(entry.code);
        if (!specEntry || !QFileInfo::exists(ResolveDataFile(folder, entry.indexFile)))
            continue;
        DataTable probe(specEntry->id, QStringLiteral("tree check"));
        probe.setFolder(folder);
        try {
            probe.open();
            const QStringList problems = probe.checkIndexTrees();
            // Only the first problem of a table is kept, which gives one line per damaged index.
            if (!problems.isEmpty())
                damaged << problems.front();
        } catch (const DataError&) {
            // A table that fails to open is skipped; the normal open reports that error.
            continue;
        }
    }
    return damaged;
}

} // namespace zentora
