/*
 * Describes the preferences dialog as tables that bind control names to Settings fields through
 * accessor functions, built once on first use. It also holds the conversions the dialog needs
 * between box text and stored values. Validation helpers give an empty string or a chosen value on
 * success and a user-facing message otherwise. FinishPreferencesSave normalises paths, writes the
 * system and workstation files, and opens or closes the session log to match the new setting.
 */
#include "core/app/preferences.h"

#include "core/app/passwords.h"
#include "core/app/session_log.h"
#include "core/clients/client_codes.h"

#include <QDir>
#include <QFileInfo>

namespace zentora {

namespace {

using TextField = std::function<QString&(Settings&)>;

// Returns an accessor to element i of an array field, so one binding table serves any Settings
// object.
template <std::size_t N> TextField member(std::array<QString, N> Settings::*family, std::size_t i) {
    return [family, i](Settings& s) -> QString& { return (s.*family)[i]; };
}

TextField member(QString Settings::*field) {
    return [field](Settings& s) -> QString& { return s.*field; };
}

// A family of boxes "<prefix>1" .. "<prefix>N"; the first `fixed` ones are read-only, the last
// `shownOnly` ones too.
template <std::size_t N>
void addFamily(std::vector<PreferenceText>& list, const char* prefix, int boxLength,
               int fieldLength, std::array<QString, N> Settings::*family, std::size_t count = N,
               std::size_t fixedFirst = 0, std::size_t fixedFrom = N) {
    // Boxes are numbered from 1, so EdtStatus1 binds StatusNames[0]. Only the first count entries
    // get boxes.
    for (std::size_t i = 0; i < count; ++i) {
        // Example: the other-tags family passes count 15 and fixedFrom 15 - kFixedOtherTags, so
        // only its last kFixedOtherTags boxes are read-only.
        const bool fixed = i < fixedFirst || i >= fixedFrom;
        list.push_back({QString::fromLatin1(prefix) + QString::number(i + 1), boxLength,
                        fieldLength, fixed, member(family, i)});
    }
}

std::vector<PreferenceText> buildTexts() {
    std::vector<PreferenceText> t;
    // Box and field lengths differ. EdtZip shows 30 characters, but PreferenceSettingText keeps
    // only 10; a field length of 0 means no limit.
    auto add = [&t](const char* control, int box, int field, QString Settings::*m,
                    bool readOnly = false) {
        t.push_back({QString::fromLatin1(control), box, field, readOnly, member(m)});
    };
    // "Options "
    add("EdtXmlPath", 80, 80, &Settings::XMLPath);
    // "Practice Details "
    add("EdtLicencee", 50, 50, &Settings::Licencee);
    add("EdtStreet1", 30, 35, &Settings::Street1);
    add("EdtStreet2", 30, 35, &Settings::Street2);
    add("EdtCity", 30, 30, &Settings::City);
    add("EdtZip", 30, 10, &Settings::Zip);
    add("EdtTel", 14, 13, &Settings::Tel);
    add("EdtFax", 14, 13, &Settings::Fax);
    add("EdtABN", 11, 11, &Settings::ABN);
    add("EdtEmail", 30, 60, &Settings::Email);
    // "Client Data  "
    addFamily(t, "EdtStatus", 25, 25, &Settings::StatusNames, 10, kFixedStatusNames);
    addFamily(t, "EdtType", 12, 25, &Settings::TypeNames);
    addFamily(t, "EdtQuestion", 40, 40, &Settings::Questions);
    // "Test Data   "
    addFamily(t, "EdtTestType", 14, 15, &Settings::TestTypes, 8, kFixedTestTypes);
    addFamily(t, "EdtTestQuest", 40, 40, &Settings::TestQuests);
    // "Audiogram "
    add("EdtRepTitle", 60, 60, &Settings::RepTitle);
    // The memory fields are one-character read-only boxes.
    for (auto [name, field] :
         {std::pair{"EdtMemAL", &Settings::MemAL}, std::pair{"EdtMemALM", &Settings::MemALM},
          std::pair{"EdtMemAR", &Settings::MemAR}, std::pair{"EdtMemARM", &Settings::MemARM},
          std::pair{"EdtMemBL", &Settings::MemBL}, std::pair{"EdtMemBLM", &Settings::MemBLM},
          std::pair{"EdtMemBR", &Settings::MemBR}, std::pair{"EdtMemBRM", &Settings::MemBRM},
          std::pair{"EdtMemFF", &Settings::MemFF}, std::pair{"EdtMemBino", &Settings::MemBino}})
        add(name, 1, 1, field, true);
    // "Printing"
    add("EdtPdfPath", 0, 0, &Settings::PdfPath);
    // "Tags         "
    addFamily(t, "EdtTag", 21, 21, &Settings::Tags);
    addFamily(t, "EdtMarkTag", 21, 21, &Settings::MarkTagNames);
    addFamily(t, "EdtOTag", 21, 21, &Settings::OTags, 15, 0, 15 - kFixedOtherTags);
    // "Export data"
    add("EdtMDPath", 0, 0, &Settings::MDPath);
    return t;
}

std::vector<PreferenceFlag> buildFlags() {
    std::vector<PreferenceFlag> f;
    // A flag binding fills the bool accessor and leaves the text one empty. A letter binding does
    // the reverse, for settings held as text, such as NedP, which CheckPassword compares with "Y".
    auto flag = [&f](const char* control, bool Settings::*m) {
        f.push_back({QString::fromLatin1(control), [m](Settings& s) -> bool& { return s.*m; }, {}});
    };
    auto letter = [&f](const char* control, QString Settings::*m) {
        f.push_back({QString::fromLatin1(control), {}, member(m)});
    };
    flag("ChkLiveSpell", &Settings::Spelling);
    letter("ChkUsePasswords", &Settings::NedP);
    flag("ChkSessionLog", &Settings::SessionLog);
    flag("ChkDebugMode", &Settings::DebugMode);
    flag("ChkNameUpper", &Settings::NameUpper);
    flag("ChkNameBold", &Settings::NameBold);
    flag("ChkStatusCompulsory", &Settings::StatusCompulsory);
    flag("ChkUpperNam", &Settings::UpperNam);
    flag("ChkTypeCompulsory", &Settings::TypeCompulsory);
    letter("ChkCalcLoss", &Settings::CalcLoss);
    letter("ChkPrebya", &Settings::Prebya);
    flag("ChkPrintLoss", &Settings::PrintLoss);
    flag("ChkPrintGraph", &Settings::PrintGraph);
    flag("ChkPrintNormal", &Settings::PrintNormal);
    flag("ChkClientQuestions", &Settings::ClientQuestions);
    flag("ChkTestQuestions", &Settings::TestQuestions);
    flag("ChkViewReport", &Settings::ViewReport);
    flag("ChkLoadAcrobat", &Settings::LoadAcrobat);
    flag("ChkPdfSetup", &Settings::PdfSetup);
    flag("ChkQonRepcard", &Settings::QonRepcard);
    flag("ChkMDLink", &Settings::MDLink);
    flag("ChkSAP", &Settings::SAP);
    return f;
}

} // namespace

const std::vector<PreferenceText>& PreferenceTexts() {
    // Built on the first call and shared afterwards; the accessors hold member pointers, not a
    // Settings object.
    static const std::vector<PreferenceText> texts = buildTexts();
    return texts;
}

const std::vector<PreferenceFlag>& PreferenceFlags() {
    static const std::vector<PreferenceFlag> flags = buildFlags();
    return flags;
}

QString PreferenceBoxText(const QString& setting) {
    qsizetype n = setting.size();
    // Only trailing spaces are removed: "  abc  " shows as "  abc".
    while (n > 0 && setting.at(n - 1) == u' ')
        --n;
    return setting.left(n);
}

QString PreferenceSettingText(const PreferenceText& binding, const QString& boxText) {
    return binding.fieldLength > 0 ? boxText.left(binding.fieldLength) : boxText;
}

QString WithoutTrailingSeparator(const QString& path) {
    if (path.size() > 1 && (path.endsWith(u'\\') || path.endsWith(u'/')))
        return path.chopped(1);
    return path;
}

const std::array<QString, kNormalCount>& NormalThresholdCaptions() {
    static const std::array<QString, kNormalCount> captions = {
        QStringLiteral(".125k"), QStringLiteral(".25k"), QStringLiteral(".5k"),
        QStringLiteral(".75k"),  QStringLiteral("1k"),   QStringLiteral("1.5k"),
        QStringLiteral("2k"),    QStringLiteral("3k"),   QStringLiteral("4k"),
        QStringLiteral("6k"),    QStringLiteral("8k")};
    return captions;
}

const std::array<int, kNormalCount>& RecommendedNormals() {
    // Taken from a freshly constructed Settings.
    static const std::array<int, kNormalCount> values = Settings().Normals;
    return values;
}

std::optional<int> WholeNumberFromBox(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Base 10, and the whole trimmed text must parse: " 15 " gives 15, "-5" gives -5, "15dB" gives
    // nothing.
    const int value = t.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString ReadNormalThresholds(const std::array<QString, kNormalCount>& boxes,
                             std::array<int, kNormalCount>& normals) {
    // Every box is read into a local array first, so normals changes only when all of them are
    // whole numbers; the first bad box returns its message.
    std::array<int, kNormalCount> values{};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto value = WholeNumberFromBox(boxes[i]);
        if (!value) {
            const QString shown = boxes[i].trimmed();
            // Example: an empty third box gives "The normal value at .5k is empty." followed by
            // the hint with the recommended value for .5k.
            const QString fault = shown.isEmpty()
                                      ? QStringLiteral("is empty")
                                      : QStringLiteral("(\"%1\") is not a whole number").arg(shown);
            return QStringLiteral("The normal value at %1 %2.\nEnter the normal threshold in dB, "
                                  "for example %3.")
                .arg(NormalThresholdCaptions()[i], fault)
                .arg(RecommendedNormals()[i]);
        }
        values[i] = *value;
    }
    normals = values;
    return {};
}

QStringList BackupDriveItems() {
    QStringList items;
    // 26 items, "A:" to "Z:".
    for (char c = 'A'; c <= 'Z'; ++c)
        items << QString(QLatin1Char(c)) + u':';
    return items;
}

BackupFolderChoice BackupFolderSetting(const QString& folder, const QString& dataFolder) {
    // The cleaned absolute path is kept when it fits kBackupPathLength.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (absolute.size() <= kBackupPathLength)
        return {absolute, {}};
    const QString relative = QDir(dataFolder).relativeFilePath(absolute);
    // Otherwise a path relative to the data folder is tried. A result starting with ".." or still
    // absolute lies outside that folder and is refused.
    if (!relative.startsWith(QStringLiteral("..")) && !QDir::isAbsolutePath(relative) &&
        relative.size() <= kBackupPathLength)
        return {relative, {}};
    // When neither form fits, no setting is given and the message names the length limit.
    return {{},
            QStringLiteral("The folder name\n%1\nis longer than %2 characters and cannot be kept "
                           "as the backup folder.\nChoose a folder with a shorter name, or one "
                           "inside the data folder.")
                .arg(absolute)
                .arg(kBackupPathLength)};
}

QString PasswordMask(const QString& stored) {
    // Always eight stars for a stored password, whatever its length; empty when none is stored.
    return stored.isEmpty() ? QString() : QString(kPasswordLength, u'*');
}

QStringList DateFormatCaptions() {
    QStringList captions;
    for (const auto& c : DateFormatChoices())
        captions << c.caption;
    return captions;
}

int DateFormatIndex(const QString& value) {
    const auto& choices = DateFormatChoices();
    const auto& chosen = DateFormatFor(value);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == chosen.value)
            return static_cast<int>(i);
    // Falls back to index 1 when the resolved format is not among the choices.
    return 1;
}

const QStringList& LossMethodItems() {
    static const QStringList items = {QStringLiteral("1- 1976 Tables "),
                                      QStringLiteral("2- 1988 Tables (Standard ACT,NSW,VIC,QLD)"),
                                      QStringLiteral("3- 1988 Tables (Extended WA)")};
    return items;
}

int LossMethodIndex(const QString& lossType) {
    for (qsizetype i = 0; i < LossMethodItems().size(); ++i)
        if (LossMethodItems().at(i).left(1) == lossType.trimmed())
            return static_cast<int>(i);
    return 1;
}

QString LossTypeFromItem(const QString& item) {
    return item.left(1);
}

QStringList DefaultStatusItems() {
    QStringList items;
    for (const auto& code : ClientStatusCodes())
        items << code.code;
    return items;
}

void ChooseColourScheme(Settings& s, int scheme) {
    s.Colour = scheme;
    ApplyColourScheme(s);
}

QString ColourNumberText(const QColor& colour) {
    // Red goes in the low byte, then green, then blue: pure red gives "255", pure blue "16711680".
    const qint64 number =
        qint64(colour.red()) | (qint64(colour.green()) << 8) | (qint64(colour.blue()) << 16);
    return QString::number(number);
}

QString FontNameSetting(const QString& family) {
    return family.left(kFontNameLength);
}

void StorePdfPassword(Settings& s, bool on, const QString& typed) {
    s.PdfPasswordOn = on;
    // Turning the PDF password off also clears it; a kept one is cut to kPdfPasswordLength.
    s.PdfPassword = on ? typed.left(kPdfPasswordLength) : QString();
}

bool ResetBrowseWindowGeometry(const QString& workstationIniPath, const QRect& frame) {
    for (const QString& window : {QStringLiteral("TeBrowse"), QStringLiteral("ClBrowse")}) {
        // Both browse windows get the same frame. The first failed write stops the loop, possibly
        // after TeBrowse was already written.
        if (!SaveWindowPosition(workstationIniPath, window, frame.topLeft()) ||
            !SaveWindowSize(workstationIniPath, window, frame.size()))
            return false;
    }
    return true;
}

ThresholdSet SampleAudiogram() {
    ThresholdSet set;
    static const int left[kEarFrequencyCount] = {10, 10, 15, 15, 20, 25, 30, 45, 55, 50, 40};
    static const int right[kEarFrequencyCount] = {5, 10, 10, 15, 15, 20, 25, 35, 45, 40, 35};
    // Only air thresholds are filled, right-justified to three characters, so 5 becomes "  5";
    // bone stays empty.
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        set.air[std::size_t(slotIndex(Ear::Left, f))] =
            QString::number(left[f]).rightJustified(3, u' ');
        set.air[std::size_t(slotIndex(Ear::Right, f))] =
            QString::number(right[f]).rightJustified(3, u' ');
    }
    return set;
}

bool FinishPreferencesSave(Settings& s, Prompter& prompter, bool logWasOn, SessionLogFile& log,
                           const std::function<void(int)>& progress) {
    auto step = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    // The date format and path cleanup run before writing, so the files get the final values.
    ApplyDateFormat(s);
    s.PdfPath = WithoutTrailingSeparator(s.PdfPath);
    s.MDPath = WithoutTrailingSeparator(s.MDPath);
    step(30);

    bool written = true;
    // Marks the save as failed and shows a warning with only a Cancel button; the other file is
    // still written.
    auto writeError = [&](const QString& text) {
        written = false;
        prompter.beep();
        Prompt box;
        box.text = text;
        box.icon = PromptIcon::Warning;
        box.buttons = static_cast<PromptButtons>(PromptButton::Cancel);
        prompter.ask(box);
    };
    if (!SaveSystemSettings(s, s.SystemFilePath))
        writeError(QStringLiteral("CfgFile Write Error"));
    step(60);
    if (!SaveWorkstationSettings(s, s.WorkstationIniPath))
        writeError(QStringLiteral("IniFile Write Error"));

    // The log follows the new setting: switched off closes it, switched on opens it. A failed open
    // warns but does not change the return value, which covers only the two files.
    if (logWasOn && !s.SessionLog) {
        log.close();
    } else if (!logWasOn && s.SessionLog && !log.open(s.SessionLogPath, true)) {
        prompter.beep();
        prompter.warn(QStringLiteral("\nSession Log Error.\n"));
    }
    step(100);
    return written;
}

} // namespace zentora
