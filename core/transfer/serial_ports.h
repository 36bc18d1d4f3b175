#pragma once

#include "core/transfer/audiometer_models.h"
#include "core/transfer/serial_link.h"

#include <QString>
#include <QStringList>

namespace zentora {

// The settings the transfer reads. "Com Port" is a number as the settings files keep it;
// a named device (a USB adapter, a pseudo-terminal) is a workstation's own choice and wins.
struct TransferSettings {
    QString currentAudio = kManualAudiometer;
    int comPort = 1;
    QString portDevice;
    SerialParameters serial;
    int ticks = 6;
    QString dataFolder;
    bool debugMode = false;
};

// "COM" n as a device of this system: /dev/ttyS(n-1) on Linux, COMn on Windows.
QString deviceForComPort(int number);
// The device to open: the named device when set, else the numbered port.
QString portDeviceOf(const TransferSettings& settings);

// Serial devices present now, as paths (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*) or COM names.
QStringList availableSerialPorts();

// How a protocol window opens the port for the settings: the stored parameters, and for the
// Xeta family XON/XOFF with DTR and RTS off.
SerialPortSettings portSettingsFor(const TransferSettings& settings);

// The line trace of each protocol, in the data folder.
inline const QString kXetaTraceFile = QStringLiteral("APROxeta.TRC");
inline const QString kAd229TraceFile = QStringLiteral("APROad229.TRC");
QString traceFilePath(const TransferSettings& settings, ProtocolFamily family);

// Pause after each sent byte of the AD229 family: "MA800 ticks" clock ticks of 55 ms.
inline constexpr int kTickMs = 55;

} // namespace zentora
