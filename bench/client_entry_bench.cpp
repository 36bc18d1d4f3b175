// The client window on a large data folder (100 000 clients): opening it in add mode, and the
// existing-clients list following a surname typed letter by letter. The folder is the one the
// data entry benchmark generates and keeps in $ZENTORA_BENCH_FOLDER (default
// /tmp/zentora-bench-100k); nothing in it is changed.
#include "bench/large_folder.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "gui/clients/client_entry_window.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchsupport::benchFolder;

struct Workplace {
    Workplace() {
        zentora::InitSettingsDefaults(settings, benchFolder());
        zentora::ApplyDateFormat(settings);
        zentora::ApplyColourScheme(settings);
        settings.Spelling = false;
        dm = std::make_unique<zentora::TDM>(settings, prompter);
        dm->mOpenDbf();
        settings.EntryMode = QStringLiteral("A");
    }
    zentora::EntryRequest request() const { return {zentora::EntryMode::Add, {}, {}, {}}; }
    zentora::ScriptedPrompter prompter;
    zentora::Settings settings;
    std::unique_ptr<zentora::TDM> dm;
};

void BM_OpenClientWindowToAdd(benchmark::State& state) {
    Workplace w;
    for (auto _ : state) {
        zentora::gui::TFrmClAdd window(w.request(), *w.dm, w.settings, w.prompter);
        window.show();
        window.repaint();
        state.PauseTiming();
        window.reject();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenClientWindowToAdd)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke: the surname is upper-cased, the second cursor soft-seeks it and the list
// scrolls to the nearest name and repaints. Surnames late in the alphabet are the far end of
// a list that is read on demand.
void BM_TypeSurnameKeystroke(benchmark::State& state) {
    Workplace w;
    const QString surnames[] = {QStringLiteral("wilson"), QStringLiteral("young"),
                                QStringLiteral("adams"), QStringLiteral("morris")};
    int keystrokes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window =
            std::make_unique<zentora::gui::TFrmClAdd>(w.request(), *w.dm, w.settings, w.prompter);
        window->show();
        auto* surname = window->findChild<QLineEdit*>(QStringLiteral("DBSurname"));
        auto* list = window->findChild<QTableView*>(QStringLiteral("DBGridFind"));
        surname->setFocus();
        const QString& name = surnames[keystrokes % 4];
        state.ResumeTiming();
        for (const QChar c : name) {
            QTest::keyClick(surname, c.toLatin1());
            list->viewport()->repaint();
            ++keystrokes;
        }
        state.PauseTiming();
        window->reject();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["per_keystroke_ms"] =
        benchmark::Counter(static_cast<double>(keystrokes) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeSurnameKeystroke)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
