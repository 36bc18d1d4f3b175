#include "core/data/reindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentora {

Reindexer::Reindexer(const QString& dataFolder, DataTable& scratch, ReindexObserver& observer)
    : dataFolder_(dataFolder), scratch_(scratch), observer_(observer) {}

Reindexer::Outcome Reindexer::StartProcess(const QSet<QString>& indexCodes,
                                           const QSet<QString>& purgeCodes) {
    observer_.clearLabels();
    if (indexCodes.isEmpty()) {
        observer_.message(QStringLiteral("No indexes selected"));
        return Outcome::NothingSelected;
    }
    const auto entries = LoadIndexVar();
    observer_.showStatus(QStringLiteral("Deleting existing indexes ..."));
    for (const auto& entry : entries) {
        if (!indexCodes.contains(entry.code) || entry.indexFile.isEmpty())
            continue;
        const QString path = ResolveDataFile(dataFolder_, entry.indexFile);
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }

    observer_.showStatus(QStringLiteral("Rebuilding indexes ..."));
    const int total = static_cast<int>(entries.size());
    observer_.runGauge(0, total);
    bool completed = true;
    for (int i = 0; i < total; ++i) {
        const auto& entry = entries[static_cast<std::size_t>(i)];
        if (!indexCodes.contains(entry.code))
            continue;
        observer_.showGroup(entry.code);
        if (!IndexPack(entry, purgeCodes.contains(entry.code),
                       QStringLiteral("Index ") + entry.progressLabel())) {
            observer_.message(QStringLiteral("Index failed."));
            completed = false;
            break;
        }
        observer_.clearLabels();
        observer_.runGauge(i + 1, total);
    }
    observer_.showStatus(completed ? QStringLiteral("Procedure completed")
                                   : QStringLiteral("Procedure Abandoned"));
    return completed ? Outcome::Completed : Outcome::Abandoned;
}

bool Reindexer::IndexPack(const RebuildEntry& entry, bool purge, const QString& stepLabel) {
    const TableSpec* specEntry = TableSpecForCode(entry.code);
    if (!specEntry)
        return false;
    observer_.showFile(entry.tableFile);
    scratch_.close();
    scratch_.setFolder(dataFolder_);
    scratch_.setTable(specEntry->id, entry.tableFile);
    scratch_.setAccess(DataTable::Access::Exclusive);
    try {
        scratch_.open();
    } catch (const DataError&) {
        observer_.message(QStringLiteral("Could not open ") +
                          QDir::toNativeSeparators(QDir::cleanPath(dataFolder_)) +
                          QDir::separator() + entry.tableFile);
        scratch_.setAccess(DataTable::Access::Shared);
        return false;
    }
    const auto gauge = [this](qint64 done, qint64 total) { observer_.fileGauge(done, total); };
    bool created = false;
    try {
        observer_.fileGauge(0, 1);
        if (purge && entry.firstOfTable()) {
            observer_.showStep(QStringLiteral("Packing"));
            scratch_.pack(gauge);
        }
        observer_.showStep(stepLabel);
        scratch_.createTag(entry.tag, entry.expression, gauge);
        created = true;
    } catch (const DataError& e) {
        observer_.message(e.message());
    }
    observer_.fileGauge(0, 0);
    scratch_.close();
    scratch_.setAccess(DataTable::Access::Shared);
    return created;
}

QStringList TablesNeedingIndexes(const QString& dataFolder) {
    QStringList codes;
    for (const auto& entry : LoadIndexVar()) {
        if (codes.contains(entry.code) || !entry.firstOfTable())
            continue;
        const TableSpec* specEntry = TableSpecForCode(entry.code);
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
