#include "core/data/reindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentora {

Reindexer::Reindexer(const QString& dataFolder, DataTable& scratch, ReindexObserver& observer)
    : dataFolder_(dataFolder), scratch_(scratch), observer_(observer) {}

namespace {

QString nativePath(const QString& folder, const QString& file) {
    return QDir::toNativeSeparators(QDir::cleanPath(folder)) + QDir::separator() + file;
}

} // namespace

Reindexer::Outcome Reindexer::StartProcess(const QSet<QString>& indexCodes,
                                           const QSet<QString>& purgeCodes) {
    observer_.clearLabels();
    if (indexCodes.isEmpty()) {
        observer_.message(QStringLiteral("No indexes selected"));
        return Outcome::NothingSelected;
    }
    const auto entries = LoadIndexVar();
    const int total = static_cast<int>(entries.size());
    scratch_.close();
    // Every table is held alone before any index changes: a table another workstation has open
    // stops the run with every index as it was.
    if (!holdTables(indexCodes)) {
        observer_.message(QStringLiteral("Index failed."));
        observer_.showStatus(QStringLiteral("Procedure Abandoned"));
        return Outcome::Abandoned;
    }
    observer_.showStatus(QStringLiteral("Rebuilding indexes ..."));
    observer_.runGauge(0, total);
    bool completed = true;
    for (int i = 0; i < total && completed; ++i) {
        const auto& entry = entries[static_cast<std::size_t>(i)];
        const auto table = held_.find(entry.code);
        if (!indexCodes.contains(entry.code) || table == held_.end())
            continue;
        observer_.showGroup(entry.code);
        const QString label = QStringLiteral("Index ") + entry.progressLabel();
        if (entry.firstOfTable() &&
            !IndexPack(*table->second, entry, purgeCodes.contains(entry.code), label)) {
            observer_.message(QStringLiteral("Index failed."));
            completed = false;
            break;
        }
        if (!entry.firstOfTable())
            observer_.showStep(label); // built with the table's first tag
        observer_.clearLabels();
        observer_.runGauge(i + 1, total);
    }
    releaseTables();
    observer_.showStatus(completed ? QStringLiteral("Procedure completed")
                                   : QStringLiteral("Procedure Abandoned"));
    return completed ? Outcome::Completed : Outcome::Abandoned;
}

bool Reindexer::holdTables(const QSet<QString>& codes) {
    releaseTables();
    for (const auto& entry : LoadIndexVar()) {
        if (!codes.contains(entry.code) || !entry.firstOfTable())
            continue;
        const TableSpec* specEntry = TableSpecForCode(entry.code);
        if (!specEntry)
            continue;
        if (IsLaterTable(specEntry->id) &&
            !QFileInfo::exists(ResolveDataFile(dataFolder_, specEntry->fileName)))
            continue; // an older folder; the start-up creates it with its index
        auto table = std::make_unique<DataTable>(specEntry->id, QStringLiteral("reindex"));
        table->setFolder(dataFolder_);
        table->setAccess(DataTable::Access::Exclusive);
        try {
            table->open();
        } catch (const DataError& e) {
            observer_.message(QStringLiteral("Could not open ") +
                              nativePath(dataFolder_, entry.tableFile) + u'\n' + e.message() +
                              QStringLiteral("\nNo index was changed."));
            releaseTables();
            return false;
        }
        held_[entry.code] = std::move(table);
    }
    return true;
}

void Reindexer::releaseTables() {
    held_.clear(); // each table closes as it goes
}

Reindexer::~Reindexer() {
    releaseTables();
}

bool Reindexer::IndexPack(DataTable& table, const RebuildEntry& entry, bool purge,
                          const QString& stepLabel) {
    observer_.showFile(entry.tableFile);
    const auto gauge = [this](qint64 done, qint64 total) { observer_.fileGauge(done, total); };
    bool built = false;
    try {
        observer_.fileGauge(0, 1);
        if (purge) {
            observer_.showStep(QStringLiteral("Packing"));
            table.pack(gauge);
        }
        observer_.showStep(stepLabel);
        table.rebuildIndex(gauge);
        built = true;
    } catch (const DataError& e) {
        observer_.message(e.message());
    }
    observer_.fileGauge(0, 0);
    return built;
}

QStringList TablesNeedingIndexes(const QString& dataFolder) {
    QStringList codes;
    for (const auto& entry : LoadIndexVar()) {
        if (codes.contains(entry.code) || !entry.firstOfTable())
            continue;
        const TableSpec* specEntry = TableSpecForCode(entry.code);
        if (IsLaterTable(specEntry->id) &&
            !QFileInfo::exists(ResolveDataFile(dataFolder, specEntry->fileName)))
            continue; // created with its index when the program starts
        const QString indexPath = ResolveDataFile(dataFolder, entry.indexFile);
        if (!QFileInfo::exists(indexPath)) {
            codes << entry.code;
            continue;
        }
        // A file found damaged at open or one that lacks a tag of the list is rebuilt as well.
        // Only what costs the same on any size is looked at here (header, tag list, the
        // change stamp and record count kept beside the table); the trees are walked after
        // the window shows.
        DataTable probe(specEntry->id, QStringLiteral("probe"));
        probe.setFolder(dataFolder);
        try {
            probe.open();
        } catch (const DataError&) {
            continue; // the table itself is the problem; opening it will say so
        }
        QStringList expected;
        for (const auto& tag : specEntry->tags)
            expected << tag.name;
        const QStringList present = probe.tagNames();
        bool complete = probe.indexDamage().isEmpty();
        for (const auto& name : expected)
            complete = complete && present.contains(name, Qt::CaseInsensitive);
        probe.close();
        if (!complete)
            codes << entry.code;
    }
    return codes;
}

} // namespace zentora
