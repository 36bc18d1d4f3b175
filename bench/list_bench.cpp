// The client and test lists on the large data folder (100 000 clients, about 1 000 000 tests)
// against SQLite doing the same selection and writing the same CSV with `sqlite3 -csv`, on the
// same rows copied into an indexed database. SQLite runs at its best settings for a read of this
// size (the database mapped into memory, a page cache that holds it). Each SQLite run reads both
// files back and reports whether every row equals ours (same_rows) and our time over its time
// (ratio), so the comparison is one run.

#include "bench/large_folder.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/reports/list_csv.h"
#include "core/reports/list_selection.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zentora;

namespace {

// The same large folder the window benchmarks use.
QString folder() {
    return benchsupport::benchFolder();
}

// The CSV files both sides write, in a folder of this run's own, removed at the end.
struct WorkFolder {
    // The process id in the name keeps concurrent runs apart. The destructor passes an error_code,
    // so a failed removal is ignored instead of throwing during static destruction.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("zentora-list-bench-" + std::to_string(::getpid()));
    WorkFolder() { std::filesystem::create_directories(dir); }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The WorkFolder is a function-local static. It is created on the first call and removed when the
// program exits.
std::string workFile(const char* name) {
    static WorkFolder folder;
    return (folder.dir / name).string();
}

// The SQLite copy lives inside the data folder, so later runs reuse it for as long as the folder
// stays.
QString sqlitePath() {
    return folder() + QStringLiteral("/lists.sqlite");
}

// Built once with the D/M/Y date format. sqlDate's DD/MM/YYYY output has to agree with it for
// sameRows to match.
Settings& benchSettings() {
    static Settings s = [] {
        Settings settings;
        InitSettingsDefaults(settings, folder());
        settings.DateFormat = QStringLiteral("D/M/Y");
        ApplyDateFormat(settings);
        return settings;
    }();
    return s;
}

// Calls ensureFolder first, so whichever benchmark runs first generates the folder if needed. A
// folder that will not open ends the process with exit code 1.
TDM& dataModule() {
    static ScriptedPrompter prompter;
    static TDM* dm = [] {
        benchsupport::ensureFolder();
        auto* module = new TDM(benchSettings(), prompter);
        if (!module->mOpenDbf()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(folder()));
            std::exit(1);
        }
        return module;
    }();
    return *dm;
}

// Any SQL error is printed and ends the process, since the copy cannot continue without it.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        std::exit(1);
    }
}

// Strips trailing spaces only, so "SMITH   " becomes "SMITH" and leading blanks stay.
std::string trimmedText(const DataTable& t, const QString& field) {
    QString v = t.text(field);
    while (v.endsWith(u' '))
        v.chop(1);
    return v.toStdString();
}

// Copies the rows the lists read into SQLite once, with the indexes its planner needs.
void ensureSqlite() {
    // An existing file is taken as complete. The copy is written to .tmp and renamed only after
    // the indexes are built and committed, so an interrupted build never leaves lists.sqlite
    // behind.
    if (QFileInfo::exists(sqlitePath()))
        return;
    std::fprintf(stderr, "copying the tables into %s...\n", qPrintable(sqlitePath()));
    TDM& dm = dataModule();
    const QString temp = sqlitePath() + QStringLiteral(".tmp");
    QFile::remove(temp);
    sqlite3* db = nullptr;
    sqlite3_open(temp.toUtf8().constData(), &db);
    // Journaling and syncing are off for the one-time load. Every row goes into one transaction,
    // closed by the COMMIT further down.
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
    // Columns in table order. Each name is quoted in CREATE, so the keyword GROUP works as a
    // column.
    const char* clientFields[] = {
        "ID",      "ENTERED",    "TITLE",      "NAME",       "SURNAME",    "SEX",
        "DOB",     "REFTYPE",    "REFNO",      "STREET",     "STREET2",    "CITY",
        "STATE",   "ZIP",        "TELH",       "TELW",       "MOB",        "EMAIL",
        "STATUS",  "TYPE",       "RECALL_YES", "RECAL_DATE", "RECALL_WHY", "OCCUPATION",
        "GROUP",   "SITE",       "REF_BY",     "EXPLOSIVES", "HOBBIES",    "POWERTOOLS",
        "TROUBLE", "ANTIBIOTIC", "REFERRED",   "OTHER1",     "OTHER2",     "OTHER3"};
    const char* testFields[] = {
        "ID",       "DATETEST",  "TESTTYPE",   "TESTER", "TITLE",     "APPRO_NO",   "SITE",
        "AGE",      "FREEF",     "AIR",        "BONE",   "AIRNORM_L", "AIRNORM_R",  "ABNORMAL",
        "PER_LEFT", "PER_RIGHT", "BINAURAL",   "FAHLL",  "FAHLR",     "HISTCHANGE", "DIZZINESS",
        "RINGING",  "COLDS",     "DISCHARGES", "MUMPS",  "OTHER1",    "OTHER2",     "OTHER3"};
    // Builds CREATE and INSERT from the field list: every column is TEXT, with one ? per column,
    // so three fields give VALUES(?,?,?). It then walks the table in the order of tag position 0
    // with deleted records hidden, binding each field's text. TRANSIENT makes SQLite copy the
    // value before it goes out of scope.
    auto copy = [db](DataTable& table, const char* name, const auto& fields) {
        std::string create = std::string("CREATE TABLE ") + name + "(";
        std::string insert = std::string("INSERT INTO ") + name + " VALUES(";
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            create += std::string(i ? "," : "") + "\"" + fields[i] + "\" TEXT";
            insert += i ? ",?" : "?";
        }
        exec(db, (create + ")").c_str());
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr);
        table.setActiveTagPosition(0);
        table.setShowDeleted(false);
        for (table.first(); !table.eof(); table.next()) {
            for (std::size_t i = 0; i < std::size(fields); ++i) {
                const QString field = QString::fromLatin1(fields[i]);
                std::string value = trimmedText(table, field);
                // Date fields are trimmed on both sides, so a blank date is stored as the empty
                // string that sqlDate tests for.
                if (table.specEntry().fields[std::size_t(table.fieldIndex(field))].kind ==
                    FieldKind::Date)
                    value = table.text(field).trimmed().toStdString();
                sqlite3_bind_text(stmt, int(i + 1), value.c_str(), int(value.size()),
                                  SQLITE_TRANSIENT);
            }
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    };
    copy(dm.TableClient, "clients", clientFields);
    copy(dm.TableTest, "tests", testFields);
    // Indexes for the queries below: ID for the join and the latest-test subquery, the upper-case
    // surname-and-name expression for the client ordering, (ID, DATETEST) for the latest-test
    // lookup, and DATETEST for the test order. ANALYZE runs after COMMIT so the planner has
    // statistics.
    exec(db, "CREATE INDEX clients_id ON clients(ID);"
             "CREATE INDEX clients_name ON clients(upper(SURNAME)||' '||upper(NAME));"
             "CREATE INDEX tests_id ON tests(ID, DATETEST);"
             "CREATE INDEX tests_date ON tests(DATETEST);"
             "COMMIT; ANALYZE;");
    sqlite3_close(db);
    // The rename comes last, so the final name appears only once the file is complete.
    QFile::rename(temp, sqlitePath());
}

// A date stored as YYYYMMDD written as DD/MM/YYYY, blank when empty.
std::string sqlDate(const std::string& column) {
    // substr counts from 1, so '19700101' becomes '01/01/1970'.
    return "CASE WHEN " + column + "='' THEN '' ELSE substr(" + column + ",7,2)||'/'||substr(" +
           column + ",5,2)||'/'||substr(" + column + ",1,4) END";
}

// Maps each of the ten status codes to the name at the same position in StatusNames. Any other
// code gives ''.
std::string statusCase(const Settings& s) {
    std::string sql = "CASE c.STATUS";
    const char codes[] = "NQHTDCWAOU";
    for (int i = 0; i < 10; ++i)
        sql += std::string(" WHEN '") + codes[i] + "' THEN '" +
               s.StatusNames[std::size_t(i)].toStdString() + "'";
    return sql + " ELSE '' END";
}

// Type codes '1' to '9' map to TypeNames[0] through TypeNames[8], so '3' gives TypeNames[2]. Any
// other code gives ''.
std::string typeCase(const Settings& s) {
    std::string sql = "CASE c.TYPE";
    for (int i = 0; i < 9; ++i)
        sql += " WHEN '" + std::to_string(i + 1) + "' THEN '" +
               s.TypeNames[std::size_t(i)].toStdString() + "'";
    return sql + " ELSE '' END";
}

// Client columns in export order, with sex spelled out. The join keeps only each client's latest
// test: the highest DATETEST, with ties going to the highest rowid. WHERE then keeps clients whose
// latest test is abnormal and inside the range the Zentora side sets. Rows are sorted by
// upper-case surname and name, the clients_name expression.
std::string clientExportSql() {
    const Settings& s = benchSettings();
    std::string cols = "c.ID," + sqlDate("c.ENTERED") +
                       ",c.TITLE,c.NAME,c.SURNAME,CASE c.SEX WHEN 'M' THEN 'Male' WHEN 'F' THEN "
                       "'Female' ELSE '' END," +
                       sqlDate("c.DOB") +
                       ",c.REFTYPE,c.REFNO,c.STREET,c.STREET2,c.CITY,c.STATE,c.ZIP,c.TELH,c.TELW,"
                       "c.MOB,c.EMAIL," +
                       statusCase(s) + "," + typeCase(s) + ",c.RECALL_YES," +
                       sqlDate("c.RECAL_DATE") +
                       ",c.RECALL_WHY,c.OCCUPATION,c.\"GROUP\",c.SITE,c.REF_BY,c.EXPLOSIVES,"
                       "c.HOBBIES,c.POWERTOOLS,c.TROUBLE,c.ANTIBIOTIC,c.REFERRED,c.OTHER1,"
                       "c.OTHER2,c.OTHER3";
    return "SELECT " + cols +
           " FROM clients c JOIN tests t ON t.rowid = (SELECT rowid FROM tests WHERE "
           "tests.ID = c.ID ORDER BY DATETEST DESC, rowid DESC LIMIT 1) WHERE t.ABNORMAL = 'Y' "
           "AND t.DATETEST BETWEEN '20000101' AND '20991231' ORDER BY upper(c.SURNAME)||' '||"
           "upper(c.NAME)";
}

// Three test types are spelled out inline. The next five codes take TestTypes[3] through
// TestTypes[7] in order.
std::string testExportSql() {
    const Settings& s = benchSettings();
    std::string cols = "t.ID,c.TITLE,c.NAME,c.SURNAME," + sqlDate("t.DATETEST") +
                       ",CASE t.TESTTYPE WHEN 'Y' THEN 'Yearly test' WHEN 'R' THEN 'Re test' "
                       "WHEN 'B' THEN 'Baseline test'";
    const char codes[] = "PCDO2";
    for (int i = 0; i < 5; ++i)
        cols += std::string(" WHEN '") + codes[i] + "' THEN '" +
                s.TestTypes[std::size_t(3 + i)].toStdString() + "'";
    cols += " ELSE '' END,t.TESTER,t.TITLE,t.APPRO_NO,c.REF_BY,c.\"GROUP\",t.SITE,t.AGE,"
            "CASE t.FREEF WHEN 'E' THEN 'Headphones' WHEN 'F' THEN 'Free Field' WHEN 'I' THEN "
            "'Inserts' WHEN 'O' THEN 'Other' ELSE '' END";
    // AIR holds three-character values back to back. Slot n starts at character 3n+1, so slot 2
    // starts at 7.
    for (int slot = 0; slot < 22; ++slot)
        cols += ",substr(t.AIR," + std::to_string(slot * 3 + 1) + ",3)";
    // BONE uses the same layout, but only the listed slots are exported. Slots 0, 10 and 11 are
    // skipped, and nothing past slot 20 is read.
    for (int slot : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        cols += ",substr(t.BONE," + std::to_string(slot * 3 + 1) + ",3)";
    // A '%' is appended to each of the three percentages.
    cols += ",t.AIRNORM_L,t.AIRNORM_R,t.ABNORMAL,t.PER_LEFT||'%',t.PER_RIGHT||'%',"
            "t.BINAURAL||'%',t.FAHLL,t.FAHLR,t.HISTCHANGE,t.DIZZINESS,t.RINGING,t.COLDS,"
            "t.DISCHARGES,t.MUMPS,t.OTHER1,t.OTHER2,t.OTHER3";
    // Every test that has a matching client, ordered by test date.
    return "SELECT " + cols + " FROM tests t JOIN clients c ON c.ID = t.ID ORDER BY t.DATETEST";
}

// Seconds of wall time per iteration of our side, for the ratio the SQLite side reports.
double oursSeconds[2] = {0, 0};
// Indexes oursSeconds: ClientSide is 0 and TestSide is 1.
enum Side { ClientSide, TestSide };

// Adds up only the time between start and stop, so setup between iterations is left out.
// secondsPer returns 0 for zero iterations instead of dividing by zero.
class WallClock {
public:
    void start() { from_ = std::chrono::steady_clock::now(); }
    void stop() { total_ += std::chrono::steady_clock::now() - from_; }
    double secondsPer(benchmark::IterationCount n) const {
        return n ? std::chrono::duration<double>(total_).count() / double(n) : 0;
    }

private:
    std::chrono::steady_clock::time_point from_;
    std::chrono::steady_clock::duration total_{};
};

// Rows of an RFC 4180 file, bare or quoted values, CR LF or LF line ends, a leading UTF-8
// byte-order mark skipped.
class CsvRows {
public:
    // Stops reading at the first byte that differs from EF BB BF and rewinds, so a file without a
    // mark loses nothing. A file that fails to open leaves f_ null, get returns EOF, and next
    // returns false at once.
    explicit CsvRows(const char* path) : f_(std::fopen(path, "rb")) {
        if (f_ && !(get() == 0xEF && get() == 0xBB && get() == 0xBF))
            std::rewind(f_);
    }
    ~CsvRows() {
        if (f_)
            std::fclose(f_);
    }
    CsvRows(const CsvRows&) = delete;
    CsvRows& operator=(const CsvRows&) = delete;

    // Reads one record. Inside quotes a doubled quote gives one quote, and a single quote ends the
    // quoted part; the character after it then goes through the bare loop. Outside quotes CR is
    // dropped, so CR LF and LF give the same row. For example, "a""b",c gives a"b and c. It
    // returns false only when EOF comes before any character.
    bool next(std::vector<std::string>& row) {
        row.clear();
        int c = get();
        if (c == EOF)
            return false;
        std::string value;
        for (;;) {
            if (c == '"') {
                for (c = get(); c != EOF; c = get()) {
                    if (c == '"' && (c = get()) != '"')
                        break;
                    value += char(c);
                }
            }
            while (c != ',' && c != '\n' && c != EOF) {
                if (c != '\r')
                    value += char(c);
                c = get();
            }
            row.push_back(std::move(value));
            value.clear();
            if (c != ',')
                return true;
            c = get();
        }
    }

private:
    // getc_unlocked skips locking on each character. Each CsvRows reads its own file on one
    // thread.
    int get() { return f_ ? getc_unlocked(f_) : EOF; }
    FILE* f_;
};

// Whether the two files hold the same rows below their headers; the first difference goes to
// stderr.
bool sameRows(const char* ours, const char* theirs) {
    // Both header lines are read and ignored, so only data rows are compared. Row 1 is the first
    // data row. The files differ when one ends first or any value differs.
    CsvRows a(ours), b(theirs);
    std::vector<std::string> x, y;
    a.next(x);
    b.next(y);
    for (long row = 1;; ++row) {
        const bool more = a.next(x);
        if (more != b.next(y) || x != y) {
            std::fprintf(stderr, "%s and %s differ at row %ld\n", ours, theirs, row);
            return false;
        }
        if (!more)
            return true;
    }
}

void runSqlite(benchmark::State& state, const std::string& sql, const std::string& out, Side side,
               const std::string& ours) {
    ensureSqlite();
    const std::string script = out + ".sql";
    FILE* f = std::fopen(script.c_str(), "wb");
    std::fputs((".output /dev/null\nPRAGMA cache_size=-2000000;\nPRAGMA mmap_size=4000000000;\n"
                ".output " +
                out + "\n" + sql + ";\n")
                   .c_str(),
               f);
    std::fclose(f);
    const std::string command =
        "sqlite3 -csv -header " + sqlitePath().toStdString() + " < " + script;
    WallClock clock;
    for (auto _ : state) {
        clock.start();
        // A nonzero exit status marks the run as failed.
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sqlite3 failed");
        clock.stop();
    }
    const double theirs = clock.secondsPer(state.iterations());
    if (oursSeconds[side] > 0 && theirs > 0)
        state.counters["ratio"] = oursSeconds[side] / theirs;
    state.counters["same_rows"] = sameRows(ours.c_str(), out.c_str()) ? 1 : 0;
}

// Counts newline bytes. A file that does not open counts as 0.
long lines(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    long n = 0;
    for (int c; f && (c = getc_unlocked(f)) != EOF;)
        n += c == '\n';
    if (f)
        std::fclose(f);
    return n;
}

// Clients whose latest test is abnormal and dated within the range the SQL side also uses. The
// export is rewritten each iteration.
void BM_ClientSelectionLastTest_Zentora(benchmark::State& state) {
    TDM& dm = dataModule();
    ClientListCriteria c;
    c.option2 = ClientOption2::LastAbnormal;
    c.dateRange = ClientDateRange::LastTestDate;
    c.date3 = QDate(2000, 1, 1);
    c.date4 = QDate(2099, 12, 31);
    const ListSelection selection = BuildClientSelection(c, benchSettings());
    qint64 rows = 0;
    WallClock clock;
    for (auto _ : state) {
        clock.start();
        const auto outcome = WriteClientExport(dm, selection, benchSettings(),
                                               QString::fromStdString(workFile("clients.csv")));
        clock.stop();
        if (!outcome.ok())
            state.SkipWithError(qPrintable(outcome.message));
        rows = outcome.rows;
    }
    // Stored for the ratio that BM_ClientSelectionLastTest_Sqlite reports.
    oursSeconds[ClientSide] = clock.secondsPer(state.iterations());
    state.counters["rows"] = double(rows);
}

void BM_ClientSelectionLastTest_Sqlite(benchmark::State& state) {
    runSqlite(state, clientExportSql(), workFile("clients_sqlite.csv"), ClientSide,
              workFile("clients.csv"));
    // One line less, for the header.
    state.counters["rows"] = double(lines(workFile("clients_sqlite.csv")) - 1);
}

void BM_TestExport_Zentora(benchmark::State& state) {
    TDM& dm = dataModule();
    // Empty criteria select every test, matching the unfiltered SQL.
    const ListSelection selection = BuildTestSelection({}, benchSettings());
    qint64 rows = 0;
    WallClock clock;
    for (auto _ : state) {
        clock.start();
        const auto outcome = WriteTestExport(dm, selection, benchSettings(),
                                             QString::fromStdString(workFile("tests.csv")));
        clock.stop();
        if (!outcome.ok())
            state.SkipWithError(qPrintable(outcome.message));
        rows = outcome.rows;
    }
    oursSeconds[TestSide] = clock.secondsPer(state.iterations());
    state.counters["rows"] = double(rows);
}

void BM_TestExport_Sqlite(benchmark::State& state) {
    runSqlite(state, testExportSql(), workFile("tests_sqlite.csv"), TestSide,
              workFile("tests.csv"));
    state.counters["rows"] = double(lines(workFile("tests_sqlite.csv")) - 1);
}

} // namespace

// Each Zentora benchmark is registered before its SQLite partner, which reads the seconds and the
// CSV file the Zentora benchmark leaves behind.
BENCHMARK(BM_ClientSelectionLastTest_Zentora)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClientSelectionLastTest_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TestExport_Zentora)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TestExport_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
