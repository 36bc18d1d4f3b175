#pragma once

#include "core/data/data_table.h"
#include "core/data/schema.h"

#include <QSet>
#include <QString>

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

// Rebuilds the compound index files of the data folder tag by tag, packing tables on request,
// with the scratch table object. Every table must be closed by the data module first.
class Reindexer {
public:
    Reindexer(const QString& dataFolder, DataTable& scratch, ReindexObserver& observer);

    enum class Outcome { NothingSelected, Completed, Abandoned };
    // indexCodes: table codes whose indexes are rebuilt; purgeCodes: those packed first.
    Outcome StartProcess(const QSet<QString>& indexCodes, const QSet<QString>& purgeCodes);
    // Opens the entry's table exclusively, packs it when asked and this is its first tag, and
    // creates the tag. False (with "Could not open " + file) when the table cannot be opened.
    bool IndexPack(const RebuildEntry& entry, bool purge, const QString& stepLabel);

private:
    QString dataFolder_;
    DataTable& scratch_;
    ReindexObserver& observer_;
};

// Table codes (rebuild-list order) whose index file is missing, or damaged, or lacks a tag of
// the list: the start-up check rebuilds these.
QStringList TablesNeedingIndexes(const QString& dataFolder);

} // namespace zentora
