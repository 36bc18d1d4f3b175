/*
 * Tests loading and saving Settings through two INI files: a workstation file named after
 * ComputerName and a system file shared in the data folder. InitSettingsDefaults must run first,
 * since it sets the paths and defaults that a load only replaces key by key. The key tables
 * WorkstationSettingKeys and SystemSettingKeys drive both directions. Each entry gives section,
 * key, type, length and an accessor into Settings, which the round-trip test uses to change every
 * field. A fixed clock pins today's date so the default DateFrom is known.
 */
#include "core/app/clock.h"
#include "core/app/ini_file.h"
#include "core/app/settings.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// An ASSERT inside a void helper only leaves the helper, so the calling test goes on even if the
// write fails.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Reading as Latin-1 keeps one character per byte, so CRLF line ends can be compared exactly.
QString readText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll());
}

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        s.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(s, qpath(dir.path()));
    }
    QString file(const char* name) const { return qpath(dir / name); }

    // clock must stay declared before scopedClock: members are built in declaration order, so
    // scopedClock receives a clock that is already constructed, and it is torn down before that
    // clock.
    FixedClock clock{QDate(2024, 3, 5)};
    ScopedClock scopedClock{clock};
    testsupport::TempDir dir;
    Settings s;
};

} // namespace

// Defaults include fixed-width fields padded with spaces, such as Title as 60 spaces, BackupPath
// as "A:" padded to 40 and Tags[7] padded to 21. File names come from the computer name
// (Z_DESK1.ini, Z_DESK1.LOG) beside the shared ZENTORA.sys.
TEST_F(SettingsFiles, DefaultsAndPaths) {
    EXPECT_EQ(s.DataFolder, QDir::cleanPath(qpath(dir.path())));
    EXPECT_EQ(s.WorkstationIniPath, file("Z_DESK1.ini"));
    EXPECT_EQ(s.SystemFilePath, file("ZENTORA.sys"));
    EXPECT_EQ(s.SessionLogPath, file("Z_DESK1.LOG"));
    EXPECT_EQ(s.DateFrom, QStringLiteral("05/03/2024"));
    EXPECT_EQ(s.Colour, 2);
    EXPECT_EQ(s.SchemeWindowColour, ColourFromWindowsNumber(16773078));
    EXPECT_EQ(s.Title, QString(60, u' '));
    EXPECT_EQ(s.BackupPath, QStringLiteral("A:").leftJustified(40));
    EXPECT_EQ(s.Tags[0], QStringLiteral("Tag (general purpose)"));
    EXPECT_EQ(s.Tags[7], QStringLiteral("Other 1").leftJustified(21));
    EXPECT_EQ(s.OTags[14], QStringLiteral("Hearing test"));
    EXPECT_EQ(s.TypeNames[4], QStringLiteral("DVA"));
    EXPECT_EQ(s.StatusNames[0], QStringLiteral("Noise exposed"));
    EXPECT_EQ(s.StatusNames[9], QStringLiteral("Other"));
    EXPECT_EQ(s.TestTypes[3], QStringLiteral("Pre-employment"));
    EXPECT_EQ(s.TestTypes[7], QStringLiteral("Other"));
    EXPECT_TRUE(s.TypeNames[5].isEmpty());
    EXPECT_EQ(s.Normals[10], 95);
    EXPECT_EQ(s.MarkTagNames[12], QStringLiteral("OtherM"));
    EXPECT_EQ(s.EntryMode, QStringLiteral(" "));
    EXPECT_EQ(s.FileCode, QStringLiteral("  "));
    // The 27 keys of the workstation file and the spelling dictionary.
    EXPECT_EQ(WorkstationSettingKeys().size(), 28u);
    // The 164 keys of the system file and the maintenance password.
    EXPECT_EQ(SystemSettingKeys().size(), 165u);
}

// Only Colour is in the file; ApplyColourScheme then derives the scheme colours from 4, and every
// other key keeps its default.
TEST_F(SettingsFiles, MissingKeysKeepTheirDefaults) {
    writeText(s.WorkstationIniPath, "[System]\r\nColour=4\r\n");
    ASSERT_TRUE(LoadWorkstationSettings(s, s.WorkstationIniPath));
    ApplyColourScheme(s);
    EXPECT_EQ(s.Colour, 4);
    EXPECT_EQ(s.SchemeWindowColour, ColourFromWindowsNumber(14281978));
    EXPECT_EQ(s.SchemeAccentColour, QColor(0, 128, 128));
    EXPECT_TRUE(s.Spelling);
    EXPECT_EQ(s.TopMargins.Letter, 10);
    EXPECT_EQ(s.HeadsetCorr[6], 10);
}

// A missing file makes the load return false, and Colour keeps the 3 set before it.
TEST_F(SettingsFiles, MissingFileChangesNothing) {
    s.Colour = 3;
    EXPECT_FALSE(LoadWorkstationSettings(s, file("none.ini")));
    EXPECT_FALSE(LoadSystemSettings(s, file("none.sys")));
    EXPECT_EQ(s.Colour, 3);
}

// Each line exercises one reading rule. The 70 T's are cut to the 60-character field, and 2 counts
// as yes. A word, or a number beyond 32 bits, leaves the default. Spaces around a number are
// allowed, and EVEN is kept as "E". Key spacing must match exactly, and the first of two duplicate
// keys wins.
TEST_F(SettingsFiles, ValuesAreReadByType) {
    writeText(s.SystemFilePath, "[System]\r\n"
                                "Title=" +
                                    QByteArray(70, 'T') +
                                    "\r\n"
                                    "[practice]\r\n"
                                    "NAME UPPER=0\r\n"
                                    "Name Bold=2\r\n"
                                    "[Misc]\r\n"
                                    "Network NT=1\r\n"
                                    "MergeFieldnames=no\r\n"
                                    "UpperNam=\r\n"
                                    "[Audiometer]\r\n"
                                    "Baud rate=19200\r\n"
                                    "Com Port=fast\r\n"
                                    "DataBits=99999999999\r\n"
                                    "Stopbits= 2 \r\n"
                                    "Parity=EVEN\r\n"
                                    "[Test]\r\n"
                                    "Normal  125=15\r\n"
                                    "Normal 250=99\r\n"
                                    "Normal 1000=35\r\n"
                                    "Normal 1000=45\r\n");
    ASSERT_TRUE(LoadSystemSettings(s, s.SystemFilePath));
    EXPECT_EQ(s.Title, QString(60, u'T'));
    EXPECT_FALSE(s.NameUpper);
    EXPECT_TRUE(s.NameBold);
    EXPECT_TRUE(s.NetworkNT);
    EXPECT_TRUE(s.MergeFieldnames); // not a whole number: default kept
    EXPECT_FALSE(s.UpperNam);
    EXPECT_EQ(s.BaudRate, 19200);
    EXPECT_EQ(s.ComPort, 1);
    EXPECT_EQ(s.DataBits, 8); // beyond 32 bits
    EXPECT_EQ(s.StopBits, 2);
    EXPECT_EQ(s.Parity, QStringLiteral("E"));
    EXPECT_EQ(s.Normals[0], 15);
    EXPECT_EQ(s.Normals[1], 20); // "Normal 250" is not the key "Normal  250"
    EXPECT_EQ(s.Normals[4], 35); // the first of duplicate keys
}

// On load the [Fonts] Label value wins over [Labels] Font; on save the one field is written under
// both keys.
TEST_F(SettingsFiles, LabelFontIsOneFieldUnderTwoKeys) {
    writeText(s.SystemFilePath, "[Labels]\r\nFont=Courier\r\n[Fonts]\r\nLabel=Times\r\n");
    ASSERT_TRUE(LoadSystemSettings(s, s.SystemFilePath));
    EXPECT_EQ(s.LabelFont, QStringLiteral("Times"));

    s.LabelFont = QStringLiteral("Verdana");
    ASSERT_TRUE(SaveSystemSettings(s, s.SystemFilePath));
    IniFile ini;
    ASSERT_TRUE(ini.load(s.SystemFilePath));
    EXPECT_EQ(ini.value(u"Labels", u"Font"), QStringLiteral("Verdana"));
    EXPECT_EQ(ini.value(u"Fonts", u"Label"), QStringLiteral("Verdana"));
}

// The unknown format is kept on load, but ApplyDateFormat falls back to dd/MM/yyyy, and saving
// writes D/M/Y. The table then renders one date in each of the five formats.
TEST_F(SettingsFiles, UnknownDateFormatIsReplaced) {
    writeText(s.SystemFilePath, "[Misc]\r\nDateFormat=Y/D/M\r\n");
    ASSERT_TRUE(LoadSystemSettings(s, s.SystemFilePath));
    ApplyDateFormat(s);
    EXPECT_EQ(s.ShortDateFormat, QStringLiteral("dd/MM/yyyy"));
    ASSERT_TRUE(SaveSystemSettings(s, s.SystemFilePath));
    IniFile ini;
    ASSERT_TRUE(ini.load(s.SystemFilePath));
    EXPECT_EQ(ini.value(u"Misc", u"DateFormat"), QStringLiteral("D/M/Y"));

    const struct {
        const char* value;
        const char* text;
    } formats[] = {{"M/D/Y", "03/05/2024"},
                   {"D/M/Y", "05/03/2024"},
                   {"D-M-Y", "05-03-2024"},
                   {"D.M.Y", "05.03.2024"},
                   {"Y.M.D", "2024.03.05"}};
    for (const auto& f : formats) {
        s.DateFormat = QString::fromLatin1(f.value);
        ApplyDateFormat(s);
        EXPECT_EQ(ShortDateText(s, QDate(2024, 3, 5)), QString::fromLatin1(f.text)) << f.value;
    }
}

// Every key written with a value unlike its default comes back unchanged.
TEST_F(SettingsFiles, EveryKeyRoundTrips) {
    // Strings become "v" plus the key's position, cut to the field length or to 10 when there is
    // none (key 12 with length 2 gets "v1"). Integers become 1000 plus the position, and flags are
    // inverted.
    for (const auto* keys : {&WorkstationSettingKeys(), &SystemSettingKeys()}) {
        Settings changed = s;
        int n = 0;
        for (const auto& k : *keys) {
            ++n;
            switch (k.type) {
            case SettingType::String:
                k.text(changed) = QStringLiteral("v%1").arg(n).left(k.length ? k.length : 10);
                break;
            case SettingType::Integer:
                k.number(changed) = 1000 + n;
                break;
            case SettingType::YesNo:
                k.flag(changed) = !k.flag(changed);
                break;
            }
        }
        // The table's address picks the matching save and load pair.
        const bool workstation = keys == &WorkstationSettingKeys();
        const QString path = workstation ? s.WorkstationIniPath : s.SystemFilePath;
        ASSERT_TRUE(workstation ? SaveWorkstationSettings(changed, path)
                                : SaveSystemSettings(changed, path));
        // Loading into a copy of the unchanged s means every matching value must have come from
        // the file.
        Settings loaded = s;
        ASSERT_TRUE(workstation ? LoadWorkstationSettings(loaded, path)
                                : LoadSystemSettings(loaded, path));
        for (const auto& k : *keys) {
            SCOPED_TRACE((k.section + u'/' + k.key).toStdString());
            switch (k.type) {
            case SettingType::String:
                EXPECT_EQ(k.text(loaded), k.text(changed));
                break;
            case SettingType::Integer:
                EXPECT_EQ(k.number(loaded), k.number(changed));
                break;
            case SettingType::YesNo:
                EXPECT_EQ(k.flag(loaded), k.flag(changed));
                break;
            }
        }
    }
}

// Saving rewrites known keys in place and keeps the comment, unknown keys and other sections.
// Main=120 under [Win Top] then reads back as position (0, 120).
TEST_F(SettingsFiles, SavingKeepsOtherSectionsAndKeys) {
    writeText(s.WorkstationIniPath, "; hand-written\r\n"
                                    "[System]\r\n"
                                    "Colour=5\r\n"
                                    "Extra=kept\r\n"
                                    "[Win Top]\r\n"
                                    "Main=120\r\n"
                                    "[Vendor]\r\n"
                                    "Anything=else\r\n");
    ASSERT_TRUE(LoadWorkstationSettings(s, s.WorkstationIniPath));
    s.Colour = 3;
    ASSERT_TRUE(SaveWorkstationSettings(s, s.WorkstationIniPath));
    const QString text = readText(s.WorkstationIniPath);
    EXPECT_TRUE(text.startsWith(QStringLiteral("; hand-written\r\n[System]\r\nColour=3\r\n")));
    for (const char* kept : {"Extra=kept", "[Win Top]\r\nMain=120", "[Vendor]\r\nAnything=else"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(kept))) << kept;
    EXPECT_EQ(LoadWindowPosition(s.WorkstationIniPath, QStringLiteral("Main")), QPoint(0, 120));
}

TEST_F(SettingsFiles, UnwritableFileReportsFailure) {
    EXPECT_FALSE(SaveSystemSettings(s, file("missing folder/ZENTORA.sys")));
}

// With nothing saved the position is (0, 0). Saving the settings afterwards keeps the window keys,
// and looking up "main" finds the value saved as "Main".
TEST_F(SettingsFiles, WindowPositionsAndSizes) {
    EXPECT_EQ(LoadWindowPosition(s.WorkstationIniPath, QStringLiteral("Main")), QPoint(0, 0));
    ASSERT_TRUE(SaveWindowPosition(s.WorkstationIniPath, QStringLiteral("Main"), QPoint(30, 40)));
    ASSERT_TRUE(SaveWindowSize(s.WorkstationIniPath, QStringLiteral("ClBrowse"), QSize(600, 400)));
    ASSERT_TRUE(SaveWorkstationSettings(s, s.WorkstationIniPath));
    EXPECT_EQ(LoadWindowPosition(s.WorkstationIniPath, QStringLiteral("main")), QPoint(30, 40));
    EXPECT_EQ(LoadWindowSize(s.WorkstationIniPath, QStringLiteral("ClBrowse")), QSize(600, 400));
}

// Two computers share the system file; each keeps its own workstation file.
TEST_F(SettingsFiles, TwoComputersShareTheSystemFile) {
    // Both computers write the same system file, so DESK1 reads DESK2's licencee from the later
    // save, while each workstation file keeps its own colour.
    Settings other;
    other.ComputerName = QStringLiteral("DESK2");
    InitSettingsDefaults(other, qpath(dir.path()));
    EXPECT_NE(other.WorkstationIniPath, s.WorkstationIniPath);
    EXPECT_EQ(other.SystemFilePath, s.SystemFilePath);

    s.Licencee = QStringLiteral("First Practice");
    s.Colour = 4;
    other.Licencee = QStringLiteral("Second Practice");
    other.Colour = 5;
    for (auto* rec : {&s, &other}) {
        ASSERT_TRUE(SaveWorkstationSettings(*rec, rec->WorkstationIniPath));
        ASSERT_TRUE(SaveSystemSettings(*rec, rec->SystemFilePath));
    }
    Settings again;
    again.ComputerName = QStringLiteral("DESK1");
    InitSettingsDefaults(again, qpath(dir.path()));
    ASSERT_TRUE(LoadWorkstationSettings(again, again.WorkstationIniPath));
    ASSERT_TRUE(LoadSystemSettings(again, again.SystemFilePath));
    EXPECT_EQ(again.Colour, 4);
    EXPECT_EQ(again.Licencee, QStringLiteral("Second Practice"));
}

// Settings written with Windows drive letters are mapped to local folders. A: and b: map to
// ~/zentora-backup plus any sub-path, and another drive maps under the home folder. A relative
// name goes under the data folder. An absolute path loses its trailing slash, and a blank setting
// gives an empty path.
TEST(LocalFolder, MapsWindowsFolders) {
    const QString home = QDir::homePath();
    const struct {
        const char* setting;
        QString expected;
    } cases[] = {
        {"A:                  ", home + QStringLiteral("/zentora-backup")},
        {"b:\\monthly", home + QStringLiteral("/zentora-backup/monthly")},
        {"C:\\Zentora\\PDF\\", home + QStringLiteral("/Zentora/PDF")},
        {"exports", QStringLiteral("/data/exports")},
        {"/srv/backup/", QStringLiteral("/srv/backup")},
        {"   ", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalFolder(QString::fromLatin1(c.setting), QStringLiteral("/data")), c.expected)
            << c.setting;
}
