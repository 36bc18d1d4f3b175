/*
 * Holds the list of supported audiometer models and derives, from a model code, its transfer
 * window, protocol family, serial parameters and setup-window controls. Families are hyphen-joined
 * code texts, and membership is a substring test, so a code belongs to every family text that
 * contains it. transferActionFor picks the window, and protocolFamilyOf narrows that to Ad229 or
 * Xeta. familySerialParameters and setupControlsFor test the family texts directly.
 */
#include "core/transfer/audiometer_models.h"

#include <algorithm>

namespace zentora {

namespace {

const QString kXetaFamily = QStringLiteral("XETA-DA300A");
const QString kAsAdFamily = QStringLiteral("AS216-AD226-AD229");

// "AS226" is not a model of the list; "AD226" speaks the AS216/AD229 block protocol, so it
// is dispatched with them. "AS226" stays for settings files that hold it.
const QString kAd229DispatchFamily = QStringLiteral("AS216-AS226-AD226-AD229");
const QString kBoxesFamily = QStringLiteral("AD27-AC30-CE10");

// "AD27 AUT" and "AD27 MAN" name the AD27 with a mode; the family text names the model.
QString modelWord(const QString& code) {
    // "AD27 AUT" gives "AD27"; a code without a space is returned whole.
    return code.section(QLatin1Char(' '), 0, 0);
}

} // namespace

const QList<AudiometerModel>& audiometerModels() {
    static const QList<AudiometerModel> models = {
        {QStringLiteral("Manual entry only"), kManualAudiometer},
        {QStringLiteral("Maico MA 30"), QStringLiteral("MA30")},
        {QStringLiteral("Oscilla 910   (Manual)"), QStringLiteral("OSC910")},
        {QStringLiteral("Oscilla 930   (Screener)"), QStringLiteral("OSC930")},
        {QStringLiteral("Oscilla 950 / 960"), QStringLiteral("OSC960")},
        {QStringLiteral("Rexton / Siemens AS 53/54"), QStringLiteral("AS53")},
        {QStringLiteral("Rexton / Siemens DA 63"), QStringLiteral("DA63")},
        {QStringLiteral("Interac. AD 27    (Auto)"), QStringLiteral("AD27 AUT")},
        {QStringLiteral("Interac. AD 27   (Manual)"), QStringLiteral("AD27 MAN")},
        {QStringLiteral("Interac. AS 216"), QStringLiteral("AS216")},
        {QStringLiteral("Interac. AD 226"), QStringLiteral("AD226")},
        {QStringLiteral("Interac. AD 229"), QStringLiteral("AD229")},
        {QStringLiteral("Madsen Xeta"), QStringLiteral("XETA")},
        {QStringLiteral("Danplex 300a"), QStringLiteral("DA300A")},
    };
    return models;
}

QString audiometerCaption(const QString& code) {
    for (const auto& model : audiometerModels())
        if (model.code == code)
            return model.caption;
    // An unknown code is its own caption, so stored codes missing from the list still show
    // something.
    return code;
}

bool codeInFamily(const QString& code, const QString& familyText) {
    // The empty check matters because every string contains the empty one. "AD226" matches
    // "AS216-AS226-AD226-AD229" by containment.
    return !code.isEmpty() && familyText.contains(code);
}

TransferAction transferActionFor(const QString& code) {
    // The tests run in order. "AD226" gives Ad229 and "DA300A" gives Xeta. "AD27 MAN" reaches the
    // boxes test as "AD27" and gives TakeBoxes, while "MA30" matches none and gives NoWindow.
    if (code.trimmed().isEmpty() || code == kManualAudiometer)
        return TransferAction::Hidden;
    if (codeInFamily(code, kAd229DispatchFamily))
        return TransferAction::Ad229;
    if (codeInFamily(code, kXetaFamily))
        return TransferAction::Xeta;
    if (codeInFamily(modelWord(code), kBoxesFamily))
        return TransferAction::TakeBoxes;
    return TransferAction::NoWindow;
}

ProtocolFamily protocolFamilyOf(const QString& code) {
    switch (transferActionFor(code)) {
    case TransferAction::Ad229:
        return ProtocolFamily::Ad229;
    case TransferAction::Xeta:
        return ProtocolFamily::Xeta;
    // TakeBoxes, NoWindow and Hidden all map to no protocol family.
    default:
        return ProtocolFamily::None;
    }
}

SerialParameters familySerialParameters(const QString& code, SerialParameters chosen) {
    struct Row {
        QString family;
        bool exact;
        int baud;       // 0 keeps the chosen rate
        QString parity; // empty keeps the parity
        int stopBits;
        int dataBits;
    };
    // Rows marked exact match only the whole code; the others match by containment.
    static const QList<Row> rows = {
        {kXetaFamily, false, 0, QStringLiteral("E"), 1, 8},
        {QStringLiteral("EARSCAN-MICROLAB-RA300-RA500-GSI66-GSI67"), false, 9600,
         QStringLiteral("N"), 1, 8},
        {QStringLiteral("MA30"), false, 0, QStringLiteral("N"), 1, 8},
        {QStringLiteral("MA800"), true, 0, QString(), 1, 7},
        {QStringLiteral("MA728"), true, 0, QStringLiteral("E"), 1, 7},
        {QStringLiteral("RA400"), true, 4800, QStringLiteral("N"), 2, 8},
        {QStringLiteral("AS53-DA63"), false, 9600, QStringLiteral("E"), 1, 8},
        {QStringLiteral("AD27 AUT-AD27 MAN"), false, 9600, QStringLiteral("E"), 2, 7},
        {QStringLiteral("OSC910-OSC930-OSC960-MA15"), false, 9600, QStringLiteral("N"), 1, 8},
        {QStringLiteral("AS1000"), false, 4800, QStringLiteral("N"), 1, 7},
        {kAsAdFamily, false, 0, QStringLiteral("E"), 2, 8},
    };
    SerialParameters result = chosen;
    // The loop does not stop at a match, so a later matching row overrides an earlier one. Baud
    // and parity change only where the row gives them, while stop and data bits always come from
    // the matching row.
    for (const Row& row : rows) {
        const bool matches = row.exact ? code == row.family : codeInFamily(code, row.family);
        if (!matches)
            continue;
        if (row.baud != 0)
            result.baudRate = row.baud;
        if (!row.parity.isEmpty())
            result.parity = row.parity;
        result.stopBits = row.stopBits;
        result.dataBits = row.dataBits;
    }
    return result;
}

bool fitsWith1500Hz(const QString& code) {
    // A substring test, so AS216, AD226, AD229, XETA and DA300A count as fitting with 1500 Hz.
    return codeInFamily(code, QStringLiteral("AS216-AD226-AD229-XETA-DA300A"));
}

const QList<int>& baudRateChoices() {
    static const QList<int> rates = {9600, 19200, 38400, 57600};
    return rates;
}

int clampTicks(int ticks) {
    return std::clamp(ticks, kMinTicks, kMaxTicks);
}

SetupControls setupControlsFor(const QString& code) {
    SetupControls controls;
    controls.normalTicksText = QStringLiteral("2-6");
    // A blank code is treated like the manual audiometer, with no port group and no audiometer
    // grid.
    const bool manual = code.trimmed().isEmpty() || code == kManualAudiometer;
    controls.portGroup = !manual;
    controls.audiometerGrid = !manual;
    // AS216, AD226 and AD229 offer three rates, with 38400 selected and one forced tick. The
    // fine-tuning test below picks only AS216 and AD226 of these.
    if (codeInFamily(code, kAsAdFamily)) {
        controls.baudGroup = true;
        controls.baudRates = {9600, 19200, 38400};
        controls.selectBaud = 38400;
        controls.forcedTicks = 1;
        controls.normalTicksText = QStringLiteral("1");
    }
    if (codeInFamily(code, QStringLiteral("AS216-AD226")))
        controls.fineTuning = true;
    // Xeta-family codes offer all four rates and mark 38400 as the default.
    if (codeInFamily(code, kXetaFamily)) {
        controls.baudGroup = true;
        controls.baudRates = {9600, 19200, 38400, 57600};
        controls.defaultMarkedBaud = 38400;
    }
    return controls;
}

} // namespace zentora
