/*
 * Covers the field rules used when a client is entered: the sex derived from the title, the state
 * derived from the postcode, case conversion, fixed-width name keys, the tab-separated code lists
 * built from Settings, and the defaults and width limits of a ClientRecord. The fixture tests then
 * show a ClientRecord being read from and written back to the client table, and the name seeks and
 * scoped following list on the Find cursor. The last test covers how short-format date text is
 * parsed.
 */
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/clients/client_record.h"
#include "core/clients/client_rules.h"
#include "core/clients/date_text.h"

#include "tests/core/clients/clients_fixture.h"

using namespace zentora;

// Only an exact, case-insensitive match of the whole title counts. A trailing dot or a leading
// space gives an empty sex rather than a guess.
TEST(ClientRules, SexFollowsTheWholeTitle) {
    const struct {
        const char* title;
        const char* sex;
    } cases[] = {{"MR", "M"}, {"mr", "M"}, {"Mast", "M"}, {"REV", "M"}, {"Mrs", "F"}, {"MISS", "F"},
                 {"ms", "F"}, {"Mr.", ""}, {"DR", ""},    {"", ""},     {"MRS.", ""}, {" MR", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SexForTitle(QString::fromLatin1(c.title)), QString::fromLatin1(c.sex)) << c.title;
}

// Only the first character decides, and only the digits 2 to 7 map to a state. A leading space, an
// empty text or any other digit gives an empty state.
TEST(ClientRules, StateFollowsThePostcodesFirstDigit) {
    const struct {
        const char* postcode;
        const char* state;
    } cases[] = {{"2000", "NSW"}, {"3000", "VIC"}, {"4000", "QLD"}, {"5000", "SA"},
                 {"6000", "WA"},  {"7000", "TAS"}, {"0800", ""},    {"1000", ""},
                 {"8000", ""},    {"9000", ""},    {"", ""},        {" 2000", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(StateForPostcode(QString::fromLatin1(c.postcode)), QString::fromLatin1(c.state))
            << c.postcode;
}

TEST(ClientRules, CaseRules) {
    // Only the first character is raised. The rest is left as typed, so the inner capitals in
    // "mcDONALD" stay.
    EXPECT_EQ(UpperFirstLetter(QStringLiteral("dr")), QStringLiteral("Dr"));
    EXPECT_EQ(UpperFirstLetter(QStringLiteral("mcDONALD")), QStringLiteral("McDONALD"));
    // With false, the whole given name is upper-cased, hyphen included.
    EXPECT_EQ(GivenNameCase(QStringLiteral("mary-ann"), false), QStringLiteral("MARY-ANN"));
    EXPECT_EQ(GivenNameCase(QStringLiteral("mary-Ann"), true), QStringLiteral("Mary-Ann"));
}

// The key is the upper-cased surname padded to 25, then a space, then the upper-cased given name
// padded to 18, which is 25 + 1 + 18 = 44 characters.
TEST(ClientRules, NameKeys) {
    const QString key = ClientNameKey(QStringLiteral("Smith"), QStringLiteral("Alexandrina"));
    EXPECT_EQ(key.size(), 44);
    EXPECT_EQ(key, QStringLiteral("SMITH") + QString(20, u' ') + QStringLiteral(" ALEXANDRINA") +
                       QString(7, u' '));
    // The duplicate key is the first 37 characters of the full key. That is 25 + 1 + 11, so it
    // compares only the first 11 letters of the given name.
    EXPECT_EQ(ClientDuplicateKey(QStringLiteral("Smith"), QStringLiteral("Alexandrina")),
              key.left(37));
    EXPECT_EQ(ClientDuplicateKey(QStringLiteral("Smith"), QStringLiteral("Alexandrina")).right(11),
              QStringLiteral("ALEXANDRINA"));
}

// Each list item is "caption<tab>code", so one string can both be shown and give back its code.
TEST(ClientCodes, ListsCarryCaptionTabCode) {
    Settings s;
    InitSettingsDefaults(s, QStringLiteral("/tmp"));
    const QStringList status = ClientStatusItems(s);
    ASSERT_EQ(status.size(), 10);
    EXPECT_EQ(status.first(), QStringLiteral("Noise exposed\tN"));
    EXPECT_EQ(status.last(), QStringLiteral("Other\tU"));
    QStringList codes;
    for (const auto& item : status)
        codes << SplitCodeListItem(item).code;
    // The status codes, in list order, are these ten letters, and index 3 of StatusNames belongs
    // to T.
    EXPECT_EQ(codes.join(QString()), QStringLiteral("NQHTDCWAOU"));

    // Types 6 to 9 have no names by default and are still offered.
    const QStringList types = ClientTypeItems(s);
    ASSERT_EQ(types.size(), 9);
    EXPECT_EQ(types[0], QStringLiteral("Private\t1"));
    EXPECT_EQ(types[5], QStringLiteral("\t6"));
    EXPECT_EQ(types[8], QStringLiteral("\t9"));

    // The first tag list has 9 entries and the second has 13. IsTag2Code accepts a code from the
    // second list and rejects N and an empty code.
    EXPECT_EQ(Tag1Items(s).size(), 9);
    EXPECT_EQ(SplitCodeListItem(Tag1Items(s)[1]).caption.trimmed(),
              QStringLiteral("Medical referral"));
    EXPECT_EQ(Tag2Items(s).size(), 13);
    EXPECT_EQ(Tag2Items(s).last(), QStringLiteral("OtherM\tM"));
    EXPECT_TRUE(IsTag2Code(QStringLiteral("A")));
    EXPECT_FALSE(IsTag2Code(QStringLiteral("N")));
    EXPECT_FALSE(IsTag2Code(QString()));

    // An item without a tab is all caption and no code.
    EXPECT_EQ(SplitCodeListItem(QStringLiteral("No tag")).code, QString());
    EXPECT_EQ(SplitCodeListItem(QStringLiteral("No tag")).caption, QStringLiteral("No tag"));

    s.StatusNames[3] = QStringLiteral("Left the company");
    EXPECT_EQ(ClientStatusName(s, QStringLiteral("T")), QStringLiteral("Left the company"));
    // A blank status code or an unknown type code gives an empty name instead of failing.
    EXPECT_EQ(ClientStatusName(s, QStringLiteral(" ")), QString());
    EXPECT_EQ(ClientTypeName(s, QStringLiteral("2")), QStringLiteral("Workcover"));
    EXPECT_EQ(ClientTypeName(s, QStringLiteral("0")), QString());
}

TEST(ClientRecord, NewClientDefaults) {
    Settings s;
    InitSettingsDefaults(s, QStringLiteral("/tmp"));
    s.DefSite = QStringLiteral("Port Kembla");
    s.DefaultStatus = QStringLiteral("H");
    const QDate today(2026, 12, 13);
    const ClientRecord r = NewClientRecord(s, today);
    EXPECT_EQ(r.date(QStringLiteral("ENTERED")), today);
    // Each of these yes/no flags starts at "N" on a new record.
    for (const char* f : {"EXPLOSIVES", "HOBBIES", "POWERTOOLS", "TROUBLE", "ANTIBIOTIC",
                          "REFERRED", "RECALL_YES", "OTHER1", "OTHER7", "SPARE1", "SPARE4"})
        EXPECT_EQ(r.text(QString::fromLatin1(f)), QStringLiteral("N")) << f;
    EXPECT_EQ(r.text(QStringLiteral("SITE")), QStringLiteral("Port Kembla"));
    // With no default work group set, GROUP is never written, so a later save leaves that column
    // as the table has it.
    EXPECT_FALSE(r.isChanged(QStringLiteral("GROUP"))); // no default work group
    // TYPE starts at "1", while STATUS and SITE are copied from the settings.
    EXPECT_EQ(r.text(QStringLiteral("TYPE")), QStringLiteral("1"));
    EXPECT_EQ(r.text(QStringLiteral("STATUS")), QStringLiteral("H"));
}

TEST(ClientRecord, TextsAreCutToTheFieldWidth) {
    ClientRecord r;
    // Field names are matched regardless of case, and the text is cut to TITLE's width of four.
    r.setText(QStringLiteral("title"), QStringLiteral("Professor"));
    EXPECT_EQ(r.text(QStringLiteral("TITLE")), QStringLiteral("Prof"));
    EXPECT_EQ(ClientFieldLength(QStringLiteral("SURNAME")), 25);
    EXPECT_EQ(ClientFieldLength(QStringLiteral("EMAIL")), 60);
    // A non-text field such as DOB reports a width of 0.
    EXPECT_EQ(ClientFieldLength(QStringLiteral("DOB")), 0);
}

using ClientCursor = ClientsFixture;

// Writing back touches only what the window changed.
TEST_F(ClientCursor, RecordWritesOnlyChangedFields) {
    const quint32 recno =
        addClient(QStringLiteral("SMI00001"), QStringLiteral("SMITH"), QStringLiteral("JOHN"));
    dm.TableClient.goTo(recno);
    ClientRecord r = ClientRecord::fromRow(dm.TableClient);
    EXPECT_EQ(r.text(QStringLiteral("SURNAME")), QStringLiteral("SMITH"));
    EXPECT_FALSE(r.isChanged());
    // Setting a field to the value it already holds does not mark it changed.
    r.setText(QStringLiteral("SURNAME"), QStringLiteral("SMITH"));
    EXPECT_FALSE(r.isChanged());

    // Another cursor changes a field the window does not touch.
    dm.TableFind.goTo(recno);
    dm.TableFind.edit();
    dm.TableFind.setNumber(QStringLiteral("NBTEST"), 3);
    dm.TableFind.post();

    r.setText(QStringLiteral("CITY"), QStringLiteral("WOLLONGONG"));
    dm.TableClient.edit();
    // writeTo copies only the changed fields, here CITY, so the 3 just posted to NBTEST survives
    // this write.
    r.writeTo(dm.TableClient);
    dm.TableClient.post();
    dm.TableClient.goTo(recno);
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("CITY")).trimmed(), QStringLiteral("WOLLONGONG"));
    EXPECT_EQ(dm.TableClient.number(QStringLiteral("NBTEST")), 3.0);
}

TEST_F(ClientCursor, NameSeeksAndTheFollowingList) {
    addClient(QStringLiteral("SMI00001"), QStringLiteral("Smith"), QStringLiteral("Alexandrina"));
    addClient(QStringLiteral("BRO00002"), QStringLiteral("BROWN"), QStringLiteral("ANN"));
    addClient(QStringLiteral("TAY00003"), QStringLiteral("TAYLOR"), QStringLiteral("BOB"));
    DataTable& find = dm.TableFind;

    // Both keys are built upper-cased, so the mixed-case row is found through its normalised key.
    EXPECT_TRUE(SeekClientName(
        find, ClientNameKey(QStringLiteral("SMITH"), QStringLiteral("alexandrina"))));
    // The full key tells the given names apart, the save-time key only their first 11 letters.
    EXPECT_FALSE(SeekClientName(
        find, ClientNameKey(QStringLiteral("SMITH"), QStringLiteral("Alexandrinas"))));
    EXPECT_TRUE(SeekClientName(
        find, ClientDuplicateKey(QStringLiteral("SMITH"), QStringLiteral("Alexandrinas"))));
    // An empty given name builds a different full key, so it never matches a named client.
    EXPECT_FALSE(SeekClientName(find, ClientNameKey(QStringLiteral("SMITH"), QString())));

    // A surname that is only spaces finds nothing to follow.
    EXPECT_FALSE(FollowTypedSurname(find, QStringLiteral("   ")));
    // The typed text is trimmed and matched in upper case. The cursor lands on the first surname
    // at or after it, and the list is limited to that row and the ones after it.
    ASSERT_TRUE(FollowTypedSurname(find, QStringLiteral("sm ")));
    EXPECT_EQ(find.text(QStringLiteral("SURNAME")).trimmed(), QStringLiteral("Smith"));
    EXPECT_EQ(find.countInScope(), 2); // SMITH and TAYLOR follow
    // The whole-file seeks are not held back by the list's limit.
    EXPECT_TRUE(
        SeekClientName(find, ClientNameKey(QStringLiteral("BROWN"), QStringLiteral("ANN"))));
    EXPECT_FALSE(find.hasScope());
    // "C" sorts after BROWN, so the cursor lands on the next surname.
    ASSERT_TRUE(FollowTypedSurname(find, QStringLiteral("C")));
    EXPECT_EQ(find.text(QStringLiteral("SURNAME")).trimmed(), QStringLiteral("Smith"));
    // Text that sorts after every surname still leaves the cursor on the last row, not at eof,
    // with a scope of one row.
    ASSERT_TRUE(FollowTypedSurname(find, QStringLiteral("ZZ")));
    EXPECT_FALSE(find.eof());
    EXPECT_EQ(find.text(QStringLiteral("SURNAME")).trimmed(), QStringLiteral("TAYLOR"));
    EXPECT_EQ(find.countInScope(), 1);
    // Empty text removes the scope and returns to the first row by name.
    ASSERT_TRUE(FollowTypedSurname(find, QString()));
    EXPECT_FALSE(find.hasScope());
    EXPECT_EQ(find.text(QStringLiteral("SURNAME")).trimmed(), QStringLiteral("BROWN"));
}

// Field order comes from the format, and the separator can be any character. A two-digit year
// falls in a window where 00 to 49 become 20xx and 50 to 99 become 19xx. Without separators, eight
// digits carry a four-digit year and six digits a two-digit one. Seven or four digits, a
// three-digit year, a missing part, a three-digit day, blanks and an impossible date such as 31
// February all give a null QDate.
TEST(DateText, ReadsTheShortFormatWithOrWithoutSeparatorsInAHundredYearWindow) {
    const struct {
        const char* text;
        const char* format;
        QDate date;
    } cases[] = {
        {"06/05/1970", "dd/MM/yyyy", QDate(1970, 5, 6)},
        {"6/5/70", "dd/MM/yyyy", QDate(1970, 5, 6)},
        {"6/5/49", "dd/MM/yyyy", QDate(2049, 5, 6)},
        {"6/5/50", "dd/MM/yyyy", QDate(1950, 5, 6)},
        {"01/02/00", "dd/MM/yyyy", QDate(2000, 2, 1)},
        {"05/06/1970", "MM/dd/yyyy", QDate(1970, 5, 6)},
        {"1970.05.06", "yyyy.MM.dd", QDate(1970, 5, 6)},
        {"6-5-1970", "dd-MM-yyyy", QDate(1970, 5, 6)},
        {"31/02/1970", "dd/MM/yyyy", QDate()},
        {"", "dd/MM/yyyy", QDate()},
        {"  /  /    ", "dd/MM/yyyy", QDate()},
        {"6/5/197", "dd/MM/yyyy", QDate()},
        {"6/5", "dd/MM/yyyy", QDate()},
        {"006/5/1970", "dd/MM/yyyy", QDate()},
        {"01032025", "dd/MM/yyyy", QDate(2025, 3, 1)},
        {"010325", "dd/MM/yyyy", QDate(2025, 3, 1)},
        {"030125", "MM/dd/yyyy", QDate(2025, 3, 1)},
        {"20250301", "yyyy.MM.dd", QDate(2025, 3, 1)},
        {"010360", "dd/MM/yyyy", QDate(1960, 3, 1)},
        {"0103202", "dd/MM/yyyy", QDate()},
        {"1325", "dd/MM/yyyy", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDateText(QString::fromLatin1(c.text), QString::fromLatin1(c.format)), c.date)
            << c.text << " " << c.format;
}
