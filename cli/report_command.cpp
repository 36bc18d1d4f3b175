/*
 * Prints an audiogram, loss or report-card PDF for one client of a data folder. The client row and
 * that client's tests are read straight from Z_CLIENT.DBF and Z_TEST.DBF, narrowed through the ID
 * index tag when one fits. The settings are loaded as the folder and this host's workstation file
 * hold them, and a HeadlessApp exists before any report paints. A report that ends with a warning
 * counts as a failure. On success, a one-line JSON summary names the report, the client, the
 * absolute PDF path and, for test reports, the printed record number.
 */
#include "cli/command.h"
#include "cli/headless_app.h"

#include "core/app/settings.h"
#include "core/audiometry/test_row.h"
#include "core/data/code_page.h"
#include "core/reports/audiogram_report.h"
#include "core/reports/loss_report.h"
#include "core/reports/report_card.h"
#include "core/reports/report_pdf.h"
#include "core/reports/report_tables.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/table_index.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <cctype>
#include <memory>
#include <optional>
#include <ostream>

namespace zentoractl {

namespace {

using namespace zentora;

const char* const kUsage = "report audiogram|loss|card DIR --client ID [--test RECNO] [--double] "
                           "[--bone] --pdf OUT.pdf [--password P]";

// Finds the file whatever the case of its name on disk, so Z_CLIENT.DBF also finds z_client.dbf;
// with no match the plain path is returned, and the failure comes later, when the file is opened.
QString resolveFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

// The current record as a row of texts, dates and memos.
MemoryTestRow rowOf(const xbase::Table& table) {
    MemoryTestRow row;
    const auto& fields = table.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QString name = QString::fromStdString(fields[i].name);
        const xbase::Value value = table.fieldValue(i);
        switch (value.kind) {
        case xbase::Value::Kind::Character:
            row.setText(name, fromWindows1252(value.text));
            break;
        case xbase::Value::Kind::Numeric:
            // A number keeps both forms: the value itself, and the text with the field's decimals,
            // so 12.5 in a two-decimal field reads 12.50.
            row.setText(name, QString::number(value.number, 'f', fields[i].decimals));
            row.setNumber(name, value.number);
            break;
        case xbase::Value::Kind::Date:
        case xbase::Value::Kind::DateTime:
            // A Julian day of zero is a blank date and leaves the field unset.
            if (value.julian)
                row.setDate(name, QDate::fromJulianDay(value.julian));
            break;
        case xbase::Value::Kind::Logical:
            row.setText(name, value.logical ? QStringLiteral("T") : QStringLiteral("F"));
            break;
        case xbase::Value::Kind::Null:
            break;
        }
    }
    row.setEditing(false);
    return row;
}

// Limits the table to the rows of one client through its ID tag (a tag whose key begins with
// the ID field); false when the table has no such tag it can use, and it stays in record order.
bool scopeToClient(xbase::Table& table, const QString& id) {
    // With no index, a damaged one or no ID field, the table is left in record order.
    const auto index = table.structuralIndex();
    const int idField = table.fieldIndex("ID");
    if (!index || !index->damage().empty() || idField < 0)
        return false;
    const int position = index->tagPosition("ID");
    if (position < 0)
        return false;
    std::string expression;
    // The tag expression is compared without spaces and in capitals, so id + dtos(x) becomes
    // ID+DTOS(X) and passes the prefix test below.
    for (char c : index->tag(std::size_t(position)).expression())
        if (c != ' ')
            expression += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (expression != "ID" && expression.rfind("ID+", 0) != 0)
        return false;
    // Keys are compared at the field's full width: for a width of 8, A12 becomes A12 followed by
    // five spaces. An ID longer than the field cannot match any key.
    const std::size_t width = table.fields()[std::size_t(idField)].length;
    std::string key = toWindows1252(id);
    if (key.size() > width)
        return false;
    key.resize(width, ' ');
    try {
        index->setActiveTag(std::size_t(position));
        // The same key as both bounds keeps only the entries for this ID.
        index->setScope(key, key);
    } catch (const xbase::Error&) {
        return false; // a tag it cannot use: read the table through
    }
    return true;
}

std::optional<MemoryTestRow> readClient(const QString& folder, const QString& id) {
    xbase::Table table(resolveFile(folder, QStringLiteral("Z_CLIENT.DBF")).toStdString(),
                       {false, true});
    // The result is not needed: the loop compares each ID itself, so without a usable tag the
    // client is still found by reading the whole table.
    scopeToClient(table, id);
    const int idField = table.fieldIndex("ID");
    // With no ID field the loop does not run and the client is not found; deleted rows are passed
    // over and the first match wins.
    for (table.goTop(); !table.eof() && idField >= 0; table.skip())
        if (!table.isDeleted() && fromWindows1252(table.text(std::size_t(idField))).trimmed() == id)
            return rowOf(table);
    return std::nullopt;
}

std::vector<MemoryTestTable::Entry> readTests(const QString& folder, const QString& id) {
    xbase::Table table(resolveFile(folder, QStringLiteral("Z_TEST.DBF")).toStdString(),
                       {false, true});
    scopeToClient(table, id);
    const int idField = table.fieldIndex("ID");
    std::vector<MemoryTestTable::Entry> entries;
    // Deleted tests are kept, flagged in their entry together with their record number.
    for (table.goTop(); !table.eof(); table.skip()) {
        if (idField < 0 || fromWindows1252(table.text(std::size_t(idField))).trimmed() != id)
            continue;
        MemoryTestRow row = rowOf(table);
        row.setEditing(true);
        // The memo is read on its own, as rowOf takes none, and goes in under testfield::MEMO.
        if (const int memo = table.fieldIndex("MEMO"); memo >= 0)
            row.setText(testfield::MEMO, fromWindows1252(table.memo(std::size_t(memo))));
        row.setEditing(false);
        entries.push_back({row, table.isDeleted(), table.recordNumber()});
    }
    return entries;
}

void loadSettings(Settings& settings, const QString& folder) {
    // The host name must be set before the workstation file is looked up, because that file's name
    // is derived from it; the date format is applied last, after both files are read.
    InitSettingsDefaults(settings, folder);
    settings.ComputerName = QSysInfo::machineHostName();
    BuildSettingsPaths(settings);
    LoadWorkstationSettings(settings,
                            resolveFile(folder, WorkstationFileName(settings.ComputerName)));
    LoadSystemSettings(settings, resolveFile(folder, SystemFileName()));
    ApplyDateFormat(settings);
}

int fail(const Invocation& inv, const QString& message) {
    inv.err << "zentoractl report: " << message.toStdString() << '\n';
    return 1;
}

} // namespace

int runReport(const Invocation& invocation) {
    std::vector<std::string> args = invocation.args;
    std::string client, test, pdf, password;
    // Flags and options are taken out first, so what remains must be exactly the report kind and
    // the folder.
    const bool doubleChart = takeFlag(args, "--double");
    const bool bone = takeFlag(args, "--bone");
    const bool haveClient = takeOption(args, "--client", client);
    const bool haveTest = takeOption(args, "--test", test);
    const bool havePdf = takeOption(args, "--pdf", pdf);
    takeOption(args, "--password", password);
    if (args.size() != 2 || !haveClient || !havePdf ||
        (args[0] != "audiogram" && args[0] != "loss" && args[0] != "card"))
        return usageError(invocation, kUsage);
    const std::string kind = args[0];
    const QString folder = QString::fromStdString(args[1]);
    if (!QDir(folder).exists())
        return fail(invocation, QStringLiteral("no data folder %1").arg(folder));
    bool recnoOk = true;
    const quint32 recno = haveTest ? QString::fromStdString(test).toUInt(&recnoOk) : 0;
    // A text that is not a number and a record number of 0 are both refused.
    if (!recnoOk || (haveTest && recno == 0))
        return fail(invocation, QStringLiteral("--test needs a record number"));

    // Lives until the function returns, because the reports paint text while they run.
    HeadlessApp app;
    // The shared settings object is filled here and handed to whichever report is printed.
    Settings& settings = appSettings();
    loadSettings(settings, folder);
    const QString clientId = QString::fromStdString(client).trimmed();
    try {
        const auto clientRow = readClient(folder, clientId);
        if (!clientRow)
            return fail(invocation, QStringLiteral("no client with ID %1").arg(clientId));
        MemoryTestTable tests(readTests(folder, clientId));
        if (haveTest) {
            // The table holds only this client's rows, so a record number that belongs to another
            // client leaves it at eof.
            tests.goTo(recno);
            if (tests.eof())
                return fail(
                    invocation,
                    QStringLiteral("test %1 is not a test of client %2").arg(recno).arg(clientId));
        }
        PdfOptions options;
        options.password = QString::fromStdString(password);
        const QString out = QString::fromStdString(pdf);
        ReportOutcome outcome;
        quint32 printed = 0;
        // The card is printed from all tests and has no current one, so printed stays 0 and the
        // summary leaves out test.
        if (kind == "card") {
            options.title = QStringLiteral("Hearing Test Report Card");
            PdfFileDestination destination(out, options);
            outcome = PrintReportCard(*clientRow, tests, settings, destination);
        } else {
            if (tests.isEmpty())
                return fail(invocation, QStringLiteral("client %1 has no test").arg(clientId));
            // Without --test the last test in the order read is the one printed; printed keeps its
            // record number for the summary.
            if (!haveTest)
                tests.last();
            printed = tests.recNo();
            if (kind == "audiogram") {
                options.title = settings.RepTitle.trimmed();
                PdfFileDestination destination(out, options);
                AudiogramReportOptions report;
                report.doubleChart = doubleChart;
                outcome =
                    PrintAudiogramReport(*clientRow, tests, false, settings, report, destination);
            } else {
                options.title = QStringLiteral("Percentage Loss Report");
                PdfFileDestination destination(out, options);
                LossReportOptions report;
                report.conduction = bone ? Conduction::Bone : Conduction::Air;
                outcome = PrintLossReport(*clientRow, tests, false, settings, report, destination);
            }
        }
        if (!outcome.ok())
            return fail(invocation, outcome.message);
        // The PDF is written, but it lacks a part: the caller must not take it as complete.
        if (!outcome.warning.isEmpty())
            return fail(invocation, outcome.warning);
        // Only whether a password was set goes into the summary, never the password itself.
        QJsonObject result{{QStringLiteral("report"), QString::fromStdString(kind)},
                           {QStringLiteral("client"), clientId},
                           {QStringLiteral("pdf"), QFileInfo(out).absoluteFilePath()},
                           {QStringLiteral("password"), !options.password.isEmpty()}};
        if (printed)
            result.insert(QStringLiteral("test"), qint64(printed));
        invocation.out << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString()
                       << '\n';
        return 0;
    } catch (const xbase::Error& e) {
        return fail(invocation, QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        return fail(invocation, QString::fromStdString(e.what()));
    }
}

} // namespace zentoractl
