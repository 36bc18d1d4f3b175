/*
 * Runs export: it reads the subcommand (clients or tests), the data folder and the output options,
 * turns the selection options into list criteria, and builds a ListSelection from them and the
 * folder's settings. It then opens the tables and writes the chosen list as CSV or XLSX. Each
 * option is removed from the argument list as it is read, so any word left after parsing is
 * reported as unknown. Within each group of criteria, a Choice allows only one option and throws
 * CliError on a second one. On success, one compact JSON line gives the file, the row count and
 * the selection description.
 */
#include "cli/command.h"
#include "cli/headless_app.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/reports/list_csv.h"
#include "core/reports/list_selection.h"
#include "core/reports/list_xlsx.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <memory>
#include <optional>
#include <ostream>

namespace zentoractl {

namespace {

using namespace zentora;

const char* const kUsage =
    "export clients|tests DIR --out FILE [--format csv|xlsx] [--mail-merge]\n"
    "  [--encoding utf8|windows-1252]\n"
    "  clients: [--postcode FROM:TO | --tag1 N | --tag2 A..M | --entered FROM:TO |\n"
    "            --recall FROM:TO | --reference TYPE | --group NAME]\n"
    "           [--last-test abnormal|normal | --status CODE | --site NAME | --binaural LO:HI |\n"
    "            --recall-reason TEXT | --needs-recall]\n"
    "           [--last-test-date FROM:TO | --recall-date FROM:TO]\n"
    "  tests:   [--tag1 N | --tag2 A..M | --postcode FROM:TO | --group NAME | --site NAME]\n"
    "           [--result abnormal|normal | --keyword WORD | --status CODE | --binaural LO:HI]\n"
    "           [--date FROM:TO]\n"
    "  dates are YYYY-MM-DD";

// Thrown by the parsing helpers; runExport catches it while building criteria and turns it into an
// error message with exit status 1.
struct CliError {
    std::string message;
};

// Options of one group of choices: at most one may be given.
class Choice {
public:
    // args is held by reference, so each option taken here is also removed from the caller's list.
    Choice(std::vector<std::string>& args, const char* group) : args_(args), group_(group) {}

    bool take(const std::string& option, std::string& value) {
        if (!takeOption(args_, option, value))
            return false;
        claim(option);
        return true;
    }
    bool flag(const std::string& option) {
        if (!takeFlag(args_, option))
            return false;
        claim(option);
        return true;
    }

private:
    // The message names options in the order the code takes them, not the order typed. For
    // example, with --group X --tag1 3, clientCriteria takes --tag1 first, and the throw reads
    // "--tag1 and --group are both first-group criteria".
    void claim(const std::string& option) {
        if (!taken_.empty())
            throw CliError{taken_ + " and " + option + " are both " + group_ +
                           " criteria; choose one"};
        taken_ = option;
    }
    std::vector<std::string>& args_;
    std::string group_;
    std::string taken_;
};

// Splits at the first colon only, so "A:B:C" gives "A" and "B:C". A value with no colon throws.
std::pair<QString, QString> range(const std::string& option, const std::string& value) {
    const auto colon = value.find(':');
    if (colon == std::string::npos)
        throw CliError{option + " needs FROM:TO"};
    return {QString::fromStdString(value.substr(0, colon)),
            QString::fromStdString(value.substr(colon + 1))};
}

// Both halves must be ISO dates. A FROM later than TO is not rejected here.
std::pair<QDate, QDate> dateRange(const std::string& option, const std::string& value) {
    const auto [from, to] = range(option, value);
    const QDate a = QDate::fromString(from, Qt::ISODate);
    const QDate b = QDate::fromString(to, Qt::ISODate);
    if (!a.isValid() || !b.isValid())
        throw CliError{option + " needs two dates YYYY-MM-DD"};
    return {a, b};
}

// "5:40" gives 5 and 40; the order of the two numbers is not checked.
std::pair<int, int> numberRange(const std::string& option, const std::string& value) {
    const auto [from, to] = range(option, value);
    bool okFrom = false, okTo = false;
    const int a = from.toInt(&okFrom);
    const int b = to.toInt(&okTo);
    if (!okFrom || !okTo)
        throw CliError{option + " needs two whole numbers LO:HI"};
    return {a, b};
}

int tag1(const std::string& value) {
    bool ok = false;
    const int n = QString::fromStdString(value).toInt(&ok);
    if (!ok || n < 0 || n > 9)
        throw CliError{"--tag1 needs a tag number 0 to 9"};
    return n;
}

// The code is trimmed and upper-cased, so " q " is accepted as Q. The result must be exactly one
// letter from the listed set.
QString statusCode(const std::string& value) {
    const QString code = QString::fromStdString(value).trimmed().toUpper();
    if (code.size() != 1 || !QStringLiteral("NQHTDCWAOU").contains(code))
        throw CliError{"--status needs one of the codes N Q H T D C W A O U"};
    return code;
}

// Reads three independent groups, each limited to one option. A first-group option sets option1
// and its fields, a second-group option sets option2, and a date option sets dateRange. A group
// that is not given keeps the value that ClientListCriteria starts with.
ClientListCriteria clientCriteria(std::vector<std::string>& args) {
    ClientListCriteria c;
    std::string v;
    Choice one(args, "first-group");
    if (one.take("--postcode", v)) {
        c.option1 = ClientOption1::Postcode;
        std::tie(c.postcodeFrom, c.postcodeTo) = range("--postcode", v);
    }
    if (one.take("--tag1", v)) {
        c.option1 = ClientOption1::Tag1;
        c.tag1 = tag1(v);
    }
    if (one.take("--tag2", v)) {
        c.option1 = ClientOption1::Tag2;
        // tag2 is stored trimmed and upper-cased, with no further check on the letters.
        c.tag2 = QString::fromStdString(v).trimmed().toUpper();
    }
    if (one.take("--entered", v)) {
        c.option1 = ClientOption1::DateEntered;
        std::tie(c.date1, c.date2) = dateRange("--entered", v);
    }
    if (one.take("--recall", v)) {
        c.option1 = ClientOption1::RecallDate;
        std::tie(c.date1, c.date2) = dateRange("--recall", v);
    }
    if (one.take("--reference", v)) {
        c.option1 = ClientOption1::Reference;
        c.reference = QString::fromStdString(v);
    }
    if (one.take("--group", v)) {
        c.option1 = ClientOption1::Group;
        c.group = QString::fromStdString(v);
    }
    Choice two(args, "second-group");
    if (two.take("--last-test", v)) {
        if (v != "abnormal" && v != "normal")
            throw CliError{"--last-test needs abnormal or normal"};
        c.option2 = v == "abnormal" ? ClientOption2::LastAbnormal : ClientOption2::LastNormal;
    }
    if (two.take("--status", v)) {
        c.option2 = ClientOption2::Status;
        c.status = statusCode(v);
    }
    if (two.take("--site", v)) {
        c.option2 = ClientOption2::Site;
        c.site = QString::fromStdString(v);
    }
    if (two.take("--binaural", v)) {
        c.option2 = ClientOption2::Binaural;
        std::tie(c.binauralFrom, c.binauralTo) = numberRange("--binaural", v);
    }
    if (two.take("--recall-reason", v)) {
        c.option2 = ClientOption2::RecallReason;
        c.recallReason = QString::fromStdString(v);
    }
    // --needs-recall takes no value, but it still uses up the second group's one choice.
    if (two.flag("--needs-recall")) {
        c.option2 = ClientOption2::NeedsRecall;
    }
    Choice dates(args, "date-range");
    if (dates.take("--last-test-date", v)) {
        c.dateRange = ClientDateRange::LastTestDate;
        std::tie(c.date3, c.date4) = dateRange("--last-test-date", v);
    }
    if (dates.take("--recall-date", v)) {
        c.dateRange = ClientDateRange::RecallDate;
        std::tie(c.date3, c.date4) = dateRange("--recall-date", v);
    }
    return c;
}

// Works like clientCriteria, except that --date sits outside every Choice and so combines with any
// other criterion.
TestListCriteria testCriteria(std::vector<std::string>& args) {
    TestListCriteria c;
    std::string v;
    Choice one(args, "first-group");
    if (one.take("--tag1", v)) {
        c.option1 = TestOption1::Tag1;
        c.tag1 = tag1(v);
    }
    if (one.take("--tag2", v)) {
        c.option1 = TestOption1::Tag2;
        c.tag2 = QString::fromStdString(v).trimmed().toUpper();
    }
    if (one.take("--postcode", v)) {
        c.option1 = TestOption1::Postcode;
        std::tie(c.postcodeFrom, c.postcodeTo) = range("--postcode", v);
    }
    if (one.take("--group", v)) {
        c.option1 = TestOption1::Group;
        c.group = QString::fromStdString(v);
    }
    if (one.take("--site", v)) {
        c.option1 = TestOption1::Site;
        c.site = QString::fromStdString(v);
    }
    Choice two(args, "second-group");
    if (two.take("--result", v)) {
        if (v != "abnormal" && v != "normal")
            throw CliError{"--result needs abnormal or normal"};
        c.option2 = v == "abnormal" ? TestOption2::Abnormal : TestOption2::Normal;
    }
    if (two.take("--keyword", v)) {
        c.option2 = TestOption2::Keyword;
        // The keyword is trimmed, upper-cased and cut to 16 characters: "hearing aid fitting"
        // becomes "HEARING AID FITT".
        c.keyword = QString::fromStdString(v).trimmed().toUpper().left(16);
    }
    if (two.take("--status", v)) {
        c.option2 = TestOption2::Status;
        c.status = statusCode(v);
    }
    if (two.take("--binaural", v)) {
        c.option2 = TestOption2::Binaural;
        std::tie(c.binauralFrom, c.binauralTo) = numberRange("--binaural", v);
    }
    if (takeOption(args, "--date", v)) {
        c.dateRange = TestListDateRange::TestDate;
        std::tie(c.date1, c.date2) = dateRange("--date", v);
    }
    return c;
}

// Builds the settings in the same order as ExchangeFolder::open: defaults, host name, paths,
// workstation file, system file, date format.
void loadSettings(Settings& settings, const QString& folder) {
    InitSettingsDefaults(settings, folder);
    settings.ComputerName = QSysInfo::machineHostName();
    BuildSettingsPaths(settings);
    LoadWorkstationSettings(settings,
                            ResolveDataFile(folder, WorkstationFileName(settings.ComputerName)));
    LoadSystemSettings(settings, ResolveDataFile(folder, SystemFileName()));
    ApplyDateFormat(settings);
}

int fail(const Invocation& inv, const std::string& message) {
    inv.err << "zentoractl export: " << message << '\n';
    return 1;
}

} // namespace

int runExport(const Invocation& invocation) {
    std::vector<std::string> args = invocation.args;
    std::string out, encodingName = "utf8", format = "csv";
    // Output options are taken first, so the words that remain begin with the subcommand and the
    // folder.
    const bool haveOut = takeOption(args, "--out", out);
    takeOption(args, "--encoding", encodingName);
    takeOption(args, "--format", format);
    const bool mailMerge = takeFlag(args, "--mail-merge");
    // Needs --out plus at least a known subcommand and a folder.
    if (args.size() < 2 || !haveOut || (args[0] != "clients" && args[0] != "tests"))
        return usageError(invocation, kUsage);
    if (format != "csv" && format != "xlsx")
        return fail(invocation, "--format needs csv or xlsx");
    if (encodingName != "utf8" && encodingName != "windows-1252")
        return fail(invocation, "--encoding needs utf8 or windows-1252");
    // utf8 writes a byte order mark; windows-1252 does not.
    const CsvEncoding encoding =
        encodingName == "utf8" ? CsvEncoding::Utf8WithBom : CsvEncoding::Windows1252;
    const bool clients = args[0] == "clients";
    if (mailMerge && !clients)
        return fail(invocation, "--mail-merge is for clients");
    const QString folder = QString::fromStdString(args[1]);
    // Once the subcommand and folder are removed, args holds only criteria options.
    args.erase(args.begin(), args.begin() + 2);

    ClientListCriteria clientList;
    TestListCriteria testList;
    try {
        if (clients)
            clientList = clientCriteria(args);
        else
            testList = testCriteria(args);
    } catch (const CliError& e) {
        return fail(invocation, e.message);
    }
    // Only the first leftover word is named in the error.
    if (!args.empty())
        return fail(invocation, "unknown option " + args.front());
    if (!QFileInfo(folder).isDir())
        return fail(invocation, "no data folder " + folder.toStdString());

    // The application object stays in scope until return, which covers the writing below.
    HeadlessApp app;
    Settings settings;
    loadSettings(settings, folder);
    // A selection error is reported before any table is opened, and its lines are joined into one.
    const ListSelection selection = clients ? BuildClientSelection(clientList, settings)
                                            : BuildTestSelection(testList, settings);
    if (!selection.ok())
        return fail(invocation, QString(selection.error).replace(u'\n', u' ').toStdString());

    TDM dm(settings, appPrompter());
    if (!dm.mOpenDbf())
        return fail(invocation, "the tables of " + folder.toStdString() + " could not be opened");
    const QString path = QFileInfo(QString::fromStdString(out)).absoluteFilePath();
    ListFileOutcome outcome;
    // XLSX uses the short date format and a sheet named for the list. CSV uses the chosen encoding
    // instead.
    if (format == "xlsx") {
        const QString sheet = mailMerge ? QStringLiteral("Mail merge")
                              : clients ? QStringLiteral("Clients")
                                        : QStringLiteral("Tests");
        XlsxFile file(path, sheet, settings.ShortDateFormat);
        if (mailMerge)
            outcome = WriteMailMerge(dm, selection, ReadMergeFields(folder), settings, file);
        else if (clients)
            outcome = WriteClientExport(dm, selection, settings, file);
        else
            outcome = WriteTestExport(dm, selection, settings, file);
    } else if (mailMerge) {
        outcome = WriteMailMerge(dm, selection, ReadMergeFields(folder), settings, path, encoding);
    } else if (clients) {
        outcome = WriteClientExport(dm, selection, settings, path, encoding);
    } else {
        outcome = WriteTestExport(dm, selection, settings, path, encoding);
    }
    // The tables are closed before the outcome is checked, so they are closed after a failed write
    // as well.
    dm.mCloseDbf();
    if (!outcome.ok())
        return fail(invocation, outcome.message.replace(u'\n', u' ').trimmed().toStdString());

    // The file path is the absolute path, and rows is whatever number the writer reported.
    QJsonObject result{{QStringLiteral("file"), path},
                       {QStringLiteral("rows"), outcome.rows},
                       {QStringLiteral("selection"), selection.description}};
    invocation.out << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << '\n';
    return 0;
}

} // namespace zentoractl
