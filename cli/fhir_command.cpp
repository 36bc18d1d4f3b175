/*
 * Exports the selected clients and tests of an exchange folder as a FHIR bundle, either to
 * standard output or to the file given by --out. The arguments are taken apart first. The folder
 * is then opened, and its DbMax setting and the current UTC time go into the export options. On
 * standard output the bundle is built in memory and printed only once complete. With a file it
 * goes through QSaveFile, which replaces the target only on commit, and a one-line JSON summary
 * with the counts follows.
 */
#include "cli/command.h"
#include "cli/exchange_folder.h"

#include "core/exchange/fhir_export.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <ostream>

namespace zentoractl {

namespace {

using namespace zentora;

const char* const kUsage =
    "fhir DIR [--client ID | --test RECNO] [--from DATE] [--to DATE] [--out FILE]";

int fail(const Invocation& inv, const QString& message) {
    inv.err << "zentoractl fhir: " << message.toStdString() << '\n';
    return 1;
}

} // namespace

int runFhir(const Invocation& inv) {
    std::vector<std::string> args = inv.args;
    std::string out;
    const bool toFile = takeOption(args, "--out", out);
    ExchangeSelection selection;
    QString error;
    if (!TakeExchangeSelection(args, selection, error))
        return fail(inv, error);
    // Once the options are taken, only the folder may remain; a leftover that starts with a dash,
    // such as an unknown option, fails as a usage error.
    if (args.size() != 1 || args[0].empty() || args[0].front() == '-')
        return usageError(inv, kUsage);

    ExchangeFolder folder;
    if (!folder.open(QString::fromStdString(args[0]), error))
        return fail(inv, error);
    FhirExportOptions options;
    options.timestamp = QDateTime::currentDateTimeUtc();
    options.airNoResponseLevel = folder.settings().DbMax;
    FhirExportCounts counts;
    if (!toFile) {
        // Buffered so that an export that fails partway prints nothing on standard output.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!WriteFhirBundle(folder.dm(), selection, options, buffer, counts, error))
            return fail(inv, error);
        inv.out << buffer.data().toStdString();
        return 0;
    }
    const QString path = QFileInfo(QString::fromStdString(out)).absoluteFilePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(inv, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (!WriteFhirBundle(folder.dm(), selection, options, file, counts, error))
        return fail(inv, error); // the unfinished file is dropped
    if (!file.commit())
        return fail(inv, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    const QJsonObject result{{QStringLiteral("file"), path},
                             {QStringLiteral("patients"), counts.patients},
                             {QStringLiteral("tests"), counts.tests},
                             {QStringLiteral("observations"), counts.observations}};
    inv.out << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << '\n';
    return 0;
}

} // namespace zentoractl
