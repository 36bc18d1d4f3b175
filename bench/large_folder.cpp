/*
 * Locates the shared large benchmark folder and generates it when it is missing. The folder counts
 * as complete when its Z_TEST.CDX file exists. Otherwise whatever is there is removed, and 100 000
 * clients at 10 tests each are generated, with progress printed on stderr.
 */
#include "bench/large_folder.h"

#include "core/data/demo_data.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace benchsupport {

QString benchFolder() {
    const QString configured = qEnvironmentVariable("ZENTORA_BENCH_FOLDER");
    return configured.isEmpty() ? QStringLiteral("/tmp/zentora-bench-100k") : configured;
}

void ensureFolder() {
    const QString folder = benchFolder();
    if (QFileInfo::exists(folder + QStringLiteral("/Z_TEST.CDX")))
        return;
    QDir(folder).removeRecursively();
    std::fprintf(stderr, "generating %s (100000 clients, ~1000000 tests)...\n", qPrintable(folder));
    zentora::DemoOptions options;
    options.clients = 100000;
    options.testsPerClient = 10;
    const auto summary = zentora::GenerateDemoData(folder, options);
    std::fprintf(stderr, "%d clients, %d tests\n", summary.clients, summary.tests);
}

} // namespace benchsupport
