// zentoractl transfer: a technician's link test. Opens the port with the audiometer family's
// settings and runs that family's protocol without a window, then prints what it took.
#include "cli/command.h"
#include "core/audiometry/threshold_set.h"
#include "core/transfer/ad229_protocol.h"
#include "core/transfer/audiometer_models.h"
#include "core/transfer/serial_port_link.h"
#include "core/transfer/serial_ports.h"
#include "core/transfer/xeta_protocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <memory>
#include <ostream>

namespace zentoractl {

namespace {

// Printed by usageError whenever the options cannot be parsed, after any specific problem message.
const char* const kUsage =
    "transfer --model CODE --port PATH [--baud N] [--seconds S] [--trace FILE]";

// Parsed command-line options. Baud and seconds keep these defaults (38400 and 30) when their
// flags are absent.
struct TransferOptions {
    QString model;
    QString port;
    int baud = 38400;
    int seconds = 30;
    QString trace;
};

// Accepts only text that QString::toInt reads whole as a decimal int, so "12s" fails. On failure
// value is set to 0, but the caller then refuses the options anyway.
bool parseNumber(const std::string& text, int& value) {
    bool ok = false;
    value = QString::fromStdString(text).toInt(&ok);
    return ok;
}

// Works on its own copy of args. The parse succeeds only if args is empty once every known option
// has been taken, so a stray argument yields the plain usage line.
bool parseOptions(std::vector<std::string> args, TransferOptions& options, std::string& problem) {
    std::string model, port, baud, seconds, trace;
    // Model and port are required. If either is absent this returns false with problem still
    // empty, so the caller prints only the usage line.
    if (!takeOption(args, "--model", model) || !takeOption(args, "--port", port))
        return false;
    // Trimmed and upper-cased so " xeta " looks up the same family as "XETA".
    options.model = QString::fromStdString(model).trimmed().toUpper();
    options.port = QString::fromStdString(port);
    // A given baud must parse and be one of the listed rates. For example, 14400 is refused with
    // the message below.
    if (takeOption(args, "--baud", baud) &&
        (!parseNumber(baud, options.baud) ||
         !QList<int>{1200, 2400, 4800, 9600, 19200, 38400, 57600}.contains(options.baud))) {
        problem = "baud rate must be 1200, 2400, 4800, 9600, 19200, 38400 or 57600";
        return false;
    }
    // A given duration must be at least one second, so "0" and "-5" are refused.
    if (takeOption(args, "--seconds", seconds) &&
        (!parseNumber(seconds, options.seconds) || options.seconds < 1)) {
        problem = "seconds must be a whole number of at least 1";
        return false;
    }
    if (takeOption(args, "--trace", trace))
        options.trace = QString::fromStdString(trace);
    return args.empty();
}

// Keeps a Qt event loop available when the command runs inside a plain main().
std::unique_ptr<QCoreApplication> ensureApplication() {
    // When an application object already exists, nothing is created and the null result leaves
    // that object alone. Otherwise the caller owns the new one for the run.
    if (QCoreApplication::instance())
        return nullptr;
    // Static because QCoreApplication keeps references to argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "zentoractl";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Filled during the event loop: log lines in arrival order, the error text, and whether the
// transfer finished.
struct Outcome {
    QStringList log;
    QString error;
    bool complete = false;
};

// Nothing connected here quits the loop, so it runs until runTransfer's timeout or a port failure.
// Success is then read from the protocol's handshake state.
void runXeta(zentora::SerialLink& link, zentora::ThresholdSet& set, QEventLoop& loop,
             Outcome& outcome) {
    zentora::XetaProtocol protocol(set);
    QObject::connect(&link, &zentora::SerialLink::bytesArrived, &protocol,
                     &zentora::XetaProtocol::feed);
    QObject::connect(&protocol, &zentora::XetaProtocol::sendRequested, &link,
                     &zentora::SerialLink::write);
    QObject::connect(&protocol, &zentora::XetaProtocol::logLine,
                     [&outcome](const QString& line) { outcome.log << line; });
    protocol.start();
    loop.exec();
    // Handshake 2 counts as complete. Handshake 0 is reported as silence only if no port error was
    // already recorded, so a port error wins.
    outcome.complete = protocol.handshake() == 2;
    if (outcome.error.isEmpty() && protocol.handshake() == 0)
        outcome.error = QStringLiteral("no answer from the audiometer");
}

// Wired like runXeta, but here the finished signal ends the loop early, so a full transfer does
// not wait out the timeout.
void runAd229(zentora::SerialLink& link, zentora::ThresholdSet& set, QEventLoop& loop,
              Outcome& outcome) {
    zentora::Ad229Protocol protocol(set);
    protocol.setBytePause(zentora::kTickMs); // one tick, as the setup proposes for this family
    QObject::connect(&link, &zentora::SerialLink::bytesArrived, &protocol,
                     &zentora::Ad229Protocol::feed);
    QObject::connect(&protocol, &zentora::Ad229Protocol::sendRequested, &link,
                     &zentora::SerialLink::write);
    QObject::connect(&protocol, &zentora::Ad229Protocol::logLine,
                     [&outcome](const QString& line) { outcome.log << line; });
    // A data error is only logged; it neither ends the loop nor sets the error.
    QObject::connect(&protocol, &zentora::Ad229Protocol::dataError,
                     [&outcome] { outcome.log << QStringLiteral("Data Error!"); });
    QObject::connect(&protocol, &zentora::Ad229Protocol::finished, &loop, [&] {
        outcome.complete = true;
        loop.quit();
    });
    protocol.start();
    loop.exec();
    // Stops the protocol whichever way the loop ended: finished, timed out or port lost.
    protocol.stop();
    // Reaching here without finished and without a port error means the run timed out.
    if (outcome.error.isEmpty() && !outcome.complete)
        outcome.error = QStringLiteral("the four blocks did not arrive in time");
}

} // namespace

// Refusals before the port opens return 1 or the usage error. After a run the JSON report is
// always printed, and the exit code is 0 only when no error was recorded.
int runTransfer(const Invocation& inv) {
    TransferOptions options;
    std::string problem;
    if (!parseOptions(inv.args, options, problem)) {
        if (!problem.empty())
            inv.err << "zentoractl transfer: " << problem << '\n';
        return usageError(inv, kUsage);
    }
    // Models without a transfer family stop here, before any port is touched.
    const zentora::ProtocolFamily family = zentora::protocolFamilyOf(options.model);
    if (family == zentora::ProtocolFamily::None) {
        inv.err << "zentoractl transfer: model " << options.model.toStdString()
                << " has no transfer protocol (XETA, DA300A, AS216, AD226, AD229)\n";
        return 1;
    }
    // Held until return so the event loop below has an application for the whole run.
    const auto app = ensureApplication();

    zentora::TransferSettings settings;
    settings.currentAudio = options.model;
    settings.portDevice = options.port;
    zentora::SerialParameters chosen;
    chosen.baudRate = options.baud;
    // The port opens with the family's parameters built from the chosen baud, so the JSON reports
    // the values actually used rather than the raw options.
    settings.serial = zentora::familySerialParameters(options.model, chosen);
    const zentora::SerialPortSettings port = zentora::portSettingsFor(settings);

    zentora::SerialPortLink link;
    link.setTracePath(options.trace);
    if (!link.open(port)) {
        inv.err << "zentoractl transfer: cannot open " << options.port.toStdString() << ": "
                << link.errorString().toStdString() << '\n';
        return 1;
    }

    zentora::ThresholdSet set;
    Outcome outcome;
    QEventLoop loop;
    // The whole run, including the protocol's start, is bounded. With --seconds 30 the loop quits
    // after 30000 ms.
    QTimer::singleShot(options.seconds * 1000, &loop, &QEventLoop::quit);
    // A lost port ends the loop at once, and its message takes precedence over the protocols' own
    // failure texts.
    QObject::connect(&link, &zentora::SerialLink::failed, &loop, [&](const QString& message) {
        outcome.error = QStringLiteral("port lost: ") + message;
        loop.quit();
    });
    // Every family other than Xeta (None was already refused) goes through the AD229 protocol.
    if (family == zentora::ProtocolFamily::Xeta)
        runXeta(link, set, loop, outcome);
    else
        runAd229(link, set, loop, outcome);
    link.close();

    // Thresholds are reported even on failure, holding whatever the protocol stored in set before
    // the loop ended.
    QJsonObject result{
        {QStringLiteral("model"), options.model},
        {QStringLiteral("port"), options.port},
        {QStringLiteral("baud"), port.baudRate},
        {QStringLiteral("parity"), QString(port.parity)},
        {QStringLiteral("stopBits"), port.stopBits},
        {QStringLiteral("dataBits"), port.dataBits},
        {QStringLiteral("AIR"), set.slotsText(zentora::Conduction::Air)},
        {QStringLiteral("BONE"), set.slotsText(zentora::Conduction::Bone)},
        {QStringLiteral("AMASK"), set.masksText(zentora::Conduction::Air)},
        {QStringLiteral("BMASK"), set.masksText(zentora::Conduction::Bone)},
        {QStringLiteral("log"), QJsonArray::fromStringList(outcome.log)},
        {QStringLiteral("complete"), outcome.complete},
    };
    if (!outcome.error.isEmpty())
        result.insert(QStringLiteral("error"), outcome.error);
    inv.out << QJsonDocument(result).toJson(QJsonDocument::Indented).toStdString();
    // The error also goes to stderr after the JSON on stdout, so scripts get both the report and a
    // non-zero exit.
    if (!outcome.error.isEmpty()) {
        inv.err << "zentoractl transfer: " << outcome.error.toStdString() << '\n';
        return 1;
    }
    return 0;
}

} // namespace zentoractl
