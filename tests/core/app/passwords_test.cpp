/*
 * Tests the password gate, which asks for a password when NedP is "Y", compares the upper-cased
 * entry with the stored master, user and maintenance passwords, and records the granted level in
 * PasswordLevel. The fixture uses the minimal hash cost, builds default Settings in a temporary
 * folder and stores MASTER and user1 as hashes. ScriptedPrompter supplies each typed answer and
 * records prompts, beeps and messages. Because check() clears that record first, whatever is read
 * afterwards belongs to one call. Separate tests cover salted hashing, the scramble round trip and
 * replacing a scrambled password from an older system file with a hash.
 */
#include "core/app/ini_file.h"
#include "core/app/passwords.h"

#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

class Passwords : public ::testing::Test {
protected:
    void SetUp() override {
        // The minimal cost keeps each SetPassword in SetUp quick; the interactive cost has its own
        // test below.
        SetPasswordHashCost(PasswordHashCost::Minimal);
        s.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(s, QString::fromStdString(dir.path().string()));
        // "Y" turns the prompt on; OffMeansNoPrompt shows that "N" grants every level without
        // asking.
        s.NedP = QStringLiteral("Y");
        SetPassword(s, PasswordKind::Master, QStringLiteral("MASTER"));
        SetPassword(s, PasswordKind::User, QStringLiteral("user1"));
    }
    // Clearing first matters: without it, beeps and texts from earlier cases would pile up and
    // refused() would see more than one beep.
    bool check(AccessLevel level, std::optional<QString> typed) {
        prompter.clear();
        prompter.answerPassword(std::move(typed));
        return CheckPassword(level, s, prompter);
    }
    // A refusal is exactly one beep and the single "Access denied !" text; a grant leaves both
    // empty, which is why the table compares refused() with !granted.
    bool refused() const {
        return prompter.beeps == 1 &&
               prompter.texts() == QStringList{QStringLiteral("Access denied !")};
    }

    testsupport::TempDir dir;
    Settings s;
    ScriptedPrompter prompter;
};

} // namespace

TEST_F(Passwords, OffMeansNoPrompt) {
    s.NedP = QStringLiteral("N");
    EXPECT_TRUE(CheckPassword(AccessLevel::Entry, s, prompter));
    EXPECT_TRUE(CheckPassword(AccessLevel::Master, s, prompter));
    EXPECT_TRUE(prompter.passwordPrompts.empty());
}

// Entry takes either stored password, while Master refuses the user password; the case of the
// typed text never matters, so "master" opens Master.
TEST_F(Passwords, LevelsAcceptTheirPasswords) {
    const struct {
        AccessLevel level;
        const char* typed;
        bool granted;
    } cases[] = {
        {AccessLevel::Entry, "MASTER", true},
        {AccessLevel::Entry, "USER1", true},
        {AccessLevel::Entry, "user1", true}, // the box types upper case
        {AccessLevel::Entry, "wrong", false},
        {AccessLevel::Master, "master", true},
        {AccessLevel::Master, "USER1", false},
        {AccessLevel::Master, "ZMNT", true}, // the maintenance password, at every level
        {AccessLevel::Entry, "ZMNT", true},
        {AccessLevel::Entry, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(check(c.level, QString::fromLatin1(c.typed)), c.granted);
        EXPECT_EQ(refused(), !c.granted);
    }
}

// Index 0 is read again after the second check because check() cleared the first prompt; Entry
// records "E" and Master records "M".
TEST_F(Passwords, PromptCaptionsAndLevel) {
    check(AccessLevel::Entry, QStringLiteral("MASTER"));
    ASSERT_EQ(prompter.passwordPrompts.size(), 1u);
    EXPECT_EQ(prompter.passwordPrompts[0].caption, QStringLiteral("User or Master Password"));
    EXPECT_EQ(prompter.passwordPrompts[0].maxLength, 8);
    EXPECT_TRUE(prompter.passwordPrompts[0].upperCase);
    EXPECT_EQ(s.PasswordLevel, QStringLiteral("E"));
    check(AccessLevel::Master, QStringLiteral("MASTER"));
    EXPECT_EQ(prompter.passwordPrompts[0].caption, QStringLiteral("Master Password"));
    EXPECT_EQ(prompter.passwordPrompts[0].label, QStringLiteral("Type Master password"));
    EXPECT_EQ(s.PasswordLevel, QStringLiteral("M"));
}

// std::nullopt is a closed dialog and is refused with the same beep and message as a wrong
// password.
TEST_F(Passwords, ClosingThePromptRefuses) {
    EXPECT_FALSE(check(AccessLevel::Entry, std::nullopt));
    EXPECT_TRUE(refused());
}

// A nine-character entry against an eight-character password still matches, so only the first
// eight typed characters take part; seven do not.
TEST_F(Passwords, EightCharactersCount) {
    SetPassword(s, PasswordKind::Master, QStringLiteral("ABCDEFGH"));
    EXPECT_TRUE(check(AccessLevel::Master, QStringLiteral("abcdefgh")));
    // A ninth character cannot be typed: the box stops at eight.
    EXPECT_TRUE(check(AccessLevel::Master, QStringLiteral("ABCDEFGHI")));
    EXPECT_FALSE(check(AccessLevel::Master, QStringLiteral("ABCDEFG")));
}

// An empty user password stays an empty string rather than a hash, so an empty entry passes Entry,
// while Master still needs MASTER.
TEST_F(Passwords, EmptyUserPasswordMatchesAnEmptyEntry) {
    SetPassword(s, PasswordKind::User, QString());
    EXPECT_TRUE(s.Pw2.isEmpty());
    EXPECT_TRUE(check(AccessLevel::Entry, QString()));
    EXPECT_FALSE(check(AccessLevel::Master, QString()));
}

TEST_F(Passwords, StoredAsSaltedHashes) {
    EXPECT_TRUE(IsPasswordHash(s.Pw1));
    EXPECT_FALSE(s.Pw1.contains(QStringLiteral("MASTER")));
    // Two hashes of the same text differ, so each hash carries its own salt.
    EXPECT_NE(HashPassword(QStringLiteral("MASTER")), HashPassword(QStringLiteral("MASTER")));
    // A hash survives the system file, whose password keys are otherwise 8 characters.
    ASSERT_TRUE(SaveSystemSettings(s, s.SystemFilePath));
    // The copy has Pw1 cleared, so an equal value afterwards can only have come from the file.
    Settings loaded = s;
    loaded.Pw1.clear();
    ASSERT_TRUE(LoadSystemSettings(loaded, s.SystemFilePath));
    EXPECT_EQ(loaded.Pw1, s.Pw1);
    EXPECT_TRUE(PasswordMatches(loaded.Pw1, QStringLiteral("MASTER")));
}

// The encoded hash names its memory cost, m=65536 here; matching ignores case but not an extra
// character.
TEST(PasswordHash, InteractiveCostForRealUse) {
    SetPasswordHashCost(PasswordHashCost::Interactive);
    const QString hash = HashPassword(QStringLiteral("MASTER"));
    EXPECT_TRUE(hash.contains(QStringLiteral("m=65536"))) << hash.toStdString();
    EXPECT_TRUE(PasswordMatches(hash, QStringLiteral("master")));
    EXPECT_FALSE(PasswordMatches(hash, QStringLiteral("MASTERS")));
}

// 'E' scrambles and 'D' restores; non-empty text always changes, and empty text comes back empty.
TEST(Scramble, RoundTripsAndDiffers) {
    for (const char* text : {"MASTER", "A1 B2", "ZMNT", ""}) {
        const QString plain = QString::fromLatin1(text);
        const QString stored = ScrambleText(plain, u'E');
        if (!plain.isEmpty()) {
            EXPECT_NE(stored, plain);
        }
        EXPECT_EQ(ScrambleText(stored, u'D'), plain);
    }
}

// A scrambled password left by an older installation works once and is then replaced by a hash
// in the system file.
TEST_F(Passwords, ScrambledPasswordIsUpgradedOnFirstMatch) {
    {
        // Writes a system file as an older installation would, with CRLF line ends, a scrambled
        // Pw1 and an empty Pw2.
        QFile f(s.SystemFilePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Misc]\r\nNedP=Y\r\n[Definitions]\r\nPw1=" +
                ScrambleText(QStringLiteral("OLDPASS"), u'E').toLatin1() + "\r\nPw2=\r\n");
    }
    Settings loaded = s;
    ASSERT_TRUE(LoadSystemSettings(loaded, s.SystemFilePath));
    EXPECT_FALSE(IsPasswordHash(loaded.Pw1));
    // A wrong answer leaves the scrambled value as it is, so the upgrade happens only on a match.
    prompter.answerPassword(QStringLiteral("WRONG"));
    EXPECT_FALSE(CheckPassword(AccessLevel::Master, loaded, prompter));
    EXPECT_FALSE(IsPasswordHash(loaded.Pw1));

    // The lower-case entry matches the scrambled OLDPASS; Pw1 then becomes a hash both in memory
    // and in the system file.
    prompter.answerPassword(QStringLiteral("oldpass"));
    EXPECT_TRUE(CheckPassword(AccessLevel::Master, loaded, prompter));
    EXPECT_TRUE(IsPasswordHash(loaded.Pw1));
    IniFile ini;
    ASSERT_TRUE(ini.load(s.SystemFilePath));
    EXPECT_EQ(ini.value(u"Definitions", u"Pw1"), loaded.Pw1);

    // A fresh load reads the hash written to the file, and the same password still opens Master.
    Settings again = s;
    ASSERT_TRUE(LoadSystemSettings(again, s.SystemFilePath));
    prompter.answerPassword(QStringLiteral("OLDPASS"));
    EXPECT_TRUE(CheckPassword(AccessLevel::Master, again, prompter));
}

// The default maintenance password is stored scrambled. Once it is changed, the default no longer
// opens Master and the new one does, typed in any case.
TEST_F(Passwords, MaintenancePasswordCanBeChanged) {
    EXPECT_EQ(s.MaintenancePw, ScrambleText(DefaultMaintenancePassword(), u'E'));
    SetPassword(s, PasswordKind::Maintenance, QStringLiteral("SERVICE"));
    EXPECT_FALSE(check(AccessLevel::Master, DefaultMaintenancePassword()));
    EXPECT_TRUE(check(AccessLevel::Master, QStringLiteral("service")));
}
