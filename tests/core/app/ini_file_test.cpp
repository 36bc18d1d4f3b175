/*
 * Checks IniFile on four fronts: looking up values by its reading rules, editing keys while
 * keeping every other line, keeping a file's byte encoding when saving it, and leaving no file
 * when a save fails. readBytes and writeBytes move raw bytes, so the encoding checks compare exact
 * file contents. fromText parses in memory; load and save go through real files in a temporary
 * folder.
 */
#include "core/app/ini_file.h"

#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using zentora::IniFile;

namespace {

QByteArray readBytes(const std::filesystem::path& path) {
    QFile f(QString::fromStdString(path.string()));
    // EXPECT rather than ASSERT: a file that fails to open reads as empty and fails the caller's
    // comparison.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path.string()));
    // An ASSERT in a void helper returns only from the helper, so the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(IniFile, ReadsWithProfileStringRules) {
    // Text before the first section, lines without '=', and the ';' line yield no keys.
    const auto ini = IniFile::fromText(QStringLiteral("garbage before any section\r\n"
                                                      "[Test]\r\n"
                                                      "Normal  125=30\r\n"
                                                      "  normal 1000 =  40  \r\n"
                                                      "Title=a = b = c\r\n"
                                                      "Quoted=\"  padded  \"\r\n"
                                                      "this line means nothing\r\n"
                                                      "; Comment=not a key\r\n"
                                                      "Dup=first\r\n"
                                                      "DUP=second\r\n"
                                                      "[ Other ]\r\n"
                                                      "Key=other\r\n"
                                                      "[test]\r\n"
                                                      "Late=never seen\r\n"));
    // Sections and keys match whatever their case. A key is trimmed at its ends but keeps inner
    // blanks, and the value is everything after the first '='. Quotes are stripped while their
    // padding is kept. The first of duplicate keys wins, a section name is trimmed inside its
    // brackets, and a later section with the same name is never read.
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> expected;
    } cases[] = {
        {"TEST", "Normal  125", QStringLiteral("30")},
        {"Test", "Normal 125", std::nullopt}, // inner blanks are part of the key
        {"test", "NORMAL 1000", QStringLiteral("40")},
        {"Test", "Title", QStringLiteral("a = b = c")},
        {"Test", "Quoted", QStringLiteral("  padded  ")},
        {"Test", "; Comment", std::nullopt},
        {"Test", "Dup", QStringLiteral("first")},
        {"other", "key", QStringLiteral("other")},
        {"Test", "Late", std::nullopt}, // the first of two like-named sections wins
        {"Missing", "Key", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.expected)
            << c.section << "/" << c.key;
}

TEST(IniFile, SettingKeysKeepsEverythingElse) {
    auto ini = IniFile::fromText(QStringLiteral("; written by hand\r\n"
                                                "[A]\r\n"
                                                "one=1\r\n"
                                                "Unknown Key=kept\r\n"
                                                "\r\n"
                                                "[B]\r\n"
                                                "two=2\r\n"));
    // A key matched in another case is replaced in place and takes the new spelling "ONE".
    ini.setValue(QStringLiteral("a"), QStringLiteral("ONE"), QStringLiteral("uno"));
    // A new key goes after the section's last key, ahead of the blank line that precedes [B].
    ini.setValue(QStringLiteral("A"), QStringLiteral("three"), QStringLiteral("3"));
    // A missing section is appended at the end with its key.
    ini.setValue(QStringLiteral("C"), QStringLiteral("four"), QStringLiteral("4"));
    EXPECT_EQ(ini.toText(), QStringLiteral("; written by hand\r\n"
                                           "[A]\r\n"
                                           "ONE=uno\r\n"
                                           "Unknown Key=kept\r\n"
                                           "three=3\r\n"
                                           "\r\n"
                                           "[B]\r\n"
                                           "two=2\r\n"
                                           "[C]\r\n"
                                           "four=4\r\n"));
}

TEST(IniFile, KeepsTheFileEncoding) {
    testsupport::TempDir dir;
    const auto legacy = dir / "legacy.ini";
    // These bytes are not valid UTF-8; reading them as Windows-1252 gives é for 0xE9 and € for
    // 0x80.
    writeBytes(legacy, QByteArray("[Practice]\r\nLicencee=Caf\xE9 \x80 Co\r\n"));
    IniFile ini;
    ASSERT_TRUE(ini.load(QString::fromStdString(legacy.string())));
    EXPECT_EQ(ini.value(u"Practice", u"Licencee"), QString::fromUtf8("Café € Co"));
    ini.setValue(QStringLiteral("Practice"), QStringLiteral("City"), QString::fromUtf8("Zürich"));
    ASSERT_TRUE(ini.save(QString::fromStdString(legacy.string())));
    // The saved file stays single-byte: ü is written as 0xFC, not as UTF-8.
    EXPECT_EQ(readBytes(legacy),
              QByteArray("[Practice]\r\nLicencee=Caf\xE9 \x80 Co\r\nCity=Z\xFCrich\r\n"));

    const auto modern = dir / "modern.ini";
    // A valid UTF-8 file is kept as UTF-8, so characters outside Windows-1252 can still be saved.
    writeBytes(modern, QByteArray("[Practice]\r\nLicencee=Caf\xC3\xA9\r\n"));
    ASSERT_TRUE(ini.load(QString::fromStdString(modern.string())));
    EXPECT_EQ(ini.value(u"Practice", u"Licencee"), QString::fromUtf8("Café"));
    ini.setValue(QStringLiteral("Practice"), QStringLiteral("City"), QString::fromUtf8("東京"));
    ASSERT_TRUE(ini.save(QString::fromStdString(modern.string())));
    EXPECT_TRUE(readBytes(modern).contains(QString::fromUtf8("東京").toUtf8()));
}

TEST(IniFile, FailedSaveLeavesNoFile) {
    testsupport::TempDir dir;
    IniFile ini;
    ini.setValue(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"));
    QString error;
    // The parent folder does not exist, so the save cannot create the file.
    const auto target = dir / "no such folder" / "x.ini";
    // The optional error argument receives a message on failure.
    EXPECT_FALSE(ini.save(QString::fromStdString(target.string()), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(target));
}
