// The exchange formats beside the CSV test export of the same rows: the FHIR Bundle and the
// Excel workbook of every test of a folder of 25 000 clients and 100 000 tests (generated once
// into $ZENTORA_EXCHANGE_BENCH_FOLDER, by default /tmp/zentora-exchange-100k). Each format's
// run reports its time over the CSV export's (ratio) after the CSV benchmark has run.

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/exchange/fhir_export.h"
#include "core/reports/list_csv.h"
#include "core/reports/list_selection.h"
#include "core/reports/list_xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace zentora;

namespace {

// With kTestsPerClient, the first two values handed to GenerateDemoData when the folder is first
// built: 25 000 clients at 4 tests each.
constexpr int kClients = 25000;
constexpr double kTestsPerClient = 4;

// An unset or empty ZENTORA_EXCHANGE_BENCH_FOLDER falls back to the default path.
QString folder() {
    const QString named = qEnvironmentVariable("ZENTORA_EXCHANGE_BENCH_FOLDER");
    return named.isEmpty() ? QStringLiteral("/tmp/zentora-exchange-100k") : named;
}

// One Settings shared by every benchmark, built on the first call. It starts from the folder's
// defaults, then applies the D/M/Y date format and turns on merged field names. Later changes made
// through the returned reference last for the rest of the run.
Settings& benchSettings() {
    static Settings s = [] {
        Settings settings;
        InitSettingsDefaults(settings, folder());
        settings.DateFormat = QStringLiteral("D/M/Y");
        ApplyDateFormat(settings);
        settings.MergeFieldnames = true;
        return settings;
    }();
    return s;
}

// Opens the data module once per process. The .complete marker is written only after generation
// returns, so a folder left half-built by an interrupted run has no marker and is wiped and
// generated again. A folder that will not open ends the process with exit code 1. The module is
// never deleted.
TDM& dataModule() {
    static ScriptedPrompter prompter;
    static TDM* dm = [] {
        const QString done = folder() + QStringLiteral("/.complete");
        if (!QFileInfo::exists(done)) {
            QDir(folder()).removeRecursively();
            QDir().mkpath(folder());
            GenerateDemoData(folder(), {kClients, kTestsPerClient, 20240305});
            QFile(done).open(QIODevice::WriteOnly);
        }
        auto* module = new TDM(benchSettings(), prompter);
        if (!module->mOpenDbf()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(folder()));
            std::exit(1);
        }
        return module;
    }();
    return *dm;
}

// Seconds per iteration of the CSV export, written by BM_TestExport_Csv. It stays zero until that
// benchmark has run, and while it is zero the other formats report no ratio.
double csvSeconds = 0;

// Times only write(), on a steady clock. A negative row count marks a failed export. After the
// loop, the seconds per iteration go into *seconds when a pointer is given, which only the CSV run
// does. Otherwise they become a ratio to the CSV time once that time is known. The rows counter
// holds the last iteration's count.
template <typename Write> void timed(benchmark::State& state, Write write, double* seconds) {
    double total = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rows = write();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rows < 0)
            state.SkipWithError("the export failed");
    }
    // max(1, …) keeps the division defined if the state reports zero iterations.
    const double per = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (seconds)
        *seconds = per;
    else if (csvSeconds > 0)
        state.counters["ratio_to_csv"] = per / csvSeconds;
    state.counters["rows"] = double(rows);
}

void BM_TestExport_Csv(benchmark::State& state) {
    TDM& dm = dataModule();
    // Empty criteria select every test. The XLSX benchmark builds the same selection, so both
    // formats write the same rows.
    const ListSelection all = BuildTestSelection({}, benchSettings());
    timed(
        state,
        [&] {
            const auto outcome = WriteTestExport(dm, all, benchSettings(),
                                                 QStringLiteral("/tmp/exchange_bench.csv"));
            return outcome.ok() ? outcome.rows : -1;
        },
        &csvSeconds);
}

void BM_TestExport_Xlsx(benchmark::State& state) {
    TDM& dm = dataModule();
    const ListSelection all = BuildTestSelection({}, benchSettings());
    timed(
        state,
        [&] {
            // The workbook is constructed inside the lambda, so setting it up is part of each
            // iteration's time.
            XlsxFile file(QStringLiteral("/tmp/exchange_bench.xlsx"), QStringLiteral("Tests"),
                          benchSettings().ShortDateFormat);
            const auto outcome = WriteTestExport(dm, all, benchSettings(), file);
            return outcome.ok() ? outcome.rows : -1;
        },
        nullptr);
}

void BM_Fhir(benchmark::State& state) {
    TDM& dm = dataModule();
    timed(
        state,
        [&]() -> qint64 {
            QFile out(QStringLiteral("/tmp/exchange_bench.json"));
            if (!out.open(QIODevice::WriteOnly))
                return -1;
            FhirExportCounts counts;
            QString error;
            // The row count reported for the bundle is the number of tests it holds, read from
            // counts.
            if (!WriteFhirBundle(dm, {}, {}, out, counts, error))
                return -1;
            return counts.tests;
        },
        nullptr);
}

} // namespace

// Registration order is run order, so the CSV benchmark fills csvSeconds before the XLSX and FHIR
// runs read it.
BENCHMARK(BM_TestExport_Csv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TestExport_Xlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fhir)->Unit(benchmark::kMillisecond)->Iterations(3);
