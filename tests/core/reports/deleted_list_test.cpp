// The deleted-record list from real tables, rendered to PDF and read back with pdftotext.
#include "core/reports/deleted_list.h"
#include "core/reports/report_pdf.h"

#include "tests/core/data/data_fixture.h"
#include "tests/core/reports/pdf_reading.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// The D/M/Y format is applied before the tables open, so dates in the collected lines and in the
// PDF print as day/month/year.
struct DeletedWorld : DataFolderFixture {
    DeletedWorld() {
        settings.DateFormat = QStringLiteral("D/M/Y");
        ApplyDateFormat(settings);
        dm.mOpenDbf();
    }
    // The row is marked deleted before post, so it is stored already marked; the returned number
    // is the posted row's record number.
    quint32 add(DataTable& table, std::initializer_list<std::pair<QString, QString>> values,
                bool deleted) {
        table.append();
        for (const auto& [field, value] : values)
            table.setText(field, value);
        if (deleted)
            table.deleteRecord();
        table.post();
        return table.recNo();
    }
    // Collects the deleted rows from the live tables, builds the report with a fixed print date,
    // writes it into the fixture folder and returns the PDF's text.
    QString render(const QString& name) {
        ReportDocument document;
        BuildDeletedRecordReport(document, CollectDeletedRecords(dm, settings), settings,
                                 QDate(2024, 6, 3));
        const QString path = folder() + u'/' + name;
        EXPECT_TRUE(WriteReportPdf(document, path, {}).ok());
        return reporttest::pdfText(path);
    }

    // dm is built from the base fixture's settings and prompter, which as base members exist
    // before it.
    TDM dm{settings, prompter};
};

} // namespace

TEST(DeletedList, EveryTableInTheListOrderWithTheTestsClientNamed) {
    DeletedWorld w;
    DataTable& tests = w.dm.TableTest;
    w.add(w.dm.TableClient, {{cf::ID, "KEE00001"}, {cf::SURNAME, "KEEP"}, {cf::NAME, "KIM"}},
          false);
    w.add(w.dm.TableClient, {{cf::ID, "GON00002"}, {cf::SURNAME, "GONE"}, {cf::NAME, "GIL"}}, true);
    // This deleted test's ID matches the kept client, so its line is named after that client, with
    // the test date and the air text padded to 66.
    tests.append();
    tests.setText(tf::ID, QStringLiteral("KEE00001"));
    tests.setDate(tf::DATETEST, QDate(2023, 2, 1));
    tests.setText(tf::AIR, QStringLiteral(" 10 15 20"));
    tests.deleteRecord();
    tests.post();
    // A deleted test whose client row no longer exists.
    tests.append();
    tests.setText(tf::ID, QStringLiteral("NOB00009"));
    tests.setDate(tf::DATETEST, QDate(2022, 3, 4));
    tests.deleteRecord();
    tests.post();
    // A kept test, like the kept group below, must not appear in the list.
    w.add(tests, {{tf::ID, "KEE00001"}}, false);
    w.add(w.dm.TableComment, {{fields::comment::TITLE, "OLD PARAGRAPH"}}, true);
    w.add(w.dm.TableGroup, {{fields::group::GROUP, "NIGHTS"}}, true);
    w.add(w.dm.TableGroup, {{fields::group::GROUP, "DAYS"}}, false);
    w.add(w.dm.TableTester, {{fields::tester::NAME, "PAT"}}, true);
    w.add(w.dm.TableMake, {{fields::make::MAKE, "AD229"}}, true);
    w.add(w.dm.TableRecall, {{fields::recall::REASON, "ANNUAL"}}, true);
    w.add(w.dm.TableSite, {{fields::site::SITE, "BONDI"}}, true);
    // Tag and position are set before collecting, so the checks after can show that
    // CollectDeletedRecords puts them back.
    w.dm.TableClient.setActiveTag(tags::client::NAME);
    w.dm.TableClient.goTo(1);

    const std::vector<DeletedRecordLine> lines = CollectDeletedRecords(w.dm, w.settings);
    // Lines run in table order: client, tests, comment, group, tester, audiometer, recall reason,
    // site; the orphan test gets an empty name and 66 blanks for its air text.
    const std::vector<DeletedRecordLine> expected = {
        {QStringLiteral("Client"), {QStringLiteral("GONE"), QStringLiteral("GIL")}},
        {QStringLiteral("Test"),
         {QStringLiteral("KIM KEEP"), QStringLiteral("01/02/2023"),
          QStringLiteral(" 10 15 20").leftJustified(66)}},
        {QStringLiteral("Test"), {QString(), QStringLiteral("04/03/2022"), QString(66, u' ')}},
        {QStringLiteral("Comment"), {QStringLiteral("OLD PARAGRAPH")}},
        {QStringLiteral("Group"), {QStringLiteral("NIGHTS")}},
        {QStringLiteral("Tester"), {QStringLiteral("PAT")}},
        {QStringLiteral("Audiometer"), {QStringLiteral("AD229")}},
        {QStringLiteral("Recall reason"), {QStringLiteral("ANNUAL")}},
        {QStringLiteral("Site"), {QStringLiteral("BONDI")}},
    };
    EXPECT_EQ(lines, expected);
    // The tables are left where they stood.
    EXPECT_EQ(w.dm.TableClient.recNo(), 1u);
    EXPECT_EQ(w.dm.TableClient.activeTag(), tags::client::NAME);

    // pdftotext spaces words by their position: compare with single blanks.
    const QString text =
        w.render(QStringLiteral("deleted.pdf"))
            .replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
    // An empty text would make every contains check below meaningless, so the test stops here.
    ASSERT_FALSE(text.isEmpty());
    using reporttest::lineWith;
    EXPECT_TRUE(text.contains(QStringLiteral("Printed: 03/06/2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("List of Deleted Records")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("GONE")).contains(QStringLiteral("Client")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("KIM KEEP")).contains(QStringLiteral("01/02/2023")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("04/03/2022")).contains(QStringLiteral("Test")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("NIGHTS")).contains(QStringLiteral("Group")));
    // The group that was not deleted must not print.
    EXPECT_FALSE(text.contains(QStringLiteral("DAYS")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("ANNUAL")).contains(QStringLiteral("Recall reason")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Page 1")).contains(QStringLiteral("Zentora")));
    // Bands in the list's order.
    EXPECT_LT(text.indexOf(QStringLiteral("GONE")), text.indexOf(QStringLiteral("KIM KEEP")));
    EXPECT_LT(text.indexOf(QStringLiteral("OLD PARAGRAPH")),
              text.indexOf(QStringLiteral("NIGHTS")));
    EXPECT_LT(text.indexOf(QStringLiteral("AD229")), text.indexOf(QStringLiteral("BONDI")));
}

TEST(DeletedList, NothingMarkedPrintsOnlyTitleHeaderAndFooter) {
    DeletedWorld w;
    w.add(w.dm.TableClient, {{cf::SURNAME, "KEEP"}}, false);
    EXPECT_TRUE(CollectDeletedRecords(w.dm, w.settings).empty());
    const QString text = w.render(QStringLiteral("none.pdf"));
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    // With no deleted rows the only non-blank lines are the title, the print date and the page
    // footer, in that order.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("List of Deleted Records")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Printed: 03/06/2024")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Page 1")));
}
