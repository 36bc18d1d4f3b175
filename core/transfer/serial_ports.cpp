/*
 * Turns the transfer settings into a concrete device and port parameters, lists the serial devices
 * present, and places the protocol trace files. portSettingsFor() relies on portDeviceOf(), which
 * prefers a named device and otherwise maps the COM number through deviceForComPort().
 */
#include "core/transfer/serial_ports.h"

#include <QDir>
#include <QSerialPortInfo>

namespace zentora {

QString deviceForComPort(int number) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    // COM numbers start at 1, so COM1 becomes /dev/ttyS0; any number below 1 is treated as 1.
    return QStringLiteral("/dev/ttyS%1").arg(std::max(number, 1) - 1);
#endif
}

QString portDeviceOf(const TransferSettings& settings) {
    const QString named = settings.portDevice.trimmed();
    return named.isEmpty() ? deviceForComPort(settings.comPort) : named;
}

QStringList availableSerialPorts() {
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        ports << info.portName();
#else
        const QString path = info.systemLocation();
        if (path.startsWith(QStringLiteral("/dev/ttyS")) ||
            path.startsWith(QStringLiteral("/dev/ttyUSB")) ||
            path.startsWith(QStringLiteral("/dev/ttyACM")))
            ports << path;
#endif
    }
    ports.sort();
    return ports;
}

SerialPortSettings portSettingsFor(const TransferSettings& settings) {
    SerialPortSettings port;
    port.device = portDeviceOf(settings);
    port.baudRate = settings.serial.baudRate;
    port.dataBits = settings.serial.dataBits;
    port.stopBits = settings.serial.stopBits;
    // Only the first letter of the stored parity is used, and an empty text means no parity.
    port.parity = settings.serial.parity.isEmpty() ? QLatin1Char('N') : settings.serial.parity[0];
    // The Xeta family overrides the stored settings: XON/XOFF flow control, with both modem lines
    // off.
    if (protocolFamilyOf(settings.currentAudio) == ProtocolFamily::Xeta) {
        port.softwareFlowControl = true;
        port.dtr = false;
        port.rts = false;
    }
    return port;
}

QString traceFilePath(const TransferSettings& settings, ProtocolFamily family) {
    const QString name = family == ProtocolFamily::Xeta ? kXetaTraceFile : kAd229TraceFile;
    const QString folder =
        settings.dataFolder.isEmpty() ? QDir::currentPath() : settings.dataFolder;
    return QDir(folder).filePath(name);
}

} // namespace zentora
