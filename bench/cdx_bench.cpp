// Compound index speed against SQLite on the same 1 000 000 rows of the test table layout:
// building the four test tags, 100 000 random exact seeks, a full scan in tag order.
// Both sides start from the same rows on the disk and do the same work in each benchmark,
// with the files in the page cache (hot) or dropped from it before each run (cold).
#include "bench/page_cache.h"
#include "xbase/table_index.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRows = 1000000;
constexpr std::size_t kSeeks = 100000;

const std::vector<xbase::FieldDef>& testFields() {
    static const std::vector<xbase::FieldDef> fields = {
        {"ID", 'C', 8, 0},         {"DATETEST", 'D', 8, 0},  {"TESTTYPE", 'C', 1, 0},
        {"TESTER", 'C', 25, 0},    {"TITLE", 'C', 20, 0},    {"APPRO_NO", 'C', 20, 0},
        {"REFEREE", 'C', 40, 0},   {"GROUP", 'C', 12, 0},    {"SITE", 'C', 20, 0},
        {"AGE", 'C', 3, 0},        {"FREEF", 'C', 1, 0},     {"AIRHL", 'C', 3, 0},
        {"AIR", 'C', 66, 0},       {"BONE", 'C', 66, 0},     {"AMASK", 'C', 22, 0},
        {"BMASK", 'C', 22, 0},     {"MAKE1", 'C', 25, 0},    {"CAL1", 'C', 10, 0},
        {"SN1", 'C', 10, 0},       {"VISUAL_L", 'C', 8, 0},  {"VISUAL_R", 'C', 8, 0},
        {"AIRNORM_L", 'C', 1, 0},  {"AIRNORM_R", 'C', 1, 0}, {"ABNORMAL", 'C', 1, 0},
        {"PER_LEFT", 'C', 5, 0},   {"PER_RIGHT", 'C', 5, 0}, {"BINAURAL", 'C', 5, 0},
        {"FAHLL", 'C', 3, 0},      {"FAHLR", 'C', 3, 0},     {"HISTCHANGE", 'C', 1, 0},
        {"DIZZINESS", 'C', 1, 0},  {"RINGING", 'C', 1, 0},   {"COLDS", 'C', 1, 0},
        {"DISCHARGES", 'C', 1, 0}, {"MUMPS", 'C', 1, 0},     {"OTHER1", 'C', 1, 0},
        {"OTHER2", 'C', 1, 0},     {"OTHER3", 'C', 1, 0},    {"MEMO", 'M', 4, 0},
    };
    return fields;
}

const std::vector<xbase::TagDefinition>& testTags() {
    static const std::vector<xbase::TagDefinition> tags = {
        {"ID", "ID+DTOS(DATETEST)"},
        {"DATE", "DTOS(DATETEST)"},
        {"ABNORMAL", "ABNORMAL"},
        {"GROUP", "UPPER(GROUP)"},
    };
    return tags;
}

struct Row {
    std::string id, date, abnormal, group, air;
};

Row makeRow(std::mt19937& rng) {
    static const char* groups[] = {"Welders", "office", "Drivers", "MINING", "site b", "Plant 2"};
    char id[16];
    std::snprintf(id, sizeof id, "%08u", static_cast<unsigned>(rng() % 120000));
    char date[16];
    std::snprintf(date, sizeof date, "%04u%02u%02u", 1995 + static_cast<unsigned>(rng() % 30),
                  1 + static_cast<unsigned>(rng() % 12), 1 + static_cast<unsigned>(rng() % 28));
    std::string group = groups[rng() % std::size(groups)] + std::to_string(rng() % 40);
    std::string air(66, ' ');
    for (std::size_t i = 0; i < air.size(); i += 3)
        air[i] = static_cast<char>('0' + rng() % 10);
    return {id, date, rng() % 7 == 0 ? "Y" : "N", group, air};
}

// The shared data folder: one DBF and one SQLite database holding the same rows.
struct Data {
    std::filesystem::path dir;
    std::filesystem::path dbf;
    std::filesystem::path sqlitePath;
    sqlite3* db = nullptr;
    std::vector<std::string> seekKeys; // ID + YYYYMMDD of existing rows

    Data() {
        dir = std::filesystem::temp_directory_path() /
              ("zentora-cdx-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        dbf = dir / "Z_TEST.DBF";
        xbase::createTable(dbf, testFields());
        std::vector<xbase::FieldLayout> layout;
        std::uint16_t recordLength = 0;
        std::uint16_t headerLength = 0;
        {
            xbase::Table t(dbf, {.exclusive = true});
            layout = t.header().fields;
            recordLength = t.header().recordLength;
            headerLength = t.header().headerLength;
        }
        auto offsetOf = [&](const char* name) {
            for (const auto& f : layout)
                if (f.def.name == name)
                    return f.offset;
            return std::uint16_t{0};
        };
        const std::uint16_t id = offsetOf("ID"), date = offsetOf("DATETEST"),
                            abnormal = offsetOf("ABNORMAL"), group = offsetOf("GROUP"),
                            air = offsetOf("AIR");

        sqlitePath = dir / "z_test.sqlite";
        openSqlite();
        exec("CREATE TABLE z_test(id TEXT, datetest TEXT, abnormal TEXT, grp TEXT, air TEXT, "
             "rest TEXT)");
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO z_test VALUES(?,?,?,?,?,?)", -1, &insert, nullptr);
        const std::string rest(static_cast<std::size_t>(recordLength) - 96, ' ');

        std::mt19937 rng(42);
        std::ofstream out(dbf, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(headerLength);
        std::string record(recordLength, ' ');
        for (std::uint32_t r = 0; r < kRows; ++r) {
            Row row = makeRow(rng);
            std::fill(record.begin(), record.end(), ' ');
            std::memcpy(&record[id], row.id.data(), 8);
            std::memcpy(&record[date], row.date.data(), 8);
            record[abnormal] = row.abnormal[0];
            std::memcpy(&record[group], row.group.data(),
                        std::min<std::size_t>(12, row.group.size()));
            std::memcpy(&record[air], row.air.data(), 66);
            out.write(record.data(), static_cast<std::streamsize>(record.size()));
            sqlite3_bind_text(insert, 1, row.id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, row.date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, row.abnormal.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, row.group.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, row.air.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, rest.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (r % (kRows / kSeeks) == 0)
                seekKeys.push_back(row.id + row.date);
        }
        out.put('\x1A');
        // Record count in the header.
        out.seekp(4);
        const std::uint32_t count = kRows;
        out.write(reinterpret_cast<const char*>(&count), 4);
        out.close();
        // On the disk before anything is timed: the first build must not pay for the setup.
        xbase::os::File(dbf, xbase::os::File::Access::ReadWrite).sync();
        sqlite3_finalize(insert);
        exec("COMMIT");
        std::shuffle(seekKeys.begin(), seekKeys.end(), rng);
    }

    // SQLite at its best for these tasks: no journal, no syncing, the whole database and its
    // sorts in memory.
    void openSqlite() {
        sqlite3_open(sqlitePath.c_str(), &db);
        exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-2000000; "
             "PRAGMA temp_store=MEMORY; PRAGMA mmap_size=4000000000;");
    }

    // Both sides' files out of the page cache, SQLite's own cache emptied with its connection.
    void dropCaches() {
        sqlite3_close(db);
        benchsupport::evictFromPageCache(sqlitePath);
        benchsupport::evictFromPageCache(dbf);
        benchsupport::evictFromPageCache(dir / "Z_TEST.CDX");
        openSqlite();
    }

    ~Data() {
        sqlite3_close(db);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", error);
            sqlite3_free(error);
            std::abort();
        }
    }
};

Data& data() {
    static Data d;
    return d;
}

// The build puts the new index file on the disk (one fsync) before it takes its place; SQLite
// syncs its database once at the end of the build as well (synchronous=FULL for it), so both
// sides pay one sync. Closing the table is left out of the timing. Argument: 1 = cold.
void BM_CdxBuildFourTags(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            d.dropCaches();
            state.ResumeTiming();
        }
        auto t = std::make_unique<xbase::Table>(d.dbf, xbase::OpenOptions{.exclusive = true});
        auto index = xbase::TableIndex::create(*t, testTags());
        benchmark::DoNotOptimize(index->tagCount());
        state.PauseTiming();
        index.reset();
        t.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

void BM_SqliteBuildFourIndexes(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        state.PauseTiming();
        d.exec("DROP INDEX IF EXISTS i_id; DROP INDEX IF EXISTS i_date; "
               "DROP INDEX IF EXISTS i_abnormal; DROP INDEX IF EXISTS i_group;");
        if (state.range(0) == 1)
            d.dropCaches();
        d.exec("PRAGMA synchronous=FULL");
        state.ResumeTiming();
        d.exec("BEGIN; CREATE INDEX i_id ON z_test(id, datetest); CREATE INDEX i_date ON "
               "z_test(datetest); CREATE INDEX i_abnormal ON z_test(abnormal); CREATE INDEX "
               "i_group ON z_test(upper(grp)); COMMIT;");
        state.PauseTiming();
        d.exec("PRAGMA synchronous=OFF");
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

// The table opened on the ID tag; a cold run drops the caches first.
std::unique_ptr<xbase::Table> openOnIdTag(Data& d, bool exclusive, bool cold) {
    if (cold)
        d.dropCaches();
    auto t = std::make_unique<xbase::Table>(d.dbf, xbase::OpenOptions{.exclusive = exclusive});
    t->structuralIndex()->setActiveTag("ID");
    return t;
}

// Arguments: 0 = shared open (index lock and change check per seek), 1 = exclusive open;
// then 1 = cold.
void BM_CdxSeekExact(benchmark::State& state) {
    Data& d = data();
    const bool exclusive = state.range(0) == 1;
    const bool cold = state.range(1) == 1;
    auto t = openOnIdTag(d, exclusive, false);
    std::size_t found = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            t.reset();
            t = openOnIdTag(d, exclusive, true);
            state.ResumeTiming();
        }
        for (const auto& key : d.seekKeys)
            found += t->seek(key);
    }
    if (found != d.seekKeys.size() * state.iterations())
        state.SkipWithError("a seek missed");
    state.counters["seeks"] = static_cast<double>(d.seekKeys.size());
}

sqlite3_stmt* prepare(Data& d, const char* sql) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(d.db, sql, -1, &q, nullptr);
    return q;
}

// Arguments as for the index: 0 = autocommit, each statement taking and dropping the file
// lock (our shared open), 1 = locking_mode=EXCLUSIVE, the lock kept (our exclusive open); then
// 1 = cold.
void BM_SqliteSeekExact(benchmark::State& state) {
    Data& d = data();
    const bool exclusive = state.range(0) == 1;
    const bool cold = state.range(1) == 1;
    const char* sql = "SELECT * FROM z_test WHERE id=? AND datetest=? LIMIT 1";
    auto reopen = [&](sqlite3_stmt*& q, bool dropCaches) {
        if (q)
            sqlite3_finalize(q);
        if (dropCaches)
            d.dropCaches();
        d.exec(exclusive ? "PRAGMA locking_mode=EXCLUSIVE" : "PRAGMA locking_mode=NORMAL");
        q = prepare(d, sql);
    };
    sqlite3_stmt* q = nullptr;
    // A fresh connection: the mode holds from its first read.
    reopen(q, true);
    std::size_t found = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            reopen(q, true);
            state.ResumeTiming();
        }
        for (const auto& key : d.seekKeys) {
            sqlite3_bind_text(q, 1, key.data(), 8, SQLITE_STATIC);
            sqlite3_bind_text(q, 2, key.data() + 8, 8, SQLITE_STATIC);
            found += sqlite3_step(q) == SQLITE_ROW;
            sqlite3_reset(q);
        }
    }
    sqlite3_finalize(q);
    d.exec("PRAGMA locking_mode=NORMAL");
    d.dropCaches(); // gives up an exclusive lock for the benchmarks after
    if (found != d.seekKeys.size() * state.iterations())
        state.SkipWithError("a seek missed");
    state.counters["seeks"] = static_cast<double>(d.seekKeys.size());
}

void BM_CdxScanInTagOrder(benchmark::State& state) {
    Data& d = data();
    const bool exclusive = state.range(0) == 1;
    const bool cold = state.range(1) == 1;
    auto t = openOnIdTag(d, exclusive, false);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            t.reset();
            t = openOnIdTag(d, exclusive, true);
            state.ResumeTiming();
        }
        std::uint32_t rows = 0;
        std::size_t bytes = 0;
        for (t->goTop(); !t->eof(); t->skip()) {
            bytes += t->text(0).size();
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("scan missed rows");
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = kRows;
}

void BM_SqliteScanInIndexOrder(benchmark::State& state) {
    Data& d = data();
    const char* sql = "SELECT * FROM z_test ORDER BY id, datetest";
    sqlite3_stmt* q = prepare(d, sql);
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            sqlite3_finalize(q);
            d.dropCaches();
            q = prepare(d, sql);
            state.ResumeTiming();
        }
        std::uint32_t rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(q, 0));
            ++rows;
        }
        sqlite3_reset(q);
        if (rows != kRows)
            state.SkipWithError("scan missed rows");
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(q);
    state.counters["rows"] = kRows;
}

} // namespace

// The builds run first: the seeks and scans use what they leave behind. Cold runs follow hot
// ones.
BENCHMARK(BM_CdxBuildFourTags)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SqliteBuildFourIndexes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CdxSeekExact)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_SqliteSeekExact)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_CdxScanInTagOrder)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_SqliteScanInIndexOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
