#pragma once

#include <QString>

namespace benchsupport {

// The large data folder of the window benchmarks: 100 000 clients and about 1 000 000 tests.
// It is generated once (several minutes) and kept in $ZENTORA_BENCH_FOLDER, by default
// /tmp/zentora-bench-100k.
QString benchFolder();
// Generates the folder unless a complete one is there.
void ensureFolder();

} // namespace benchsupport
