#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/threshold_set.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zentora {

class SessionLogFile;

// The rules of the preferences window, kept here so that they are reached without a screen.

// A text box of the preferences bound to a text of the settings record. The box takes at most
// `boxLength` characters; the record keeps at most `fieldLength` (0: whatever was typed).
// Read-only boxes show their setting and never write it back.
struct PreferenceText {
    QString control; // object name of the box
    int boxLength = 0;
    int fieldLength = 0;
    bool readOnly = false;
    std::function<QString&(Settings&)> field;
};
const std::vector<PreferenceText>& PreferenceTexts();

// A check box bound to a yes/no setting, or to a "Y"/"N" letter setting.
struct PreferenceFlag {
    QString control;
    std::function<bool&(Settings&)> flag;     // set for yes/no settings
    std::function<QString&(Settings&)> yesNo; // set for "Y"/"N" letters
};
const std::vector<PreferenceFlag>& PreferenceFlags();

// What a box shows for a setting: the text without its trailing padding.
QString PreferenceBoxText(const QString& setting);
// What the record keeps of a box's text: cut to the field's length.
QString PreferenceSettingText(const PreferenceText& binding, const QString& boxText);

// One trailing "\" or "/" removed from a folder setting (a lone "/" stays: it is a folder).
QString WithoutTrailingSeparator(const QString& path);

// The eleven normal-threshold boxes, 125 Hz to 8000 Hz.
inline constexpr int kNormalCount = 11;
inline constexpr int kNormalBoxLength = 2;
const std::array<QString, kNormalCount>& NormalThresholdCaptions(); // ".125k" .. "8k"
// The values recommended by NAL, printed beside the boxes (the defaults of a new installation).
const std::array<int, kNormalCount>& RecommendedNormals();
// The trimmed text of a box as a whole number.
std::optional<int> WholeNumberFromBox(const QString& text);
// Reads every box; on the first box that is empty or not a whole number returns the message
// naming it and leaves `normals` untouched.
QString ReadNormalThresholds(const std::array<QString, kNormalCount>& boxes,
                             std::array<int, kNormalCount>& normals);

// "Default Backup Drive": the drive letters older installations share, and a folder chosen on
// this workstation. A folder is stored as its absolute path, or as a path relative to the data
// folder when that is what fits in the setting; a folder that fits neither way gives a message.
inline constexpr int kBackupPathLength = 40;
QStringList BackupDriveItems(); // "A:" .. "Z:"
struct BackupFolderChoice {
    QString setting; // what the setting stores (empty when refused)
    QString message; // why the folder cannot be stored
};
BackupFolderChoice BackupFolderSetting(const QString& folder, const QString& dataFolder);

// What the "Master" and "User" boxes show: a fixed mask when a password is set, nothing when
// not. Stored passwords are hashes and never shown.
QString PasswordMask(const QString& stored);

// The date format combo: captions and values, as the settings define them.
QStringList DateFormatCaptions();
// Index of a DateFormat value in the combo (an unknown value shows "Australia").
int DateFormatIndex(const QString& value);

// The loss method combo; its first character is the stored `Loss Type`.
const QStringList& LossMethodItems();
int LossMethodIndex(const QString& lossType);
QString LossTypeFromItem(const QString& item);

// The status codes of the "Default Status" combo, in the order of the status names.
QStringList DefaultStatusItems();
inline constexpr int kFixedStatusNames = 5; // Status1 .. Status5 cannot be renamed here
inline constexpr int kFixedTestTypes = 3;   // TestType 1 .. 3 cannot be renamed here
inline constexpr int kFixedOtherTags = 3;   // OTag13 .. OTag15 are shown, not edited

// Colour scheme choice: `Colour` and the five colours of the scheme (1 to 5), at once.
void ChooseColourScheme(Settings& s, int scheme);

// A colour as the decimal colour number the settings hold (red in the low byte).
QString ColourNumberText(const QColor& colour);

// Font name of the report heading as stored: at most 16 characters.
inline constexpr int kFontNameLength = 16;
QString FontNameSetting(const QString& family);

// The PDF open password kept for the run: only while protection is ticked.
inline constexpr int kPdfPasswordLength = 10;
void StorePdfPassword(Settings& s, bool on, const QString& typed);

// "Reset": both browse windows take this geometry the next time they open. Writes the
// workstation file at once; false when it cannot be written.
bool ResetBrowseWindowGeometry(const QString& workstationIniPath, const QRect& frame);

// The sample chart of the "Audiogram " page: a left (blue) and a right (red) curve.
ThresholdSet SampleAudiogram();

// The closing steps of a save, after the controls have been copied into the record: date
// format applied, one trailing separator taken off the PDF and export paths, the system file
// then the workstation file written (each failure shown: "CfgFile Write Error",
// "IniFile Write Error"), and the session log opened or closed to follow the setting.
// `progress` gets 30, 60 and 100 along the way. True when both files were written.
bool FinishPreferencesSave(Settings& s, Prompter& prompter, bool logWasOn, SessionLogFile& log,
                           const std::function<void(int)>& progress = {});

} // namespace zentora
