// main() of the window benchmarks on the large data folder: a QApplication on the offscreen
// platform, cheap password hashing, the folder generated once, then every registered benchmark.
#include "bench/large_folder.h"
#include "core/app/passwords.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zentora::SetPasswordHashCost(zentora::PasswordHashCost::Minimal);
    benchsupport::ensureFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
