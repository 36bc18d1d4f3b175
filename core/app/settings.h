#pragma once

#include <QColor>
#include <QDate>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace zentora {

// The process-wide settings record. Fields backed by a settings file are named after their key
// with the blanks taken out (`Current Audio` -> CurrentAudio); where two sections share a key
// name the section is part of the field name (TesterName, ReportFont, LabelColumns). Families of
// like keys are arrays (Tags[0] is `Tag1`). Fields without a file are set at start-up or by the
// windows that pass their context to the next one.
struct Settings {
    struct Margins {
        int Report = 10;
        int List = 10;
        int Letter = 10;
        int Label = 10;
    };

    // --- workstation file "Z_" + computer name + ".ini"
    QString DateFrom;
    QString DateTo;
    int ClientRecno = 0;
    int Colour = 2;
    bool Spelling = true;
    bool SessionLog = false;
    bool MSWord = false;
    int PrinterBin = 0;
    QString MDPath;
    QString PdfPath;
    Margins TopMargins;
    Margins LeftMargins;
    bool HeadsetCorrection = false;
    std::array<int, 8> HeadsetCorr{10, 5, 5, 5, 5, 5, 10, 0}; // keys Corr7 .. Corr14
    QString SpellDictionary; // "en_AU"; empty: the preferred installed dictionary

    // --- system file "ZENTORA.sys"
    QString SysTitle;
    QString PaperSize;
    QString Title;
    QString SubTitle;
    QString CurrentAudio;
    int BaudRate = 9600;
    int ComPort = 1;
    int DataBits = 8;
    int StopBits = 1;
    QString Parity;
    QString AD27Inc;
    int MA800Ticks = 6;
    QString AudioMake1;
    QString AudioSN1;
    QString AudioCal1;
    QString TesterName;
    QString TesterTitle;
    QString TesterAppro;
    QString Licencee;
    QString Street1;
    QString Street2;
    QString City;
    QString Zip;
    QString Tel;
    QString Fax;
    QString ABN;
    QString Email;
    bool NameUpper = true;
    bool NameBold = true;
    QString DateFormat;
    bool NetworkNT = false;
    QString NedP;
    QString BackupPath;
    bool MergeFieldnames = true;
    bool UpperNam = false;
    bool ShowDriverTest = false;
    bool MDLink = false;
    bool ViewReport = false;
    int LabelType = 3;
    int LabelColumns = 3;
    QString LabelHeight;
    QString LabelWidth;
    QString LabelFont; // `Font` of Labels and `Label` of Fonts
    QString LabelFontSize;
    QString LabelBoldName;
    int LabelVOffset = 0;
    QString ReportFont;
    QString ListFont;
    QString ListOrient;
    QString OtherOrient;
    int ReportCopies = 1;
    bool SmallTitle = false;
    int LetterCopies = 1;
    bool Claimed = false;
    bool LoadAcrobat = false;
    bool PdfSetup = false;
    bool ClientQuestions = true;
    bool TestQuestions = true; // key `Test Questionss`
    bool QonRepcard = true;
    QString PrintHistory;
    QString DefaultWorkGroup;
    std::array<QString, 3> Questions; // `Question 1` .. `Question 3`
    QString DefaultType;
    QString DefaultStatus;
    QString DefSite;
    QString DefSiteID;
    std::array<QString, 9> Tags;   // `Tag1` .. `Tag9`
    std::array<QString, 15> OTags; // `OTag1` .. `OTag15`
    // Password hashes (or a scrambled value left by an older installation, see passwords.h).
    QString Pw1;
    QString Pw2;
    QString MaintenancePw;
    std::array<QString, 10> StatusNames; // `Status1` .. `Status10`
    bool StatusCompulsory = true;
    std::array<QString, 9> TypeNames; // `Type1` .. `Type9`
    bool TypeCompulsory = false;
    std::array<int, 11> Normals{20, 20, 20, 20, 20, 20, 25, 25, 25, 30, 95}; // 125 .. 8000 Hz
    std::array<QString, 8> TestTypes;                                        // `TestType 1` ..
    QString Audiologist;
    std::array<QString, 3> TestQuests; // `Test Quest1` .. `Test Quest3`
    bool SAP = false;
    QString XMLPath;
    bool SingleGraph = true;
    QString CalcLoss;
    QString LossType;
    QString Prebya;
    QString PrebyaType;
    bool PrintLoss = true;
    bool PrintGraph = true;
    int DbMax = 120;
    bool PrintNormal = true;
    QString RepTitle;
    QString RepSubtit;
    QString LossTitle;
    QString ColorNormals;
    QString MemAL, MemALM, MemAR, MemARM, MemBL, MemBLM, MemBR, MemBRM, MemFF, MemBino;

    // --- held by no file
    QString DataFolder;
    QString ComputerName;
    QString UserName;
    QString WorkstationIniPath;
    QString SystemFilePath;
    QString SessionLogPath;
    bool FirstRun = false;
    bool DebugMode = false;
    bool PdfPasswordOn = false;
    QString PdfPassword;
    std::array<QString, 13> MarkTagNames; // letters "A" .. "M"
    QColor SchemeWindowColour;
    QColor SchemeFormColour;
    QColor SchemePanelColour;
    QColor SchemeAccentColour;
    QColor SchemeTextColour;
    QString ShortDateFormat; // Qt date format of DateFormat, set by ApplyDateFormat
    int CallerTop = 0;
    int CallerLeft = 0;
    QString EntryMode;
    // The selected client: the identifier a new test takes and the display name windows show.
    QString CurrentClientId;
    QString CurrentClientName;
    QString UtilityMode;
    QString CallerMode;
    QString FileCode;
    QString RebuildTableCode;
    QString LookupCaller;
    QString PasswordLevel;
    // Print choices kept for the run only: envelope margins (mm), where single-client labels
    // start and how many print, and the page setup's tray choices that no file stores.
    int EnvelopeTopMargin = 150;
    int EnvelopeLeftMargin = 70;
    int LabelStartColumn = 1;
    int LabelStartRow = 1;
    int LabelCount = 1;
    bool AllReportsUseTray = false;
    int LetterTray = 0;
};

// The one record of the running program.
Settings& appSettings();

// Every field to its default; DataFolder becomes the current directory, DateFrom and DateTo
// today's date (from the process clock) as short-date text.
void InitSettingsDefaults(Settings& s);
void InitSettingsDefaults(Settings& s, const QString& dataFolder);

// Read the keys of a file over the record: false (nothing changed) when the file is missing.
// Each key missing from the file, or unreadable, keeps the field's current value.
bool LoadWorkstationSettings(Settings& s, const QString& path);
bool LoadSystemSettings(Settings& s, const QString& path);
// Write every key of a file, keeping the file's other sections and keys; false when it cannot
// be written (the old file then stays as it was).
bool SaveWorkstationSettings(const Settings& s, const QString& path);
bool SaveSystemSettings(const Settings& s, const QString& path);

// File names in the data folder for a computer.
QString WorkstationFileName(const QString& computerName); // "Z_" + name + ".ini"
QString SystemFileName();                                 // "ZENTORA.sys"
QString SessionLogFileName(const QString& computerName);  // "Z_" + name + ".LOG"
// Fills the three path fields from DataFolder and ComputerName.
void BuildSettingsPaths(Settings& s);

// One key of a settings file bound to its field.
enum class SettingType { String, Integer, YesNo };
struct SettingKey {
    QString section;
    QString key;
    SettingType type = SettingType::String;
    int length = 0; // strings: longer values are cut on reading; 0 = no limit
    std::function<QString&(Settings&)> text;
    std::function<int&(Settings&)> number;
    std::function<bool&(Settings&)> flag;
};
const std::vector<SettingKey>& WorkstationSettingKeys();
const std::vector<SettingKey>& SystemSettingKeys();

// Window positions of the workstation file ("Win Top"/"Win Left", "Win Height"/"Win Width"),
// read when a window is created and written when it closes. Missing values are 0.
QPoint LoadWindowPosition(const QString& path, const QString& window);
bool SaveWindowPosition(const QString& path, const QString& window, QPoint topLeft);
QSize LoadWindowSize(const QString& path, const QString& window);
bool SaveWindowSize(const QString& path, const QString& window, QSize size);

// Date formats: "M/D/Y", "D/M/Y", "D-M-Y", "D.M.Y", "Y.M.D".
enum class EngineDateFormat { American, British, Italian, German, Ansi };
struct DateFormatChoice {
    QString value;
    QString caption;
    QString shortFormat; // Qt date format
    EngineDateFormat engine;
};
const std::vector<DateFormatChoice>& DateFormatChoices();
// The choice for a value; any unknown value gives "D/M/Y".
const DateFormatChoice& DateFormatFor(const QString& value);
// Replaces an unknown DateFormat by "D/M/Y" and sets ShortDateFormat.
void ApplyDateFormat(Settings& s);
// A date as short-date text in the record's format ("" for an invalid date).
QString ShortDateText(const Settings& s, const QDate& date);

// Colour schemes 1..5; an unknown number applies scheme 2.
struct ColourScheme {
    QString caption;
    QColor window, form, panel, accent, text;
};
const std::vector<ColourScheme>& ColourSchemes();
void ApplyColourScheme(Settings& s);
// A Windows colour number (0x00BBGGRR, decimal in the files) as a colour.
QColor ColourFromWindowsNumber(long long number);

// Turns a folder setting written for Windows into a folder here: "A:" and "B:" (floppy drives)
// become ~/zentora-backup, other drive letters are taken from the home folder, backslashes become
// slashes, and a relative path is taken from the data folder. Empty stays empty.
QString LocalFolder(const QString& setting, const QString& dataFolder);

} // namespace zentora
