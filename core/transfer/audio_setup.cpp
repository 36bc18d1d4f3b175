/*
 * Moves audiometer settings between the Settings record, the setup window's AudioSetupChoice and
 * the files. AudioSetupFrom fills the window. ApplyAudioSetup writes the choice back with the
 * serial parameters of the model's family, and WriteAudioSetup then saves the workstation and
 * system files. The port device stays out of the record and is kept only in the workstation file
 * through LoadPortDevice and SavePortDevice.
 */
#include "core/transfer/audio_setup.h"

#include "core/app/ini_file.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"

namespace zentora {

QString LoadPortDevice(const QString& workstationIniPath) {
    IniFile ini;
    // An unreadable file and a missing key both give an empty device.
    if (!ini.load(workstationIniPath))
        return {};
    return ini.value(kPortDeviceSection, kPortDeviceKey).value_or(QString()).trimmed();
}

bool SavePortDevice(const QString& workstationIniPath, const QString& device) {
    IniFile ini;
    // The load result is ignored, so with no file the saved file holds only this key; the return
    // tells whether saving succeeded.
    ini.load(workstationIniPath); // a missing file is created
    ini.setValue(kPortDeviceSection, kPortDeviceKey, device.trimmed());
    return ini.save(workstationIniPath);
}

TransferSettings TransferSettingsFrom(const Settings& settings) {
    TransferSettings transfer;
    transfer.currentAudio = settings.CurrentAudio.trimmed();
    transfer.comPort = settings.ComPort;
    transfer.portDevice = LoadPortDevice(settings.WorkstationIniPath);
    transfer.serial = {settings.BaudRate, settings.Parity, settings.StopBits, settings.DataBits};
    transfer.ticks = clampTicks(settings.MA800Ticks);
    transfer.dataFolder = settings.DataFolder;
    transfer.debugMode = settings.DebugMode;
    return transfer;
}

bool& FittedWith1500Hz() {
    // A function-local static shared by the whole process. It starts true on every run because
    // nothing here writes it to a file.
    static bool fitted = true;
    return fitted;
}

AudioSetupChoice AudioSetupFrom(const Settings& settings) {
    AudioSetupChoice choice;
    choice.code = settings.CurrentAudio.trimmed();
    choice.comPort = settings.ComPort;
    choice.portDevice = LoadPortDevice(settings.WorkstationIniPath);
    choice.baudRate = settings.BaudRate;
    choice.parity = settings.Parity;
    // Any value other than "Y", including an empty one, counts as cancelled auto-increment.
    choice.cancelAutoIncrement = settings.AD27Inc != QStringLiteral("Y");
    choice.fittedWith1500Hz = FittedWith1500Hz();
    choice.ticks = clampTicks(settings.MA800Ticks);
    choice.correction = settings.HeadsetCorrection;
    for (std::size_t i = 0; i < choice.corrections.size(); ++i)
        choice.corrections[i] = settings.HeadsetCorr[i];
    choice.defaultMake = settings.AudioMake1;
    choice.defaultSerial = settings.AudioSN1;
    choice.defaultCalibration = settings.AudioCal1;
    return choice;
}

void ApplyAudioSetup(const AudioSetupChoice& choice, Settings& settings) {
    settings.AudioMake1 = choice.defaultMake;
    settings.AudioSN1 = choice.defaultSerial;
    settings.AudioCal1 = choice.defaultCalibration;
    settings.CurrentAudio = choice.code.isEmpty() ? kManualAudiometer : choice.code;
    settings.ComPort = std::clamp(choice.comPort, 1, 255);
    settings.AD27Inc = choice.cancelAutoIncrement ? QStringLiteral("N") : QStringLiteral("Y");
    FittedWith1500Hz() = choice.fittedWith1500Hz;

    // Stop and data bits are not on the window, so the stored ones seed the family lookup. For
    // "AD229" the family row keeps the chosen baud rate and sets parity "E", two stop bits and
    // eight data bits.
    SerialParameters chosen{choice.baudRate, choice.parity, settings.StopBits, settings.DataBits};
    const SerialParameters family = familySerialParameters(settings.CurrentAudio, chosen);
    settings.BaudRate = family.baudRate;
    settings.Parity = family.parity;
    settings.StopBits = family.stopBits;
    settings.DataBits = family.dataBits;

    settings.MA800Ticks = clampTicks(choice.ticks);
    settings.HeadsetCorrection = choice.correction;
    for (std::size_t i = 0; i < choice.corrections.size(); ++i)
        if (choice.corrections[i])
            settings.HeadsetCorr[i] = std::clamp(*choice.corrections[i], 0, 99);
}

AudioSetupWrite WriteAudioSetup(const Settings& settings, const QString& portDevice,
                                const std::function<void(int)>& progress) {
    const auto step = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    AudioSetupWrite result;
    step(60);
    // The && skips writing the port device when the settings write fails. A workstation failure
    // still lets the system file be written below.
    result.workstationWritten = SaveWorkstationSettings(settings, settings.WorkstationIniPath) &&
                                SavePortDevice(settings.WorkstationIniPath, portDevice);
    if (!result.workstationWritten) {
        appPrompter().beep();
        appPrompter().ask({QStringLiteral("IniFile Write Error"),
                           {},
                           PromptIcon::Warning,
                           static_cast<unsigned>(PromptButton::Cancel)});
    }
    step(80);
    result.systemWritten = SaveSystemSettings(settings, settings.SystemFilePath);
    if (!result.systemWritten) {
        appPrompter().beep();
        appPrompter().ask({QStringLiteral("CfgFile Write Error"),
                           {},
                           PromptIcon::Warning,
                           static_cast<unsigned>(PromptButton::Cancel)});
    }
    step(100);
    return result;
}

} // namespace zentora
