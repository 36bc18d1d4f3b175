// Backup and restore of the large data folder (100 000 clients, ~1 000 000 tests) beside
// Info-ZIP's zip and unzip doing the same work on the same files in the same run. Both sides
// deflate at the default level. Our restore also checks every entry, syncs each file to the
// disk and moves it into place under a journal; unzip writes straight into the folder.

#include "bench/large_folder.h"
#include "core/app/prompter.h"
#include "core/data/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// All scratch folders live under this fixed path; prepare creates the subfolders the benchmarks
// write into.
const QString kScratch = QStringLiteral("/tmp/zentora-backup-bench");

// For example, scratch("ours") gives the path ending in /zentora-backup-bench/ours.
QString scratch(const char* name) {
    return kScratch + u'/' + QString::fromLatin1(name);
}

// A private copy of the large folder's content files: the shared folder may be open in
// another benchmark, and a backup needs the tables to itself.
void prepare() {
    // Makes sure the shared large folder exists before its list of content files is read.
    benchsupport::ensureFolder();
    const QString source = benchsupport::benchFolder();
    const QString data = scratch("data");
    QDir().mkpath(data);
    for (const QString& name : zentora::BackupContentFiles(source)) {
        const QString target = data + u'/' + name;
        // Only sizes are compared, so files already copied by an earlier run are not copied again.
        if (QFileInfo(target).size() != QFileInfo(source + u'/' + name).size()) {
            // Removed first because QFile::copy does not overwrite an existing target.
            QFile::remove(target);
            QFile::copy(source + u'/' + name, target);
        }
    }
    // The two split folders are not made here: BM_BackupSplit_Ours creates its own, and
    // BM_BackupSplit_InfoZip recreates its own each iteration.
    for (const char* folder : {"ours", "infozip", "restored-ours", "restored-infozip"})
        QDir().mkpath(scratch(folder));
}

// Runs a program to completion with no timeout. The result is true only if it finished and exited
// with code 0, so a program that fails to start gives false.
bool run(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// Sums the sizes of the backup content files in a folder; every benchmark here reports throughput
// against this sum.
qint64 folderBytes(const QString& folder) {
    qint64 bytes = 0;
    for (const QString& name : zentora::BackupContentFiles(folder))
        bytes += QFileInfo(folder + u'/' + name).size();
    return bytes;
}

void BM_Backup_Ours(benchmark::State& state) {
    zentora::ScriptedPrompter prompter;
    zentora::ArchiveObserver quiet;
    // The third field is false here and true in BM_BackupSplit_Ours; apart from the target folder,
    // that is the only difference between the two requests.
    zentora::BackupRequest request{scratch("data"),         scratch("ours"), false,
                                   zentora::kDiskPieceSize, false,           {}};
    for (auto _ : state) {
        const auto result = zentora::BackupDataFolder(request, prompter, quiet);
        // A failed backup marks the run with the outcome's message instead of going on timing
        // silently.
        if (!result.outcome.isDone())
            state.SkipWithError(qPrintable(result.outcome.message));
    }
    // Throughput counts the source files, not the archive, so every backup and restore is measured
    // against the same bytes.
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
    // Archive size in megabytes of 1e6 bytes, for comparison with zip's archive of the same files.
    state.counters["archive_MB"] =
        double(QFileInfo(scratch("ours") + QStringLiteral("/backup.zip")).size()) / 1e6;
}

void BM_Backup_InfoZip(benchmark::State& state) {
    const QStringList names = zentora::BackupContentFiles(scratch("data"));
    const QString archive = scratch("infozip") + QStringLiteral("/backup.zip");
    for (auto _ : state) {
        // Removed first, since zip given an existing archive updates it instead of writing a new
        // one.
        QFile::remove(archive);
        // zip runs inside the data folder and is given relative names, so the entries carry no
        // folder path.
        if (!run(QStringLiteral("zip"),
                 QStringList{QStringLiteral("-q"), QStringLiteral("-r"), archive} + names,
                 scratch("data")))
            state.SkipWithError("zip failed");
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / 1e6;
}

void BM_BackupSplit_Ours(benchmark::State& state) {
    zentora::ScriptedPrompter prompter;
    zentora::ArchiveObserver quiet;
    const QString folder = scratch("ours-split");
    QDir().mkpath(folder);
    zentora::BackupRequest request{scratch("data"),         folder, true,
                                   zentora::kDiskPieceSize, false,  {}};
    int pieces = 0;
    for (auto _ : state) {
        const auto result = zentora::BackupDataFolder(request, prompter, quiet);
        if (!result.outcome.isDone())
            state.SkipWithError(qPrintable(result.outcome.message));
        // Only the last iteration's piece count is reported.
        pieces = result.pieces;
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
    state.counters["pieces"] = pieces;
}

// zip's split size takes whole kilobytes: 1423k is the largest that fits a disk piece.
void BM_BackupSplit_InfoZip(benchmark::State& state) {
    const QStringList names = zentora::BackupContentFiles(scratch("data"));
    const QString folder = scratch("infozip-split");
    for (auto _ : state) {
        // Emptied and recreated each time, so the count below sees only this run's pieces.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (!run(QStringLiteral("zip"),
                 QStringList{QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("1423k"),
                             folder + QStringLiteral("/backup.zip")} +
                     names,
                 scratch("data")))
            state.SkipWithError("zip -s failed");
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
    // Every file in the folder counts as a piece, including the final backup.zip.
    state.counters["pieces"] = QDir(folder).entryList(QDir::Files).size();
}

void BM_Restore_Ours(benchmark::State& state) {
    zentora::ScriptedPrompter prompter;
    zentora::ArchiveObserver quiet;
    // Reads the archive BM_Backup_Ours left in the ours folder, so it has to run after that
    // benchmark.
    zentora::RestoreRequest request{scratch("restored-ours"), scratch("ours"), {}};
    for (auto _ : state) {
        const auto result = zentora::RestoreDataFolder(request, prompter, quiet);
        if (!result.outcome.isDone())
            state.SkipWithError(qPrintable(result.outcome.message));
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
}

void BM_Restore_InfoZip(benchmark::State& state) {
    const QString archive = scratch("infozip") + QStringLiteral("/backup.zip");
    for (auto _ : state) {
        // -o overwrites files left by the previous iteration without asking; -d sends the output
        // into restored-infozip.
        if (!run(QStringLiteral("unzip"),
                 {QStringLiteral("-o"), QStringLiteral("-q"), archive, QStringLiteral("-d"),
                  scratch("restored-infozip")},
                 kScratch))
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
}

void BM_RestoreSplit_Ours(benchmark::State& state) {
    zentora::ScriptedPrompter prompter;
    zentora::ArchiveObserver quiet;
    // Reads the pieces BM_BackupSplit_Ours wrote into ours-split.
    zentora::RestoreRequest request{scratch("restored-ours"), scratch("ours-split"), {}};
    for (auto _ : state) {
        const auto result = zentora::RestoreDataFolder(request, prompter, quiet);
        if (!result.outcome.isDone())
            state.SkipWithError(qPrintable(result.outcome.message));
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
}

// unzip reads no split archive: zip -s 0 joins it first, as a user of Info-ZIP has to.
void BM_RestoreSplit_InfoZip(benchmark::State& state) {
    const QString folder = scratch("infozip-split");
    for (auto _ : state) {
        // Removed first, so the join always writes a fresh joined.zip.
        QFile::remove(folder + QStringLiteral("/joined.zip"));
        // Both the join and the unzip are timed. If the join fails, the unzip is not run, and
        // either failure skips the run.
        if (!run(QStringLiteral("zip"),
                 {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"),
                  QStringLiteral("backup.zip"), QStringLiteral("--out"),
                  QStringLiteral("joined.zip")},
                 folder) ||
            !run(QStringLiteral("unzip"),
                 {QStringLiteral("-o"), QStringLiteral("-q"), QStringLiteral("joined.zip"),
                  QStringLiteral("-d"), scratch("restored-infozip")},
                 folder))
            state.SkipWithError("zip -s 0 / unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(scratch("data")));
}

} // namespace

// Each archive benchmark runs exactly three iterations, timed by wall clock. Most of the work is
// file input and output and child processes, which this thread's CPU time would not count.
#define ZENTORA_ARCHIVE_BENCH(name)                                                                \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

// Registration order is run order: each restore comes after the backup whose archive it reads.
ZENTORA_ARCHIVE_BENCH(BM_Backup_Ours);
ZENTORA_ARCHIVE_BENCH(BM_Backup_InfoZip);
ZENTORA_ARCHIVE_BENCH(BM_Restore_Ours);
ZENTORA_ARCHIVE_BENCH(BM_Restore_InfoZip);
ZENTORA_ARCHIVE_BENCH(BM_BackupSplit_Ours);
ZENTORA_ARCHIVE_BENCH(BM_BackupSplit_InfoZip);
ZENTORA_ARCHIVE_BENCH(BM_RestoreSplit_Ours);
ZENTORA_ARCHIVE_BENCH(BM_RestoreSplit_InfoZip);

int main(int argc, char** argv) {
    // Checked before prepare, so a missing tool stops the program before any file is copied.
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        std::fprintf(stderr, "Info-ZIP zip and unzip are needed (apt-get install zip unzip)\n");
        return 1;
    }
    // prepare runs before benchmark::Initialize, so the copy is made even when a filter selects no
    // benchmark.
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
