/*
 * Drives zentoractl shifts against a folder of two clients whose tests hold only raw air
 * thresholds, and checks its JSON, CSV and PDF output. The first run finds the tests without
 * current results, evaluates them and says so on standard error. A second run then has nothing
 * left to evaluate. The other tests pass --evaluate and then filter by date, group and rule,
 * inspect the CSV header and first row, check the refusals with their exit codes, and read the PDF
 * report's text back. Brown's right ear goes from 10 to 30 dB at 1000 Hz, a +20 shift. Green's
 * right ear goes from 5 to 20 dB at 3, 4 and 6 kHz, averaging +15.
 */
#include "core/audiometry/shift_store.h"
#include "core/data/data_folder.h"
#include "core/data/data_table.h"

#include "tests/core/reports/pdf_reading.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// Standard output is kept as raw bytes, so the CSV test can split it as text and the refusal test
// can check it is empty.
struct CommandRun {
    int exitCode = -1;
    QByteArray out;
    QString errors;
    // Parsed on each call; CSV or empty output gives an empty object.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

CommandRun shifts(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ZENTORACTL_PATH), QStringList{QStringLiteral("shifts")} + args);
    CommandRun run;
    // On a one-minute timeout the run keeps exitCode -1 and empty output.
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Two clients of the NIGHTS and DAYS groups; their tests stored as an older program stores
// them, so nothing is evaluated until the command's pass.
struct Folder {
    testsupport::TempDir dir;
    QString path = QString::fromStdString(dir.path().string());

    Folder() {
        // The tables must be created before either DataTable can open them in `path`.
        CreateDataTables(path);
        DataTable clients(TableId::Client, QStringLiteral("setup"));
        clients.setFolder(path);
        clients.open();
        addClient(clients, "BRO00001", "BROWN", "Kim", "M", "NIGHTS");
        addClient(clients, "GRE00002", "GREEN", "Lee", "F", "DAYS");
        DataTable tests(TableId::Test, QStringLiteral("setup"));
        tests.setFolder(path);
        tests.open();
        // Brown: 20 dB worse at 1000 Hz in the right ear in 2023.
        addTest(tests, "BRO00001", QDate(2021, 5, 3), " 10", {});
        // Only this right-ear 1000 Hz value differs from Brown's 2021 baseline of 10.
        addTest(tests, "BRO00001", QDate(2023, 5, 3), " 10", {{F1000, " 30"}});
        // Green: a 3/4/6 kHz average shift of 15 dB in the right ear in 2022.
        addTest(tests, "GRE00002", QDate(2020, 1, 2), "  5", {});
        // Green's three raised values give a +15 shift at each of 3, 4 and 6 kHz, so the 3/4/6 kHz
        // average is also +15.
        addTest(tests, "GRE00002", QDate(2022, 1, 2), "  5",
                {{F3000, " 20"}, {F4000, " 20"}, {F6000, " 20"}});
    }

    static void addClient(DataTable& t, const char* id, const char* surname, const char* name,
                          const char* sex, const char* group) {
        t.append();
        t.setText(QStringLiteral("ID"), QString::fromLatin1(id));
        t.setText(QStringLiteral("SURNAME"), QString::fromLatin1(surname));
        t.setText(QStringLiteral("NAME"), QString::fromLatin1(name));
        t.setText(QStringLiteral("SEX"), QString::fromLatin1(sex));
        t.setText(QStringLiteral("GROUP"), QString::fromLatin1(group));
        // post() after each append stores the row before the next append.
        t.post();
    }

    // Left ear `level` everywhere; right ear the same with the exceptions.
    static void addTest(DataTable& t, const char* id, QDate date, const char* level,
                        std::vector<std::pair<int, const char*>> right) {
        ThresholdSet set;
        // Both ears are filled at `level` in every slot first, so the exceptions below overwrite
        // only the right-ear slots they name.
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            set.setThreshold(Conduction::Air, Ear::Left, f, QString::fromLatin1(level));
            set.setThreshold(Conduction::Air, Ear::Right, f, QString::fromLatin1(level));
        }
        for (const auto& [f, text] : right)
            set.setThreshold(Conduction::Air, Ear::Right, f, QString::fromLatin1(text));
        t.append();
        t.setText(QStringLiteral("ID"), QString::fromLatin1(id));
        t.setDate(QStringLiteral("DATETEST"), date);
        // Only ID, date, age, FREEF and the AIR slots are stored, with no result fields; that is
        // what makes the command evaluate these tests on its first pass.
        t.setText(QStringLiteral("AGE"), QStringLiteral("40"));
        t.setText(QStringLiteral("FREEF"), QStringLiteral("E"));
        t.setText(QStringLiteral("AIR"), set.slotsText(Conduction::Air));
        t.post();
    }
};

} // namespace

TEST(ShiftsCommand, ListsTheShiftsOfTheRegister) {
    Folder folder;
    // Tests stored without the save action have no results: they are evaluated first, and
    // the command says so.
    const CommandRun before = shifts({folder.path});
    ASSERT_EQ(before.exitCode, 0) << before.errors.toStdString();
    // Both clients appear, one row each, even on the run that had to evaluate first.
    EXPECT_EQ(before.json()[QStringLiteral("rows")].toArray().size(), 2);
    EXPECT_TRUE(before.errors.contains(
        QStringLiteral("evaluated 2 tests of 2 clients that had no current results")))
        << before.errors.toStdString();
    // A second run reports nothing on standard error, so the first run's evaluation was stored in
    // the folder.
    const CommandRun again = shifts({folder.path});
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.errors.isEmpty()) << again.errors.toStdString();

    const CommandRun run = shifts({folder.path, QStringLiteral("--evaluate")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonArray rows = run.json()[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 2);
    // Brown is expected first and Green second.
    const QJsonObject brown = rows[0].toObject();
    EXPECT_EQ(brown[QStringLiteral("client")].toString(), QStringLiteral("BRO00001"));
    EXPECT_EQ(brown[QStringLiteral("ear")].toString(), QStringLiteral("right"));
    EXPECT_EQ(brown[QStringLiteral("rule")].toString(), kAsNzsRule);
    EXPECT_EQ(brown[QStringLiteral("test_date")].toString(), QStringLiteral("2023-05-03"));
    EXPECT_EQ(brown[QStringLiteral("reference_date")].toString(), QStringLiteral("2021-05-03"));
    EXPECT_EQ(brown[QStringLiteral("finding")].toString(), QStringLiteral("+20 dB at 1000 Hz"));
    // Shifts are keyed by the frequency in Hz as a string; 30 - 10 gives 20 at "1000".
    EXPECT_EQ(brown[QStringLiteral("shifts")].toObject()[QStringLiteral("1000")].toInt(), 20);
    EXPECT_EQ(rows[1].toObject()[QStringLiteral("finding")].toString(),
              QStringLiteral("3/4/6 kHz average +15 dB"));
    const QJsonArray summary = run.json()[QStringLiteral("summary")].toArray();
    // One summary entry counts both shifted ears across both clients.
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary[0].toObject()[QStringLiteral("shifts")].toInt(), 2);
    EXPECT_EQ(summary[0].toObject()[QStringLiteral("clients")].toInt(), 2);
}

TEST(ShiftsCommand, SelectsByDateGroupAndRule) {
    Folder folder;
    // Evaluated once up front so that every filtered run below sees stored results.
    ASSERT_EQ(shifts({folder.path, QStringLiteral("--evaluate")}).exitCode, 0);
    struct Case {
        QStringList options;
        QStringList clients;
    };
    // --from 2023-01-01 keeps only Brown's 2023-05-03 test. --to in day/month/year form keeps only
    // Green's 2022-01-02 test. The group is matched whatever its case ("nights" finds NIGHTS). A
    // rule that no test uses gives no rows.
    const Case cases[] = {
        {{QStringLiteral("--from"), QStringLiteral("2023-01-01")}, {QStringLiteral("BRO00001")}},
        {{QStringLiteral("--to"), QStringLiteral("31/12/2022")}, {QStringLiteral("GRE00002")}},
        {{QStringLiteral("--group"), QStringLiteral("nights")}, {QStringLiteral("BRO00001")}},
        {{QStringLiteral("--rule"), QStringLiteral("OSHA-STS")}, {}}, // not in use
    };
    for (const Case& c : cases) {
        const CommandRun run = shifts(QStringList{folder.path} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        QStringList clients;
        for (const auto& row : run.json()[QStringLiteral("rows")].toArray())
            clients << row.toObject()[QStringLiteral("client")].toString();
        EXPECT_EQ(clients, c.clients) << c.options.join(u' ').toStdString();
    }
}

TEST(ShiftsCommand, CsvHasAHeaderAndOneLinePerShiftedEar) {
    Folder folder;
    const CommandRun run = shifts({folder.path, QStringLiteral("--evaluate"),
                                   QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Skipping empty parts keeps a trailing CRLF from adding a line; 3 lines means the header plus
    // one per shifted ear.
    const QStringList lines =
        QString::fromUtf8(run.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("client,surname,name,group,site,rule,ear,")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("shift_6000,shift_8000")));
    // Brown's row is checked from the client fields up to the +20 entry; the site column is empty.
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("BRO00001,BROWN,Kim,NIGHTS,,AS/NZS1269.4,right,2023-05-03,1,2021-05-03,"
                       "+20 dB at 1000 Hz,N,0,0,0,0,+20,")))
        << lines[1].toStdString();
}

TEST(ShiftsCommand, RefusesWhatItCannotUse) {
    Folder folder;
    const struct {
        QStringList args;
        int exit;
        const char* message;
    } cases[] = {
        {{folder.path, QStringLiteral("--rule"), QStringLiteral("NOPE")}, 1, "no rule NOPE"},
        {{folder.path, QStringLiteral("--from"), QStringLiteral("2023-13-45")},
         1,
         "dates are written"},
        {{folder.path, QStringLiteral("--format"), QStringLiteral("xml")}, 2, "usage"},
        {{folder.path + QStringLiteral("/missing")}, 1, "is not a data folder"},
    };
    for (const auto& c : cases) {
        const CommandRun run = shifts(c.args);
        EXPECT_EQ(run.exitCode, c.exit) << c.message;
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.message)))
            << run.errors.toStdString();
        // Every refusal leaves standard output empty.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(ShiftsCommand, ReportReadsBackFromThePdf) {
    Folder folder;
    const QString pdf = folder.path + QStringLiteral("/shifts.pdf");
    // --from 2020-01-01 keeps both clients' shifts, so the summary line counts 2 ears in 2
    // clients.
    const CommandRun run =
        shifts({folder.path, QStringLiteral("--evaluate"), QStringLiteral("--pdf"), pdf,
                QStringLiteral("--from"), QStringLiteral("2020-01-01")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString text = reporttest::pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Threshold Shift Report")));
    // The heading shows the --from date in day/month/year form.
    EXPECT_TRUE(text.contains(QStringLiteral("Tests from 01/01/2020"))) << text.toStdString();
    const QString brown = reporttest::lineWith(text, QStringLiteral("BRO00001"));
    EXPECT_TRUE(brown.contains(QStringLiteral("BROWN, Kim"))) << brown.toStdString();
    EXPECT_TRUE(brown.contains(QStringLiteral("Right")));
    EXPECT_TRUE(brown.contains(QStringLiteral("03/05/2021")));
    EXPECT_TRUE(brown.contains(QStringLiteral("03/05/2023")));
    EXPECT_TRUE(brown.contains(QStringLiteral("+20 dB at 1000 Hz")));
    // The per-frequency line writes 1000 Hz as "1k".
    EXPECT_TRUE(text.contains(QStringLiteral("1k +20"))) << "the per-frequency line";
    EXPECT_TRUE(reporttest::lineWith(text, QStringLiteral("AS/NZS 1269.4 monitoring criteria: 2"))
                    .contains(QStringLiteral("2 shifted ears in 2 clients")))
        << text.toStdString();
}
