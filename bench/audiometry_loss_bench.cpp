/*
 * Times the percentage hearing-loss calculation, and a decode followed by the full recalculation a
 * save runs, on one test row built in memory. typicalRow fills the row's text fields. DecodeTest
 * turns them into a ThresholdSet, and CalcPercentLoss and RecalculateTest read that set.
 */
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"

#include <benchmark/benchmark.h>

using namespace zentora;

namespace {

// A typical noise-exposed audiogram with a 4 kHz notch and one no response.
MemoryTestRow typicalRow() {
    MemoryTestRow row;
    row.setText(testfield::FREEF, QStringLiteral("E"));
    row.setText(testfield::AGE, QStringLiteral("58"));
    row.setText(
        testfield::AIR,
        QStringLiteral(" 10 10 15 15 20 25 30 45 60 50 40 15 15 20 20 25 30 40 55 70  V 60"));
    row.setText(
        testfield::BONE,
        QStringLiteral("--- 10 15 15 20 20 25 40 55 45------ 10 15 20 25 25 35 50 65------"));
    row.setText(testfield::AMASK, newMasksText());
    row.setText(testfield::BMASK, newMasksText());
    return row;
}

void calcPercentLoss(benchmark::State& state) {
    // Called before the loop, so its cost is not part of the timed loop.
    PrepareLossTables();
    MemoryTestRow row = typicalRow();
    ThresholdSet set;
    DecodeTest(row, set);
    LossSettings settings;
    // The benchmark argument 1, 2 or 3 becomes the lossType text, giving one run for each value.
    settings.lossType = QString::number(state.range(0));
    LossDetail detail;
    for (auto _ : state) {
        // Only the calculation is timed; the same set and detail are reused each time.
        CalcPercentLoss(set, Conduction::Air, QStringLiteral("M"), 58, settings, detail);
        benchmark::DoNotOptimize(detail.binTotal);
    }
}
BENCHMARK(calcPercentLoss)->Arg(1)->Arg(2)->Arg(3);

// Decode a stored test and compute everything a save stores.
void decodeAndRecalculate(benchmark::State& state) {
    MemoryTestRow row = typicalRow();
    const LossSettings settings;
    LossDetail detail;
    for (auto _ : state) {
        // A default-constructed set each iteration, so every decode starts from empty values.
        ThresholdSet set;
        DecodeTest(row, set);
        // An empty QDate is passed as the date argument in every run.
        RecalculateTest(set, QStringLiteral("M"), QDate(), settings, detail, row);
        benchmark::DoNotOptimize(detail.binTotal);
    }
}
BENCHMARK(decodeAndRecalculate);

} // namespace

BENCHMARK_MAIN();
