/*
 * Implements the serial link over QSerialPort. open() clears the previous session, then opens and
 * configures the port, sets the modem lines, restarts the optional trace and starts a timer that
 * polls CTS; close() undoes all of this. The port's readyRead and errorOccurred signals feed
 * readAvailable() and portError(). Fatal errors are deferred to fail(), which closes the link,
 * keeps the message and emits failed(). Every chunk sent or received also goes to the trace while
 * it is active.
 */
#include "core/transfer/serial_port_link.h"

#include <QFileInfo>

namespace zentora {

namespace {

constexpr int kCtsPollMs = 250;

// Any letter other than E or O, in either case, opens without parity; a null QChar does too.
QSerialPort::Parity portParity(QChar letter) {
    switch (letter.toUpper().toLatin1()) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    default:
        return QSerialPort::NoParity;
    }
}

// Any size other than 5, 6 or 7 falls back to 8 data bits.
QSerialPort::DataBits portDataBits(int bits) {
    switch (bits) {
    case 5:
        return QSerialPort::Data5;
    case 6:
        return QSerialPort::Data6;
    case 7:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

} // namespace

// canonicalFilePath() resolves links, so a link to a /dev/pts entry counts. A path that does not
// exist gives an empty string and so false.
bool isPseudoTerminal(const QString& device) {
    return QFileInfo(device).canonicalFilePath().startsWith(QStringLiteral("/dev/pts/"));
}

SerialPortLink::SerialPortLink(QObject* parent) : SerialLink(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialPortLink::readAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialPortLink::portError);
    ctsPoll_.setInterval(kCtsPollMs);
    connect(&ctsPoll_, &QTimer::timeout, this, &SerialPortLink::pollClearToSend);
}

SerialPortLink::~SerialPortLink() {
    close();
}

bool SerialPortLink::open(const SerialPortSettings& settings) {
    // Each open starts from a closed port with no leftover error text, trace or failure flag.
    close();
    errorString_.clear();
    // Resetting failing_ lets this session schedule its own failure report.
    failing_ = false;
    if (settings.device.trimmed().isEmpty()) {
        errorString_ = QStringLiteral("No serial port is named.");
        return false;
    }
    port_.setPortName(settings.device);
    if (!port_.open(QIODevice::ReadWrite)) {
        errorString_ = port_.errorString();
        port_.clearError();
        return false;
    }
    // The && chain stops at the first setter that refuses. Any stop-bit count other than 2 means
    // one stop bit.
    const bool configured =
        port_.setBaudRate(settings.baudRate) &&
        port_.setDataBits(portDataBits(settings.dataBits)) && applyParity(settings) &&
        port_.setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        port_.setFlowControl(settings.softwareFlowControl ? QSerialPort::SoftwareControl
                                                          : QSerialPort::NoFlowControl);
    if (!configured) {
        errorString_ =
            QStringLiteral("The port does not accept these settings: ") + port_.errorString();
        port_.clearError();
        port_.close();
        return false;
    }
    // Pseudo-terminals and some adapters have no modem lines; that is no reason to fail.
    port_.setDataTerminalReady(settings.dtr);
    port_.setRequestToSend(settings.rts);
    port_.clearError();
    // The trace starts only after the port is configured, so a refused open writes no trace. A
    // trace file that cannot be opened only means no trace is kept.
    if (!tracePath_.isEmpty() && trace_.start(tracePath_))
        trace_.note(
            QStringLiteral("open %1 %2 %3%4%5%6")
                .arg(settings.device)
                .arg(settings.baudRate)
                .arg(settings.dataBits)
                .arg(settings.parity)
                .arg(settings.stopBits)
                .arg(settings.softwareFlowControl ? QStringLiteral(" xon/xoff") : QString()));
    // clearToSend_ is reset before the first poll, so a CTS line that is already up emits
    // clearToSendChanged(true) at once.
    clearToSend_ = false;
    pollClearToSend();
    ctsPoll_.start();
    return true;
}

bool SerialPortLink::applyParity(const SerialPortSettings& settings) {
    if (port_.setParity(portParity(settings.parity)))
        return true;
    // A pseudo-terminal has no wire and so no parity bit; the kernel refuses the setting.
    if (isPseudoTerminal(settings.device)) {
        port_.clearError();
        return true;
    }
    return false;
}

void SerialPortLink::close() {
    ctsPoll_.stop();
    if (port_.isOpen()) {
        port_.close();
        // The close note is written only when a port was actually open, and before trace_.stop()
        // ends the file.
        trace_.note(QStringLiteral("close"));
    }
    port_.clearError();
    trace_.stop();
    clearToSend_ = false;
}

bool SerialPortLink::isOpen() const {
    return port_.isOpen();
}

bool SerialPortLink::write(const QByteArray& bytes) {
    if (!port_.isOpen())
        return false;
    // A short write counts as a failure and is neither traced nor signalled.
    if (port_.write(bytes) != bytes.size())
        return false;
    trace_.sent(bytes);
    emit bytesSent(bytes);
    return true;
}

void SerialPortLink::readAvailable() {
    const QByteArray bytes = port_.readAll();
    if (bytes.isEmpty())
        return;
    trace_.received(bytes);
    emit bytesArrived(bytes);
}

void SerialPortLink::portError(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // Closing the port inside its own notification is unsafe: report from the loop.
        if (port_.isOpen() && !failing_) {
            // failing_ lets only the first error of a burst schedule fail(). The message is
            // captured now, because by the time the queued call runs the port may report something
            // else.
            failing_ = true;
            QTimer::singleShot(0, this, [this, message = port_.errorString()] { fail(message); });
        }
        break;
    default:
        // Modem-line requests a device does not support, time-outs and the like.
        break;
    }
}

void SerialPortLink::pollClearToSend() {
    if (!port_.isOpen())
        return;
    const QSerialPort::PinoutSignals pins = port_.pinoutSignals();
    if (port_.error() != QSerialPort::NoError) {
        // No modem lines here (a pseudo-terminal): nothing to watch.
        port_.clearError();
        // Once the timer stops, clearToSend_ stays false for the rest of the session.
        ctsPoll_.stop();
        return;
    }
    const bool on = pins.testFlag(QSerialPort::ClearToSendSignal);
    // The signal fires only when the line changes state.
    if (on != clearToSend_) {
        clearToSend_ = on;
        emit clearToSendChanged(on);
    }
}

void SerialPortLink::fail(const QString& message) {
    // If the port was already closed before the queued call ran, there is nothing left to report.
    if (!port_.isOpen())
        return;
    const QString text =
        message.isEmpty() ? QStringLiteral("The serial port stopped working.") : message;
    // The note is written before close(), because close() stops the trace. errorString_ is set
    // after close(), which leaves that field alone.
    trace_.note(QStringLiteral("error: ") + text);
    close();
    errorString_ = text;
    emit failed(text);
}

} // namespace zentora
