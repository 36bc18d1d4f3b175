/*
 * Tests the client and test CSV exports, the mail-merge file, and the client, test, group and
 * paragraph list reports. OutputTest adds three clients with one test each. C1 has quotes, commas,
 * accented text and a filled-in test. C2 has status D, shown as Deceased, and C3 has status T,
 * shown as Terminated. CSV files are read back by Python's csv module in strict mode, so quoting,
 * line endings and encoding are checked by a separate parser. Reports are rendered to PDF bytes in
 * memory, written into the data folder and read back as text to search.
 */
#include "core/data/code_page.h"
#include "core/reports/list_csv.h"
#include "core/reports/list_reports.h"
#include "core/reports/list_walk.h"
#include "core/reports/report_pdf.h"
#include "tests/core/reports/list_fixture.h"
#include "tests/core/reports/pdf_reading.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

using namespace zentora;
using namespace reporttest;

namespace {

// Rows of a CSV file as Python's csv module reads them (utf-8-sig drops a byte-order mark).
QList<QStringList> pythonRows(const QString& path, const QString& encoding) {
    // The file path and encoding go in as arguments, and the script prints every row as one JSON
    // array of string arrays.
    const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                       "    print(json.dumps(list(csv.reader(f, strict=True))))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, path, encoding});
    // Python gets up to 60 seconds. If it fails or prints nothing, the JSON parse yields no rows.
    python.waitForFinished(60000);
    const QByteArray out = python.readAllStandardOutput();
    QList<QStringList> rows;
    for (const auto& row : QJsonDocument::fromJson(out).array()) {
        QStringList values;
        for (const auto& v : row.toArray())
            values << v.toString();
        rows << values;
    }
    // No rows at all is treated as a failure and Python's error output is shown. Every file read
    // here has at least a header row or a data row.
    if (rows.isEmpty())
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return rows;
}

// A file that cannot be opened gives empty bytes, which crlfOnly rejects because they do not end
// in CR LF.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every line ends with CR LF and no LF stands alone.
bool crlfOnly(const QByteArray& bytes) {
    // Each CR LF holds exactly one LF, so the two counts are equal only when no LF stands alone.
    return bytes.endsWith("\r\n") && bytes.count('\n') == bytes.count("\r\n");
}

class OutputTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        // The licencee name appears in the list reports' footer as "Zentora Audio for Ear & Co".
        settings.Licencee = QStringLiteral("Ear & Co");
        // The quote in the surname and referrer, the comma in the street and the accents in the
        // name and city make the CSV writers quote fields and encode non-ASCII text.
        addClient("C1", "O\"Brien",
                  {{"NAME", "Séan"},
                   {"TITLE", "Mr"},
                   {"SEX", "M"},
                   {"STREET", "1 Main St, Apt 2"},
                   {"CITY", "Montréal"},
                   {"STATUS", "U"},
                   {"TYPE", "9"},
                   {"ENTERED", "2024-03-05"},
                   {"REF_BY", "Dr \"Who\""},
                   {"GROUP", "MINE"}});
        // TYPE "X" has no type name, so the export's type column stays empty for this client.
        addClient("C2", "Brown", {{"STATUS", "D"}, {"SEX", ""}, {"TYPE", "X"}});
        addClient("C3", "Terry", {{"STATUS", "T"}, {"SEX", "F"}});
        QString air(66, u'-');
        // Slot n starts at offset 3 × (n − 1): slot 3 at 6, slot 12 at 33, and bone slot 2 at 3.
        air.replace(6, 3, QStringLiteral(" 25"));  // slot 3: 500 Hz left
        air.replace(33, 3, QStringLiteral("  V")); // slot 12: 125 Hz right
        QString bone(66, u'-');
        bone.replace(3, 3, QStringLiteral(" 10")); // slot 2: 250 Hz left
        addTest("C1", "2024-04-01",
                {{"TESTTYPE", "P"},
                 {"FREEF", "I"},
                 {"TESTER", "Kim, \"K\""},
                 {"TITLE", "Aud"},
                 {"SITE", "East"},
                 {"AGE", "42"},
                 {"AIR", air},
                 {"BONE", bone},
                 {"AIRNORM_L", "N"},
                 {"AIRNORM_R", "A"},
                 {"ABNORMAL", "Y"},
                 {"PER_LEFT", " 12.5"},
                 {"PER_RIGHT", ""},
                 {"BINAURAL", "  6.3"},
                 {"HISTCHANGE", "Y"},
                 {"OTHER3", "N"}});
        addTest("C2", "2024-05-01", {{"ABNORMAL", "N"}});
        addTest("C3", "2024-06-01", {{"TESTTYPE", "Y"}, {"FREEF", "E"}});
        // These give the names the exports and reports print for test type P, status U and type 9,
        // as the expectations below read them.
        settings.TestTypes[3] = QStringLiteral("Pre-employment");
        settings.StatusNames[9] = QStringLiteral("Other");
        settings.TypeNames[8] = QStringLiteral("Ninth");
    }

    QString out(const QString& name) { return QDir(folder()).filePath(name); }

    // Default options are used and the write is not checked beyond the open; the returned text is
    // what pdfText extracts from the written file.
    QString renderPdf(ReportDocument& document, const QString& name) {
        const QByteArray pdf = RenderReportPdf(document, PdfOptions{});
        QFile f(out(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();
        return pdfText(out(name));
    }
};

// The exports' dates written digit by digit read as the settings' short dates do, in every
// date format and for a format of another kind; blank and impossible dates stay empty.
TEST(StoredDateTextTest, WritesWhatTheShortDateFormatWrites) {
    // Besides every offered short format, the list adds a two-digit year, a month-name pattern and
    // one with a quoted literal. The last is a format of a different kind from the offered
    // choices.
    QStringList formats;
    for (const auto& choice : DateFormatChoices())
        formats << choice.shortFormat;
    formats << QStringLiteral("d/M/yy") << QStringLiteral("d MMM yyyy")
            << QStringLiteral("dd 'of' MM");
    // The values include a leap day, year 999, year 1, a 29 February in a non-leap year, month 13,
    // all zeros, blanks, embedded spaces, seven characters and an empty string.
    const char* stored[] = {"20240229", "19991231", "20000101", "09990705", "00010101", "20230229",
                            "20241301", "00000000", "        ", "2024 1 1", "2024010",  ""};
    for (const QString& format : formats) {
        Settings settings;
        settings.ShortDateFormat = format;
        StoredDateText text(settings);
        for (const char* s : stored) {
            SCOPED_TRACE(format.toStdString() + " " + s);
            const std::string_view raw(s);
            const QDate date =
                QDate::fromString(QString::fromLatin1(s), QStringLiteral("yyyyMMdd"));
            // Only an 8-character value that parses as yyyyMMdd gives text, and that text is
            // ShortDateText converted to Windows-1252 bytes. Anything else must give an empty
            // string.
            const std::string expected = raw.size() == 8 && date.isValid()
                                             ? toWindows1252(ShortDateText(settings, date))
                                             : std::string();
            EXPECT_EQ(text(raw), expected);
        }
    }
}

TEST_F(OutputTest, ClientExportReadsBackColumnByColumn) {
    const QString path = out(QStringLiteral("Clients-1-1-2025.csv"));
    const ListFileOutcome done =
        WriteClientExport(dm, BuildClientSelection({}, settings), settings, path);
    ASSERT_TRUE(done.ok()) << done.message.toStdString();
    EXPECT_EQ(done.rows, 3); // the export keeps terminated and deceased clients
    const QByteArray bytes = fileBytes(path);
    // The UTF-8 file begins with a byte-order mark; Python's utf-8-sig drops it before parsing.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(crlfOnly(bytes));

    const auto rows = pythonRows(path, QStringLiteral("utf-8-sig"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].size(), 36);
    // The header keeps its leading space, so the whole header is compared exactly against
    // ClientExportHeader below.
    EXPECT_EQ(rows[0][8], QStringLiteral(" Reference no"));
    EXPECT_EQ(rows[0].join(u','), ClientExportHeader());
    // The expected row order is Brown, then O"Brien, then Terry.
    const QStringList brown = rows[1], obrien = rows[2];
    ASSERT_EQ(obrien.size(), 36);
    EXPECT_EQ(obrien[0], QStringLiteral("C1"));
    // ENTERED 2024-03-05 is written in the D/M/Y format set up by the fixture, zero-padded.
    EXPECT_EQ(obrien[1], QStringLiteral("05/03/2024"));
    EXPECT_EQ(obrien[2], QStringLiteral("Mr"));
    EXPECT_EQ(obrien[3], QStringLiteral("Séan"));
    EXPECT_EQ(obrien[4], QStringLiteral("O\"Brien"));
    EXPECT_EQ(obrien[5], QStringLiteral("Male"));
    EXPECT_EQ(obrien[6], QString()); // no date of birth
    EXPECT_EQ(obrien[9], QStringLiteral("1 Main St, Apt 2"));
    EXPECT_EQ(obrien[11], QStringLiteral("Montréal"));
    EXPECT_EQ(obrien[17], QString());
    EXPECT_EQ(obrien[18], QStringLiteral("Other")); // status U: the tenth name
    EXPECT_EQ(obrien[19], QStringLiteral("Ninth")); // type 9: the ninth name
    EXPECT_EQ(obrien[24], QStringLiteral("MINE"));
    EXPECT_EQ(obrien[26], QStringLiteral("Dr \"Who\""));
    EXPECT_EQ(brown[5], QString()); // a sex that is not known is not written as Female
    EXPECT_EQ(brown[18], QStringLiteral("Deceased"));
    EXPECT_EQ(brown[19], QString());
    EXPECT_EQ(rows[3][5], QStringLiteral("Female"));
}

TEST_F(OutputTest, Windows1252FileHoldsTheTablesBytes) {
    const QString path = out(QStringLiteral("c1252.csv"));
    // With MergeFieldnames off, only 3 rows come back instead of 4, so no header row is written.
    settings.MergeFieldnames = false;
    ASSERT_TRUE(WriteClientExport(dm, BuildClientSelection({}, settings), settings, path,
                                  CsvEncoding::Windows1252)
                    .ok());
    const QByteArray bytes = fileBytes(path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // In Windows-1252 the city is written quoted, with é as the single byte E9.
    EXPECT_TRUE(bytes.contains("\"Montr\xE9"
                               "al\""));
    const auto rows = pythonRows(path, QStringLiteral("cp1252"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][4], QStringLiteral("O\"Brien"));
}

TEST_F(OutputTest, TestExportReadsBackColumnByColumn) {
    const QString path = out(QStringLiteral("tests.csv"));
    const ListFileOutcome done =
        WriteTestExport(dm, BuildTestSelection({}, settings), settings, path);
    ASSERT_TRUE(done.ok()) << done.message.toStdString();
    EXPECT_EQ(done.rows, 3); // the deceased client's test is in the export
    EXPECT_TRUE(crlfOnly(fileBytes(path)));
    const auto rows = pythonRows(path, QStringLiteral("utf-8-sig"));
    ASSERT_EQ(rows.size(), 4);
    // The 71 columns are laid out as follows. Columns 0 to 13 hold the client and test fields. Air
    // slot n is column 13 + n. The bone columns start at 36 with slot 2. Columns 54 to 59 hold the
    // norms, the abnormal flag and the three percentages.
    EXPECT_EQ(rows[0].size(), 71);
    EXPECT_EQ(rows[0].join(u','), TestExportHeader());
    const QStringList& r = rows[1];
    ASSERT_EQ(r.size(), 71);
    const QStringList head = r.mid(0, 14);
    EXPECT_EQ(head, (QStringList{"C1", "Mr", "Séan", "O\"Brien", "01/04/2024", "Pre-employment",
                                 "Kim, \"K\"", "Aud", "", "Dr \"Who\"", "MINE", "East", "42",
                                 "Inserts"}));
    EXPECT_EQ(r[14 + 2], QStringLiteral(" 25"));  // air slot 3 as stored
    EXPECT_EQ(r[14 + 11], QStringLiteral("  V")); // air slot 12
    EXPECT_EQ(r[14], QStringLiteral("---"));
    EXPECT_EQ(r[36], QStringLiteral(" 10")); // bone slot 2 opens the bone columns
    // Each percentage keeps its stored padding and gains a "%", so an empty PER_RIGHT becomes a
    // lone "%".
    EXPECT_EQ(r.mid(54, 6), (QStringList{"N", "A", "Y", " 12.5%", "%", "  6.3%"}));
    EXPECT_EQ(r[62], QStringLiteral("Y"));
    EXPECT_EQ(r[70], QStringLiteral("N"));
    // C3's test type Y is written as "Yearly test" and FREEF "E" as "Headphones".
    EXPECT_EQ(rows[3].mid(4, 2), (QStringList{"01/06/2024", "Yearly test"}));
    EXPECT_EQ(rows[3][13], QStringLiteral("Headphones"));
}

TEST_F(OutputTest, EmptyDateRangeGivesAHeaderOnlyExport) {
    TestListCriteria c;
    // No test falls within this two-day range in 2000. The file still gets its header, and Python
    // reads that back as one row.
    c.dateRange = TestListDateRange::TestDate;
    c.date1 = QDate(2000, 1, 1);
    c.date2 = QDate(2000, 1, 2);
    const QString path = out(QStringLiteral("none.csv"));
    const auto done = WriteTestExport(dm, BuildTestSelection(c, settings), settings, path);
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done.rows, 0);
    EXPECT_EQ(pythonRows(path, QStringLiteral("utf-8-sig")).size(), 1);
}

TEST_F(OutputTest, MailMergeFollowsMergeCfg) {
    const QString path = out(QStringLiteral("Data.TXT"));
    const ListSelection all = BuildClientSelection({}, settings);
    // With an empty field list nothing is written: the status is NoFields and no file is created.
    const auto none = WriteMailMerge(dm, all, {}, settings, path);
    EXPECT_EQ(none.status, ListFileOutcome::Status::NoFields);
    EXPECT_EQ(none.message, QStringLiteral("No Fields Defined\n- Press the to Page Setup button,\n"
                                           "- Select the Mailmerge tab\n- Create the list of "
                                           "fields\n"));
    EXPECT_FALSE(QFile::exists(path));

    QFile cfg(out(QStringLiteral("MERGE.CFG")));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    // CR LF separated names with a blank line; ReadMergeFields skips the blank and keeps the
    // order.
    cfg.write("SURNAME\r\nNAME\r\n\r\nSTREET\r\nENTERED\r\n");
    cfg.close();
    const QStringList fields = ReadMergeFields(folder());
    EXPECT_EQ(fields, (QStringList{"SURNAME", "NAME", "STREET", "ENTERED"}));
    const auto done = WriteMailMerge(dm, all, fields, settings, path);
    ASSERT_TRUE(done.ok()) << done.message.toStdString();
    EXPECT_EQ(done.rows, 3);
    EXPECT_EQ(RecordsSavedText(done.rows, path), QStringLiteral("3 Records saved in ") + path);
    const auto rows = pythonRows(path, QStringLiteral("utf-8-sig"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"SURNAME", "NAME", "STREET", "ENTERED"}));
    EXPECT_EQ(rows[2], (QStringList{"O\"Brien", "Séan", "1 Main St, Apt 2", "05/03/2024"}));

    // An unknown field name fails with the name in the message, and the earlier 4-row file is left
    // as it was.
    const auto unknown = WriteMailMerge(dm, all, {QStringLiteral("NOSUCH")}, settings, path);
    EXPECT_EQ(unknown.status, ListFileOutcome::Status::Failed);
    EXPECT_TRUE(unknown.message.contains(QStringLiteral("NOSUCH")));
    EXPECT_EQ(pythonRows(path, QStringLiteral("utf-8-sig")).size(), 4); // the old file stays
}

TEST_F(OutputTest, AFileThatCannotBeCreatedIsReportedAndNothingWritten) {
    // The missing subfolders make the create fail in both the export and the mail merge.
    const QString path = out(QStringLiteral("missing/folder/x.csv"));
    const auto done = WriteClientExport(dm, BuildClientSelection({}, settings), settings, path);
    EXPECT_EQ(done.status, ListFileOutcome::Status::CreateFailed);
    EXPECT_TRUE(done.message.startsWith(QStringLiteral("Error creating ")));
    const auto merge = WriteMailMerge(dm, BuildClientSelection({}, settings),
                                      {QStringLiteral("NAME")}, settings, path);
    EXPECT_TRUE(merge.message.startsWith(QStringLiteral("Error creating")));
}

TEST_F(OutputTest, ClientListReportsShowTitleSelectionLegendAndCounts) {
    struct Case {
        ClientListFormat format;
        const char* title;
        bool typeLegend;
    };
    // Only the Audio format leaves out the client type legend.
    const Case cases[] = {{ClientListFormat::Audio, "Client List -Audiometry data-", false},
                          {ClientListFormat::Personal, "Client List -Personal data-", true},
                          {ClientListFormat::Recall, "Client List -Recall data-", true},
                          {ClientListFormat::Referral, "Client List -Referral data-", true}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.title);
        ClientListWalk walk(dm, BuildClientSelection({}, settings),
                            ClientListWalk::Purpose::Report);
        ReportDocument document;
        BuildClientListReport(document, tc.format, walk, settings, QDate(2025, 1, 2));
        const QString text =
            renderPdf(document, QStringLiteral("list%1.pdf").arg(int(tc.format))).simplified();
        EXPECT_TRUE(text.contains(QString::fromLatin1(tc.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Printed: 02/01/2025")));
        EXPECT_TRUE(text.contains(QStringLiteral("Selection: All Clients")));
        EXPECT_TRUE(text.contains(QStringLiteral("Not including Terminated, Deceased")));
        // Only C1 is printed: the default selection leaves out Terry (terminated) and Brown
        // (deceased) but still scans all three.
        EXPECT_TRUE(text.contains(QStringLiteral("Number printed: 1")));
        EXPECT_TRUE(text.contains(QStringLiteral("Total Scanned: 3")));
        EXPECT_TRUE(text.contains(QStringLiteral("Status: N=Noise exposed, Q=Quiet environment")));
        EXPECT_TRUE(text.contains(QStringLiteral("O=Trainee, U=Other")));
        EXPECT_EQ(text.contains(QStringLiteral("Client Type: 1=Private 2=Workcover")),
                  tc.typeLegend);
        EXPECT_TRUE(text.contains(QStringLiteral("Zentora Audio for Ear & Co")));
        EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
        EXPECT_FALSE(text.contains(QStringLiteral("Brown")));
    }
}

TEST_F(OutputTest, AudioListPrintsTheLastTestsSlotsAsStored) {
    ClientListWalk walk(dm, BuildClientSelection({}, settings), ClientListWalk::Purpose::Report);
    ReportDocument document;
    BuildClientListReport(document, ClientListFormat::Audio, walk, settings, QDate(2025, 1, 2));
    // The row found is the text line holding "Séan", which must also carry the last test's date,
    // PER_LEFT and the value from air slot 3.
    const QString row =
        lineWith(renderPdf(document, QStringLiteral("audio.pdf")), QStringLiteral("Séan"));
    EXPECT_TRUE(row.contains(QStringLiteral("O\"Brien")));
    EXPECT_TRUE(row.contains(QStringLiteral("01/04/2024")));
    EXPECT_TRUE(row.contains(QStringLiteral("12.5")));
    EXPECT_TRUE(row.contains(QStringLiteral("25")));
}

TEST_F(OutputTest, ChosenStatusIsListedAndLeftOutOfTheNote) {
    ClientListCriteria c;
    c.option2 = ClientOption2::Status;
    // Choosing status T prints Terry. The note about excluded statuses then drops "Terminated" and
    // names only Deceased.
    c.status = QStringLiteral("T");
    ClientListWalk walk(dm, BuildClientSelection(c, settings), ClientListWalk::Purpose::Report);
    ReportDocument document;
    BuildClientListReport(document, ClientListFormat::ShortPersonal, walk, settings,
                          QDate(2025, 1, 2));
    const QString text = renderPdf(document, QStringLiteral("short.pdf")).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Client List -Short Personal data-")));
    EXPECT_TRUE(text.contains(QStringLiteral("Terry")));
    EXPECT_TRUE(text.contains(QStringLiteral("Not including Deceased")));
    EXPECT_FALSE(text.contains(QStringLiteral("Terminated,")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Selection: All Clients and Client Status=Terminated")));
    EXPECT_TRUE(text.contains(QStringLiteral("Status: N=Noise exposed, Q=Quiet environment")));
    EXPECT_TRUE(text.contains(QStringLiteral("D=Deceased, C=Casual")));
    EXPECT_TRUE(text.contains(QStringLiteral("Number printed: 1")));
}

TEST_F(OutputTest, TestListReport) {
    TestListWalk walk(dm, BuildTestSelection({}, settings), TestListWalk::Purpose::Report);
    ReportDocument document;
    BuildTestListReport(document, walk, settings, QDateTime(QDate(2025, 1, 2), QTime(9, 30)));
    const QString raw = renderPdf(document, QStringLiteral("tests.pdf"));
    const QString text = raw.simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("List Tests")));
    EXPECT_TRUE(text.contains(QStringLiteral("Printed: 02/01/2025 09:30")));
    EXPECT_TRUE(text.contains(QStringLiteral("Selection: All Tests")));
    // Only one of the three tests is printed here, while all three are scanned.
    EXPECT_TRUE(text.contains(QStringLiteral("Number printed: 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total Scanned: 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("Client Type: 1=Private")));
    const QString row = lineWith(raw, QStringLiteral("01/04/2024"));
    EXPECT_TRUE(row.contains(QStringLiteral("Mr Séan O\"Brien")));
    EXPECT_TRUE(row.contains(QStringLiteral("No")));
}

TEST_F(OutputTest, GroupAndParagraphLists) {
    auto addGroup = [this](const QString& name, int tag) {
        auto& t = dm.TableGroup;
        t.append();
        t.setText(QStringLiteral("GROUP"), name);
        t.setText(QStringLiteral("COMMENT"), name + QStringLiteral(" crew"));
        t.setText(QStringLiteral("ACTIVE"), QStringLiteral("Y"));
        t.setNumber(QStringLiteral("TAG"), tag);
        t.post();
    };
    addGroup(QStringLiteral("MINE"), 3);
    addGroup(QStringLiteral("OFFICE"), 5);
    {
        ReportDocument document;
        // The tag 3 selection keeps MINE and leaves out OFFICE, which has tag 5.
        BuildGroupListReport(document, dm, BuildGroupSelection({true, 3}, settings), settings,
                             QDate(2025, 1, 2));
        const QString text = renderPdf(document, QStringLiteral("groups.pdf")).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Group Listing")));
        EXPECT_TRUE(text.contains(QStringLiteral("Selection: Tag=Angry")));
        EXPECT_TRUE(text.contains(QStringLiteral("MINE crew")));
        EXPECT_FALSE(text.contains(QStringLiteral("OFFICE")));
        EXPECT_TRUE(text.contains(QStringLiteral("Number printed: 1")));
    }
    {
        ReportDocument document;
        // No group has tag 9, so the report still renders but counts zero.
        BuildGroupListReport(document, dm, BuildGroupSelection({true, 9}, settings), settings,
                             QDate(2025, 1, 2));
        const QString text = renderPdf(document, QStringLiteral("nogroups.pdf")).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Number printed: 0")));
    }

    auto addParagraph = [this](const QString& title, const QString& test, const QString& category,
                               const QDate& updated) {
        auto& t = dm.TableComment;
        t.append();
        t.setText(QStringLiteral("TITLE"), title);
        t.setText(QStringLiteral("TEST"), test);
        t.setText(QStringLiteral("CATEGORY"), category);
        t.setDate(QStringLiteral("UPDATED"), updated);
        t.setMemoBytes(QStringLiteral("PARAGRAPH"),
                       "{\\rtf1\\ansi Text of " + title.toLatin1() + "\\par}");
        t.post();
    };
    addParagraph(QStringLiteral("Type A curve"), QStringLiteral("TYMP"), QStringLiteral("Mild"),
                 QDate(2024, 2, 1));
    addParagraph(QStringLiteral("Flat curve"), QStringLiteral("TYMP"), QStringLiteral("Severe"),
                 QDate(2024, 2, 1));
    addParagraph(QStringLiteral("Mild loss"), QStringLiteral("TEST"), QStringLiteral("Mild"),
                 QDate(2023, 2, 1));
    ParagraphListCriteria c;
    c.type = ParagraphTestType::Tymp;
    c.category = ParagraphCategory::Mild;
    settings.ListFont = QStringLiteral("DejaVu Sans Mono");
    settings.ReportFont = QStringLiteral("DejaVu Serif");
    {
        ReportDocument groups;
        // This report is built after ListFont and ReportFont are set, so it shows the group list
        // taking the List font.
        BuildGroupListReport(groups, dm, BuildGroupSelection({false, 0}, settings), settings,
                             QDate(2025, 1, 2));
        EXPECT_EQ(groups.page().fontFamily, QStringLiteral("DejaVu Sans Mono"));
    }
    // Only "Type A curve" is both TYMP and Mild. withText decides whether the memo's RTF text
    // "Text of Type A curve" is printed under the title.
    for (bool withText : {false, true}) {
        SCOPED_TRACE(withText);
        ReportDocument document;
        BuildParagraphListReport(document, dm, BuildParagraphSelection(c, settings), withText,
                                 settings, QDate(2025, 1, 2));
        // The paragraph lists print in the Report font, the other lists in the List font.
        EXPECT_EQ(document.page().fontFamily, QStringLiteral("DejaVu Serif"));
        const QString text =
            renderPdf(document, QStringLiteral("par%1.pdf").arg(withText)).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Paragraphs Listing")));
        EXPECT_TRUE(text.contains(QStringLiteral("Selection: Tympanometry and category = Mild")));
        EXPECT_TRUE(text.contains(QStringLiteral("Type A curve")));
        EXPECT_FALSE(text.contains(QStringLiteral("Flat curve")));
        EXPECT_TRUE(text.contains(QStringLiteral("Number listed: 1")));
        EXPECT_EQ(text.contains(QStringLiteral("Text of Type A curve")), withText);
        EXPECT_TRUE(text.contains(QStringLiteral("Printed: 02/01/2025")));
    }
}

} // namespace
