// A full scan of 1,000,000 client rows with the filter UPPER(SURNAME)="SMITH", evaluated by
// Expr over records laid out as a DBF holds them, against SQLite running the same selection
// over the same rows.

#include "xbase/expr.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace xbase;

namespace {

// Rows in the in-memory table. Every Expr scan and the SQLite query cover all of them.
constexpr std::size_t rowCount = 1'000'000;

// The client record layout: name, type letter and width of each field. records() derives the field
// offsets and the record length from these widths.
const std::vector<FieldDef>& clientFields() {
    static const std::vector<FieldDef> fields = {
        {"ID", 'C', 8},   {"SURNAME", 'C', 25}, {"NAME", 'C', 18},  {"TITLE", 'C', 4},
        {"DOB", 'D', 8},  {"SEX", 'C', 1},      {"STATUS", 'C', 1}, {"GROUP", 'C', 12},
        {"ZIP", 'C', 10}, {"TAG", 'N', 2},      {"MARK", 'C', 1},
    };
    return fields;
}

// Fixed-width records in one buffer, as the data area of a DBF holds them.
struct Records {
    std::vector<std::size_t> offsets; // of each field within a record
    // Bytes per record, the sum of all field widths.
    std::size_t length = 0;
    std::vector<char> bytes;
    std::vector<std::string> surnames; // for the SQLite copy
    std::vector<std::string> names;
    // Rows whose upper-cased surname begins with SMITH, counted while generating. Each scan's
    // match count must equal it, or the run is marked failed.
    std::size_t smiths = 0;
};

// Builds the million records once, using a fixed-seed generator so every run sees the same rows.
// Offsets are running sums of the widths: ID at 0, SURNAME at 8, NAME at 33, and so on. The buffer
// starts filled with blanks, so each field written into it stays left-justified and padded with
// spaces.
const Records& records() {
    static const Records r = [] {
        Records out;
        for (const FieldDef& f : clientFields()) {
            out.offsets.push_back(out.length);
            out.length += f.length;
        }
        out.bytes.assign(out.length * rowCount, ' ');
        const char* stems[] = {"Smith",  "smith",  "Smithers", "Jones",    "Brown",    "Nguyen",
                               "Taylor", "Wilson", "Martin",   "Anderson", "Thompson", "Walker"};
        std::mt19937 rng(42);
        for (std::size_t i = 0; i < rowCount; ++i) {
            // The stems mix case and include Smithers. The filter therefore has to upper-case to
            // find "smith", and the expected count treats the comparison as a prefix test.
            std::string surname = stems[rng() % std::size(stems)];
            if (rng() % 4 == 0)
                surname += std::to_string(rng() % 100); // "Smith12" also begins with SMITH
            std::string name = "Given" + std::to_string(rng() % 1000);
            std::string id = std::to_string(10000000 + i);
            char* rec = out.bytes.data() + i * out.length;
            // Exactly 8 bytes are copied. This is enough because 10000000 + i stays eight digits
            // for every i below one million, up to 10999999.
            std::memcpy(rec + out.offsets[0], id.data(), 8);
            std::memcpy(rec + out.offsets[1], surname.data(), surname.size());
            std::memcpy(rec + out.offsets[2], name.data(), name.size());
            std::memcpy(rec + out.offsets[4], "19700101", 8);
            // TAG is two characters wide. Writing the digit into its second byte right-justifies
            // it, so row 23 holds " 3".
            rec[out.offsets[9] + 1] = static_cast<char>('0' + i % 10);
            out.surnames.push_back(surname);
            out.names.push_back(name);
            std::string upper = surname;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // compare(0, 5, "SMITH") is a prefix test, so Smith, smith, Smithers and the suffixed
            // forms all count.
            out.smiths += upper.compare(0, 5, "SMITH") == 0;
        }
        return out;
    }();
    return r;
}

// A cursor over the records; `lendBytes` off measures the path through fieldValue alone.
class Cursor : public RecordSource {
public:
    Cursor(const Records& r, bool lendBytes) : r_(r), lendBytes_(lendBytes) {}
    // Points the cursor at the record for row. The row is not checked, so callers keep it below
    // rowCount.
    void go(std::size_t row) { rec_ = r_.bytes.data() + row * r_.length, row_ = row; }

    const std::vector<FieldDef>& fields() const override { return clientFields(); }
    // Builds a Value by copying the field's raw bytes. Numeric fields are parsed with stod, date
    // fields go through julianFromDtos, and everything else becomes padded character text.
    Value fieldValue(std::size_t index) const override {
        const FieldDef& f = clientFields()[index];
        std::string_view raw(rec_ + r_.offsets[index], f.length);
        switch (f.type) {
        case 'N':
            return Value::numeric(std::stod(std::string(raw)));
        case 'D':
            return Value::date(julianFromDtos(raw));
        default:
            return Value::character(std::string(raw));
        }
    }
    bool isDeleted() const override { return false; }
    // Record numbers count from 1, so row 0 is record 1.
    std::uint32_t recordNumber() const override { return static_cast<std::uint32_t>(row_ + 1); }
    // Hands out a view of the current row's bytes in the shared buffer, padding included, without
    // building a string. Date and numeric fields, and every field when lending is off, return
    // false.
    bool characterBytes(std::size_t index, std::string_view& bytes) const override {
        const FieldDef& f = clientFields()[index];
        if (!lendBytes_ || f.type != 'C')
            return false;
        bytes = std::string_view(rec_ + r_.offsets[index], f.length);
        return true;
    }

private:
    const Records& r_;
    bool lendBytes_;
    const char* rec_ = nullptr;
    std::size_t row_ = 0;
};

// Compiles the filter once, outside the timed loop. Each iteration then visits every row and adds
// up the true results. The last iteration's count must equal records().smiths. Items processed
// counts rows, so the report shows rows per second.
void scanWithExpr(benchmark::State& state, const char* text, bool lendBytes) {
    const Records& r = records();
    Expr filter = Expr::compile(text, clientFields());
    Cursor cursor(r, lendBytes);
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (std::size_t i = 0; i < rowCount; ++i) {
            cursor.go(i);
            matches += filter.isTrue(cursor);
        }
        benchmark::DoNotOptimize(matches);
    }
    if (matches != r.smiths)
        state.SkipWithError("wrong number of matches");
    state.counters["matches"] = static_cast<double>(matches);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rowCount));
}

void BM_ExprScanUpperSurname(benchmark::State& state) {
    scanWithExpr(state, "UPPER(SURNAME)=\"SMITH\"", true);
}
BENCHMARK(BM_ExprScanUpperSurname)->Unit(benchmark::kMillisecond);

void BM_ExprScanUpperSurnameWithoutLentBytes(benchmark::State& state) {
    scanWithExpr(state, "UPPER(SURNAME)=\"SMITH\"", false);
}
BENCHMARK(BM_ExprScanUpperSurnameWithoutLentBytes)->Unit(benchmark::kMillisecond);

// The general path: no shape the compiler recognises.
void BM_ExprScanTrimmedUpperSurname(benchmark::State& state) {
    // On this data this filter selects the same rows as the plain one. No surname has leading
    // blanks, LEFT(…,5)== compares the same five characters the prefix test does, and isDeleted is
    // always false.
    scanWithExpr(state, "LEFT(UPPER(LTRIM(SURNAME)),5)==\"SMITH\" .AND. !DELETED()", true);
}
BENCHMARK(BM_ExprScanTrimmedUpperSurname)->Unit(benchmark::kMillisecond);

// Evaluates a surname-and-name key for every row into one Value kept across rows. DoNotOptimize on
// its text keeps each result from being dropped.
void BM_ExprIndexKey(benchmark::State& state) {
    const Records& r = records();
    Expr key = Expr::compile("UPPER(SURNAME)+\" \"+UPPER(NAME)", clientFields());
    Cursor cursor(r, true);
    Value out;
    for (auto _ : state) {
        for (std::size_t i = 0; i < rowCount; ++i) {
            cursor.go(i);
            key.evaluateInto(cursor, out);
            benchmark::DoNotOptimize(out.text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rowCount));
}
BENCHMARK(BM_ExprIndexKey)->Unit(benchmark::kMillisecond);

// Times compilation alone of a six-clause filter that uses character, date and numeric fields.
// Each compiled result is discarded.
void BM_ExprCompile(benchmark::State& state) {
    const char* text = "UPPER(GROUP)=\"WELDERS     \" .AND. ZIP>=\"2000\" .AND. ZIP<=\"2999\" "
                       ".AND. DTOS(DOB)>=\"19600101\" .AND. MARK=\"A\" .AND. TAG=3";
    for (auto _ : state)
        benchmark::DoNotOptimize(Expr::compile(text, clientFields()));
}
BENCHMARK(BM_ExprCompile);

// Accepts OK, DONE and ROW, so step results can pass through the same check as open and exec. Any
// other code throws with the text from sqlite3_errmsg.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Builds an in-memory SQLite copy once, with only the columns the query reads and the surnames
// unpadded as generated. All inserts run in one transaction through one prepared statement, reset
// after each row. Surname and name are bound SQLITE_STATIC because they live in the static
// records. The id is a local string, so it is bound SQLITE_TRANSIENT and SQLite takes its own
// copy.
sqlite3* sqliteCopy() {
    static sqlite3* db = [] {
        const Records& r = records();
        sqlite3* d = nullptr;
        check(sqlite3_open(":memory:", &d), d);
        check(sqlite3_exec(d,
                           "CREATE TABLE client(id TEXT, surname TEXT, name TEXT, dob TEXT, "
                           "tag INTEGER)",
                           nullptr, nullptr, nullptr),
              d);
        check(sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr), d);
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(d, "INSERT INTO client VALUES(?,?,?,'19700101',?)", -1, &insert,
                                 nullptr),
              d);
        for (std::size_t i = 0; i < rowCount; ++i) {
            std::string id = std::to_string(10000000 + i);
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, r.surnames[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, r.names[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 4, static_cast<int>(i % 10));
            check(sqlite3_step(insert), d);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr), d);
        return d;
    }();
    return db;
}

// Prepares the statement once and resets it after each pass, so each iteration times only the
// scan. LIKE 'SMITH%' is the prefix test the Expr filter is checked against, and the final count
// must equal records().smiths.
void BM_SqliteScanUpperSurname(benchmark::State& state) {
    sqlite3* db = sqliteCopy();
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT id FROM client WHERE upper(surname) LIKE 'SMITH%'", -1,
                             &select, nullptr),
          db);
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            ++matches;
        sqlite3_reset(select);
        benchmark::DoNotOptimize(matches);
    }
    sqlite3_finalize(select);
    if (matches != records().smiths)
        state.SkipWithError("wrong number of matches");
    state.counters["matches"] = static_cast<double>(matches);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rowCount));
}
BENCHMARK(BM_SqliteScanUpperSurname)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main(). No Qt application is created, since nothing here draws.
BENCHMARK_MAIN();
