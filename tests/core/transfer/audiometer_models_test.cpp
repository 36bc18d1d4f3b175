/*
 * Checks the per-model tables of the transfer code, one audiometer code at a time: the serial
 * parameters a code ends up with, the transfer action it dispatches to, the setup controls and
 * baud lists it offers, whether fitsWith1500Hz accepts it, and how port settings come out of
 * TransferSettings. Each table test loops over its rows under SCOPED_TRACE, so a failing row names
 * its code. The serial-port test sets a numbered port first, then a named device, and then
 * switches the model to see flow control and stop bits follow it.
 */
#include "core/transfer/audiometer_models.h"
#include "core/transfer/serial_ports.h"

#include <gtest/gtest.h>

using namespace zentora;

namespace {

TEST(AudiometerModels, FamilySerialParametersOnExit) {
    struct Case {
        const char* code;
        int chosenBaud;
        SerialParameters expected;
    };
    // The stored values (19200, O, 2, 7) differ from every family's fixed values, so a row that
    // gives back O, 2 stop bits and 7 data bits shows the code kept them. For example, "MANUAL"
    // and "" return the stored settings with the chosen 9600.
    const SerialParameters stored{19200, QStringLiteral("O"), 2, 7};
    const std::vector<Case> cases = {
        {"AS216", 38400, {38400, QStringLiteral("E"), 2, 8}},
        {"AD226", 9600, {9600, QStringLiteral("E"), 2, 8}},
        {"XETA", 57600, {57600, QStringLiteral("E"), 1, 8}},
        {"DA300A", 38400, {38400, QStringLiteral("E"), 1, 8}},
        {"AD27 AUT", 38400, {9600, QStringLiteral("E"), 2, 7}},
        {"MA30", 19200, {19200, QStringLiteral("N"), 1, 8}},
        {"OSC930", 38400, {9600, QStringLiteral("N"), 1, 8}},
        {"AS53", 38400, {9600, QStringLiteral("E"), 1, 8}},
        {"MA800", 4800, {4800, QStringLiteral("O"), 1, 7}},
        {"MA80", 4800, {4800, QStringLiteral("O"), 2, 7}}, // "equal" rows need the exact code
        {"RA400", 38400, {4800, QStringLiteral("N"), 2, 8}},
        {"MANUAL", 9600, {9600, QStringLiteral("O"), 2, 7}},
        {"", 9600, {9600, QStringLiteral("O"), 2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Only the baud rate is replaced by the chosen one. Rows such as "AD27 AUT", "OSC930",
        // "AS53" and "RA400" expect a different rate than the one chosen, so those families force
        // their own rate.
        SerialParameters chosen = stored;
        chosen.baudRate = c.chosenBaud;
        EXPECT_EQ(familySerialParameters(QLatin1String(c.code), chosen), c.expected);
    }
}

// The empty code dispatches like "MANUAL" (Hidden). Several codes share one action, for example
// AS216, AD226 and AS226 all use the Ad229 transfer.
TEST(AudiometerModels, TransferDispatch) {
    const std::vector<std::pair<const char*, TransferAction>> cases = {
        {"MANUAL", TransferAction::Hidden},      {"", TransferAction::Hidden},
        {"AS216", TransferAction::Ad229},        {"AD229", TransferAction::Ad229},
        {"AD226", TransferAction::Ad229},        {"AS226", TransferAction::Ad229},
        {"XETA", TransferAction::Xeta},          {"DA300A", TransferAction::Xeta},
        {"AD27 AUT", TransferAction::TakeBoxes}, {"AD27 MAN", TransferAction::TakeBoxes},
        {"MA30", TransferAction::NoWindow},      {"OSC960", TransferAction::NoWindow},
    };
    for (const auto& [code, action] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(transferActionFor(QLatin1String(code)), action);
    }
}

TEST(AudiometerModels, SetupControlsPerCode) {
    const SetupControls as216 = setupControlsFor(QStringLiteral("AS216"));
    EXPECT_TRUE(as216.portGroup && as216.audiometerGrid && as216.baudGroup && as216.fineTuning);
    EXPECT_EQ(as216.baudRates, (QList<int>{9600, 19200, 38400}));
    EXPECT_EQ(as216.selectBaud, 38400);
    // AS216 selects 38400 directly and marks nothing (0). XETA, further down, marks 38400 by
    // default and selects nothing.
    EXPECT_EQ(as216.defaultMarkedBaud, 0);
    // forcedTicks is 1 for AS216 and AD229 but 0 for XETA, whose normal ticks text is the range
    // "2-6".
    EXPECT_EQ(as216.forcedTicks, 1);
    EXPECT_EQ(as216.normalTicksText, QStringLiteral("1"));

    const SetupControls ad229 = setupControlsFor(QStringLiteral("AD229"));
    EXPECT_TRUE(ad229.baudGroup);
    EXPECT_FALSE(ad229.fineTuning);
    EXPECT_EQ(ad229.forcedTicks, 1);

    const SetupControls xeta = setupControlsFor(QStringLiteral("XETA"));
    EXPECT_EQ(xeta.baudRates, (QList<int>{9600, 19200, 38400, 57600}));
    EXPECT_EQ(xeta.defaultMarkedBaud, 38400);
    EXPECT_EQ(xeta.selectBaud, 0);
    EXPECT_EQ(xeta.forcedTicks, 0);
    EXPECT_EQ(xeta.normalTicksText, QStringLiteral("2-6"));

    const SetupControls manual = setupControlsFor(kManualAudiometer);
    EXPECT_FALSE(manual.portGroup || manual.audiometerGrid || manual.baudGroup);
    const SetupControls ma30 = setupControlsFor(QStringLiteral("MA30"));
    EXPECT_TRUE(ma30.portGroup && ma30.audiometerGrid);
    EXPECT_FALSE(ma30.baudGroup || ma30.fineTuning);

    // clampTicks keeps a value within 1..50: 0 becomes 1, 51 becomes 50, and 6 passes unchanged.
    EXPECT_EQ(clampTicks(0), 1);
    EXPECT_EQ(clampTicks(51), 50);
    EXPECT_EQ(clampTicks(6), 6);
}

// The accepted list holds exactly the codes that dispatch to the Ad229 or Xeta transfer above.
// MANUAL, MA30, "AD27 AUT" and the empty code are refused.
TEST(AudiometerModels, FittedWith1500Hz) {
    for (const char* code : {"AS216", "AD226", "AD229", "XETA", "DA300A"})
        EXPECT_TRUE(fitsWith1500Hz(QLatin1String(code))) << code;
    for (const char* code : {"MANUAL", "MA30", "AD27 AUT", ""})
        EXPECT_FALSE(fitsWith1500Hz(QLatin1String(code))) << code;
}

// comPort 3 gives /dev/ttyS2, so numbered ports count from 1 while device names count from 0; the
// mapping is not checked on Windows. A non-empty portDevice is trimmed and takes over from
// comPort.
TEST(SerialPorts, NumberedPortOrNamedDevice) {
    TransferSettings settings;
    settings.comPort = 3;
#ifndef Q_OS_WIN
    EXPECT_EQ(portDeviceOf(settings), QStringLiteral("/dev/ttyS2"));
#endif
    settings.portDevice = QStringLiteral(" /dev/ttyUSB0 ");
    EXPECT_EQ(portDeviceOf(settings), QStringLiteral("/dev/ttyUSB0"));

    // XETA gets xon/xoff software flow control with DTR and RTS both off, while AD229 keeps its
    // two stop bits and has no software flow control.
    settings.currentAudio = QStringLiteral("XETA");
    settings.serial = {57600, QStringLiteral("E"), 1, 8};
    const SerialPortSettings xeta = portSettingsFor(settings);
    EXPECT_EQ(xeta.baudRate, 57600);
    EXPECT_EQ(xeta.parity, QLatin1Char('E'));
    EXPECT_TRUE(xeta.softwareFlowControl);
    EXPECT_FALSE(xeta.dtr || xeta.rts);

    settings.currentAudio = QStringLiteral("AD229");
    settings.serial = {38400, QStringLiteral("E"), 2, 8};
    const SerialPortSettings ad229 = portSettingsFor(settings);
    EXPECT_EQ(ad229.stopBits, 2);
    EXPECT_FALSE(ad229.softwareFlowControl);
}

} // namespace
