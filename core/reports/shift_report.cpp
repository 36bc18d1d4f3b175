/*
 * Turns stored threshold-shift results into a printable report and into the audiogram report's
 * shift lines. CollectShiftReport reads the rules, the client table and the stored results of a
 * folder and reduces them to one row per shifted ear plus one total per rule. BuildShiftReport
 * lays that ShiftReportData out as bands of a ReportForm, and PrintShiftReport builds and delivers
 * it in one step. The band callbacks hold references to the data and the settings, so both must
 * live until the document has been delivered. ShiftParagraphsFor stands apart: it reads one test's
 * results, retrying while the result table cannot be read.
 */
#include "core/reports/shift_report.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/data/data_table.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <map>
#include <memory>

namespace zentora {

namespace {

// The client fields the report prints or filters on, copied out of the client table by ID.
struct ClientFacts {
    QString surname;
    QString name;
    QString group;
    QString site;
};

// Reads every non-deleted client of the folder's client table into a map keyed by the trimmed
// client ID, with each field trimmed too. A later record with the same ID replaces an earlier one,
// since QHash::insert overwrites.
QHash<QString, ClientFacts> readClients(const QString& folder) {
    namespace cf = fields::client;
    DataTable clients(TableId::Client, QStringLiteral("shift report clients"));
    clients.setFolder(folder);
    clients.open();
    QHash<QString, ClientFacts> out;
    for (clients.first(); !clients.eof(); clients.next()) {
        if (clients.isDeleted())
            continue;
        out.insert(clients.text(cf::ID).trimmed(),
                   {clients.text(cf::SURNAME).trimmed(), clients.text(cf::NAME).trimmed(),
                    clients.text(cf::GROUP).trimmed(), clients.text(cf::SITE).trimmed()});
    }
    return out;
}

// Filters compare trimmed text without regard to case, so " North" matches "north".
bool sameText(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The heading line for the selection, for example "Tests from <from> to <to>, group A, rule R". A
// missing date bound changes the wording, and no bounds at all gives "All tests". Blank group,
// site or rule parts are left out.
QString selectionText(const ShiftReportSelection& s, const Settings& settings) {
    QStringList parts;
    if (s.from.isValid() && s.to.isValid())
        parts << QStringLiteral("Tests from %1 to %2")
                     .arg(ReportDateText(settings, s.from), ReportDateText(settings, s.to));
    else if (s.from.isValid())
        parts << QStringLiteral("Tests from %1").arg(ReportDateText(settings, s.from));
    else if (s.to.isValid())
        parts << QStringLiteral("Tests up to %1").arg(ReportDateText(settings, s.to));
    else
        parts << QStringLiteral("All tests");
    if (!s.group.trimmed().isEmpty())
        parts << QStringLiteral("group ") + s.group.trimmed();
    if (!s.site.trimmed().isEmpty())
        parts << QStringLiteral("site ") + s.site.trimmed();
    if (!s.rule.trimmed().isEmpty())
        parts << QStringLiteral("rule ") + s.rule.trimmed();
    return parts.join(QStringLiteral(", "));
}

// The shifts at 500 to 6000 Hz as the report prints them beneath a row.
QString shiftsLine(const QString& shifts) {
    QStringList parts;
    // Walks the frequency indices from 500 to 6000 Hz and skips 750 Hz. Each index picks the
    // 3-character cell at offset 3*f in the shift string.
    for (int f = F500; f <= F6000; ++f) {
        if (f == F750)
            continue;
        const QString cell = shifts.mid(3 * f, 3).trimmed();
        const int hz = kFrequencyHz[std::size_t(f)];
        // Frequencies under 1000 Hz print as they are, the rest in kHz with a k: 500 gives "500",
        // 1500 gives "1.5k" and 2000 gives "2k". A blank cell or kNoResult prints "-".
        parts << QStringLiteral("%1 %2")
                     .arg(hz < 1000 ? QString::number(hz) : QString::number(hz / 1000.0) + u'k')
                     .arg(cell.isEmpty() || cell == kNoResult ? QStringLiteral("-") : cell);
    }
    return QStringLiteral("Shifts (dB): ") + parts.join(QStringLiteral("   "));
}

} // namespace

QString EarName(Ear ear) {
    return ear == Ear::Left ? QStringLiteral("Left") : QStringLiteral("Right");
}

ShiftParagraphs ShiftParagraphsFor(const QString& folder, const TestKey& test, int waitMs) {
    ShiftParagraphs out;
    // With no shift result file in the folder, returns no lines and no problem without opening any
    // table.
    if (!QFileInfo::exists(ResolveDataFile(folder, TableSpecFor(TableId::Shift).fileName)))
        return out;
    QElapsedTimer waited;
    waited.start();
    // Each pass rereads the rules and results from scratch. A DataError restarts the pass after a
    // 100 ms pause until waitMs has elapsed: the default 3000 ms allows about thirty attempts, and
    // 0 reports the problem after one failed attempt. Other exceptions leave the function.
    for (;;) {
        try {
            QHash<QString, QString> captions;
            // Captions are keyed by the upper-case rule name, so a result's rule matches whatever
            // its case. A rule missing from the list shows its own name.
            for (const ShiftRule& r : ReadShiftRules(folder))
                captions.insert(r.name.toUpper(), r.caption);
            // Cleared on every pass so that lines from a pass that failed part way are not kept.
            out.lines.clear();
            for (const StoredShift& result : ShiftsOfTest(folder, test))
                for (Ear ear : {Ear::Left, Ear::Right}) {
                    const QString line = ShiftParagraph(
                        result, ear, captions.value(result.rule.toUpper(), result.rule));
                    // ShiftParagraph gives an empty string for an ear with nothing to say, and
                    // such ears add no line.
                    if (!line.isEmpty())
                        out.lines << line;
                }
            return out;
        } catch (const DataError& e) {
            if (waited.elapsed() >= waitMs) {
                // The report still prints, and says what it lacks.
                out.lines.clear();
                out.problem = QStringLiteral("The threshold shift findings could not be read (%1).")
                                  .arg(e.message());
                return out;
            }
        }
        QThread::msleep(100);
    }
}

// Only an inverted date range is refused. Open-ended ranges pass, and from == to selects a single
// day.
QString ShiftSelectionProblem(const ShiftReportSelection& selection) {
    if (selection.from.isValid() && selection.to.isValid() && selection.from > selection.to)
        return QStringLiteral("The From date is after the To date.");
    return {};
}

// Builds rows and totals in one pass over the stored results. Rules in use that match the rule
// filter get a zero total up front, so they appear in the summary even when nothing was found.
// Results of any other rule add a total the first time that rule is seen. Group and site are
// filtered here against the client's facts, because the query carries only the dates and the rule.
ShiftReportData CollectShiftReport(const QString& folder, const ShiftReportSelection& selection) {
    const std::vector<ShiftRule> rules = ReadShiftRules(folder);
    QHash<QString, QString> captions;
    for (const ShiftRule& r : rules)
        captions.insert(r.name.toUpper(), r.caption);
    const QHash<QString, ClientFacts> clients = readClients(folder);

    ShiftQuery query;
    query.from = selection.from;
    query.to = selection.to;
    query.rule = selection.rule.trimmed();
    // With shiftsOnly off, the loop also sees ears whose verdict is not Shift, and it needs those
    // to count the ears that could not be evaluated.
    query.shiftsOnly = false;

    ShiftReportData data;
    // std::map keeps the totals in order of the upper-case rule name, and that is the order of the
    // printed summary.
    std::map<QString, ShiftRuleSummary> summaries; // by rule name
    // Distinct client IDs per rule. A client shifted in both ears, or in several tests, adds two
    // or more shifts but only one client.
    std::map<QString, QSet<QString>> clientsWithShift;
    for (const ShiftRule& r : rules)
        if (r.inUse && (query.rule.isEmpty() || sameText(r.name, query.rule)))
            summaries[r.name.toUpper()] = {r.name, r.caption, 0, 0, 0};

    for (const StoredShift& result : ReadShifts(folder, query)) {
        // A result whose client is not in the table gets empty facts. It then fails any group or
        // site filter, and with no filter it prints with a blank name.
        const ClientFacts facts = clients.value(result.test.clientId);
        if (!selection.group.trimmed().isEmpty() && !sameText(facts.group, selection.group))
            continue;
        if (!selection.site.trimmed().isEmpty() && !sameText(facts.site, selection.site))
            continue;
        const QString ruleKey = result.rule.toUpper();
        // operator[] creates an empty total for a rule not seen before. An empty rule name marks
        // such a total as new, so it is filled in with its caption.
        ShiftRuleSummary& summary = summaries[ruleKey];
        if (summary.rule.isEmpty())
            summary = {result.rule, captions.value(ruleKey, result.rule), 0, 0, 0};
        for (Ear ear : {Ear::Left, Ear::Right}) {
            const auto& e = result.ears[std::size_t(ear)];
            // Each ear is judged on its own, so one test can add a cannotEvaluate for one ear and
            // a shift for the other. Only Shift verdicts make rows.
            if (e.verdict == ShiftVerdict::CannotEvaluate)
                ++summary.cannotEvaluate;
            if (e.verdict != ShiftVerdict::Shift)
                continue;
            ++summary.shifts;
            // Keyed by the upper-case rule, so it matches the summaries key read back below.
            clientsWithShift[ruleKey].insert(result.test.clientId);
            ShiftReportRow row;
            row.clientId = result.test.clientId;
            row.surname = facts.surname;
            row.name = facts.name;
            row.group = facts.group;
            row.site = facts.site;
            row.rule = result.rule;
            row.ruleCaption = summary.caption;
            row.ear = ear;
            row.test = result.test;
            row.referenceDate = e.referenceDate;
            row.finding = e.finding;
            row.shifts = e.shifts;
            row.ageCorrected = result.ageCorrected;
            data.rows.push_back(std::move(row));
        }
    }
    // Fills in each total's client count. Indexing clientsWithShift here gives 0 for a rule with
    // no shift.
    for (auto& [key, summary] : summaries) {
        summary.clients = int(clientsWithShift[key].size());
        data.summary.push_back(summary);
    }
    data.selection = selection;
    return data;
}

void BuildShiftReport(ReportDocument& document, const ShiftReportData& data,
                      const Settings& settings, const QDate& printDate) {
    ReportForm& form = document.add(QStringLiteral("Threshold shift report"));
    // The page settings are read just before printing, so the form follows the settings in force
    // at that moment.
    form.beforePrint = [&settings](ReportForm& f) { f.page = ReportPageSettings(settings); };
    // Shared between detailRecord and the detail band: detailRecord points it at the row being
    // printed, and the band draws that row. The band dereferences it without a check, so the
    // record must be fetched before each detail band is drawn.
    auto current = std::make_shared<const ShiftReportRow*>(nullptr);

    // The column positions in this header (0, 20, 65, 76, 100, 120, 140) must match those of the
    // detail band below.
    form.addBand(BandKind::PageHeader, 24, [&settings, &data, printDate](ReportCanvas& c) {
        c.text(QRectF(0, 0, c.width(), 7), QStringLiteral("Threshold Shift Report"),
               c.font(14, true));
        c.text(QRectF(0, 7, c.width(), 5), selectionText(data.selection, settings), c.font(9));
        c.text(QRectF(c.width() - 60, 0, 60, 5),
               QStringLiteral("Printed ") + ReportDateText(settings, printDate), c.font(8),
               Qt::AlignRight | Qt::AlignVCenter);
        const QFont bold = c.font(8, true);
        const double y = 17;
        c.text(QRectF(0, y, 20, 5), QStringLiteral("Client"), bold);
        c.text(QRectF(20, y, 45, 5), QStringLiteral("Name"), bold);
        c.text(QRectF(65, y, 11, 5), QStringLiteral("Ear"), bold);
        c.text(QRectF(76, y, 24, 5), QStringLiteral("Rule"), bold);
        c.text(QRectF(100, y, 20, 5), QStringLiteral("Reference"), bold);
        c.text(QRectF(120, y, 20, 5), QStringLiteral("Test"), bold);
        c.text(QRectF(140, y, c.width() - 140, 5), QStringLiteral("Shift"), bold);
        c.line(0, y + 5.5, c.width(), y + 5.5, 0.2);
    });

    // Returns false past the last row, which ends the detail rows. With no rows, the first call
    // already returns false.
    form.detailRecord = [&data, current](int index) {
        if (index >= int(data.rows.size()))
            return false;
        *current = &data.rows[std::size_t(index)];
        return true;
    };
    form.addBand(BandKind::Detail, 10, [&settings, current](ReportCanvas& c) {
        const ShiftReportRow& r = **current;
        const QFont font = c.font(8);
        c.text(QRectF(0, 0, 20, 5), r.clientId, font);
        // Surname and name are cut to 34 characters to stay within their 45-wide column.
        c.text(QRectF(20, 0, 45, 5), (r.surname + QStringLiteral(", ") + r.name).left(34), font);
        c.text(QRectF(65, 0, 11, 5), EarName(r.ear), font);
        c.text(QRectF(76, 0, 24, 5), r.rule, font);
        c.text(QRectF(100, 0, 20, 5), ReportDateText(settings, r.referenceDate), font);
        // A repeat test on the same day shows its sequence: sequence 2 prints the date followed by
        // " (2)", while sequence 1 prints the date alone.
        c.text(QRectF(120, 0, 20, 5),
               ReportDateText(settings, r.test.date) +
                   (r.test.sequence > 1 ? QStringLiteral(" (%1)").arg(r.test.sequence) : QString()),
               font);
        c.text(QRectF(140, 0, c.width() - 140, 5),
               r.finding + (r.ageCorrected ? QStringLiteral(", age corrected") : QString()), font);
        // The second line of each 10-high detail band holds the per-frequency shifts in a smaller
        // font.
        c.text(QRectF(20, 4.5, c.width() - 20, 4.5), shiftsLine(r.shifts), c.font(7));
    });
    // A title band stands in for the detail rows, so an empty report says why it is empty.
    if (data.rows.empty())
        form.addBand(BandKind::Title, 10, [](ReportCanvas& c) {
            c.text(QRectF(0, 2, c.width(), 5), QStringLiteral("No threshold shift found."),
                   c.font(9));
        });

    // Leaves room for the rule and the heading plus 5 per rule line. Three rules give 8 + 15 = 23,
    // and the last line starts at y = 7 + 10 and ends at 22.
    const double summaryHeight = 8 + 5.0 * double(data.summary.size());
    form.addBand(BandKind::Summary, summaryHeight, [&data](ReportCanvas& c) {
        c.line(0, 1, c.width(), 1, 0.2);
        c.text(QRectF(0, 2, c.width(), 5), QStringLiteral("Summary"), c.font(9, true));
        double y = 7;
        for (const ShiftRuleSummary& s : data.summary) {
            // For example "Caption: 1 shifted ear in 1 client". The plural forms are used above
            // one and at zero.
            QString line =
                QStringLiteral("%1: %2 %3 in %4 %5")
                    .arg(s.caption)
                    .arg(s.shifts)
                    .arg(s.shifts == 1 ? QStringLiteral("shifted ear")
                                       : QStringLiteral("shifted ears"))
                    .arg(s.clients)
                    .arg(s.clients == 1 ? QStringLiteral("client") : QStringLiteral("clients"));
            if (s.cannotEvaluate > 0)
                line += QStringLiteral("; %1 could not be evaluated").arg(s.cannotEvaluate);
            c.text(QRectF(0, y, c.width(), 5), line, c.font(8));
            y += 5;
        }
    });
    form.addBand(BandKind::PageFooter, 6, [&settings](ReportCanvas& c) {
        c.text(QRectF(0, 1, c.width() - 30, 4.5), ReportCreditLine(settings), c.font(7),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic);
        c.text(QRectF(c.width() - 30, 1, 30, 4.5), QStringLiteral("Page %1").arg(c.pageNumber()),
               c.font(7), Qt::AlignRight | Qt::AlignVCenter);
    });
}

// Builds the report with today's date and delivers it. Any std::exception from building or
// delivering becomes a failed outcome carrying its message.
ReportOutcome PrintShiftReport(const ShiftReportData& data, const Settings& settings,
                               ReportDestination& destination) {
    try {
        ReportDocument document;
        BuildShiftReport(document, data, settings, today());
        return destination.deliver(document);
    } catch (const std::exception& e) {
        return ReportOutcome::failed(QString::fromStdString(e.what()));
    }
}

} // namespace zentora
