/*
 * Tests the audiometer setup step that copies a user's AudioSetupChoice into Settings and writes
 * the workstation and system files. The fixture gives each test a fresh data folder, fills
 * Settings defaults for one computer name, and installs a ScriptedPrompter globally so error
 * prompts and beeps can be counted; TearDown removes it again. Tests apply a choice, then check
 * either the in-memory Settings or, after WriteAudioSetup, a second Settings loaded back from the
 * written files.
 */
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/transfer/audio_setup.h"
#include "tests/core/transfer/print_qt.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zentora;

namespace {

class AudioSetup : public ::testing::Test {
protected:
    void SetUp() override {
        // The computer name is set before defaults are filled, which the tests expect to place the
        // workstation file at Z_BENCH1.ini.
        settings.ComputerName = QStringLiteral("BENCH1");
        InitSettingsDefaults(settings, QString::fromStdString(folder.path().string()));
        setAppPrompter(&prompter);
    }
    // Clearing the global prompter stops it pointing at this fixture's member after the fixture is
    // destroyed.
    void TearDown() override { setAppPrompter(nullptr); }

    testsupport::TempDir folder;
    Settings settings;
    ScriptedPrompter prompter;
};

TEST_F(AudioSetup, FamilyParametersAreStoredOnExit) {
    struct Case {
        const char* code;
        int baud;
        int storedBaud;
        const char* parity;
        int stopBits;
        int dataBits;
    };
    // The cases share one Settings and run in order, so MANUAL's expected parity, stop bits and
    // data bits are the ones AD27 AUT left behind; only its chosen baud is stored. AD27 AUT stores
    // 9600 whatever baud was chosen.
    const std::vector<Case> cases = {
        {"AS216", 38400, 38400, "E", 2, 8},
        {"XETA", 57600, 57600, "E", 1, 8},
        {"AD27 AUT", 38400, 9600, "E", 2, 7},
        {"MANUAL", 19200, 19200, "E", 2, 7}, // no family: the previous parameters stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        AudioSetupChoice choice = AudioSetupFrom(settings);
        choice.code = QLatin1String(c.code);
        choice.baudRate = c.baud;
        ApplyAudioSetup(choice, settings);
        EXPECT_EQ(settings.CurrentAudio, QLatin1String(c.code));
        EXPECT_EQ(settings.BaudRate, c.storedBaud);
        EXPECT_EQ(settings.Parity, QLatin1String(c.parity));
        EXPECT_EQ(settings.StopBits, c.stopBits);
        EXPECT_EQ(settings.DataBits, c.dataBits);
    }
}

TEST_F(AudioSetup, BlankCorrectionKeepsTheStoredValueAndTicksStayInRange) {
    AudioSetupChoice choice = AudioSetupFrom(settings);
    // A blank correction keeps the stored default of 10, while a given value replaces it.
    choice.corrections[0] = std::nullopt;
    choice.corrections[1] = 15;
    // A tick count of 80 is expected back as 50, and a false cancelAutoIncrement is stored as "Y".
    choice.ticks = 80;
    choice.cancelAutoIncrement = false;
    ApplyAudioSetup(choice, settings);
    EXPECT_EQ(settings.HeadsetCorr[0], 10);
    EXPECT_EQ(settings.HeadsetCorr[1], 15);
    EXPECT_EQ(settings.MA800Ticks, 50);
    EXPECT_EQ(settings.AD27Inc, QStringLiteral("Y"));
}

TEST_F(AudioSetup, WritesBothFilesAndThePortDevice) {
    AudioSetupChoice choice = AudioSetupFrom(settings);
    choice.code = QStringLiteral("XETA");
    choice.baudRate = 19200;
    choice.portDevice = QStringLiteral("/dev/ttyUSB0");
    choice.corrections[7] = 20;
    ApplyAudioSetup(choice, settings);
    std::vector<int> steps;
    const AudioSetupWrite written =
        WriteAudioSetup(settings, choice.portDevice, [&steps](int p) { steps.push_back(p); });
    EXPECT_TRUE(written.workstationWritten && written.systemWritten);
    EXPECT_EQ(steps, (std::vector<int>{60, 80, 100}));
    EXPECT_TRUE(prompter.shown.empty());

    Settings reread;
    // A second Settings rebuilt the same way and loaded from disk proves that the values
    // round-trip through both files rather than surviving in memory.
    reread.ComputerName = QStringLiteral("BENCH1");
    InitSettingsDefaults(reread, settings.DataFolder);
    ASSERT_TRUE(LoadWorkstationSettings(reread, reread.WorkstationIniPath));
    ASSERT_TRUE(LoadSystemSettings(reread, reread.SystemFilePath));
    EXPECT_EQ(reread.CurrentAudio, QStringLiteral("XETA"));
    EXPECT_EQ(reread.BaudRate, 19200);
    EXPECT_EQ(reread.Parity, QStringLiteral("E"));
    EXPECT_EQ(reread.HeadsetCorr[7], 20);

    // The port device reaches the transfer and serial-port settings after reloading.
    const TransferSettings transfer = TransferSettingsFrom(reread);
    EXPECT_EQ(transfer.portDevice, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(portSettingsFor(transfer).device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(transfer.serial.parity, QStringLiteral("E"));
}

TEST_F(AudioSetup, WriteFailuresAreReportedPerFile) {
    // Both targets point into a folder that does not exist, so both writes fail.
    settings.WorkstationIniPath =
        QString::fromStdString((folder / "missing/Z_BENCH1.ini").string());
    settings.SystemFilePath = QString::fromStdString((folder / "missing/ZENTORA.sys").string());
    const AudioSetupWrite written = WriteAudioSetup(settings, QString());
    EXPECT_FALSE(written.workstationWritten);
    EXPECT_FALSE(written.systemWritten);
    // Each failed file gives its own prompt, workstation first, and each prompt comes with one
    // beep.
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("IniFile Write Error"),
                                             QStringLiteral("CfgFile Write Error")}));
    EXPECT_EQ(prompter.beeps, 2);
}

} // namespace
