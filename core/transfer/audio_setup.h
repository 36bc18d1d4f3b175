#pragma once

#include "core/transfer/serial_ports.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace zentora {

struct Settings;

// A workstation's own serial device ("/dev/ttyUSB0", a pseudo-terminal): kept in the
// workstation file, section "Audiometer", key "Port Device", beside the shared "Com Port".
inline const QString kPortDeviceSection = QStringLiteral("Audiometer");
inline const QString kPortDeviceKey = QStringLiteral("Port Device");
QString LoadPortDevice(const QString& workstationIniPath);
bool SavePortDevice(const QString& workstationIniPath, const QString& device);

// What the transfer windows need from the settings record.
TransferSettings TransferSettingsFrom(const Settings& settings);

// "Fitted with 1500 Hz": on at start, never stored; read by the audiogram report.
bool& FittedWith1500Hz();

// What the setup window shows and stores on "Exit  ".
struct AudioSetupChoice {
    QString code;
    int comPort = 1;
    QString portDevice;
    int baudRate = 9600;
    QString parity;
    bool cancelAutoIncrement = false;
    bool fittedWith1500Hz = true;
    int ticks = 6;
    bool correction = false;
    // 500 .. 8000 Hz; an empty box has no value and keeps what was stored.
    std::array<std::optional<int>, 8> corrections;
    QString defaultMake;
    QString defaultSerial;
    QString defaultCalibration;
};
AudioSetupChoice AudioSetupFrom(const Settings& settings);
// Steps 1 to 3 of "Exit  ": the choice into the record, with the family's serial parameters.
void ApplyAudioSetup(const AudioSetupChoice& choice, Settings& settings);

// Step 4: the workstation file, then the system file, each written whole. Failures are reported
// through the prompter ("IniFile Write Error", "CfgFile Write Error"); progress goes 60, 80, 100.
struct AudioSetupWrite {
    bool workstationWritten = false;
    bool systemWritten = false;
};
AudioSetupWrite WriteAudioSetup(const Settings& settings, const QString& portDevice,
                                const std::function<void(int)>& progress = {});

} // namespace zentora
