#pragma once

#include <QList>
#include <QString>

namespace zentora {

// One entry of the "Audiometer connected" list: the caption shown and the code stored in
// "Current Audio".
struct AudiometerModel {
    QString caption;
    QString code;
};

inline const QString kManualAudiometer = QStringLiteral("MANUAL");

// The list offered by the setup window, "Manual entry only" first.
const QList<AudiometerModel>& audiometerModels();
// The caption of a code, or the code itself when the list does not hold it.
QString audiometerCaption(const QString& code);

// A code is "in" a family when it is a substring of the family text ("AS216-AD226-AD229").
// An empty code belongs to no family: it would be a substring of every text.
bool codeInFamily(const QString& code, const QString& familyText);

// What the test entry window's transfer button does for a code.
enum class TransferAction {
    Hidden,    // "MANUAL": no button
    Ad229,     // the AD229/AS216 window
    Xeta,      // the Xeta/Danplex window
    TakeBoxes, // no window; the threshold boxes are taken into the threshold set
    NoWindow,  // any other code
};
TransferAction transferActionFor(const QString& code);

// The protocol a code talks, for the command line and the dispatch.
enum class ProtocolFamily { None, Xeta, Ad229 };
ProtocolFamily protocolFamilyOf(const QString& code);

// The serial parameters kept in the "Audiometer" section.
struct SerialParameters {
    int baudRate = 9600;
    QString parity = QStringLiteral("N");
    int stopBits = 1;
    int dataBits = 8;

    bool operator==(const SerialParameters&) const = default;
};
// The family rules applied on "Exit  ": each family row that matches the code overrides the
// parameters it fixes; the chosen baud rate stays where the family lets the user choose.
SerialParameters familySerialParameters(const QString& code, SerialParameters chosen);

// Whether choosing this code switches "Fitted with 1500 Hz" on.
bool fitsWith1500Hz(const QString& code);

// The setup window's controls for a code.
struct SetupControls {
    bool portGroup = false;
    bool audiometerGrid = false;
    bool baudGroup = false;
    QList<int> baudRates;      // radio buttons shown
    int selectBaud = 0;        // baud rate to select, 0 keeps the current choice
    int defaultMarkedBaud = 0; // radio captioned with the default mark, 0 for none
    bool fineTuning = false;   // the tick spinner group
    int forcedTicks = 0;       // tick value to set, 0 keeps the current value
    QString normalTicksText;   // follows "Normal value = "
};
SetupControls setupControlsFor(const QString& code);

// The baud radio buttons the window has, and the tick range.
const QList<int>& baudRateChoices();
inline constexpr int kMinTicks = 1;
inline constexpr int kMaxTicks = 50;
int clampTicks(int ticks);

} // namespace zentora
