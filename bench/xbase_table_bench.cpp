// Appending the client layout and scanning it for the surnames that begin with SMITH in any
// case, against SQLite doing the same on the same rows in the same run.
#include "bench/page_cache.h"
#include "xbase/table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Row count shared by both writers, by every rows/s counter and by kExpectedMatches. At 1,000,000
// rows the scans expect 50,000 Smith rows plus 125,000 Smithers rows, 175,000 in all.
constexpr int kRows = 1'000'000;

// Builds the 51-field client layout. xbase::createTable uses all of it, and the SQLite schema uses
// only each field's name and type. Field order here is the column order of both the DBF and the
// SQLite table. Only eight of these fields receive values; the rest stay as appendBlank or the
// INSERT leaves them.
std::vector<xbase::FieldDef> clientFields() {
    std::vector<xbase::FieldDef> f = {
        {"ID", 'C', 8, 0},          {"SURNAME", 'C', 25, 0},    {"NAME", 'C', 18, 0},
        {"TITLE", 'C', 4, 0},       {"DOB", 'D', 8, 0},         {"SEX", 'C', 1, 0},
        {"REFTYPE", 'C', 20, 0},    {"REFNO", 'C', 20, 0},      {"CODE", 'C', 20, 0},
        {"STATUS", 'C', 1, 0},      {"TYPE", 'C', 1, 0},        {"STREET", 'C', 40, 0},
        {"STREET2", 'C', 40, 0},    {"CITY", 'C', 25, 0},       {"STATE", 'C', 10, 0},
        {"ZIP", 'C', 10, 0},        {"TELH", 'C', 13, 0},       {"TELW", 'C', 13, 0},
        {"MOB", 'C', 13, 0},        {"EMAIL", 'C', 60, 0},      {"ENTERED", 'D', 8, 0},
        {"UPDATED", 'D', 8, 0},     {"RECAL_DATE", 'D', 8, 0},  {"RECALL_YES", 'C', 1, 0},
        {"RECALL_WHY", 'C', 25, 0}, {"OCCUPATION", 'C', 30, 0}, {"GROUP", 'C', 12, 0},
        {"REF_BY", 'C', 30, 0},     {"EXPLOSIVES", 'C', 1, 0},  {"HOBBIES", 'C', 1, 0},
        {"POWERTOOLS", 'C', 1, 0},  {"TROUBLE", 'C', 1, 0},     {"ANTIBIOTIC", 'C', 1, 0},
        {"REFERRED", 'C', 1, 0},
    };
    // Seven one-character fields, OTHER1 to OTHER7, follow REFERRED in the layout.
    for (int i = 1; i <= 7; ++i)
        f.push_back({"OTHER" + std::to_string(i), 'C', 1, 0});
    f.push_back({"COMMENT", 'C', 100, 0});
    f.push_back({"SITE", 'C', 20, 0});
    f.push_back({"NBTEST", 'N', 6, 0});
    f.push_back({"TAG", 'N', 6, 0});
    f.push_back({"MARK", 'C', 1, 0});
    f.push_back({"PERS", 'N', 6, 0});
    for (int i = 1; i <= 4; ++i)
        f.push_back({"SPARE" + std::to_string(i), 'C', 1, 0});
    return f;
}

// One generated client; every 20th surname is some spelling of Smith.
struct Client {
    // Only the values the writers store are held here; every other field of the layout is left
    // blank.
    std::string id, surname, name, street, city, email;
    std::int32_t dob;
    int nbtest;
};

// Derives every value from i alone, so writeDbf and writeSqlite store identical rows. Multiples of
// 20 take Smith, SMITH and smith in turn by i / 20: i = 40 gives 40 / 20 = 2, so smiths[2], smith.
// Other rows take surnames[i % 8], so i = 7 gives Smithers. A multiple of 20 has i % 8 of 0 or 4,
// so no Smithers row is lost to the Smith rule.
Client client(int i) {
    static const std::array<const char*, 8> surnames = {"Jones",  "Brown",  "Taylor", "Wilson",
                                                        "Nguyen", "Martin", "Walker", "Smithers"};
    static const std::array<const char*, 3> smiths = {"Smith", "SMITH", "smith"};
    Client c;
    // For any i below 90,000,000 the sum has exactly eight digits, so substr leaves it whole. Here
    // the ids run from 10000000 to 10999999.
    c.id = std::to_string(10000000 + i).substr(0, 8);
    c.surname = i % 20 == 0 ? smiths[static_cast<std::size_t>(i / 20) % 3]
                            : surnames[static_cast<std::size_t>(i) % surnames.size()];
    c.name = "Given" + std::to_string(i % 977);
    c.street = std::to_string(i % 400) + " Long Street";
    c.city = "Sydney";
    c.email = "client" + std::to_string(i) + "@example.com";
    // Years run from 1950 to 1999, months from 1 to 12 and days from 1 to 28, a day that every
    // month has. For example, i = 13 gives 1963-02-14.
    c.dob = xbase::julianFromYmd(1950 + i % 50, 1 + i % 12, 1 + i % 28);
    c.nbtest = i % 30;
    return c;
}

// "Smith" in some spelling in 1 of 20 rows, and "Smithers" (which also begins with SMITH) in 1
// of 8.
constexpr int kExpectedMatches = kRows / 20 + kRows / 8;

// The static lambda runs once per process and creates the folder under the system temp directory
// if it is absent. Later calls return the same path.
std::filesystem::path workDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "zentora-bench-xbase";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Removes any old file so createTable starts fresh, opens the table exclusively, and resolves the
// field indexes once before the loop. Each row is appendBlank, the eight setters, then post; close
// ends the run.
void writeDbf(const std::filesystem::path& path) {
    std::filesystem::remove(path);
    xbase::createTable(path, clientFields());
    xbase::Table t(path, {.exclusive = true});
    const std::size_t id = t.requireField("ID"), surname = t.requireField("SURNAME"),
                      name = t.requireField("NAME"), street = t.requireField("STREET"),
                      city = t.requireField("CITY"), email = t.requireField("EMAIL"),
                      dob = t.requireField("DOB"), nbtest = t.requireField("NBTEST");
    for (int i = 0; i < kRows; ++i) {
        const Client c = client(i);
        t.appendBlank();
        t.setText(id, c.id);
        t.setText(surname, c.surname);
        t.setText(name, c.name);
        t.setText(street, c.street);
        t.setText(city, c.city);
        t.setText(email, c.email);
        t.setDate(dob, c.dob);
        t.setNumber(nbtest, c.nbtest);
        t.post();
    }
    t.close();
}

// Registered with one iteration, so the rate counter divides kRows by the time of one full write.
// It writes the same Z_CLIENT.DBF that dbfPath later reuses.
void BM_DbfAppendClients(benchmark::State& state) {
    for (auto _ : state)
        writeDbf(workDir() / "Z_CLIENT.DBF");
    state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsRate);
}

// Any result other than SQLITE_OK, SQLITE_DONE or SQLITE_ROW prints the connection's message and
// aborts the whole benchmark process.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Mirrors writeDbf with the same layout and the same rows. All inserts run inside one BEGIN/COMMIT
// transaction, so SQLite does not commit each insert on its own, and one prepared INSERT is reused
// through reset.
void writeSqlite(const std::filesystem::path& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db);
    std::string columns, params;
    // Column names are quoted because the layout includes GROUP, an SQL keyword. N fields become
    // INTEGER and every other type becomes TEXT, dates included, e.g. "ID" TEXT,"SURNAME" TEXT,...
    for (const auto& f : clientFields()) {
        columns += std::string(columns.empty() ? "" : ",") + "\"" + f.name + "\" " +
                   (f.type == 'N' ? "INTEGER" : "TEXT");
    }
    check(sqlite3_exec(db, ("CREATE TABLE client(" + columns + ")").c_str(), nullptr, nullptr,
                       nullptr),
          db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO client(ID,SURNAME,NAME,STREET,CITY,EMAIL,DOB,NBTEST) "
                             "VALUES(?,?,?,?,?,?,?,?)",
                             -1, &insert, nullptr),
          db);
    for (int i = 0; i < kRows; ++i) {
        const Client c = client(i);
        const std::string dob = xbase::dtosFromJulian(c.dob);
        // SQLITE_TRANSIENT makes SQLite take its own copy at bind time, so no string has to
        // outlive the call.
        sqlite3_bind_text(insert, 1, c.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, c.surname.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, c.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, c.street.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, c.city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, c.email.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, dob.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 8, c.nbtest);
        check(sqlite3_step(insert), db);
        // Reset rearms the statement for the next row; the next iteration's binds replace every
        // parameter.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

void BM_SqliteInsertClients(benchmark::State& state) {
    for (auto _ : state)
        writeSqlite(workDir() / "client.sqlite");
    state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsRate);
}

// Both sides do the same work: every row whose surname begins with SMITH in any case, and
// each match's ID read. Ours goes through the Table a window uses (a shared open, the
// filter as an expression); SQLite gets the query it runs best (LIKE ignores case already)
// and a page cache and memory map large enough for the whole file.
int dbfScan(xbase::Table& t, std::size_t idField) {
    // Counts every record the Table stops at between goTop and eof, so the result equals the
    // matches only when the filter is already set on t. Summing the ID lengths and passing the sum
    // to DoNotOptimize keeps the field reads from being dropped.
    int found = 0;
    std::size_t idBytes = 0;
    for (t.goTop(); !t.eof(); t.skip()) {
        idBytes += t.text(idField).size();
        ++found;
    }
    benchmark::DoNotOptimize(idBytes);
    return found;
}

// The caller owns both handles and must finalize *select before closing the returned connection. A
// negative cache_size is in KiB, here about 2 GB, and mmap_size allows about 4 GB to be mapped.
sqlite3* openSqlite(const std::filesystem::path& path, sqlite3_stmt** select) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db);
    check(sqlite3_exec(db, "PRAGMA cache_size=-2000000; PRAGMA mmap_size=4000000000;", nullptr,
                       nullptr, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "SELECT id FROM client WHERE surname LIKE 'SMITH%'", -1, select,
                             nullptr),
          db);
    return db;
}

// Steps until the statement stops returning rows, then resets it so the next call scans from the
// start again. Calling column_text makes SQLite produce the ID text, just as dbfScan reads it.
int sqliteScan(sqlite3_stmt* select) {
    int found = 0;
    std::size_t idBytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        idBytes += static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
        ++found;
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(idBytes);
    return found;
}

// Writes the file only when it is absent; an existing file is scanned as it is, whatever rows it
// holds.
std::filesystem::path dbfPath() {
    const auto path = workDir() / "Z_CLIENT.DBF";
    if (!std::filesystem::exists(path))
        writeDbf(path);
    return path;
}

std::filesystem::path sqlitePath() {
    const auto path = workDir() / "client.sqlite";
    if (!std::filesystem::exists(path))
        writeSqlite(path);
    return path;
}

// Argument 0: the files are in the page cache (a first scan outside the timing put them there);
// 1: each scan starts with the file evicted and the table or database opened afresh.
void BM_DbfFilteredScan(benchmark::State& state) {
    const auto path = dbfPath();
    const bool cold = state.range(0) == 1;
    // Held in a unique_ptr so the cold case can close the table and open a new one.
    auto t = std::make_unique<xbase::Table>(path);
    t->setFilter("UPPER(SURNAME)=\"SMITH\"");
    const std::size_t id = t->requireField("ID");
    // Warm-up scan outside the timing; with argument 0 it is what puts the file in the page cache.
    dbfScan(*t, id);
    for (auto _ : state) {
        if (cold) {
            // Closing the table and evicting the file are not timed, but the reopen and setFilter
            // after ResumeTiming count toward the scan. The table is reset first so the file is
            // closed before it is evicted.
            state.PauseTiming();
            t.reset();
            benchsupport::evictFromPageCache(path);
            state.ResumeTiming();
            t = std::make_unique<xbase::Table>(path);
            // A fresh Table has no filter, so the filter is set again after each reopen.
            t->setFilter("UPPER(SURNAME)=\"SMITH\"");
        }
        // SkipWithError marks the run as failed; the expected count includes the Smithers rows.
        if (dbfScan(*t, id) != kExpectedMatches)
            state.SkipWithError("wrong number of matches");
    }
    state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsRate);
}

void BM_SqliteFilteredScan(benchmark::State& state) {
    const auto path = sqlitePath();
    const bool cold = state.range(0) == 1;
    sqlite3_stmt* select = nullptr;
    sqlite3* db = openSqlite(path, &select);
    sqliteScan(select);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            sqlite3_finalize(select);
            sqlite3_close(db);
            benchsupport::evictFromPageCache(path);
            state.ResumeTiming();
            // Reassigns both db and select, replacing the handles finalized and closed above.
            db = openSqlite(path, &select);
        }
        if (sqliteScan(select) != kExpectedMatches)
            state.SkipWithError("wrong number of matches");
    }
    // The statement is finalized before the connection closes, as in the cold path.
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsRate);
}

} // namespace

// By default benchmarks run in registration order, so the writers normally create both files
// before the scans look for them.
BENCHMARK(BM_DbfAppendClients)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteInsertClients)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DbfFilteredScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteFilteredScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
