/*
 * Tests the rules behind the preferences form and the step that saves it: trimming path
 * separators, reading the normal-threshold boxes, fitting the backup folder into its field,
 * masking passwords, code and index lookups, the tables of bound controls, and which PDF reports
 * carry an open password. The fixture builds default Settings for DESK1 in a temporary folder. It
 * passes a ScriptedPrompter and a SessionLogFile to FinishPreferencesSave, so the files written,
 * progress steps, warnings and log state can all be checked afterwards.
 */
#include "core/app/ini_file.h"
#include "core/app/preferences.h"
#include "core/app/session_log.h"
#include "core/reports/report_pdf.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// "<missing>" makes an absent key fail the comparison with a visible value instead of passing as
// an empty string.
QString iniValue(const QString& path, const char* section, const char* key) {
    IniFile ini;
    EXPECT_TRUE(ini.load(path));
    return ini.value(QString::fromLatin1(section), QString::fromLatin1(key)).value_or("<missing>");
}

class Preferences : public ::testing::Test {
protected:
    void SetUp() override {
        s.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(s, qpath(dir.path()));
    }

    testsupport::TempDir dir;
    Settings s;
    ScriptedPrompter prompter;
    SessionLogFile log;
};

} // namespace

// Exactly one trailing slash or backslash comes off. So "//" keeps one, "C:\" becomes "C:", and
// the bare root "/" is kept whole.
TEST(PreferenceRules, OneTrailingSeparatorComesOff) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Zentora\\PDF\\", "C:\\Zentora\\PDF"},
        {"/home/ann/pdf/", "/home/ann/pdf"},
        {"/home/ann/pdf//", "/home/ann/pdf/"}, // only one
        {"C:\\", "C:"},
        {"/", "/"}, // the root stays a folder
        {"", ""},
        {"exports", "exports"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WithoutTrailingSeparator(QString::fromLatin1(in)), QString::fromLatin1(out))
            << in;
}

// The boxes start from the recommended values, so only the altered boxes decide the outcome.
// Spaces around a number and negative numbers are accepted, and an empty message means every box
// was read.
TEST(PreferenceRules, NormalThresholdsMustBeWholeNumbers) {
    std::array<int, kNormalCount> normals{};
    std::array<QString, kNormalCount> boxes;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = QString::number(RecommendedNormals()[i]);
    boxes[0] = QStringLiteral(" 15 ");
    boxes[1] = QStringLiteral("-5");
    EXPECT_TRUE(ReadNormalThresholds(boxes, normals).isEmpty());
    EXPECT_EQ(normals[0], 15);
    EXPECT_EQ(normals[1], -5);
    // Box 10 was not touched, so it keeps its recommended value of 95.
    EXPECT_EQ(normals[10], 95);

    const struct {
        std::size_t box;
        const char* text;
        const char* named;
    } faults[] = {{5, "", "1.5k is empty"},
                  {10, "9x", "8k (\"9x\") is not a whole number"},
                  {0, "  ", ".125k is empty"},
                  {6, "2.5", "2k (\"2.5\") is not a whole number"}};
    // Each message names the box by its frequency label (box 0 ".125k", 5 "1.5k", 6 "2k", 10 "8k")
    // and quotes any non-blank text. The target array stays as it was, so a faulty set gives
    // nothing.
    for (const auto& fault : faults) {
        auto bad = boxes;
        bad[fault.box] = QString::fromLatin1(fault.text);
        std::array<int, kNormalCount> kept = normals;
        const QString message = ReadNormalThresholds(bad, kept);
        EXPECT_TRUE(message.contains(QString::fromLatin1(fault.named))) << message.toStdString();
        EXPECT_EQ(kept, normals) << "nothing is taken from a faulty set of boxes";
    }
}

// A folder outside the data folder is kept as typed when it fits. A folder inside it is stored
// relative: the deep path has 57 characters, but "backups/weekly/with-a-rather-long-name" has 38,
// and LocalFolder joins it back. The outside path below has 45 characters, so it is refused with
// an empty setting and a message.
TEST(PreferenceRules, BackupFolderIsStoredSoThatItFits) {
    const QString data = QStringLiteral("/srv/practice/data");
    EXPECT_EQ(BackupFolderSetting(QStringLiteral("/media/usb"), data).setting,
              QStringLiteral("/media/usb"));
    const QString deep = data + QStringLiteral("/backups/weekly/with-a-rather-long-name");
    const auto inside = BackupFolderSetting(deep, data);
    EXPECT_EQ(inside.setting, QStringLiteral("backups/weekly/with-a-rather-long-name"));
    EXPECT_EQ(LocalFolder(inside.setting, data), deep) << "read back to the same folder";
    const auto outside =
        BackupFolderSetting(QStringLiteral("/mnt/network/share/backups/for/zentora/weekly"), data);
    EXPECT_TRUE(outside.setting.isEmpty());
    EXPECT_TRUE(outside.message.contains(QStringLiteral("longer than 40 characters")));
    // The drive list gives 26 items, starting at "A:".
    EXPECT_EQ(BackupDriveItems().size(), 26);
    EXPECT_EQ(BackupDriveItems().front(), QStringLiteral("A:"));
}

// Any non-empty stored value, hash or plain, shows as eight asterisks, so its length is not shown
// either; an empty value shows empty.
TEST(PreferenceRules, PasswordBoxesNeverShowTheStoredValue) {
    EXPECT_EQ(PasswordMask(QString()), QString());
    EXPECT_EQ(PasswordMask(QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$abc$def")),
              QStringLiteral("********"));
    EXPECT_EQ(PasswordMask(QStringLiteral("X")), QStringLiteral("********"));
}

TEST(PreferenceRules, CodesAndChoices) {
    EXPECT_EQ(DefaultStatusItems().join(QString()), QStringLiteral("NQHTDCWAOU"));
    // Item 2 gives code "3", and code "1" gives index 0, so codes run one above indexes. An
    // unknown loss code or date format falls back to index 1.
    EXPECT_EQ(LossTypeFromItem(LossMethodItems().at(2)), QStringLiteral("3"));
    EXPECT_EQ(LossMethodIndex(QStringLiteral("1")), 0);
    EXPECT_EQ(LossMethodIndex(QStringLiteral("?")), 1);
    EXPECT_EQ(DateFormatIndex(QStringLiteral("Y.M.D")), 4);
    EXPECT_EQ(DateFormatIndex(QStringLiteral("bogus")), 1);
    // Colour numbers put red in the low byte, then green, then blue: 128 + 255*256 = 65408, and
    // 255*65536 = 16711680.
    EXPECT_EQ(ColourNumberText(QColor(128, 255, 0)), QStringLiteral("65408"));
    EXPECT_EQ(ColourNumberText(QColor(0, 0, 255)), QStringLiteral("16711680"));
    EXPECT_EQ(FontNameSetting(QStringLiteral("A Font Name Longer Than Sixteen")).size(), 16);

    Settings s;
    // Scheme numbers start at 1, so scheme 5 copies its window and text colours from entry 4.
    ChooseColourScheme(s, 5);
    EXPECT_EQ(s.Colour, 5);
    EXPECT_EQ(s.SchemeWindowColour, ColourSchemes()[4].window);
    EXPECT_EQ(s.SchemeTextColour, ColourSchemes()[4].text);

    // The PDF password keeps at most ten characters, so "0123456789AB" loses "AB"; switching it
    // off also empties it.
    StorePdfPassword(s, true, QStringLiteral("0123456789AB"));
    EXPECT_TRUE(s.PdfPasswordOn);
    EXPECT_EQ(s.PdfPassword, QStringLiteral("0123456789"));
    StorePdfPassword(s, false, QStringLiteral("secret"));
    EXPECT_FALSE(s.PdfPasswordOn);
    EXPECT_TRUE(s.PdfPassword.isEmpty());
}

// Every text control with a field length also has a box length and a field accessor into Settings.
// Every flag control is bound either as a flag or as yes/no, never both. Control names must be
// unique across both tables, which the size of the set checks.
TEST(PreferenceRules, EveryBoundControlIsNamedOnceAndKeepsItsField) {
    QStringList names;
    Settings s;
    for (const auto& t : PreferenceTexts()) {
        names << t.control;
        EXPECT_TRUE(t.fieldLength == 0 || t.boxLength > 0) << t.control.toStdString();
        EXPECT_NE(&t.field(s), nullptr);
    }
    for (const auto& f : PreferenceFlags()) {
        names << f.control;
        EXPECT_TRUE(bool(f.flag) != bool(f.yesNo)) << f.control.toStdString();
    }
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
    // Read-only: status names 1-5, test types 1-3, the symbols, the last three other tags.
    int readOnly = 0;
    for (const auto& t : PreferenceTexts())
        readOnly += t.readOnly ? 1 : 0;
    // 5 + 3 + 10 + 3 gives 21 read-only text controls.
    EXPECT_EQ(readOnly, 5 + 3 + 10 + 3);
}

// The password is returned only while switched on, and only for the audiogram set and the report
// card; the loss report gets none in either state.
TEST(PreferenceRules, OnlyTheAudiogramSetAndTheCardCarryThePdfPassword) {
    Settings s;
    s.PdfPassword = QStringLiteral("OPENME");
    for (bool on : {false, true}) {
        s.PdfPasswordOn = on;
        const QString expected = on ? QStringLiteral("OPENME") : QString();
        EXPECT_EQ(PdfOpenPassword(s, PdfReportKind::AudiogramSet), expected);
        EXPECT_EQ(PdfOpenPassword(s, PdfReportKind::ReportCard), expected);
        EXPECT_TRUE(PdfOpenPassword(s, PdfReportKind::LossReport).isEmpty());
    }
}

// One call gives ClBrowse and TeBrowse the same position and size; a workstation file in a folder
// that does not exist makes it return false.
TEST_F(Preferences, ResetGivesBothBrowseWindowsOneGeometry) {
    ASSERT_TRUE(ResetBrowseWindowGeometry(s.WorkstationIniPath, QRect(40, 30, 700, 500)));
    for (const QString& window : {QStringLiteral("ClBrowse"), QStringLiteral("TeBrowse")}) {
        EXPECT_EQ(LoadWindowPosition(s.WorkstationIniPath, window), QPoint(40, 30));
        EXPECT_EQ(LoadWindowSize(s.WorkstationIniPath, window), QSize(700, 500));
    }
    EXPECT_FALSE(ResetBrowseWindowGeometry(qpath(dir / "missing" / "Z_X.ini"), QRect()));
}

// Y/M/D is not one of the five formats, so saving replaces it with D/M/Y and derives dd/MM/yyyy.
// The trailing separator comes off the PDF and MD paths before writing. The licencee goes to the
// system file, while the paths and SessionLog go to the workstation file. The progress callback
// receives 30, 60 and 100 in turn.
TEST_F(Preferences, SaveAppliesTrimsWritesAndFollowsTheLog) {
    s.DateFormat = QStringLiteral("Y/M/D"); // not one of the five
    s.PdfPath = QStringLiteral("C:\\Reports\\");
    s.MDPath = QStringLiteral("/srv/export/");
    s.Licencee = QStringLiteral("Ear & Co");
    s.SessionLog = true;
    std::vector<int> steps;
    EXPECT_TRUE(
        FinishPreferencesSave(s, prompter, false, log, [&steps](int p) { steps.push_back(p); }));
    EXPECT_EQ(steps, (std::vector<int>{30, 60, 100}));
    EXPECT_EQ(s.DateFormat, QStringLiteral("D/M/Y"));
    EXPECT_EQ(s.ShortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(iniValue(s.SystemFilePath, "Misc", "DateFormat"), QStringLiteral("D/M/Y"));
    EXPECT_EQ(iniValue(s.SystemFilePath, "Practice", "Licencee"), QStringLiteral("Ear & Co"));
    EXPECT_EQ(iniValue(s.WorkstationIniPath, "Misc", "Pdf Path"), QStringLiteral("C:\\Reports"));
    EXPECT_EQ(iniValue(s.WorkstationIniPath, "Misc", "MD Path"), QStringLiteral("/srv/export"));
    EXPECT_EQ(iniValue(s.WorkstationIniPath, "Misc", "SessionLog"), QStringLiteral("1"));
    // Off at opening, on now: the log is open and takes lines at once.
    ASSERT_TRUE(log.isOpen());
    log.write(QStringLiteral("first line"));
    QFile file(s.SessionLogPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("first line"));
    file.close();

    // This time true says logging was on at opening; with SessionLog now off the save closes the
    // log, later writes are dropped, and no message is shown.
    s.SessionLog = false;
    EXPECT_TRUE(FinishPreferencesSave(s, prompter, true, log));
    EXPECT_FALSE(log.isOpen());
    log.write(QStringLiteral("not written"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("not written"));
    EXPECT_TRUE(prompter.shown.empty());
}

// Each file that fails gives its own warning with a Cancel button and a beep, the system file
// first and then the workstation file. The save returns false, but the edited value stays in
// Settings.
TEST_F(Preferences, FilesThatCannotBeWrittenAreReportedAndTheRecordKeepsTheValues) {
    // A folder where each file should be: neither can be written.
    ASSERT_TRUE(QDir().mkpath(s.SystemFilePath));
    ASSERT_TRUE(QDir().mkpath(s.WorkstationIniPath));
    s.Licencee = QStringLiteral("Kept in memory");
    EXPECT_FALSE(FinishPreferencesSave(s, prompter, false, log));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("CfgFile Write Error"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.shown[0].buttons, PromptButtons(PromptButton::Cancel));
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("IniFile Write Error"));
    EXPECT_EQ(prompter.beeps, 2);
    EXPECT_EQ(s.Licencee, QStringLiteral("Kept in memory"));
}
