// The two browsers on the large data folder: 100 000 clients and about 1 000 000 tests
// ($ZENTORA_BENCH_FOLDER, generated once; see large_folder.h). Opening, jumping to the end and
// searching far down must cost the same wherever the row lies. The reference is the grid as it
// was: rows walked from the top until the record turns up (what a filtered grid still does).
#include "bench/large_folder.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/table_model.h"
#include "gui/clients/client_browse_window.h"
#include "gui/clients/test_browse_window.h"
#include "gui/data/data_grid.h"

#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::benchFolder;
using namespace zentora;

struct Workplace {
    Workplace() {
        InitSettingsDefaults(settings, benchFolder());
        ApplyColourScheme(settings);
        settings.WorkstationIniPath.clear(); // leave the folder's settings as they are
        dm = std::make_unique<TDM>(settings, prompter);
        dm->mOpenDbf();
    }
    ScriptedPrompter prompter;
    Settings settings;
    std::unique_ptr<TDM> dm;
};

// The record `percent` of the way down a table's tag, read on a cursor of its own.
quint32 RecordAt(const QString& folder, TableId id, const QString& tag, int percent,
                 QString* surname = nullptr) {
    DataTable t(id, QStringLiteral("probe"));
    t.setFolder(folder);
    t.open();
    t.setActiveTag(tag);
    const qint64 rows = t.countedRows();
    t.goToPosition(std::min(rows - 1, rows * percent / 100));
    if (surname)
        *surname = t.text(QStringLiteral("SURNAME")).trimmed();
    return t.recNo();
}

void Positions(benchmark::internal::Benchmark* b) {
    for (int percent : {2, 25, 50, 75, 99})
        b->Arg(percent);
}

// Opening on the remembered client (the last one by name): grids shown and painted.
void BM_OpenClientBrowser(benchmark::State& state) {
    Workplace w;
    w.settings.ClientRecno =
        static_cast<int>(RecordAt(benchFolder(), TableId::Client, QStringLiteral("NAME"), 100));
    for (auto _ : state) {
        gui::TFrmClBrowse window({}, *w.dm, w.settings, w.prompter);
        window.show();
        window.repaint();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenClientBrowser)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening on every test in date order, on the most recent one (the last of ~1 000 000 rows).
void BM_OpenTestBrowser(benchmark::State& state) {
    Workplace w;
    for (auto _ : state) {
        gui::TFrmTeBrowse window({}, *w.dm, w.settings, w.prompter);
        window.show();
        window.repaint();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(w.dm->TableTest.countInScope());
}
BENCHMARK(BM_OpenTestBrowser)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ctrl+End in the test grid, then back to the top with Ctrl+Home.
void BM_TestBrowserJumpToEnd(benchmark::State& state) {
    Workplace w;
    gui::TFrmTeBrowse window({}, *w.dm, w.settings, w.prompter);
    window.show();
    auto* grid = window.findChild<gui::DataGrid*>(QStringLiteral("DBGridTest"));
    grid->setFocus();
    for (auto _ : state) {
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        grid->viewport()->repaint();
    }
    state.counters["row"] = grid->currentIndex().row();
}
BENCHMARK(BM_TestBrowserJumpToEnd)->Unit(benchmark::kMillisecond)->Iterations(20);

// The last keystroke of a surname that lands `percent` of the way down the client register:
// seek, the grid finds the row and shows it, the client's tests follow.
void BM_ClientBrowserSearch(benchmark::State& state) {
    Workplace w;
    QString surname;
    RecordAt(benchFolder(), TableId::Client, QStringLiteral("NAME"),
             static_cast<int>(state.range(0)), &surname);
    gui::TFrmClBrowse window({}, *w.dm, w.settings, w.prompter);
    window.show();
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("EditSurname"));
    auto* grid = window.findChild<gui::DataGrid*>(QStringLiteral("DBGridClient"));
    for (auto _ : state) {
        state.PauseTiming();
        field->setText(surname.chopped(1));
        field->setCursorPosition(field->text().size());
        // From the other end for the searches near the top, from the top for the others.
        const int from = state.range(0) < 50 ? grid->model()->rowCount() - 1 : 0;
        grid->setCurrentIndex(grid->model()->index(from, 0));
        state.ResumeTiming();
        QTest::keyClicks(field, surname.right(1));
        window.repaint();
    }
    state.counters["row"] = grid->currentIndex().row();
}
BENCHMARK(BM_ClientBrowserSearch)->Apply(Positions)->Unit(benchmark::kMillisecond)->Iterations(200);

// Going to the test `percent` of the way down the date order: the grid finds its row.
void BM_TestBrowserGoToRow(benchmark::State& state) {
    Workplace w;
    const quint32 recno = RecordAt(benchFolder(), TableId::Test, QStringLiteral("DATE"),
                                   static_cast<int>(state.range(0)));
    gui::TFrmTeBrowse window({}, *w.dm, w.settings, w.prompter);
    window.show();
    auto* grid = window.findChild<gui::DataGrid*>(QStringLiteral("DBGridTest"));
    for (auto _ : state) {
        w.dm->TableTest.goTo(recno);
        grid->showCurrentRecord();
        grid->viewport()->repaint();
    }
    state.counters["row"] = grid->currentIndex().row();
}
BENCHMARK(BM_TestBrowserGoToRow)->Apply(Positions)->Unit(benchmark::kMillisecond)->Iterations(20);

// Side by side on the bare client grid: a fresh grid finding the row of a client `percent` of
// the way down by its position on the index; under a filter (one that passes every row), by a
// window of walked rows around it; and the reference, the grid as it was: the row's place
// walked from the top.
enum class Finding { Counted, Filtered, WalkedFromTheTop };

void FindRow(benchmark::State& state, Finding finding) {
    Workplace w;
    DataTable& clients = w.dm->TableClient;
    const quint32 recno = RecordAt(benchFolder(), TableId::Client, QStringLiteral("NAME"),
                                   static_cast<int>(state.range(0)));
    if (finding == Finding::Filtered)
        clients.setFilter(QStringLiteral(".T."), [](const DataTable&) { return true; });
    int row = -1;
    for (auto _ : state) {
        gui::DataGrid grid;
        grid.resize(600, 400);
        TableModel model(clients,
                         {TableColumn{QStringLiteral("SURNAME"), QStringLiteral("Surname")}});
        grid.setTableModel(&model);
        grid.show();
        if (finding == Finding::WalkedFromTheTop) {
            const auto hold = clients.holdIndexRead();
            int walked = 0;
            for (clients.first(); !clients.eof() && clients.recNo() != recno; clients.next())
                ++walked;
            grid.setCurrentIndex(model.index(walked, 0));
        } else {
            clients.goTo(recno);
            grid.showCurrentRecord();
        }
        grid.viewport()->repaint();
        row = grid.currentIndex().row();
    }
    state.counters["row"] = row;
}
void BM_GridFindRowCounted(benchmark::State& state) {
    FindRow(state, Finding::Counted);
}
void BM_GridFindRowFiltered(benchmark::State& state) {
    FindRow(state, Finding::Filtered);
}
void BM_GridFindRowWalkedFromTheTop(benchmark::State& state) {
    FindRow(state, Finding::WalkedFromTheTop);
}
BENCHMARK(BM_GridFindRowCounted)->Apply(Positions)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GridFindRowFiltered)->Apply(Positions)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GridFindRowWalkedFromTheTop)
    ->Apply(Positions)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

namespace {

// "Abnormal tests only", then Reset to the last of them: under a filter the grid shows a
// window of walked rows around the last test instead of walking to it from the top.
void BM_TestBrowserAbnormalReset(benchmark::State& state) {
    Workplace w;
    gui::TFrmTeBrowse window({}, *w.dm, w.settings, w.prompter);
    window.show();
    auto* grid = window.findChild<gui::DataGrid*>(QStringLiteral("DBGridTest"));
    for (auto _ : state) {
        window.setShowChoice(TestShowChoice::Abnormal);
        window.BtnResetClick();
        grid->viewport()->repaint();
        state.PauseTiming();
        window.setShowChoice(TestShowChoice::All);
        state.ResumeTiming();
    }
    state.counters["row"] = grid->currentIndex().row();
}
BENCHMARK(BM_TestBrowserAbnormalReset)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
