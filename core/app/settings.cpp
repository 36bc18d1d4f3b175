/*
 * Persists the Settings record as two key tables, each built once: workstation keys for the
 * per-computer ini file and system keys for the shared system file. Each SettingKey pairs a
 * section, key, type and stored length with an accessor that returns a reference into a Settings
 * record, so readKeys and writeKeys only walk a table through IniFile, and a new setting is one
 * more table line. InitSettingsDefaults resets the record and should run before loading, because
 * loading only overwrites keys found in the file. The file also covers file names and paths,
 * window geometry storage, date format and colour scheme tables, and mapping a folder setting to a
 * local path.
 */
#include "core/app/settings.h"

#include "core/app/clock.h"
#include "core/app/ini_file.h"
#include "core/app/passwords.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace zentora {

namespace {

// Keys of the system file are read as one whole value when they hold a password hash.
bool isPasswordHash(const QString& value) {
    // A value with this prefix is kept whole on reading, even though its password key stores only
    // 8 characters.
    return value.startsWith(u"$argon2");
}

// Appends to the caller's vector through a reference, so the vector must outlive the KeyList.
class KeyList {
public:
    explicit KeyList(std::vector<SettingKey>& keys) : keys_(keys) {}

    void text(const QString& section, const QString& key, int length,
              std::function<QString&(Settings&)> field) {
        // Only the accessor matching the type is set; readKeys and writeKeys call just that one.
        SettingKey k{section, key, SettingType::String, length};
        k.text = std::move(field);
        keys_.push_back(std::move(k));
    }
    void number(const QString& section, const QString& key, std::function<int&(Settings&)> f) {
        SettingKey k{section, key, SettingType::Integer};
        k.number = std::move(f);
        keys_.push_back(std::move(k));
    }
    void flag(const QString& section, const QString& key, std::function<bool&(Settings&)> f) {
        SettingKey k{section, key, SettingType::YesNo};
        k.flag = std::move(f);
        keys_.push_back(std::move(k));
    }

private:
    std::vector<SettingKey>& keys_;
};

// Each macro turns a Settings member name into an accessor lambda. They are undefined once both
// tables are built.
#define TEXT(section, key, len, member)                                                            \
    l.text(QStringLiteral(section), QStringLiteral(key), len,                                      \
           [](Settings& s) -> QString& { return s.member; })
#define NUMBER(section, key, member)                                                               \
    l.number(QStringLiteral(section), QStringLiteral(key),                                         \
             [](Settings& s) -> int& { return s.member; })
#define FLAG(section, key, member)                                                                 \
    l.flag(QStringLiteral(section), QStringLiteral(key),                                           \
           [](Settings& s) -> bool& { return s.member; })

std::vector<SettingKey> buildWorkstationKeys() {
    std::vector<SettingKey> keys;
    KeyList l(keys);
    TEXT("System", "DateFrom", 0, DateFrom);
    TEXT("System", "DateTo", 0, DateTo);
    NUMBER("System", "ClientRecno", ClientRecno);
    NUMBER("System", "Colour", Colour);
    FLAG("System", "Spelling", Spelling);
    FLAG("Misc", "SessionLog", SessionLog);
    FLAG("Misc", "MSWord", MSWord);
    NUMBER("Misc", "Printer Bin", PrinterBin);
    TEXT("Misc", "MD Path", 0, MDPath);
    TEXT("Misc", "Pdf Path", 0, PdfPath);
    // Member pointers give eight keys: Report, List, Letter and Label under both "Top Margins" and
    // "Left Margins". The lambda captures both pointers by value, so no table entry depends on
    // loop state.
    for (auto [section, margins] : {std::pair{"Top Margins", &Settings::TopMargins},
                                    std::pair{"Left Margins", &Settings::LeftMargins}}) {
        for (auto [key, margin] : {std::pair{"Report", &Settings::Margins::Report},
                                   std::pair{"List", &Settings::Margins::List},
                                   std::pair{"Letter", &Settings::Margins::Letter},
                                   std::pair{"Label", &Settings::Margins::Label}})
            l.number(QString::fromLatin1(section), QString::fromLatin1(key),
                     [margins, margin](Settings& s) -> int& { return (s.*margins).*margin; });
    }
    FLAG("Headset", "Correction", HeadsetCorrection);
    // Key names start at 7: index 0 is "Corr7" and index 7 is "Corr14".
    for (int i = 0; i < 8; ++i)
        l.number(QStringLiteral("Headset"), QStringLiteral("Corr%1").arg(i + 7),
                 [i](Settings& s) -> int& { return s.HeadsetCorr[i]; });
    // Not in older files: the dictionary chosen in the spelling configuration (empty: the
    // preferred installed one).
    TEXT("Misc", "Spell Dictionary", 0, SpellDictionary);
    return keys;
}

// Keys are numbered from 1 while the array counts from 0: "Tag%1" gives Tag1 for element 0 up to
// TagN for element N-1, with N taken from the array's size.
template <std::size_t N>
void textFamily(KeyList& l, const QString& section, const QString& pattern, int length,
                std::array<QString, N> Settings::*family) {
    for (std::size_t i = 0; i < N; ++i)
        l.text(section, pattern.arg(i + 1), length,
               [family, i](Settings& s) -> QString& { return (s.*family)[i]; });
}

std::vector<SettingKey> buildSystemKeys() {
    std::vector<SettingKey> keys;
    KeyList l(keys);
    // Lengths are the stored maximums: readKeys cuts longer values to them, and 0 means no limit.
    TEXT("System", "SysTitle", 60, SysTitle);
    TEXT("System", "PaperSize", 10, PaperSize);
    TEXT("System", "Title", 60, Title);
    TEXT("System", "Sub Title", 40, SubTitle);
    TEXT("Audiometer", "Current Audio", 8, CurrentAudio);
    NUMBER("Audiometer", "Baud rate", BaudRate);
    NUMBER("Audiometer", "Com Port", ComPort);
    NUMBER("Audiometer", "DataBits", DataBits);
    NUMBER("Audiometer", "Stopbits", StopBits);
    TEXT("Audiometer", "Parity", 1, Parity);
    TEXT("Audiometer", "AD27 Inc", 1, AD27Inc);
    NUMBER("Audiometer", "MA800 ticks", MA800Ticks);
    TEXT("Test", "Audio Make1", 15, AudioMake1);
    TEXT("Test", "Audio SN1", 10, AudioSN1);
    TEXT("Test", "Audio Cal1", 10, AudioCal1);
    TEXT("Tester", "Name", 25, TesterName);
    TEXT("Tester", "Title", 20, TesterTitle);
    TEXT("Tester", "Appro", 20, TesterAppro);
    TEXT("Practice", "Licencee", 50, Licencee);
    TEXT("Practice", "Street1", 35, Street1);
    TEXT("Practice", "Street2", 35, Street2);
    TEXT("Practice", "City", 30, City);
    TEXT("Practice", "Zip", 10, Zip);
    TEXT("Practice", "Tel", 13, Tel);
    TEXT("Practice", "Fax", 13, Fax);
    TEXT("Practice", "ABN", 11, ABN);
    TEXT("Practice", "Email", 60, Email);
    FLAG("Practice", "Name Upper", NameUpper);
    FLAG("Practice", "Name Bold", NameBold);
    TEXT("Misc", "DateFormat", 5, DateFormat);
    FLAG("Misc", "Network NT", NetworkNT);
    TEXT("Misc", "NedP", 1, NedP);
    TEXT("Misc", "Backup Path", 40, BackupPath);
    FLAG("Misc", "MergeFieldnames", MergeFieldnames);
    FLAG("Misc", "UpperNam", UpperNam);
    FLAG("Misc", "Show Driver test", ShowDriverTest);
    FLAG("Misc", "MD Link", MDLink);
    FLAG("Misc", "ViewReport", ViewReport);
    NUMBER("Labels", "Type", LabelType);
    NUMBER("Labels", "Columns", LabelColumns);
    TEXT("Labels", "Height", 6, LabelHeight);
    TEXT("Labels", "Width", 6, LabelWidth);
    TEXT("Labels", "Font", 16, LabelFont);
    TEXT("Labels", "Font size", 9, LabelFontSize);
    TEXT("Labels", "Bold Name", 1, LabelBoldName);
    NUMBER("Labels", "V Offset", LabelVOffset);
    TEXT("Fonts", "Report", 16, ReportFont);
    TEXT("Fonts", "List", 16, ListFont);
    TEXT("Fonts", "Label", 16, LabelFont);
    TEXT("Print", "List Orient", 1, ListOrient);
    TEXT("Print", "Other Orient", 1, OtherOrient);
    NUMBER("Print", "Report Copies", ReportCopies);
    FLAG("Print", "Small title", SmallTitle);
    NUMBER("Print", "Letter Copies", LetterCopies);
    FLAG("Print", "Claimed", Claimed);
    FLAG("Print", "Load Acrobat", LoadAcrobat);
    FLAG("Print", "Pdf Setup", PdfSetup);
    FLAG("Print", "Client Questions", ClientQuestions);
    FLAG("Print", "Test Questionss", TestQuestions);
    FLAG("Print", "Qon Repcard", QonRepcard);
    TEXT("Print", "Print History", 1, PrintHistory);
    TEXT("Client", "Default WorkGroup", 12, DefaultWorkGroup);
    textFamily(l, QStringLiteral("Client"), QStringLiteral("Question %1"), 40,
               &Settings::Questions);
    TEXT("Client", "Default Type", 1, DefaultType);
    TEXT("Client", "Default Status", 1, DefaultStatus);
    TEXT("Client", "Def Site", 20, DefSite);
    TEXT("Client", "Def SiteID", 12, DefSiteID);
    textFamily(l, QStringLiteral("Tags"), QStringLiteral("Tag%1"), 21, &Settings::Tags);
    textFamily(l, QStringLiteral("Tags"), QStringLiteral("OTag%1"), 21, &Settings::OTags);
    TEXT("Definitions", "Pw1", 8, Pw1);
    TEXT("Definitions", "Pw2", 8, Pw2);
    textFamily(l, QStringLiteral("Status"), QStringLiteral("Status%1"), 25, &Settings::StatusNames);
    FLAG("Status", "Compulsory", StatusCompulsory);
    textFamily(l, QStringLiteral("Client Type"), QStringLiteral("Type%1"), 25,
               &Settings::TypeNames);
    FLAG("Client Type", "Compulsory", TypeCompulsory);
    // Keys are matched by exact text, so the padding spaces that line the numbers up are part of
    // each key.
    static const char* const normalKeys[] = {
        "Normal  125", "Normal  250", "Normal  500", "Normal  750", "Normal 1000", "Normal 1500",
        "Normal 2000", "Normal 3000", "Normal 4000", "Normal 6000", "Normal 8000"};
    // Eleven keys fill Normals[0] to Normals[10], from 125 Hz to 8000 Hz.
    for (int i = 0; i < 11; ++i)
        l.number(QStringLiteral("Test"), QString::fromLatin1(normalKeys[i]),
                 [i](Settings& s) -> int& { return s.Normals[i]; });
    textFamily(l, QStringLiteral("Test"), QStringLiteral("TestType %1"), 15, &Settings::TestTypes);
    TEXT("Test", "Audiologist", 16, Audiologist);
    textFamily(l, QStringLiteral("Test"), QStringLiteral("Test Quest%1"), 40,
               &Settings::TestQuests);
    FLAG("Test", "SAP", SAP);
    TEXT("Test", "XML Path", 80, XMLPath);
    FLAG("Test", "Single Graph", SingleGraph);
    TEXT("Test Param", "Calc Loss", 1, CalcLoss);
    TEXT("Test Param", "Loss Type", 1, LossType);
    TEXT("Test Param", "Prebya", 1, Prebya);
    TEXT("Test Param", "Prebya Type", 1, PrebyaType);
    FLAG("Test Param", "Print Loss", PrintLoss);
    FLAG("Test Param", "Print Graph", PrintGraph);
    NUMBER("Test Param", "Db Max", DbMax);
    FLAG("Test Param", "Print Normal", PrintNormal);
    TEXT("Test Param", "Rep Title", 60, RepTitle);
    TEXT("Test Param", "Rep Subtit", 40, RepSubtit);
    TEXT("Test Param", "Loss Title", 60, LossTitle);
    TEXT("Graph", "Color Normals", 12, ColorNormals);
    TEXT("Graph", "MemAL", 1, MemAL);
    TEXT("Graph", "MemALM", 1, MemALM);
    TEXT("Graph", "MemAR", 1, MemAR);
    TEXT("Graph", "MemARM", 1, MemARM);
    TEXT("Graph", "MemBL", 1, MemBL);
    TEXT("Graph", "MemBLM", 1, MemBLM);
    TEXT("Graph", "MemBR", 1, MemBR);
    TEXT("Graph", "MemBRM", 1, MemBRM);
    TEXT("Graph", "MemFF", 1, MemFF);
    TEXT("Graph", "MemBino", 1, MemBino);
    // Not in older files: the maintenance password, as a hash once it has been used or changed.
    TEXT("Definitions", "Maintenance", 8, MaintenancePw);
    return keys;
}

#undef TEXT
#undef NUMBER
#undef FLAG

// Whole numbers as the Windows profile readers take them: decimal with an optional sign, or
// hexadecimal with "0x" or "$"; anything else, or a value beyond 32 bits, is not a number.
std::optional<int> readWholeNumber(const QString& text) {
    QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(u"0x", Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

bool readKeys(Settings& s, const QString& path, const std::vector<SettingKey>& keys) {
    IniFile ini;
    // A missing or unreadable file returns false before any field changes.
    if (!ini.load(path))
        return false;
    for (const auto& k : keys) {
        auto value = ini.value(k.section, k.key);
        // An absent key leaves the field as it was, so defaults set earlier survive files that
        // lack newer keys.
        if (!value)
            continue;
        switch (k.type) {
        case SettingType::String:
            // For example, a 70-character Title is cut to its 60 characters, while an Argon2 hash
            // in the 8-character Pw1 is kept whole.
            if (k.length > 0 && value->size() > k.length && !isPasswordHash(*value))
                value->truncate(k.length);
            k.text(s) = *value;
            break;
        case SettingType::Integer:
            // A value that is not a whole number leaves the field unchanged; for flags any
            // non-zero number is true, so "2" reads as yes and "Y" changes nothing.
            if (auto n = readWholeNumber(*value))
                k.number(s) = *n;
            break;
        case SettingType::YesNo:
            if (auto n = readWholeNumber(*value))
                k.flag(s) = *n != 0;
            break;
        }
    }
    return true;
}

bool writeKeys(const Settings& s, const QString& path, const std::vector<SettingKey>& keys) {
    IniFile ini;
    // An existing file we cannot read would lose its other keys on rewrite.
    if (QFileInfo::exists(path) && !ini.load(path))
        return false;
    auto& record = const_cast<Settings&>(s); // accessors hand out references; nothing changes
    for (const auto& k : keys) {
        switch (k.type) {
        case SettingType::String:
            ini.setValue(k.section, k.key, k.text(record));
            break;
        case SettingType::Integer:
            ini.setValue(k.section, k.key, QString::number(k.number(record)));
            break;
        case SettingType::YesNo:
            ini.setValue(k.section, k.key,
                         k.flag(record) ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        }
    }
    // The file was loaded first, so sections and keys outside this table are written back
    // untouched.
    return ini.save(path);
}

// Pads with spaces up to width; a longer text is kept at full length, not cut.
QString padded(const QString& text, int width) {
    return text.leftJustified(width, u' ');
}

// Fills the first entries of a family with the given texts, each padded to `width`.
template <std::size_t N>
void fillTexts(std::array<QString, N>& family, std::initializer_list<const char*> texts,
               int width = 0) {
    // at() throws std::out_of_range when there are more texts than N. Entries past the given texts
    // keep the empty strings of the freshly reset record, and width 0 means no padding.
    std::size_t i = 0;
    for (const char* text : texts)
        family.at(i++) = padded(QString::fromLatin1(text), width);
}

} // namespace

Settings& appSettings() {
    static Settings record;
    return record;
}

const std::vector<SettingKey>& WorkstationSettingKeys() {
    static const std::vector<SettingKey> keys = buildWorkstationKeys();
    return keys;
}

const std::vector<SettingKey>& SystemSettingKeys() {
    static const std::vector<SettingKey> keys = buildSystemKeys();
    return keys;
}

void InitSettingsDefaults(Settings& s) {
    InitSettingsDefaults(s, QDir::currentPath());
}

void InitSettingsDefaults(Settings& s, const QString& dataFolder) {
    // Computer and user names are the only values kept across the reset; everything else starts
    // from a default-constructed Settings.
    const QString computer = s.ComputerName;
    const QString user = s.UserName;
    s = Settings();
    s.ComputerName = computer;
    s.UserName = user;
    s.DataFolder = QDir::cleanPath(dataFolder);

    s.SysTitle = QStringLiteral("Zentora");
    s.PaperSize = QStringLiteral("A4");
    // Title and SubTitle start as spaces filling their stored 60 and 40 characters.
    s.Title = QString(60, u' ');
    s.SubTitle = QString(40, u' ');
    s.CurrentAudio = QStringLiteral("MANUAL");
    s.Parity = QStringLiteral("N");
    s.AD27Inc = QStringLiteral("N");
    s.TesterTitle = QStringLiteral("Tester");
    s.DateFormat = QStringLiteral("D/M/Y");
    s.NedP = QStringLiteral("N");
    s.BackupPath = padded(QStringLiteral("A:"), 40);
    s.LabelHeight = QStringLiteral("35.98");
    s.LabelWidth = QStringLiteral("69.85");
    s.LabelFont = QStringLiteral("Arial");
    s.LabelFontSize = QStringLiteral("N- Normal");
    s.LabelBoldName = QStringLiteral("N");
    s.ReportFont = QStringLiteral("Arial");
    s.ListFont = QStringLiteral("Arial");
    s.ListOrient = QStringLiteral("P");
    s.OtherOrient = QStringLiteral("P");
    s.PrintHistory = QStringLiteral("Y");
    s.DefaultType = QStringLiteral("1");
    s.DefaultStatus = QStringLiteral("N");

    fillTexts(s.Tags,
              {"Tag (general purpose)", "Medical referral", "Regular check", "Hearing loss claim",
               "Claim settled", "Medical purpose", "Personnal purpose", "Other 1", "Other 2"},
              21);
    // Unlike Tags, the OTags, StatusNames, TypeNames and TestTypes defaults get no width, so they
    // are stored unpadded.
    fillTexts(s.OTags, {"Happy", "Neutral", "Angry", "Embarassed", "Not well", "Calendar", "Note",
                        "Letter", "This one", "Reminder", "Meeting", "Not sure", "Tympanometry",
                        "History", "Hearing test"});
    fillTexts(s.StatusNames, {"Noise exposed", "Quiet environment", "High risk", "Terminated",
                              "Deceased", "Casual", "Contractor", "Applicant", "Trainee", "Other"});
    fillTexts(s.TypeNames, {"Private", "Workcover", "Insurance", "OHS", "DVA"});
    fillTexts(s.TestTypes, {"Yearly test", "Re-test", "Baseline test", "Pre-employment",
                            "Compensation", "Diagnostic", "Other", "Other"});
    s.TestQuests = {QStringLiteral("Dizziness"), QStringLiteral("Ringing in the ear (tinnitus)"),
                    QStringLiteral("Other (specify in interpretation)")};
    s.CalcLoss = QStringLiteral("Y");
    s.LossType = QStringLiteral("2");
    s.Prebya = QStringLiteral("Y");
    s.PrebyaType = QStringLiteral("N");
    s.RepTitle = QStringLiteral("Hearing Assessment Report");
    s.RepSubtit = QStringLiteral("Your Company name here");
    s.LossTitle = QStringLiteral("Detailed Percentage Loss Report");
    s.ColorNormals = QStringLiteral("65408");
    s.MemAL = QStringLiteral("X");
    s.MemALM = QStringLiteral("x");
    s.MemAR = QStringLiteral("O");
    s.MemARM = QStringLiteral("o");
    s.MemBL = QStringLiteral(">");
    s.MemBLM = QStringLiteral("]");
    s.MemBR = QStringLiteral("<");
    s.MemBRM = QStringLiteral("[");
    s.MemFF = QStringLiteral("F");
    s.MemBino = QStringLiteral("B");
    s.MaintenancePw = DefaultMaintenancePasswordSetting();

    fillTexts(s.MarkTagNames, {"Tag (general purpose)", "Medical referral", "Regular check",
                               "Hearing loss claim", "Claim settled", "OtherF", "OtherG", "OtherH",
                               "OtherI", "OtherJ", "OtherK", "OtherL", "OtherM"});

    const QString blank = QStringLiteral(" ");
    // The mode and code fields start as spaces rather than empty strings: one space each here, two
    // for the two codes below.
    s.EntryMode = s.UtilityMode = s.CallerMode = s.LookupCaller = s.PasswordLevel = blank;
    s.FileCode = s.RebuildTableCode = QStringLiteral("  ");

    // Order matters: the date format is applied before DateFrom and DateTo are printed with it,
    // and BuildSettingsPaths needs DataFolder and ComputerName, both set above.
    ApplyDateFormat(s);
    s.DateFrom = s.DateTo = ShortDateText(s, today());
    ApplyColourScheme(s);
    BuildSettingsPaths(s);
}

// False only when the file cannot be loaded; missing or malformed keys still give true.
bool LoadWorkstationSettings(Settings& s, const QString& path) {
    return readKeys(s, path, WorkstationSettingKeys());
}

bool LoadSystemSettings(Settings& s, const QString& path) {
    return readKeys(s, path, SystemSettingKeys());
}

bool SaveWorkstationSettings(const Settings& s, const QString& path) {
    return writeKeys(s, path, WorkstationSettingKeys());
}

bool SaveSystemSettings(const Settings& s, const QString& path) {
    return writeKeys(s, path, SystemSettingKeys());
}

// For a computer named "DESK1" this gives "Z_DESK1.ini"; SessionLogFileName gives "Z_DESK1.LOG".
QString WorkstationFileName(const QString& computerName) {
    return QStringLiteral("Z_") + computerName + QStringLiteral(".ini");
}

QString SystemFileName() {
    return QStringLiteral("ZENTORA.sys");
}

QString SessionLogFileName(const QString& computerName) {
    return QStringLiteral("Z_") + computerName + QStringLiteral(".LOG");
}

void BuildSettingsPaths(Settings& s) {
    const QDir folder(s.DataFolder);
    s.WorkstationIniPath = folder.filePath(WorkstationFileName(s.ComputerName));
    s.SystemFilePath = folder.filePath(SystemFileName());
    s.SessionLogPath = folder.filePath(SessionLogFileName(s.ComputerName));
}

namespace {

// A missing key or a value that is not a whole number reads as 0.
int readPositionValue(const IniFile& ini, const QString& section, const QString& window) {
    auto value = ini.value(section, window);
    if (!value)
        return 0;
    return readWholeNumber(*value).value_or(0);
}

// The window name is the key in each named section, so one window's values are spread over "Win
// Top", "Win Left" and so on.
bool writePositionValues(const QString& path, const QString& window,
                         std::initializer_list<std::pair<QString, int>> values) {
    IniFile ini;
    if (QFileInfo::exists(path) && !ini.load(path))
        return false;
    for (const auto& [section, value] : values)
        ini.setValue(section, window, QString::number(value));
    return ini.save(path);
}

} // namespace

QPoint LoadWindowPosition(const QString& path, const QString& window) {
    IniFile ini;
    // The load result is ignored: a missing or unreadable file yields 0, 0, as does an absent
    // window.
    ini.load(path);
    return {readPositionValue(ini, QStringLiteral("Win Left"), window),
            readPositionValue(ini, QStringLiteral("Win Top"), window)};
}

bool SaveWindowPosition(const QString& path, const QString& window, QPoint topLeft) {
    return writePositionValues(
        path, window,
        {{QStringLiteral("Win Top"), topLeft.y()}, {QStringLiteral("Win Left"), topLeft.x()}});
}

QSize LoadWindowSize(const QString& path, const QString& window) {
    IniFile ini;
    ini.load(path);
    return {readPositionValue(ini, QStringLiteral("Win Width"), window),
            readPositionValue(ini, QStringLiteral("Win Height"), window)};
}

bool SaveWindowSize(const QString& path, const QString& window, QSize size) {
    return writePositionValues(path, window,
                               {{QStringLiteral("Win Height"), size.height()},
                                {QStringLiteral("Win Width"), size.width()}});
}

const std::vector<DateFormatChoice>& DateFormatChoices() {
    static const std::vector<DateFormatChoice> choices = {
        {QStringLiteral("M/D/Y"), QStringLiteral("USA"), QStringLiteral("MM/dd/yyyy"),
         EngineDateFormat::American},
        {QStringLiteral("D/M/Y"), QStringLiteral("Australia"), QStringLiteral("dd/MM/yyyy"),
         EngineDateFormat::British},
        {QStringLiteral("D-M-Y"), QStringLiteral("Italy"), QStringLiteral("dd-MM-yyyy"),
         EngineDateFormat::Italian},
        {QStringLiteral("D.M.Y"), QStringLiteral("Germany"), QStringLiteral("dd.MM.yyyy"),
         EngineDateFormat::German},
        {QStringLiteral("Y.M.D"), QStringLiteral("Japan"), QStringLiteral("yyyy.MM.dd"),
         EngineDateFormat::Ansi},
    };
    return choices;
}

// An unknown value falls back to entry 1, "D/M/Y" (Australia), so ApplyDateFormat turns any
// unknown DateFormat into "D/M/Y".
const DateFormatChoice& DateFormatFor(const QString& value) {
    const auto& choices = DateFormatChoices();
    for (const auto& c : choices)
        if (c.value == value)
            return c;
    return choices[1];
}

void ApplyDateFormat(Settings& s) {
    const auto& choice = DateFormatFor(s.DateFormat);
    s.DateFormat = choice.value;
    s.ShortDateFormat = choice.shortFormat;
}

QString ShortDateText(const Settings& s, const QDate& date) {
    if (!date.isValid())
        return {};
    // Falls back to the format named by DateFormat when ApplyDateFormat has not yet filled
    // ShortDateFormat.
    const QString format =
        s.ShortDateFormat.isEmpty() ? DateFormatFor(s.DateFormat).shortFormat : s.ShortDateFormat;
    return date.toString(format);
}

// Red is the low byte, then green, then blue: 255 gives pure red, 65280 pure green, 16711680 pure
// blue.
QColor ColourFromWindowsNumber(long long number) {
    return QColor(static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                  static_cast<int>((number >> 16) & 0xFF));
}

// Entries are name, window, form, panel, accent and text colour, in the order ApplyColourScheme
// copies them. The table is static, so the lambda and local colours only count on the first call.
const std::vector<ColourScheme>& ColourSchemes() {
    auto w = [](long long n) { return ColourFromWindowsNumber(n); };
    const QColor aqua(0, 255, 255), buttonFace(240, 240, 240), silver(192, 192, 192),
        teal(0, 128, 128), yellow(255, 255, 0), black(0, 0, 0);
    static const std::vector<ColourScheme> schemes = {
        {QStringLiteral("Basic      (low resolution)"), aqua, buttonFace, silver, teal, yellow},
        {QStringLiteral("Classic   (high res, blue) "), w(16773078), w(15522765), w(16108717),
         w(16100748), black},
        {QStringLiteral("Modern   (high res, green)"), w(14546154), w(13165000), w(11191712),
         w(9678205), black},
        {QStringLiteral("Art deco  (high res, red)"), w(14281978), w(12703467), w(11387607), teal,
         yellow},
        {QStringLiteral("Zanny     (high res, purple)"), w(16753088), w(16747700), w(16609192),
         w(12648447), teal},
    };
    return schemes;
}

void ApplyColourScheme(Settings& s) {
    const auto& schemes = ColourSchemes();
    const bool known = s.Colour >= 1 && s.Colour <= static_cast<int>(schemes.size());
    // Colour is 1-based; a value outside 1 to 5, such as 0 or 7, falls back to the second scheme.
    const auto& scheme = schemes[known ? s.Colour - 1 : 1];
    s.SchemeWindowColour = scheme.window;
    s.SchemeFormColour = scheme.form;
    s.SchemePanelColour = scheme.panel;
    s.SchemeAccentColour = scheme.accent;
    s.SchemeTextColour = scheme.text;
}

// Maps a stored folder setting to a folder on this machine. Drive letters go under the home
// folder: "A:\BACKUP" becomes home/zentora-backup/BACKUP, "C:\" the home folder itself and
// "D:\data\x" home/data/x. Other absolute paths are only cleaned, relative ones such as "backup"
// go under dataFolder, and a blank setting gives an empty string.
QString LocalFolder(const QString& setting, const QString& dataFolder) {
    QString path = setting.trimmed();
    if (path.isEmpty())
        return {};
    path.replace(u'\\', u'/');
    const bool drive = path.size() >= 2 && path[0].isLetter() && path[1] == u':';
    if (drive) {
        const QChar letter = path[0].toUpper();
        QString rest = path.mid(2);
        // Leading slashes are stripped so that the rest is joined under home instead of replacing
        // it as an absolute path.
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        QDir home = QDir::home();
        if (letter == u'A' || letter == u'B')
            return QDir::cleanPath(home.filePath(QStringLiteral("zentora-backup") +
                                                 (rest.isEmpty() ? QString() : u'/' + rest)));
        return QDir::cleanPath(rest.isEmpty() ? home.path() : home.filePath(rest));
    }
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(dataFolder).filePath(path));
}

} // namespace zentora
