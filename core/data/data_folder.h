#pragma once

#include "core/data/data_table.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zentora {

// Undoes or finishes what a crash cut off in the folder: a restore (undone) and an install of
// whole-register shift results (finished). Runs before anything creates or opens a table.
// Returns what the user should be told (empty: nothing). `blocked` is set while a cut-off restore
// waits for other workstations to close the tables: until then no table may be opened.
QString RecoverDataFolder(const QString& folder, bool* blocked = nullptr);

// Whether any table of the system is in the folder.
bool DataFolderHasTables(const QString& folder);

// Creates every table of the system that the folder lacks, empty, with its compound index; the
// system table gets its two counter records. Returns the files created. Throws DataError.
QStringList CreateDataTables(const QString& folder);

// A fresh data folder gets its tables; one that has any is left alone. False with a message
// when the folder cannot be written.
bool EnsureDataTables(const QString& folder, QString* error = nullptr);

// Walks every index tree of the folder's tables (chains, key order, record numbers, key
// counts). Too slow for start-up on a large register: the program runs it after its window
// shows; the integrity check and a rebuild cover the same ground. One line per damaged index,
// empty when all are sound; a table that does not open is left to the open that will say so.
// `cancelled` is asked between tables.
QStringList DamagedIndexTrees(const QString& folder, const std::function<bool()>& cancelled = {});

} // namespace zentora
