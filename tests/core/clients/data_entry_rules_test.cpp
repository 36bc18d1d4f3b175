/*
 * Checks the client-entry rules as plain functions: the client list's sort orders and which grid
 * columns pick them, how typed text becomes index search keys, how names, test scopes and sex
 * words are shaped, when a test edit needs the master password, the grid's tag, colour and ear
 * rules, and the SAP deletion export. Most tests call the rules with literal inputs. The export
 * test writes into a temporary folder and reads the file back byte for byte.
 */
#include "core/app/settings.h"
#include "core/clients/data_entry_rules.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zentora;

namespace {
// Decodes as UTF-8, so the non-ASCII surname in the export test arrives as one character rather
// than two bytes read as Latin-1.
QString s(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

// Each choice must resolve to an entry with its index tag, the search field's label and whether
// the given-name field shows. The size check keeps this table and ClientOrders() the same length,
// so an order added without a case fails here.
TEST(ClientOrders, ChoicesTagsLabelsAndTitleClicks) {
    struct Case {
        const char* choice;
        const char* tag;
        const char* label;
        bool nameField;
    };
    const Case cases[] = {
        {"Name", "NAME", "Surname", true},     {"Status", "STATUS", "Status", false},
        {"Type", "TYPE", "Type", false},       {"Group", "GROUP", "Group", false},
        {"Recall", "RECALL", "Recall", false}, {"ID", "ID", "ID", false}};
    ASSERT_EQ(ClientOrders().size(), std::size(cases));
    for (const auto& c : cases) {
        const auto* entry = ClientOrderByChoice(s(c.choice));
        ASSERT_NE(entry, nullptr) << c.choice;
        EXPECT_EQ(entry->tag, s(c.tag));
        EXPECT_EQ(entry->searchLabel, s(c.label));
        EXPECT_EQ(entry->nameFieldShown, c.nameField);
    }
    // An empty choice finds no entry; there is no fallback order.
    EXPECT_EQ(ClientOrderByChoice(QString()), nullptr);

    // Both name columns lead to the Name order, and the Type order is reached through the
    // lower-case column name "clienttype".
    const std::pair<const char*, const char*> titles[] = {
        {"SURNAME", "Name"},    {"NAME", "Name"},   {"STATUS", "Status"},
        {"clienttype", "Type"}, {"GROUP", "Group"}, {"RECALL_YES", "Recall"}};
    for (const auto& [field, choice] : titles) {
        const auto* entry = ClientOrderForColumn(s(field));
        ASSERT_NE(entry, nullptr) << field;
        EXPECT_EQ(entry->choice, s(choice));
    }
    // ID is itself a choice, yet clicking its column title picks no order, and neither does any
    // other column that has no order.
    for (const char* other : {"TITLE", "MOB", "CITY", "ID", "RECAL_DATE"})
        EXPECT_EQ(ClientOrderForColumn(s(other)), nullptr) << other;
}

// Keys are trimmed and upper-cased to match the index; text that is all blanks gives no key.
TEST(SearchKeys, FollowTheIndexKeys) {
    EXPECT_EQ(SurnameSearchKey(s("  smi ")), s("SMI"));
    EXPECT_FALSE(SurnameSearchKey(s("   ")));
    // Surname padded to the field, one blank, given name: the NAME tag's key.
    EXPECT_EQ(NameSearchKey(s("smith"), s(" jo ")), s("SMITH                     JO"));
    // A blank surname gives no name key, even when a given name is typed.
    EXPECT_FALSE(NameSearchKey(s(" "), s("jo")));
    // The search button uses the name key when a given name is typed. It falls back to the surname
    // key when the given name is blank, and gives no key when both are empty.
    EXPECT_EQ(SearchButtonKey(s("smith"), s("jo")), NameSearchKey(s("smith"), s("jo")));
    EXPECT_EQ(SearchButtonKey(s("smith "), s("  ")), s("SMITH"));
    EXPECT_FALSE(SearchButtonKey(s(""), s("")));
}

TEST(ClientDisplay, NamesScopesAndWords) {
    // Each part is trimmed, and the two are joined by one blank.
    EXPECT_EQ(ClientDisplayName(s("Ann   "), s("  Lee ")), s("Ann Lee"));
    // 18 + 1 + 25 = 44 characters are cut to 32.
    EXPECT_EQ(ClientDisplayName(QString(18, u'A'), QString(25, u'B')).size(), 32);
    EXPECT_EQ(TestScopeFor(s("SMI00042")).top, s("SMI00042"));
    // Identifiers are padded to eight characters, so "LI 7" becomes "LI 7" plus four blanks.
    EXPECT_EQ(TestScopeFor(s("LI 7")).bottom, s("LI 7    "));
    // A blank identifier gives a top of eight Z's, not blanks.
    EXPECT_EQ(TestScopeFor(s("        ")).top, s("ZZZZZZZZ"));
    EXPECT_EQ(SexWord(s("M")), s("Male"));
    EXPECT_EQ(SexWord(s("F")), s("Female"));
    // Only "M" and "F" have words; a blank or an empty code gives empty text.
    EXPECT_EQ(SexWord(s(" ")), s(""));
    EXPECT_EQ(SexWord(s("")), s(""));
}

// Only a test dated today is free to edit. Yesterday, tomorrow and a null date all need the master
// password.
TEST(MasterPassword, NeededForEveryOtherDay) {
    const QDate today(2026, 12, 13);
    EXPECT_FALSE(TestEditNeedsMasterPassword(today, today));
    EXPECT_TRUE(TestEditNeedsMasterPassword(today.addDays(-1), today));
    EXPECT_TRUE(TestEditNeedsMasterPassword(today.addDays(1), today));
    EXPECT_TRUE(TestEditNeedsMasterPassword(QDate(), today));
}

TEST(TagIndicators, TagNumberOfTheStoredText) {
    // The stored tag text is right-aligned; empty or non-numeric text counts as tag 0.
    EXPECT_EQ(TagNumber(s("     3")), 3);
    EXPECT_EQ(TagNumber(s("")), 0);
    EXPECT_EQ(TagNumber(s("x")), 0);
}

TEST(GridRules, ClientTypeColoursAndVerdicts) {
    EXPECT_EQ(ClientTypeTextColour(s("1")), QColor(0, 0, 0));
    EXPECT_EQ(ClientTypeTextColour(s("2")), QColor(0, 0, 255));
    EXPECT_EQ(ClientTypeTextColour(s("4")), QColor(0, 255, 0));
    EXPECT_EQ(ClientTypeTextColour(s("9")), QColor(128, 128, 128));
    // Types without a colour, such as 0 or blank, give an invalid QColor rather than black.
    EXPECT_FALSE(ClientTypeTextColour(s("0")).isValid());
    EXPECT_FALSE(ClientTypeTextColour(s(" ")).isValid());
    EXPECT_EQ(EarVerdict(s("A")).text, s(" Abnormal"));
    EXPECT_EQ(EarVerdict(s("A")).background, QColor(255, 0, 0));
    EXPECT_EQ(EarVerdict(s("N")).text, s(" Normal"));
    EXPECT_EQ(EarVerdict(s("N")).background, QColor(0, 0, 255));
    // A blank ear code gives null text on a white background. EarIsNormal is true only for "N".
    EXPECT_EQ(EarVerdict(s(" ")).text, QString());
    EXPECT_EQ(EarVerdict(s(" ")).background, QColor(255, 255, 255));
    EXPECT_TRUE(EarIsNormal(s("N")));
    EXPECT_FALSE(EarIsNormal(s("")));
}

TEST(SapExport, LineFolderAndFailures) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString(dir.path().string());
    // Trailing blanks are trimmed, and each value is quoted after a leading "D".
    EXPECT_EQ(SapDeletionLine(s("SMITH    "), s("Ann  ")), s("\"D\",\"SMITH\",\"Ann\""));
    // A quote in a name cannot open a new value.
    EXPECT_EQ(SapDeletionLine(s("O\"NEIL"), s("Jo")), s("\"D\",\"O\"\"NEIL\",\"Jo\""));

    // The export file goes into MDPath when that folder exists, and into the data folder when it
    // does not.
    Settings settings;
    InitSettingsDefaults(settings, data);
    settings.MDPath = data + s("/missing");
    EXPECT_EQ(SapFilePath(settings), data + s("/SAP.txt"));
    QDir(data).mkdir(s("md"));
    settings.MDPath = data + s("/md");
    const QString path = SapFilePath(settings);
    EXPECT_EQ(path, data + s("/md/SAP.txt"));

    // An empty message means the line was appended. The bytes read back show each line ending in
    // CR LF, in the order the lines were written.
    EXPECT_EQ(AppendSapLine(path, SapDeletionLine(s("LEE"), s("Ann"))), QString());
    EXPECT_EQ(AppendSapLine(path, SapDeletionLine(s("MÜLLER"), s("Jo"))), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("\"D\",\"LEE\",\"Ann\"\r\n\"D\",\"M\xDCLLER\",\"Jo\"\r\n"));

    // A folder that does not exist gives "Error creating" with the path in native separators.
    EXPECT_EQ(AppendSapLine(data + s("/nofolder/SAP.txt"), s("x")),
              s("Error creating ") + QDir::toNativeSeparators(data + s("/nofolder/SAP.txt")));
    // With the file read-only, appending gives "Error opening". The test is skipped when the
    // process can open the file anyway.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    if (QFile(path).open(QIODevice::Append))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_EQ(AppendSapLine(path, s("x")), s("Error opening ") + QDir::toNativeSeparators(path));
}
