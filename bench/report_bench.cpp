// Audiogram report sets rendered to PDF: one set, and a run of a thousand sets in one file.
#include "core/app/settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"
#include "core/reports/audiogram_report.h"
#include "core/reports/report_pdf.h"

#include <QDir>

#include <benchmark/benchmark.h>

using namespace zentora;

namespace {

// Client fields are set by name on an in-memory row; no data folder is involved.
MemoryTestRow client() {
    MemoryTestRow c;
    c.setText(QStringLiteral("ID"), QStringLiteral("LEE00001"));
    c.setText(QStringLiteral("TITLE"), QStringLiteral("Ms"));
    c.setText(QStringLiteral("NAME"), QStringLiteral("Ann"));
    c.setText(QStringLiteral("SURNAME"), QStringLiteral("Lee"));
    c.setText(QStringLiteral("STREET"), QStringLiteral("12 Ocean Road"));
    c.setText(QStringLiteral("CITY"), QStringLiteral("Fremantle"));
    c.setDate(QStringLiteral("DOB"), QDate(1970, 3, 15));
    c.setText(QStringLiteral("EXPLOSIVES"), QStringLiteral("Y"));
    return c;
}

MemoryTestRow test() {
    MemoryTestRow t;
    t.setText(testfield::ID, QStringLiteral("LEE00001"));
    t.setDate(testfield::DATETEST, QDate(2024, 5, 2));
    t.setText(testfield::TESTER, QStringLiteral("Jo Tester"));
    t.setText(testfield::SITE, QStringLiteral("North Mine"));
    t.setText(testfield::FREEF, QStringLiteral("E"));
    // AIR is written as 22 space-separated values after a leading space. BONE and both masks use
    // the texts returned by newThresholdsText and newMasksText.
    t.setText(testfield::AIR, QStringLiteral(" 10 15 20 25 25 30 35 45 55 60 65 15 20 20 25 30 "
                                             "35 40 50 60 70 75"));
    t.setText(testfield::BONE, newThresholdsText());
    t.setText(testfield::AMASK, newMasksText());
    t.setText(testfield::BMASK, newMasksText());
    t.setText(testfield::PER_LEFT, QStringLiteral(" 12.3"));
    // The sentence is repeated 8 times, so the report carries a memo several lines long.
    t.setText(testfield::MEMO, QStringLiteral("Mild loss at 4 kHz in the right ear. ").repeated(8));
    return t;
}

// Everything a report needs is built once per benchmark, outside the timed loop.
struct Inputs {
    Settings settings;
    MemoryTestRow clientRow = client();
    MemoryTestRow testRow = test();
    ThresholdSet set;
    AudiogramReportOptions options;
    // Member initialisers run in declaration order before the constructor body, so testRow is
    // already filled when DecodeTest reads it into set.
    Inputs() {
        // Defaults are initialised with the system temporary path as the folder before the
        // licencee is set over them.
        InitSettingsDefaults(settings, QDir::tempPath());
        settings.Licencee = QStringLiteral("Hearing & Co");
        DecodeTest(testRow, set);
        options.doubleChart = true;
        options.printDate = QDate(2024, 6, 1);
    }
};

// A fresh ReportDocument each iteration keeps pages from piling up, so one iteration times
// building and rendering exactly one report set.
void BM_AudiogramReportSetToPdf(benchmark::State& state) {
    Inputs in;
    for (auto _ : state) {
        ReportDocument document;
        BuildAudiogramReport(document, in.clientRow, in.testRow, in.set, in.settings, in.options);
        benchmark::DoNotOptimize(RenderReportPdf(document, {}));
    }
    // One report per iteration, so items per second reads as reports per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AudiogramReportSetToPdf)->Unit(benchmark::kMillisecond);

void BM_ThousandAudiogramReportsInOneFile(benchmark::State& state) {
    Inputs in;
    // The count comes from Arg, 1000 here. All the reports go into one document, which is rendered
    // once.
    const int reports = int(state.range(0));
    for (auto _ : state) {
        ReportDocument document;
        for (int i = 0; i < reports; ++i)
            BuildAudiogramReport(document, in.clientRow, in.testRow, in.set, in.settings,
                                 in.options);
        const QByteArray pdf = RenderReportPdf(document, {});
        // Set on each iteration; with one iteration it holds the size of the single PDF.
        state.counters["bytes"] = double(pdf.size());
    }
    // Seconds per report: the inverse of the rate of reports.
    state.counters["s_per_report"] =
        benchmark::Counter(double(reports) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A single iteration is fixed because one run already takes seconds, and the time is shown in
// seconds.
BENCHMARK(BM_ThousandAudiogramReportsInOneFile)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
