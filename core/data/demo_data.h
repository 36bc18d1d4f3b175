#pragma once

#include "core/data/data_table.h"

#include <QString>

#include <vector>

namespace zentora {

struct Settings;

struct DemoOptions {
    int clients = 500;
    double testsPerClient = 4; // on average; each client has at least one
    quint32 seed = 20240305;
};

// Fills an empty data folder with plausible clients, lookup rows and hearing tests whose
// thresholds follow realistic audiogram shapes (age-related loss, noise notches, the odd
// conductive loss), stored and computed as the program stores them, then builds the indexes.
// Throws DataError, also when the folder already holds clients.
struct DemoSummary {
    int clients = 0;
    int tests = 0;
};
// The practice, default tester and audiometer and the free test questions of a demo folder,
// which must not repeat the fixed questions. A practice name already set is kept.
void ApplyDemoSettings(Settings& s);
DemoSummary GenerateDemoData(const QString& folder, const DemoOptions& options,
                             const DataProgress& progress = {});

// Every fixed text the generator may write, with the table and field it goes into, so that
// none is cut at the field's width (a list shows the field as stored).
struct DemoFieldText {
    TableId table;
    QString field;
    QString text;
};
std::vector<DemoFieldText> DemoFieldTexts();

} // namespace zentora
