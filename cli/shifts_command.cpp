/*
 * Lists the threshold-shift findings of a data folder as JSON or CSV on standard output, and can
 * also print them to a PDF. The folder must hold Z_TEST.DBF and pass recovery first, and the dates
 * and the rule name are checked before any work. Shifts are then evaluated, all of them with
 * --evaluate or otherwise only tests without current results, so the collected report is complete.
 * The PDF is written before anything goes to standard output. A DataError from any of these steps
 * ends the command with status 1.
 */
#include "cli/command.h"
#include "cli/headless_app.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/data/data_folder.h"
#include "core/reports/report_pdf.h"
#include "core/reports/shift_report.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <memory>
#include <ostream>

namespace zentoractl {

namespace {

using namespace zentora;

const char* const kUsage =
    "shifts DIR [--from DATE] [--to DATE] [--rule NAME] [--group G] [--site S] "
    "[--format json|csv] [--pdf OUT.pdf] [--evaluate]";

int fail(const Invocation& inv, const QString& message) {
    inv.err << "zentoractl shifts: " << message.toStdString() << '\n';
    return 1;
}

// 2024-03-05 or 05/03/2024.
QDate parseDate(const std::string& text) {
    // ISO is tried first, so 2024-03-05 is read that way, and 05/03/2024 is 5 March 2024. A text
    // that neither form reads gives an invalid date, which the caller reports.
    const QString t = QString::fromStdString(text).trimmed();
    QDate date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return date;
}

QString isoDate(const QDate& date) {
    // An invalid or absent date becomes an empty text, so JSON gets "" and CSV an empty cell.
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// One field of a comma-separated line: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // Quotes inside are doubled: a"b becomes "a""b".
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QStringList shiftCells(const QString& shifts) {
    QStringList cells;
    // The shift text holds three characters per frequency, so frequency 2 is characters 6 to 8. A
    // cell equal to kNoResult becomes empty, so there is always one cell per frequency.
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        const QString cell = shifts.mid(3 * f, 3).trimmed();
        cells << (cell == kNoResult ? QString() : cell);
    }
    return cells;
}

QJsonObject rowJson(const ShiftReportRow& r) {
    QJsonObject shifts;
    const QStringList cells = shiftCells(r.shifts);
    for (int f = 0; f < kEarFrequencyCount; ++f)
        if (!cells[f].isEmpty())
            shifts.insert(QString::number(kFrequencyHz[std::size_t(f)]), cells[f].toInt());
    return {{QStringLiteral("client"), r.clientId},
            {QStringLiteral("surname"), r.surname},
            {QStringLiteral("name"), r.name},
            {QStringLiteral("group"), r.group},
            {QStringLiteral("site"), r.site},
            {QStringLiteral("rule"), r.rule},
            {QStringLiteral("ear"), EarName(r.ear).toLower()},
            {QStringLiteral("test_date"), isoDate(r.test.date)},
            {QStringLiteral("test_sequence"), r.test.sequence},
            {QStringLiteral("reference_date"), isoDate(r.referenceDate)},
            {QStringLiteral("finding"), r.finding},
            {QStringLiteral("age_corrected"), r.ageCorrected},
            {QStringLiteral("shifts"), shifts}};
}

void printJson(std::ostream& out, const ShiftReportData& data) {
    QJsonArray rows;
    for (const auto& r : data.rows)
        rows.append(rowJson(r));
    QJsonArray summary;
    for (const auto& s : data.summary)
        summary.append(QJsonObject{{QStringLiteral("rule"), s.rule},
                                   {QStringLiteral("caption"), s.caption},
                                   {QStringLiteral("shifts"), s.shifts},
                                   {QStringLiteral("clients"), s.clients},
                                   {QStringLiteral("cannot_evaluate"), s.cannotEvaluate}});
    out << QJsonDocument(
               QJsonObject{{QStringLiteral("rows"), rows}, {QStringLiteral("summary"), summary}})
               .toJson(QJsonDocument::Compact)
               .toStdString()
        << '\n';
}

void printCsv(std::ostream& out, const ShiftReportData& data) {
    QStringList header{QStringLiteral("client"),        QStringLiteral("surname"),
                       QStringLiteral("name"),          QStringLiteral("group"),
                       QStringLiteral("site"),          QStringLiteral("rule"),
                       QStringLiteral("ear"),           QStringLiteral("test_date"),
                       QStringLiteral("test_sequence"), QStringLiteral("reference_date"),
                       QStringLiteral("finding"),       QStringLiteral("age_corrected")};
    // Twelve fixed columns come first, then one shift column per frequency; the header names hold
    // no commas, so they are not quoted.
    for (int hz : kFrequencyHz)
        header << QStringLiteral("shift_%1").arg(hz);
    // Lines end in CR LF.
    out << header.join(u',').toStdString() << "\r\n";
    for (const auto& r : data.rows) {
        QStringList cells{r.clientId,
                          r.surname,
                          r.name,
                          r.group,
                          r.site,
                          r.rule,
                          EarName(r.ear).toLower(),
                          isoDate(r.test.date),
                          QString::number(r.test.sequence),
                          isoDate(r.referenceDate),
                          r.finding,
                          r.ageCorrected ? QStringLiteral("Y") : QStringLiteral("N")};
        // The shift cells follow the fixed ones in the header's order, and each cell is quoted
        // only where csvField needs it.
        cells << shiftCells(r.shifts);
        for (QString& c : cells)
            c = csvField(c);
        out << cells.join(u',').toStdString() << "\r\n";
    }
}

QString resolveFile(const QString& folder, const QString& name) {
    return ResolveDataFile(folder, name);
}

// The settings as the folder holds them, read without writing anything.
void loadSettings(Settings& settings, const QString& folder) {
    InitSettingsDefaults(settings, folder);
    settings.ComputerName = QSysInfo::machineHostName();
    BuildSettingsPaths(settings);
    LoadWorkstationSettings(settings,
                            resolveFile(folder, WorkstationFileName(settings.ComputerName)));
    LoadSystemSettings(settings, resolveFile(folder, SystemFileName()));
    ApplyDateFormat(settings);
}

} // namespace

int runShifts(const Invocation& inv) {
    std::vector<std::string> args = inv.args;
    // json is the format when --format is not given.
    std::string from, to, rule, group, site, format = "json", pdf;
    const bool haveFrom = takeOption(args, "--from", from);
    const bool haveTo = takeOption(args, "--to", to);
    takeOption(args, "--rule", rule);
    takeOption(args, "--group", group);
    takeOption(args, "--site", site);
    takeOption(args, "--format", format);
    const bool havePdf = takeOption(args, "--pdf", pdf);
    const bool evaluate = takeFlag(args, "--evaluate");
    // After all options are taken only the folder may remain, and the format must be one of the
    // two.
    if (args.size() != 1 || (format != "json" && format != "csv"))
        return usageError(inv, kUsage);
    const QString folder = QDir(QString::fromStdString(args[0])).absolutePath();
    // A folder without Z_TEST.DBF is refused before recovery touches it.
    if (!QFileInfo::exists(ResolveDataFile(folder, QStringLiteral("Z_TEST.DBF"))))
        return fail(inv, QStringLiteral("%1 is not a data folder").arg(folder));
    bool blocked = false;
    // When blocked is set, the returned text is the reason to stop; otherwise a non-empty text is
    // only reported and the command goes on.
    const QString recovered = RecoverDataFolder(folder, &blocked);
    if (blocked)
        return fail(inv, recovered);
    if (!recovered.isEmpty())
        inv.err << "zentoractl: " << recovered.toStdString() << '\n';

    ShiftReportSelection selection;
    selection.from = haveFrom ? parseDate(from) : QDate();
    selection.to = haveTo ? parseDate(to) : QDate();
    // Only dates that were given are checked; an absent bound stays a null date.
    if ((haveFrom && !selection.from.isValid()) || (haveTo && !selection.to.isValid()))
        return fail(inv, QStringLiteral("dates are written 2024-03-05 or 05/03/2024"));
    // The rule is trimmed; group and site pass as given.
    selection.rule = QString::fromStdString(rule).trimmed();
    selection.group = QString::fromStdString(group);
    selection.site = QString::fromStdString(site);

    try {
        if (!selection.rule.isEmpty()) {
            QStringList names;
            bool known = false;
            // Rule names are matched without regard to case, and every name is gathered so an
            // unknown rule can be answered with the list.
            for (const ShiftRule& r : ReadShiftRules(folder)) {
                names << r.name;
                known = known || r.name.compare(selection.rule, Qt::CaseInsensitive) == 0;
            }
            if (!known)
                return fail(inv, QStringLiteral("no rule %1 (the rules are %2)")
                                     .arg(selection.rule, names.join(QStringLiteral(", "))));
        }
        if (evaluate) {
            // Both evaluations use today's date and report on stderr, keeping stdout for the data.
            const ShiftPassSummary pass = EvaluateAllShifts(folder, today());
            inv.err << "evaluated " << pass.tests << " tests of " << pass.clients << " clients\n";
        } else if (const ShiftCoverage missing = EvaluateMissingShifts(folder, today());
                   missing.testsLacking > 0) {
            // A report without them would list too few shifts without a word.
            inv.err << "evaluated " << missing.testsLacking << " tests of "
                    << missing.clientsLacking << " clients that had no current results\n";
        }
        const ShiftReportData data = CollectShiftReport(folder, selection);
        // The PDF gets its own HeadlessApp and a local Settings read from the folder, not the
        // shared one; if printing fails, nothing goes to stdout.
        if (havePdf) {
            HeadlessApp app;
            Settings settings;
            loadSettings(settings, folder);
            PdfOptions options;
            options.title = QStringLiteral("Threshold Shift Report");
            PdfFileDestination destination(QString::fromStdString(pdf), options);
            const ReportOutcome outcome = PrintShiftReport(data, settings, destination);
            if (!outcome.ok())
                return fail(inv, outcome.message);
        }
        if (format == "csv")
            printCsv(inv.out, data);
        else
            printJson(inv.out, data);
    } catch (const DataError& e) {
        return fail(inv, e.message());
    }
    return 0;
}

} // namespace zentoractl
