// The paragraph library over a large comment table: limiting it to a type and a severity class,
// and the first screen of the grid (every column, the paragraph text read from its rich text).
#include "core/audiometry/paragraphs.h"
#include "core/data/data_folder.h"
#include "core/data/data_table.h"
#include "core/data/table_model.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace zentora;

namespace {

// Number of rows appended to the comment table. Types and severity classes both cycle over it, so
// each type gets about kParagraphs divided by the number of types rows.
constexpr int kParagraphs = 5000;

// One folder for the run: the table is built once.
QString folder() {
    // Static, so the temporary directory lives until the program exits and every benchmark in the
    // run shares one filled folder.
    static QTemporaryDir dir;
    // A function-local static set from a lambda runs the fill once, on the first call, and C++
    // makes that initialisation thread-safe. Later calls skip straight to returning the path.
    static const bool filled = [] {
        // The tables are created in the new folder before the Comment table is opened there to be
        // filled.
        CreateDataTables(dir.path());
        DataTable t(TableId::Comment, QStringLiteral("fill"));
        t.setFolder(dir.path());
        t.setFullCommit(false);
        t.open();
        const auto& types = paragraphTypes();
        const auto& classes = severityClasses();
        for (int i = 0; i < kParagraphs; ++i) {
            // The row index picks the type cyclically. For example, with 4 types, row 5 gets type
            // 1 and row 8 gets type 0.
            const QString type = types[static_cast<std::size_t>(i) % types.size()].code;
            t.append();
            t.setText(QStringLiteral("TEST"), type);
            t.setText(QStringLiteral("TITLE"), QStringLiteral("Paragraph %1").arg(i));
            // Type and class advance together: row i has type i mod T and class i mod C. A type
            // and class pair only occurs if the two indexes agree modulo the greatest common
            // divisor of T and C, and that decides how many rows the TYMP and Mild filter can
            // match.
            t.setText(QStringLiteral("CATEGORY"), classes[i % classes.size()]);
            // The tag comes from the type through paragraphTagForType, so TAG always agrees with
            // TEST.
            t.setNumber(QStringLiteral("TAG"), paragraphTagForType(type));
            // The memo is rich text with bold runs and two paragraphs. The row number replaces %1,
            // so no two memos are identical.
            t.setMemo(QStringLiteral("PARAGRAPH"),
                      QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New "
                                     "Roman;}}\\f0\\fs20 The audiogram shows a \\b notch\\b0  at "
                                     "4 kHz in both ears, typical of noise exposure %1.\\par "
                                     "Hearing protection must be worn.\\par}")
                          .arg(i));
            t.post();
        }
        return true;
    }();
    Q_UNUSED(filled);
    return dir.path();
}

// Each benchmark opens its own DataTable on the shared folder. The first call to folder() pays for
// the fill.
void openComments(DataTable& table) {
    table.setFolder(folder());
    table.open();
}

void typeAndSeverityFilter(benchmark::State& state) {
    DataTable table(TableId::Comment, QStringLiteral("TableComment"));
    openComments(table);
    // Each iteration filters, walks every remaining row from first to eof to count them, then
    // applies empty type and severity before the next iteration. DoNotOptimize keeps the count
    // from being discarded.
    for (auto _ : state) {
        applyParagraphFilters(table, QStringLiteral("TYMP"), QStringLiteral("Mild"));
        int rows = 0;
        for (table.first(); !table.eof(); table.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
        applyParagraphFilters(table, {}, {});
    }
}
BENCHMARK(typeAndSeverityFilter)->Unit(benchmark::kMillisecond);

void firstScreenOfTheGrid(benchmark::State& state) {
    DataTable table(TableId::Comment, QStringLiteral("TableComment"));
    openComments(table);
    // The first three columns read their field by name. The fourth supplies a value callback that
    // turns the rich-text memo into plain text, so every row shown pays for reading rich text.
    std::vector<TableColumn> columns;
    columns.push_back({QStringLiteral("TITLE"), QStringLiteral("Title")});
    columns.push_back({QStringLiteral("TEST"), QStringLiteral("Type")});
    columns.push_back({QStringLiteral("CATEGORY"), QStringLiteral("Category")});
    TableColumn text{QStringLiteral("PARAGRAPH"), QStringLiteral("Paragraph")};
    text.value = [](const DataTable& row) {
        return QVariant(paragraphPlainText(row.memo(QStringLiteral("PARAGRAPH"))));
    };
    columns.push_back(std::move(text));
    TableModel model(table, columns);
    for (auto _ : state) {
        model.refresh();
        model.fetchMore({});
        // Row kChunk - 1 in column 3 is the last row of the first chunk in the paragraph column,
        // which is fourth in push order. Reading it runs the plain-text callback.
        benchmark::DoNotOptimize(model.index(TableModel::kChunk - 1, 3).data());
    }
}
BENCHMARK(firstScreenOfTheGrid)->Unit(benchmark::kMillisecond);

} // namespace
