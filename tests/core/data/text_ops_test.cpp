/*
 * Checks the plain text helpers: number parsing and padded number formatting, trimming and blank
 * tests, today's date text and date keys, address lines packed upwards, and the practice heading
 * built from settings. The date case installs a fixed clock through a scoped guard, so today's
 * text does not depend on the day the tests run. The heading case starts from default settings and
 * overrides only the fields it then checks.
 */
#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/data/text_ops.h"

#include <gtest/gtest.h>

using namespace zentora;

TEST(TextOps, NumbersAndPadding) {
    EXPECT_EQ(TextToNumber(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_EQ(TextToNumber(QStringLiteral("-3")), -3.0);
    // Blank text, text with trailing letters, and text with a comma as the decimal mark all come
    // back as zero, not as an error.
    for (const char* notNumber : {"", "   ", "12a", "abc", "1,5"})
        EXPECT_EQ(TextToNumber(QString::fromLatin1(notNumber)), 0.0) << notNumber;
    // NumberText rounds to the given number of decimals and pads on the left to the given width,
    // so 3.45 at one decimal becomes 3.5 in six characters. A value wider than the width, such as
    // 1234.5 in three, is kept whole.
    EXPECT_EQ(NumberText(3.45, 6, 1), QStringLiteral("   3.5"));
    EXPECT_EQ(NumberText(1234.5, 3, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(ZeroPad(7, 5), QStringLiteral("00007"));
    EXPECT_EQ(ZeroPad(123456, 5), QStringLiteral("123456"));
    // Unlike NumberText and ZeroPad, RightAlign keeps only the rightmost characters when the text
    // is longer than the width.
    EXPECT_EQ(RightAlign(QStringLiteral("25"), 3), QStringLiteral(" 25"));
    EXPECT_EQ(RightAlign(QStringLiteral("12345"), 3), QStringLiteral("345"));
    EXPECT_EQ(Blanks(3), QStringLiteral("   "));
    // A negative count gives a null string, not an error.
    EXPECT_EQ(Blanks(-1), QString());
    EXPECT_EQ(RightChars(QStringLiteral("ABCDEF"), 2), QStringLiteral("EF"));
    EXPECT_EQ(RightChars(QStringLiteral("AB"), 5), QStringLiteral("AB"));
    EXPECT_TRUE(IsBlank(QStringLiteral("  \t")));
    EXPECT_FALSE(IsBlank(QStringLiteral(" x ")));
    EXPECT_EQ(TrimText(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(IfElseText(false, QStringLiteral("Y"), QStringLiteral("N")), QStringLiteral("N"));
}

TEST(TextOps, Dates) {
    // TodayText reads the fixed clock once the guard installs it, and writes day and month without
    // leading zeros.
    FixedClock clock(QDate(2024, 3, 5));
    ScopedClock scoped(clock);
    EXPECT_EQ(TodayText(), QStringLiteral("5-3-2024"));
    // DateKey turns day, month and year text separated by slashes or dots into a year-month-day
    // key. A two-digit year gets 20 in front. Text it cannot read, including a three-digit year,
    // gives an empty key.
    const struct {
        const char* text;
        const char* key;
    } cases[] = {{"05/03/2024", "20240305"},
                 {"5/3/2024", "20240305"},
                 {"31/12/99", "20991231"},
                 {"01.02.2023", "20230201"},
                 {"", ""},
                 {"2024", ""},
                 {"aa/bb/cccc", ""},
                 {"1/2/202", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(DateKey(QString::fromLatin1(c.text)), QString::fromLatin1(c.key)) << c.text;
}

TEST(TextOps, AddressLinesPackFromTheTop) {
    AddressFields client{
        QStringLiteral("Ann      "), QStringLiteral("Smith   "), QString(),
        QStringLiteral("Perth "),    QStringLiteral("WA"),       QStringLiteral("6000")};
    EXPECT_EQ(AddressLine(0, QStringLiteral("C"), client), QStringLiteral("Ann Smith"));
    EXPECT_EQ(AddressLine(1, QStringLiteral("C"), client), QStringLiteral("Perth WA 6000"));
    EXPECT_EQ(AddressLine(2, QStringLiteral("C"), client), QString());
    client.street = QStringLiteral("1 High St");
    // With the state cleared, the city line joins only city and postcode, each trimmed, with
    // single spaces between them.
    client.state.clear();
    EXPECT_EQ(AddressLine(1, QStringLiteral("C"), client), QStringLiteral("1 High St"));
    EXPECT_EQ(AddressLine(2, QStringLiteral("C"), client), QStringLiteral("Perth 6000"));
    client.city.clear();
    EXPECT_EQ(AddressLine(2, QStringLiteral("C"), client), QString());
    // Only the kind code C gives lines here; any other code yields an empty line.
    EXPECT_EQ(AddressLine(0, QStringLiteral("X"), client), QString());
}

TEST(TextOps, PracticeHeading) {
    Settings s;
    InitSettingsDefaults(s, QStringLiteral("/data"));
    s.Licencee = QStringLiteral("Smith & Jones Audiology ");
    s.Street2 = QStringLiteral("Level 2");
    s.Tel = QStringLiteral("08 9999 0000");
    s.ABN = QStringLiteral("12345678901");
    // The licencee name is trimmed and, while NameUpper holds, upper-cased. The labelled Tel and
    // ABN lines follow the second street line with no gaps, and the lines after them are empty.
    const QStringList expected = {QStringLiteral("SMITH & JONES AUDIOLOGY"),
                                  QStringLiteral("Level 2"),
                                  QStringLiteral("Tel: 08 9999 0000"),
                                  QStringLiteral("ABN: 12345678901"),
                                  QString(),
                                  QString(),
                                  QString()};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(PracticeHeadingLine(i, s), expected[i]) << i;
    // Turning NameUpper off keeps the name's own case but still trims it.
    s.NameUpper = false;
    EXPECT_EQ(PracticeHeadingLine(0, s), QStringLiteral("Smith & Jones Audiology"));
}

TEST(TextOps, DoubleFirstAmpersand) {
    // Only the first ampersand is doubled; later ones stay single, and text without an ampersand
    // comes back unchanged.
    EXPECT_EQ(DoubleFirstAmpersand(QStringLiteral("A & B & C")), QStringLiteral("A && B & C"));
    EXPECT_EQ(DoubleFirstAmpersand(QStringLiteral("none")), QStringLiteral("none"));
}
