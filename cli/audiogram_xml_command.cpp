/*
 * Implements the audiogram-xml command. import reads an audiogram XML file, matches each of its
 * patients to a client in a data folder, and prints a JSON report for each patient. export gathers
 * records chosen by client, test or date and writes them as XML version 500 or 502.
 * runAudiogramXml takes the verb off the argument list and passes the rest to runImport or
 * runExportXml. Each of these first strips its options with takeOption and takeFlag, then checks
 * that only the positional arguments remain, and opens the folder only once the arguments pass.
 */
#include "cli/command.h"
#include "cli/exchange_folder.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/exchange/audiogram_exchange.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace zentoractl {

namespace {

using namespace zentora;

const char* const kUsage =
    "audiogram-xml import DIR FILE [--patient N] [--new-client | --client ID]\n"
    "  audiogram-xml export DIR --out FILE [--client ID | --test RECNO] [--from DATE] "
    "[--to DATE] [--version 500|502]";

// Exit status when some patients were left for a decision (--new-client or --client).
constexpr int kPatientsLeft = 3;

// Prints the message with the command prefix to stderr and returns exit status 1.
int fail(const Invocation& inv, const QString& message) {
    inv.err << "zentoractl audiogram-xml: " << message.toStdString() << '\n';
    return 1;
}

// The birth key is left out when the date is invalid, so readers of the JSON must treat it as
// optional.
QJsonObject candidateJson(const ClientCandidate& c) {
    QJsonObject object{{QStringLiteral("client"), c.id},
                       {QStringLiteral("surname"), c.surname},
                       {QStringLiteral("name"), c.givenName}};
    if (c.birth.isValid())
        object.insert(QStringLiteral("birth"), c.birth.toString(Qt::ISODate));
    return object;
}

// The patient number is 1-based: index 0 is reported as 1. The client keys appear only once a
// client id is set. Candidates appear only for NoMatch, which lists clients of the same name, or
// for Ambiguous, which lists the matches.
QJsonObject importJson(const PatientImport& p) {
    QJsonObject object{{QStringLiteral("patient"), p.index + 1},
                       {QStringLiteral("surname"), p.patient.surname},
                       {QStringLiteral("name"), p.patient.givenName},
                       {QStringLiteral("status"), PatientImportStatusName(p.status)}};
    if (p.patient.birth.isValid())
        object.insert(QStringLiteral("birth"), p.patient.birth.toString(Qt::ISODate));
    if (!p.clientId.isEmpty()) {
        object.insert(QStringLiteral("client"), p.clientId);
        object.insert(QStringLiteral("new_client"), p.newClient);
        object.insert(QStringLiteral("tests_added"), p.testsAdded);
        object.insert(QStringLiteral("tests_already_there"), p.testsAlreadyThere);
    }
    if (p.status == PatientImport::Status::NoMatch ||
        p.status == PatientImport::Status::Ambiguous) {
        QJsonArray candidates;
        const auto& list =
            p.status == PatientImport::Status::Ambiguous ? p.matching.matches : p.matching.sameName;
        for (const ClientCandidate& c : list)
            candidates.append(candidateJson(c));
        object.insert(QStringLiteral("candidates"), candidates);
    }
    if (!p.message.isEmpty())
        object.insert(QStringLiteral("message"), p.message);
    return object;
}

// Validation runs in a set order. The option clash and the form of --patient are checked before
// the file is read, then the patient number is checked against the file, and only then does the
// folder open.
int runImport(const Invocation& inv, std::vector<std::string> args) {
    std::string clientId, patientText;
    const bool haveClient = takeOption(args, "--client", clientId);
    const bool newClient = takeFlag(args, "--new-client");
    const bool havePatient = takeOption(args, "--patient", patientText);
    if (args.size() != 2)
        return usageError(inv, kUsage);
    if (haveClient && newClient)
        return fail(inv, QStringLiteral("--client and --new-client exclude each other"));
    int patient = 0;
    if (havePatient) {
        bool ok = false;
        patient = QString::fromStdString(patientText).toInt(&ok);
        if (!ok || patient < 1)
            return fail(inv, QStringLiteral("--patient needs a patient number from 1"));
    }

    const AudiogramXmlRead file = ReadAudiogramXmlFile(QString::fromStdString(args[1]));
    if (!file.ok)
        return fail(inv, file.message);
    // Zero means all patients; for a file of 2 patients, --patient 3 fails here.
    if (patient > int(file.patients.size()))
        return fail(inv, QStringLiteral("--patient %1: the file holds %2 patients")
                             .arg(patient)
                             .arg(file.patients.size()));
    // One client id can serve only one patient, so --client without --patient is accepted only
    // when the file holds exactly one patient.
    if (haveClient && patient == 0 && file.patients.size() != 1)
        return fail(inv, QStringLiteral("--client needs --patient N: the file holds %1 patients")
                             .arg(file.patients.size()));

    ExchangeFolder folder;
    QString error;
    if (!folder.open(QString::fromStdString(args[0]), error))
        return fail(inv, error);

    std::vector<ExchangeRecord> chosen = file.patients;
    if (patient > 0)
        chosen = {file.patients[std::size_t(patient - 1)]};
    // Gives every patient the same answer, whatever its arguments: a new client, the given
    // existing client, or a default-constructed choice when neither flag was given.
    PatientChooser choose = [&](int, const ExchangePatient&, const ClientMatching&) {
        if (newClient)
            return PatientChoice{PatientChoice::Kind::NewClient, {}};
        if (haveClient)
            return PatientChoice{PatientChoice::Kind::ExistingClient,
                                 QString::fromStdString(clientId)};
        return PatientChoice{};
    };
    const std::vector<PatientImport> results = ImportAudiogramsToFolder(
        folder.dm(), appPrompter(), appClock(), folder.settings(), chosen, choose);

    QJsonArray patients;
    bool left = false;
    bool failed = false;
    // Copied so the index can change: with --patient N only one record was imported, and its index
    // is set to N - 1 so the report shows N.
    for (PatientImport r : results) {
        if (patient > 0)
            r.index = patient - 1;
        left = left || r.status == PatientImport::Status::NoMatch ||
               r.status == PatientImport::Status::Ambiguous;
        failed = failed || r.status == PatientImport::Status::Failed;
        patients.append(importJson(r));
    }
    QJsonObject out{
        {QStringLiteral("file"), QFileInfo(QString::fromStdString(args[1])).absoluteFilePath()},
        {QStringLiteral("version"), file.version == AudiogramXmlVersion::V500 ? 500 : 502},
        {QStringLiteral("patients"), patients},
        {QStringLiteral("notes"), QJsonArray::fromStringList(file.notes)}};
    inv.out << QJsonDocument(out).toJson(QJsonDocument::Indented).toStdString();
    // The report is printed first. A Failed patient gives status 1 even when others were left;
    // left patients otherwise give kPatientsLeft.
    if (failed)
        return 1;
    return left ? kPatientsLeft : 0;
}

// --out is required and --version defaults to 502. TakeExchangeSelection removes the selection
// options, so exactly DIR must remain.
int runExportXml(const Invocation& inv, std::vector<std::string> args) {
    std::string out, versionText = "502";
    ExchangeSelection selection;
    QString error;
    if (!takeOption(args, "--out", out))
        return usageError(inv, kUsage);
    takeOption(args, "--version", versionText);
    if (versionText != "500" && versionText != "502")
        return fail(inv, QStringLiteral("--version needs 500 or 502"));
    if (!TakeExchangeSelection(args, selection, error))
        return fail(inv, error);
    if (args.size() != 1)
        return usageError(inv, kUsage);

    ExchangeFolder folder;
    if (!folder.open(QString::fromStdString(args[0]), error))
        return fail(inv, error);
    std::vector<ExchangeRecord> records;
    if (!CollectExchangeRecords(folder.dm(), selection, records, error))
        return fail(inv, error);
    AudiogramXmlWriteOptions options;
    options.version = versionText == "500" ? AudiogramXmlVersion::V500 : AudiogramXmlVersion::V502;
    // Air readings with no response are written at the folder's DbMax setting.
    options.airNoResponseLevel = folder.settings().DbMax;
    const QString path = QFileInfo(QString::fromStdString(out)).absoluteFilePath();
    if (!WriteWholeFile(path, WriteAudiogramXml(records, options), error))
        return fail(inv, error);
    // The test count is summed over all records for the summary line.
    int tests = 0;
    for (const ExchangeRecord& r : records)
        tests += int(r.tests.size());
    QJsonObject result{{QStringLiteral("file"), path},
                       {QStringLiteral("patients"), int(records.size())},
                       {QStringLiteral("tests"), tests}};
    inv.out << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << '\n';
    return 0;
}

} // namespace

// Works on a copy of the arguments; the first one is the verb. A missing or unknown verb gives the
// usage error.
int runAudiogramXml(const Invocation& inv) {
    std::vector<std::string> args = inv.args;
    if (args.empty())
        return usageError(inv, kUsage);
    const std::string verb = args.front();
    args.erase(args.begin());
    if (verb == "import")
        return runImport(inv, args);
    if (verb == "export")
        return runExportXml(inv, args);
    return usageError(inv, kUsage);
}

} // namespace zentoractl
