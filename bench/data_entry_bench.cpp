// The data entry window on a large data folder: 100 000 clients and about 1 000 000 tests.
// The folder is generated once (several minutes) and kept in $ZENTORA_BENCH_FOLDER, by default
// /tmp/zentora-bench-100k (the start-up benchmark shares it).
#include "bench/large_folder.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/table_model.h"
#include "gui/clients/data_entry_window.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/data/data_grid.h"

#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::benchFolder;

struct Workplace {
    Workplace() {
        zentora::InitSettingsDefaults(settings, benchFolder());
        zentora::ApplyColourScheme(settings);
        dm = std::make_unique<zentora::TDM>(settings, prompter);
        dm->mOpenDbf();
    }
    zentora::ScriptedPrompter prompter;
    zentora::Settings settings;
    std::unique_ptr<zentora::TDM> dm;
};

// Opening the window: tables on their tags, first screen of clients, the client's tests and
// the chart of the last one, shown and painted.
void BM_OpenDataEntryWindow(benchmark::State& state) {
    Workplace w;
    for (auto _ : state) {
        zentora::gui::TFrmDataIn window({}, *w.dm, w.settings, w.prompter);
        window.show();
        window.repaint();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDataEntryWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// One move of the selection down the client grid, through 1 000 clients: the test list is
// limited to the new client, its last test decoded and shown, and the test list and the chart
// painted again.
void BM_MoveClientSelection(benchmark::State& state) {
    Workplace w;
    zentora::gui::TFrmDataIn window({}, *w.dm, w.settings, w.prompter);
    window.show();
    window.repaint();
    auto* grid = window.findChild<zentora::gui::DataGrid*>(QStringLiteral("DBGridClient"));
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % 1000;
        grid->setCurrentIndex(grid->model()->index(row, 1));
        window.findChild<zentora::gui::DataGrid*>(QStringLiteral("DbGridTest"))
            ->viewport()
            ->repaint();
        window.findChild<zentora::gui::ReadOnlyAudiogram*>(QStringLiteral("ImageAudiogram"))
            ->repaint();
    }
    state.counters["tests_listed"] =
        window.findChild<zentora::gui::DataGrid*>(QStringLiteral("DbGridTest"))
            ->model()
            ->rowCount();
}
BENCHMARK(BM_MoveClientSelection)->Unit(benchmark::kMillisecond)->Iterations(1000);

// The same move with the whole window painted again, as a user sees it.
void BM_MoveClientSelectionWholeWindow(benchmark::State& state) {
    Workplace w;
    zentora::gui::TFrmDataIn window({}, *w.dm, w.settings, w.prompter);
    window.show();
    window.repaint();
    auto* grid = window.findChild<zentora::gui::DataGrid*>(QStringLiteral("DBGridClient"));
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % 1000;
        grid->setCurrentIndex(grid->model()->index(row, 1));
        window.repaint();
    }
}
BENCHMARK(BM_MoveClientSelectionWholeWindow)->Unit(benchmark::kMillisecond)->Iterations(1000);

// Typing a surname far down the register: seek, then the grid finds the row and shows it.
void BM_SearchAsYouTypeFarDown(benchmark::State& state) {
    Workplace w;
    zentora::gui::TFrmDataIn window({}, *w.dm, w.settings, w.prompter);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        zentora::gui::TFrmDataIn fresh({}, *w.dm, w.settings, w.prompter);
        fresh.show();
        state.ResumeTiming();
        QTest::keyClicks(fresh.findChild<QLineEdit*>(QStringLiteral("EditSurname")),
                         QStringLiteral("WIL"));
        fresh.repaint();
        state.PauseTiming();
        fresh.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchAsYouTypeFarDown)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
