// The paragraph library's rules: type codes and icon tags, severity classes, and the type and
// severity filters on a real comment table.
#include "core/audiometry/paragraphs.h"
#include "core/data/data_folder.h"
#include "core/data/data_table.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace zentora;

namespace {

// Each case pairs a type code with the icon tag expected for it. Lookup ignores case ("hist" gets
// 11 like "HIST"). "ALL-", the empty code, an unknown code and a three-letter prefix of a real
// code ("TES") all give -1.
TEST(Paragraphs, TypeCodesSetTheirIconTags) {
    const struct {
        const char* code;
        int tag;
    } cases[] = {{"TEST", 20}, {"TYMP", 13}, {"ENG-", 14}, {"BOA-", 15}, {"BERA", 16},
                 {"OAE-", 17}, {"NOTE", 7},  {"HIST", 11}, {"hist", 11}, {"ALL-", -1},
                 {"", -1},     {"XXXX", -1}, {"TES", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(paragraphTagForType(QString::fromLatin1(c.code)), c.tag) << c.code;
}

// For every filter bound to a type, a paragraph added under that filter must get the same tag the
// type lookup gives; the code-less filter is skipped here and checked next.
TEST(Paragraphs, TypeFiltersSetTheTagOfTheirType) {
    for (const auto& filter : paragraphTypeFilters()) {
        if (!filter.code.isEmpty()) {
            EXPECT_EQ(filter.newTag, paragraphTagForType(filter.code)) << filter.code.toStdString();
        }
    }
    // The first filter is the catch-all "All" entry, and it gives new paragraphs no tag.
    EXPECT_EQ(paragraphTypeFilters().front().caption, QStringLiteral("All"));
    EXPECT_EQ(paragraphTypeFilters().front().newTag, kNoParagraphTag);
    // Every listed paragraph type maps to a positive tag, so none falls to -1 as unknown codes do.
    for (const auto& type : paragraphTypes())
        EXPECT_GT(paragraphTagForType(type.code), 0) << type.code.toStdString();
}

// The stored class may carry trailing blanks and any case. An empty severity matches every class.
// Otherwise the word must match whole: a different class, a longer word starting with it
// ("Nonesuch") and an empty stored class all fail.
TEST(Paragraphs, SeverityMatchesTheStoredClassWithoutRegardToCase) {
    EXPECT_TRUE(categoryMatchesSeverity(QStringLiteral("Normal  "), QStringLiteral("Normal")));
    EXPECT_TRUE(categoryMatchesSeverity(QStringLiteral("MODERATE"), QStringLiteral("Moderate")));
    EXPECT_TRUE(categoryMatchesSeverity(QStringLiteral("anything"), QString()));
    EXPECT_FALSE(categoryMatchesSeverity(QStringLiteral("Normal"), QStringLiteral("None")));
    EXPECT_FALSE(categoryMatchesSeverity(QStringLiteral("Nonesuch"), QStringLiteral("None")));
    EXPECT_FALSE(categoryMatchesSeverity(QString(), QStringLiteral("None")));
}

// An RTF memo is reduced to its words, with formatting groups and control words dropped and each
// \par turned into a line break. The closing \par leaves no trailing newline. Plain text comes
// back unchanged, and empty stays empty.
TEST(Paragraphs, PlainTextOfRichAndPlainMemos) {
    EXPECT_EQ(paragraphPlainText(QStringLiteral(
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Within \\b normal\\b0  "
                  "limits.\\par Second line.\\par}")),
              QStringLiteral("Within normal limits.\nSecond line."));
    EXPECT_EQ(paragraphPlainText(QStringLiteral("plain words")), QStringLiteral("plain words"));
    EXPECT_EQ(paragraphPlainText(QString()), QString());
}

// Creates fresh data tables in a temporary folder, opens the comment table on them and appends six
// paragraphs with mixed types, titles and severity classes.
class ParagraphFilters : public ::testing::Test {
protected:
    void SetUp() override {
        const QString dir = QString::fromStdString(folder.path().string());
        CreateDataTables(dir);
        table.setFolder(dir);
        table.setFullCommit(false); // no sync per row: setting up is not what is tested
        table.open();
        // Record order differs from TEST+TITLE order on purpose.
        add("NOTE", "Zebra note", "None");
        add("TYMP", "Type A", "Normal");
        add("TEST", "Notch", "Moderate");
        add("TYMP", "Type B", "mild");
        add("TEST", "Clear", "Normal");
        // "ALL-" has no tag by the type lookup, yet this row still shows when no type filter is
        // set and under the "Normal" severity.
        add("ALL-", "Loose", "Normal");
    }

    // Appends one record with the three fields set and posts it; the table must already be open.
    void add(const char* type, const char* title, const char* category) {
        table.append();
        table.setText(QStringLiteral("TEST"), QString::fromLatin1(type));
        table.setText(QStringLiteral("TITLE"), QString::fromLatin1(title));
        table.setText(QStringLiteral("CATEGORY"), QString::fromLatin1(category));
        table.post();
    }

    // Walks the table from first to eof under whatever filters are active. Each title is trimmed
    // so that field padding does not enter the comparison.
    QStringList titles() {
        QStringList list;
        for (table.first(); !table.eof(); table.next())
            list << table.text(QStringLiteral("TITLE")).trimmed();
        return list;
    }

    testsupport::TempDir folder;
    DataTable table{TableId::Comment, QStringLiteral("TableComment")};
};

// The expected lists show how the two filters behave. Type and severity must both match, and type
// matching ignores case. A type filter orders rows by title ("Clear" before "Notch", the reverse
// of record order), while no type filter keeps record order. A filter matching nothing gives an
// empty walk.
TEST_F(ParagraphFilters, TypeAndSeverityCombine) {
    const struct {
        const char* type;
        const char* severity;
        QStringList titles;
    } cases[] = {
        {"", "", {"Zebra note", "Type A", "Notch", "Type B", "Clear", "Loose"}},
        {"TYMP", "", {"Type A", "Type B"}},
        {"tymp", "", {"Type A", "Type B"}},
        {"TEST", "", {"Clear", "Notch"}},
        {"", "Normal", {"Type A", "Clear", "Loose"}},
        {"TEST", "Normal", {"Clear"}},
        {"TYMP", "Mild", {"Type B"}},
        {"HIST", "", {}},
        {"", "Profound", {}},
    };
    for (const auto& c : cases) {
        // Each call replaces the previous case's filters, because every case expects only its own
        // rows.
        applyParagraphFilters(table, QString::fromLatin1(c.type), QString::fromLatin1(c.severity));
        EXPECT_EQ(titles(), c.titles) << c.type << " / " << c.severity;
    }
}

// The stored class holds quotes around the word OR. The filter, given the same text in other case,
// matches only this row, so the text is taken as a value and not as filter syntax.
TEST_F(ParagraphFilters, AQuoteInTheClassIsOnlyAValue) {
    add("NOTE", "Odd", "q\"OR\"");
    applyParagraphFilters(table, {}, QStringLiteral("Q\"or\""));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Odd")});
}

} // namespace
