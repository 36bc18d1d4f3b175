/*
 * Gathers every deleted row of the client, test and lookup tables into lines of a kind plus up to
 * three texts, and prints them as a one-line-per-record list. Each table is walked by physical
 * record number through EveryRow, which puts the cursor back. A deleted test is named by its
 * client through one extra pass over the clients. The report's detail band reads the lines through
 * a shared vector and an index that detailRecord sets before each row is drawn.
 */
#include "core/reports/deleted_list.h"

#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/reports/list_reports.h"
#include "core/reports/report_common.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace zentora {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

constexpr double kLineMm = 5;

QString Trimmed(const DataTable& table, const QString& field) {
    return table.text(field).trimmed();
}

// Visits every row of a table in record order, whatever its tag, scope or filter, and puts it
// back on the row it stood on.
template <typename Visit> void EveryRow(DataTable& table, Visit&& visit) {
    // A closed table adds nothing.
    if (!table.isOpen())
        return;
    const quint32 remembered = table.recNo();
    // Returns to the remembered row if it is still in range, otherwise to the first; a DataError
    // while restoring is swallowed so the scope exit does not throw.
    const ScopeExit restore([&table, remembered] {
        try {
            if (remembered >= 1 && remembered <= table.recordCount())
                table.goTo(remembered);
            else
                table.first();
        } catch (const DataError&) {
        }
    });
    const quint32 count = table.recordCount();
    // Goes by record number from 1 to the record count, so the active tag, scope and filter do not
    // change what is visited.
    for (quint32 recno = 1; recno <= count; ++recno) {
        table.goTo(recno);
        visit(table);
    }
}

void AddMarked(std::vector<DeletedRecordLine>& lines, DataTable& table, const char* kind,
               const QString& field) {
    EveryRow(table, [&](const DataTable& t) {
        if (t.isDeleted())
            lines.push_back({QString::fromLatin1(kind), {Trimmed(t, field)}});
    });
}

QString ClientName(const DataTable& clients) {
    // The outer trim keeps a missing first name or surname from leaving a stray space.
    return (Trimmed(clients, cf::NAME) + u' ' + Trimmed(clients, cf::SURNAME)).trimmed();
}

} // namespace

std::vector<DeletedRecordLine> CollectDeletedRecords(TDM& dm, const Settings& settings) {
    std::vector<DeletedRecordLine> lines;
    EveryRow(dm.TableClient, [&](const DataTable& t) {
        // Clients give two texts, surname then name.
        if (t.isDeleted())
            lines.push_back(
                {QStringLiteral("Client"), {Trimmed(t, cf::SURNAME), Trimmed(t, cf::NAME)}});
    });

    struct DeletedTest {
        QString id;
        QString date;
        QString air;
    };
    std::vector<DeletedTest> tests;
    EveryRow(dm.TableTest, [&](const DataTable& t) {
        if (t.isDeleted())
            tests.push_back({Trimmed(t, tf::ID), ShortDateText(settings, t.date(tf::DATETEST)),
                             t.text(tf::AIR)});
    });
    // One walk over the clients names the clients of every deleted test.
    QSet<QString> wanted;
    // Tests with an empty ID are not looked up; their lines get an empty name.
    for (const DeletedTest& test : tests)
        if (!test.id.isEmpty())
            wanted.insert(test.id);
    QHash<QString, QString> names;
    if (!wanted.isEmpty())
        EveryRow(dm.TableClient, [&](const DataTable& t) {
            const QString id = Trimmed(t, cf::ID);
            // With duplicate client IDs, the first record in record order gives the name.
            if (wanted.contains(id) && !names.contains(id))
                names.insert(id, ClientName(t));
        });
    for (const DeletedTest& test : tests)
        lines.push_back({QStringLiteral("Test"), {names.value(test.id), test.date, test.air}});

    AddMarked(lines, dm.TableComment, "Comment", fields::comment::TITLE);
    AddMarked(lines, dm.TableGroup, "Group", fields::group::GROUP);
    AddMarked(lines, dm.TableTester, "Tester", fields::tester::NAME);
    AddMarked(lines, dm.TableMake, "Audiometer", fields::make::MAKE);
    AddMarked(lines, dm.TableRecall, "Recall reason", fields::recall::REASON);
    AddMarked(lines, dm.TableSite, "Site", fields::site::SITE);
    return lines;
}

void BuildDeletedRecordReport(ReportDocument& document, std::vector<DeletedRecordLine> lines,
                              const Settings& settings, const QDate& printDate) {
    ReportForm& form = document.add(QStringLiteral("TFrmClQDel"));
    const PageSettings page = ListPageSettings(settings, QPageLayout::Portrait);
    form.page = page;
    form.beforePrint = [page](ReportForm& f) { f.page = page; };
    const QString printed = QStringLiteral("Printed:  ") + ReportDateText(settings, printDate);
    const QString credit = QStringLiteral("Zentora");

    form.addBand(BandKind::Title, 8, [printed](ReportCanvas& c) {
        c.text(QRectF(0, 1, c.width(), kLineMm), printed, c.font(9));
    });
    form.addBand(BandKind::PageHeader, 10, [](ReportCanvas& c) {
        c.text(QRectF(0, 0, c.width(), 7), QStringLiteral("List of Deleted Records"),
               c.font(12, true), Qt::AlignCenter);
        c.line(0, 8.5, c.width(), 8.5);
    });

    // The lines are moved into a shared vector, so both lambdas reach the same data after this
    // function returns.
    const auto shared = std::make_shared<std::vector<DeletedRecordLine>>(std::move(lines));
    const auto at = std::make_shared<std::size_t>(0);
    // The report asks for index 0, 1, … and stops at the first false, so there is one detail row
    // per line.
    form.detailRecord = [shared, at](int index) {
        *at = std::size_t(index);
        return *at < shared->size();
    };
    form.addBand(BandKind::Detail, kLineMm, [shared, at](ReportCanvas& c) {
        // Draws nothing when the index is past the end.
        if (*at >= shared->size())
            return;
        const DeletedRecordLine& line = (*shared)[*at];
        const QFont font = c.font(8);
        c.text(QRectF(0, 0, 28, kLineMm), line.kind, font);
        // Name, then date, then the air thresholds of a test; one wide text otherwise.
        static constexpr double kColumns[] = {28, 88, 112};
        for (qsizetype i = 0; i < line.texts.size() && i < 3; ++i) {
            const double left = kColumns[i];
            // The last text shown runs to the page width: a client line puts the surname at 28–88
            // mm and the name from 88 mm to the edge. Only the third text uses the 7-point fixed
            // font, and texts after the third are not printed.
            const double right = i + 1 < line.texts.size() && i < 2 ? kColumns[i + 1] : c.width();
            c.text(QRectF(left, 0, right - left - 1, kLineMm), line.texts[i],
                   i == 2 ? c.font(QStringLiteral("Courier New"), 7) : font);
        }
    });

    form.addBand(BandKind::PageFooter, 7, [credit](ReportCanvas& c) {
        const QFont small = c.font(8);
        c.line(0, 0.5, c.width(), 0.5);
        c.text(QRectF(0, 1.5, 20, 4.5), QString::number(c.pageNumber()), small);
        c.text(QRectF(c.width() / 2 - 30, 1.5, 60, 4.5), credit, small, Qt::AlignCenter);
        c.text(QRectF(c.width() - 40, 1.5, 40, 4.5),
               QStringLiteral("Page  ") + QString::number(c.pageNumber()), small,
               Qt::AlignRight | Qt::AlignVCenter);
    });
}

} // namespace zentora
