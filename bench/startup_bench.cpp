// Start-up to the main window on a large data folder: 100 000 clients and about 1 000 000
// tests with their indexes. The folder is generated once (several minutes) and kept in
// $ZENTORA_BENCH_FOLDER, by default /tmp/zentora-bench-100k.
#include "bench/large_folder.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/app/startup.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "core/data/reindex.h"
#include "core/data/table_model.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

using benchsupport::benchFolder;

// From an existing settings file to a shown main window with every table open.
void BM_StartupToMainWindow(benchmark::State& state) {
    zentora::ScriptedPrompter prompter;
    for (auto _ : state) {
        zentora::Settings settings;
        zentora::gui::ZentoraStartup startup(settings, prompter);
        if (!startup.start(benchFolder())) {
            state.SkipWithError("start-up failed");
            break;
        }
        QApplication::processEvents();
        state.PauseTiming();
        startup.mainWindow()->close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The start-up index check alone (every index file opened, its tags listed, its change stamp
// and record count compared with the table's).
void BM_CheckIndex(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(zentora::TablesNeedingIndexes(benchFolder()));
}
BENCHMARK(BM_CheckIndex)->Unit(benchmark::kMillisecond);

// Every index tree walked, as the start-up did before and as it now does on a thread of its
// own after the window shows.
void BM_IndexTreeWalk(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(zentora::DamagedIndexTrees(benchFolder()));
}
BENCHMARK(BM_IndexTreeWalk)->Unit(benchmark::kMillisecond);

// Opening every table as the data module does.
void BM_OpenAllTables(benchmark::State& state) {
    zentora::ScriptedPrompter prompter;
    zentora::Settings settings;
    zentora::InitSettingsDefaults(settings, benchFolder());
    zentora::TDM dm(settings, prompter);
    for (auto _ : state) {
        if (!dm.mOpenDbf()) {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        dm.mCloseDbf();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAllTables)->Unit(benchmark::kMillisecond);

// A client grid's first screen: the first rows in name order that a window shows, every cell
// read. The model counts every row on the index; only the shown ones are read.
constexpr int kScreenRows = 40;

void BM_ClientGridFirstScreen(benchmark::State& state) {
    zentora::ScriptedPrompter prompter;
    zentora::Settings settings;
    zentora::InitSettingsDefaults(settings, benchFolder());
    zentora::TDM dm(settings, prompter);
    dm.mOpenDbf();
    std::vector<zentora::TableColumn> columns = {{QStringLiteral("SURNAME")},
                                                 {QStringLiteral("NAME")},
                                                 {QStringLiteral("ID")},
                                                 {QStringLiteral("GROUP")}};
    for (auto _ : state) {
        zentora::TableModel model(dm.TableClient, columns);
        model.fetchMore({});
        const int rows = std::min(model.rowCount(), kScreenRows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
}
BENCHMARK(BM_ClientGridFirstScreen)->Unit(benchmark::kMillisecond);

} // namespace
