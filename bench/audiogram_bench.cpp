/*
 * Google Benchmark timings for drawing an audiogram and importing one from XML. fullSet fills
 * every slot of a ThresholdSet, so each chart run draws a complete set of air and bone values.
 * drawChart paints it at the entry height, and drawChartForPrint paints it on a canvas eight times
 * larger each way. importXml parses a generated export and reports throughput in bytes.
 */
#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/audiogram_import.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace zentora;

namespace {

ThresholdSet fullSet() {
    ThresholdSet set;
    for (int i = 0; i < kSlotCount; ++i) {
        // Air values step 0, 5 … 55 and repeat every 12 slots, right-justified to three
        // characters: slot 13 gets "  5". Bone repeats every 9 slots, from 0 up to 40.
        set.air[i] = QString::number(5 * (i % 12)).rightJustified(3, QLatin1Char(' '));
        set.bone[i] = QString::number(5 * (i % 9)).rightJustified(3, QLatin1Char(' '));
        // Slots 0, 3, 6 … are masked; every other slot is not masked.
        set.airMask[i] = i % 3 ? kNotMasked : kMasked;
    }
    return set;
}

// The test entry window redraws after every keystroke: one full canvas.
void drawChart(benchmark::State& state) {
    const ThresholdSet set = fullSet();
    QImage image(kChartWidth, kChartHeightEntry, QImage::Format_RGB32);
    // The painter is built inside the loop, so each iteration also pays for beginning and ending
    // painting on the image.
    for (auto _ : state) {
        QPainter painter(&image);
        DrawAudiogram(
            painter, {&set, QStringLiteral("E"), AudiogramLayout::BothEars, kChartHeightEntry}, {});
    }
}
BENCHMARK(drawChart);

// A printed chart at 600 dpi on paper: the painter scaled about 8 times.
void drawChartForPrint(benchmark::State& state) {
    const ThresholdSet set = fullSet();
    QImage image(kChartWidth * 8, kChartHeightReport * 8, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        DrawAudiogram(painter, QRectF(0, 0, image.width(), image.height()),
                      {&set, QStringLiteral("E"), AudiogramLayout::BothEars, kChartHeightReport},
                      {});
    }
}
BENCHMARK(drawChartForPrint);

// An export with many curves and an embedded picture, about 200 KB.
QByteArray largeExport() {
    QByteArray xml = "<?xml version=\"1.0\"?><Session><Action><Public><TAudioSession>"
                     "<ToneTHRAudiogram>";
    const char* codes[] = {"so_ACL", "so_ACR", "so_BCL", "so_BCR"};
    // Curves cycle through the four output codes, so 40 curves give ten of each, each with one
    // point per frequency.
    for (int curve = 0; curve < 40; ++curve) {
        xml += "<TToneTHRAudiogram><MeasCond SignalOutput1=\"";
        xml += codes[curve % 4];
        xml += "\"/><Curve>";
        for (int hz : kFrequencyHz)
            xml += "<TTonePoint Freq1=\"" + QByteArray::number(hz) +
                   "\" Intensity1=\"250\" Freq2=\"0\"/>";
        xml += "</Curve></TToneTHRAudiogram>";
    }
    xml += "</ToneTHRAudiogram></TAudioSession></Public></Action><Picture>";
    // 200 × 1024 bytes of 'A' make the picture element most of the input that the parser must get
    // past.
    xml += QByteArray(200 * 1024, 'A');
    xml += "</Picture></Session>";
    return xml;
}

void importXml(benchmark::State& state) {
    const QByteArray xml = largeExport();
    ThresholdSet set;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportAudiogramXml(xml, set).points);
    // Bytes per iteration times iterations lets the report show throughput in bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * xml.size());
}
BENCHMARK(importXml);

} // namespace
