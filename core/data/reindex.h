#pragma once

#include "core/data/data_table.h"
#include "core/data/schema.h"

#include <QSet>
#include <QString>

#include <map>
#include <memory>

namespace zentora {

// What the index window shows while a rebuild runs. Every method has a quiet default.
class ReindexObserver {
public:
    virtual ~ReindexObserver() = default;
    virtual void showGroup(const QString& code) { Q_UNUSED(code); }
    virtual void showFile(const QString& file) { Q_UNUSED(file); }
    virtual void showStep(const QString& label) { Q_UNUSED(label); }
    virtual void showStatus(const QString& text) { Q_UNUSED(text); }
    // The current file's gauge; hidden when total is 0.
    virtual void fileGauge(qint64 done, qint64 total) {
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
    virtual void runGauge(int done, int total) {
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
    virtual void clearLabels() {}
    // A message box ("No indexes selected", "Could not open ...", "Index failed.").
    virtual void message(const QString& text) { Q_UNUSED(text); }
};

// Rebuilds the compound index files of the data folder, packing tables on request. Every table
// must be closed by the data module first (the scratch table object too): the run opens each
// selected table exclusively before it changes anything, and builds each index file whole
// beside the old one, which it replaces only once complete.
class Reindexer {
public:
    Reindexer(const QString& dataFolder, DataTable& scratch, ReindexObserver& observer);
    ~Reindexer();
    Reindexer(const Reindexer&) = delete;
    Reindexer& operator=(const Reindexer&) = delete;

    enum class Outcome { NothingSelected, Completed, Abandoned };
    // indexCodes: table codes whose indexes are rebuilt; purgeCodes: those packed first.
    // Abandoned, with every index file as it was, when a table cannot be held.
    Outcome StartProcess(const QSet<QString>& indexCodes, const QSet<QString>& purgeCodes);

private:
    bool holdTables(const QSet<QString>& codes);
    void releaseTables();
    // Packs the held table when asked and builds all its tags. False (with the reason) when
    // it fails; the old index file then stays.
    bool IndexPack(DataTable& table, const RebuildEntry& entry, bool purge,
                   const QString& stepLabel);

    QString dataFolder_;
    DataTable& scratch_;
    ReindexObserver& observer_;
    std::map<QString, std::unique_ptr<DataTable>> held_; // by code
};

// Table codes (rebuild-list order) whose index file is missing, or damaged, or lacks a tag of
// the list: the start-up check rebuilds these.
QStringList TablesNeedingIndexes(const QString& dataFolder);

} // namespace zentora
