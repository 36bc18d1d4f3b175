// Rich text of the size testers write: reading and writing an interpretation, and the live
// spelling of one paragraph.
#include "core/richtext/rtf_reader.h"
#include "core/richtext/rtf_writer.h"
#include "core/richtext/spell_checker.h"
#include "core/richtext/spelling_words.h"

#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Builds rich text with a two-font table and a colour table. Each loop pass adds two paragraphs:
// text with bold, colour, a right quote and an escaped byte, then a bulleted line. Five passes
// give 10 paragraphs.
QByteArray interpretation(int paragraphs) {
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "Times New Roman;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl "
        ";\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\sa200\\f0\\fs20 ";
    for (int i = 0; i < paragraphs; ++i) {
        rtf += "Audiometry shows a \\b moderate\\b0  sensorineural loss with a \\cf1 4 kHz "
               "notch\\cf0 ; the client\\rquote s history notes caf\\'e9 noise.\\par\r\n";
        rtf += "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
               "\\fi-360\\li720 Recheck in 12 months\\par\r\n\\pard\\sa200 ";
    }
    // The final brace closes the group opened at the header's start.
    return rtf + "}";
}

// Each iteration parses into a fresh QTextDocument, so blocks never accumulate.
void readInterpretation(benchmark::State& state) {
    const QByteArray rtf = interpretation(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        zentora::readRtf(rtf, &doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    // Bytes are counted from the input size, so the result reads as parsing throughput.
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
// A short interpretation and a very long one, to show how cost grows with length.
BENCHMARK(readInterpretation)->Arg(5)->Arg(500);

// The document is parsed once before the loop, so only writing is timed.
void writeInterpretation(benchmark::State& state) {
    QTextDocument doc;
    zentora::readRtf(interpretation(static_cast<int>(state.range(0))), &doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(zentora::writeRtf(doc));
}
BENCHMARK(writeInterpretation)->Arg(5)->Arg(500);

void spellOneParagraph(benchmark::State& state) {
    zentora::SpellChecker checker;
    // Empty paths are passed to open. If no dictionary opens, the benchmark is reported as skipped
    // rather than timed.
    if (!checker.open(QString(), QString())) {
        state.SkipWithError("no Hunspell dictionary installed");
        return;
    }
    const QString paragraph = QStringLiteral(
        "Audiometry shows a moderate sensorineural hearing loss in the left ear with a "
        "characteristic notch at 4 kHz, consistent with noise exposure; tinnitus reported.");
    for (auto _ : state) {
        int wrong = 0;
        // Each span gives a start and length into the paragraph; the word is cut out with mid and
        // checked. The count of wrong words is kept alive only for the optimiser.
        for (const zentora::WordSpan& w : zentora::wordsToCheck(paragraph))
            wrong += checker.isCorrect(paragraph.mid(w.start, w.length)) ? 0 : 1;
        benchmark::DoNotOptimize(wrong);
    }
}
BENCHMARK(spellOneParagraph);

} // namespace
