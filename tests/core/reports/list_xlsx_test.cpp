/*
 * Checks that an XLSX export of a client or test list holds the same cells as the CSV export of
 * the same selection, with dates, numbers and formula-looking text stored as typed cells. Python 3
 * reads both files back. A helper script prints the workbook as JSON, with its sheet name, frozen
 * cell, column widths and rows of [kind, value, extra] cells, and the csv module parses the CSV
 * file. compare() then matches the two cell by cell. Every test is skipped when openpyxl cannot be
 * imported.
 */
#include "core/reports/list_csv.h"
#include "core/reports/list_xlsx.h"
#include "tests/core/reports/list_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace zentora;

namespace {

// Uses /usr/bin/python3 when it exists; otherwise python3 is looked up on PATH.
QString python() {
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// True only if importing openpyxl finishes within 60 seconds, exits normally and returns exit code
// 0.
bool openpyxlInstalled() {
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// If the script's output does not parse to a non-empty object, its stderr is reported as a failure
// and the empty object is returned, so later checks fail as well.
QJsonObject workbook(const QString& path) {
    QProcess p;
    p.start(python(),
            {QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/reports/xlsx_cells.py"), path});
    p.waitForFinished(60000);
    const QJsonObject book = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    if (book.isEmpty())
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return book;
}

// The CSV is read in strict mode with utf-8-sig, so a leading byte order mark is dropped.
// Malformed quoting makes the script fail, leaving an empty list.
QList<QStringList> csvRows(const QString& path) {
    QProcess p;
    p.start(python(),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                            "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
             path});
    p.waitForFinished(60000);
    QList<QStringList> rows;
    for (const auto& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList values;
        for (const auto& v : row.toArray())
            values << v.toString();
        rows << values;
    }
    return rows;
}

// A workbook cell as the CSV file writes it: dates in the settings' format, numbers as their
// digits; the CSV file's apostrophe before formula-looking text is the only difference.
QString asCsvText(const QJsonArray& cell, const QString& dateFormat) {
    // Kind "d" holds an ISO date and "n" a number; any other kind is returned as its text value.
    const QString kind = cell[0].toString();
    if (kind == u"d")
        return QDate::fromString(cell[1].toString(), Qt::ISODate).toString(dateFormat);
    if (kind == u"n") {
        const double n = cell[1].toDouble();
        // Whole numbers print without decimals and others with one: 25.0 gives "25" and 12.5 gives
        // "12.5". A format containing % appends the sign, giving for example "12.5%".
        QString text = QString::number(n, 'f', n == std::floor(n) ? 0 : 1);
        if (cell[2].toString().contains(u'%'))
            text += u'%';
        return text;
    }
    return cell[1].toString();
}

class XlsxTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        // Skipping in SetUp also skips the test body.
        if (!openpyxlInstalled())
            GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps)";
        settings.MergeFieldnames = true;
        // The surname, NAME and TELH begin with =, @ and +, and C2's surname begins with -, all
        // characters a spreadsheet could read as the start of a formula. CITY carries a non-ASCII
        // letter through both files.
        addClient(QStringLiteral("C1"), QStringLiteral("=HYPERLINK(\"x\")"),
                  {{QStringLiteral("NAME"), QStringLiteral("@Ann")},
                   {QStringLiteral("TELH"), QStringLiteral("+61255501234")},
                   {QStringLiteral("DOB"), QStringLiteral("1970-12-31")},
                   {QStringLiteral("CITY"), QStringLiteral("Montréal")}});
        addClient(QStringLiteral("C2"), QStringLiteral("-Dash"),
                  {{QStringLiteral("STREET"), QStringLiteral("1 Plain St")}});
        // AIR begins with the three-character slices " 25", "-10" and "  V", followed by 57
        // dashes. The test export expects 25, -10, "V" and "---" in columns 14 to 17.
        QString air = QStringLiteral(" 25-10  V") + QString(57, u'-');
        // PER_RIGHT's ">30.0" is not a plain number, and TESTER looks like a formula.
        addTest(QStringLiteral("C1"), QStringLiteral("2024-04-01"),
                {{QStringLiteral("AIR"), air},
                 {QStringLiteral("AGE"), QStringLiteral("53")},
                 {QStringLiteral("PER_LEFT"), QStringLiteral(" 12.5")},
                 {QStringLiteral("PER_RIGHT"), QStringLiteral(">30.0")},
                 {QStringLiteral("FAHLL"), QStringLiteral(" 15")},
                 {QStringLiteral("TESTER"), QStringLiteral("=cmd|' /C calc'!A0")}});
    }
    QString out(const char* name) const { return QString::fromStdString((dir / name).string()); }
    // Both files of one export, cell by cell.
    void compare(const QString& csv, const QString& xlsx, const char* sheet) {
        const QJsonObject book = workbook(xlsx);
        EXPECT_EQ(book[QStringLiteral("sheet")].toString(), QLatin1String(sheet));
        // Only the header row is frozen.
        EXPECT_EQ(book[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
        const QJsonArray rows = book[QStringLiteral("rows")].toArray();
        const QList<QStringList> csvLines = csvRows(csv);
        // Every CSV line must have a workbook row and vice versa.
        ASSERT_EQ(rows.size(), csvLines.size());
        ASSERT_FALSE(rows.isEmpty());
        // There is one width entry per header column.
        EXPECT_EQ(book[QStringLiteral("widths")].toObject().size(), csvLines[0].size());
        for (const auto& cell : rows[0].toArray())
            EXPECT_TRUE(cell[2].toBool()) << "bold header " << cell[1].toString().toStdString();
        for (qsizetype r = 0; r < csvLines.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            // A workbook row may have fewer cells than its CSV line; the missing cells compare as
            // empty text.
            ASSERT_LE(cells.size(), csvLines[r].size());
            for (qsizetype c = 0; c < csvLines[r].size(); ++c) {
                QString expected = csvLines[r][c];
                if (r > 0 && expected.startsWith(u'\''))
                    expected.remove(0, 1); // the CSV file's guard; the workbook holds text
                if (expected == u"%")
                    expected.clear(); // no percentage: an empty cell
                const QString got = c < cells.size()
                                        ? asCsvText(cells[c].toArray(), settings.ShortDateFormat)
                                        : QString();
                // Both sides are trimmed, so padding differences between the two files do not
                // count.
                EXPECT_EQ(got.trimmed(), expected.trimmed()) << "row " << r << " column " << c;
            }
        }
    }
    // The workbook row whose first cell is `id`.
    QJsonArray row(const QString& xlsx, const QString& id) {
        // Matches the value of each row's first cell, r[0][1], against id.
        for (const auto& r : workbook(xlsx)[QStringLiteral("rows")].toArray())
            if (r[0][1].toString() == id)
                return r.toArray();
        ADD_FAILURE() << "no row " << id.toStdString();
        return {};
    }
    // Finds a CSV line by its first field.
    static QStringList csvRow(const QList<QStringList>& lines, const QString& id) {
        for (const QStringList& line : lines)
            if (line.value(0) == id)
                return line;
        ADD_FAILURE() << "no line " << id.toStdString();
        return {};
    }
};

TEST_F(XlsxTest, ClientExportHasTheCsvCellsTyped) {
    const QString csv = out("clients.csv"), xlsx = out("clients.xlsx");
    const ListSelection all = BuildClientSelection({}, settings);
    // The CSV file is written first from the same selection and settings, then the workbook. rows
    // counts the two clients.
    ASSERT_TRUE(WriteClientExport(dm, all, settings, csv).ok());
    XlsxFile file(xlsx, QStringLiteral("Clients"), settings.ShortDateFormat);
    const ListFileOutcome done = WriteClientExport(dm, all, settings, file);
    ASSERT_TRUE(done.ok()) << done.message.toStdString();
    EXPECT_EQ(done.rows, 2);
    compare(csv, xlsx, "Clients");

    // Formula-looking text: a text cell in the workbook, an apostrophe first in the CSV file.
    const QJsonArray first = row(xlsx, QStringLiteral("C1"));
    // Columns 3, 4 and 14 hold NAME, the surname and TELH, and the workbook keeps them as string
    // cells with no apostrophe.
    for (int column : {3, 4, 14}) {
        EXPECT_EQ(first[column][0].toString(), QStringLiteral("s")) << column;
    }
    EXPECT_EQ(first[4][1].toString(), QStringLiteral("=HYPERLINK(\"x\")"));
    // DOB in column 6 is a date cell with the number format dd/mm/yyyy.
    EXPECT_EQ(first[6][0].toString(), QStringLiteral("d"));
    EXPECT_EQ(first[6][1].toString(), QStringLiteral("1970-12-31"));
    EXPECT_EQ(first[6][2].toString(), QStringLiteral("dd/mm/yyyy"));
    const QList<QStringList> lines = csvRows(csv);
    const QStringList c1 = csvRow(lines, QStringLiteral("C1"));
    // The CSV line has 36 fields. An apostrophe is put before values starting with =, @, + and -.
    ASSERT_EQ(c1.size(), 36);
    EXPECT_EQ(c1[4], QStringLiteral("'=HYPERLINK(\"x\")"));
    EXPECT_EQ(c1[3], QStringLiteral("'@Ann"));
    EXPECT_EQ(c1[14], QStringLiteral("'+61255501234"));
    EXPECT_EQ(csvRow(lines, QStringLiteral("C2")).value(4), QStringLiteral("'-Dash"));
}

TEST_F(XlsxTest, TestExportHasTheCsvCellsTyped) {
    const QString csv = out("tests.csv"), xlsx = out("tests.xlsx");
    const ListSelection all = BuildTestSelection({}, settings);
    ASSERT_TRUE(WriteTestExport(dm, all, settings, csv).ok());
    XlsxFile file(xlsx, QStringLiteral("Tests"), settings.ShortDateFormat);
    ASSERT_TRUE(WriteTestExport(dm, all, settings, file).ok());
    compare(csv, xlsx, "Tests");

    // In the test export, column 4 holds the test date, 6 the tester, 12 the age, 14 to 17 the
    // first AIR slices, 57 and 58 the left and right percentages, and 60 FAHLL.
    const QJsonArray r = row(xlsx, QStringLiteral("C1"));
    EXPECT_EQ(r[4][0].toString(), QStringLiteral("d"));                  // test date
    EXPECT_EQ(r[6][1].toString(), QStringLiteral("=cmd|' /C calc'!A0")); // tester, as text
    EXPECT_EQ(r[6][0].toString(), QStringLiteral("s"));
    EXPECT_EQ(r[12][0].toString(), QStringLiteral("n")); // age
    EXPECT_EQ(r[14][1].toDouble(), 25);                  // thresholds as numbers
    EXPECT_EQ(r[15][1].toDouble(), -10);
    EXPECT_EQ(r[16][1].toString(), QStringLiteral("V")); // no response stays text
    EXPECT_EQ(r[17][1].toString(), QStringLiteral("---"));
    EXPECT_EQ(r[57][0].toString(), QStringLiteral("n")); // 12.5 %
    EXPECT_EQ(r[57][1].toDouble(), 12.5);
    // ">30.0" is not a number, so the cell keeps it as text with % added.
    EXPECT_EQ(r[58][1].toString(), QStringLiteral(">30.0%"));
    EXPECT_EQ(r[60][1].toDouble(), 15); // the left three-frequency average
}

TEST_F(XlsxTest, UnwritableWorkbookLeavesNothing) {
    const QString path = out("missing-folder/x.xlsx");
    // missing-folder is never created, so writing the workbook fails.
    XlsxFile file(path, QStringLiteral("Tests"), settings.ShortDateFormat);
    const ListFileOutcome done =
        WriteTestExport(dm, BuildTestSelection({}, settings), settings, file);
    EXPECT_FALSE(done.ok());
    // Neither the workbook nor a .part file is left behind after the failure.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

} // namespace
