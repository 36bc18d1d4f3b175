/*
 * Tests the RTF reader, writer and memo helpers: a parameterised round trip over every .rtf file
 * in the data folder, reader checks on files in several RTF dialects, damaged byte strings that
 * must not crash, the exact dialect the writer emits, and memo conversion. The helpers read data
 * files, join paragraph texts, and fetch the block or character format at a found string through
 * cursors, so each check names text instead of positions.
 */
#include "core/richtext/memo_text.h"
#include "core/richtext/rtf_reader.h"
#include "core/richtext/rtf_writer.h"
#include "tests/core/richtext/document_description.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// RICHTEXT_DATA_DIR must be defined at build time as a string literal, since QStringLiteral needs
// one.
QString dataDir() {
    return QStringLiteral(RICHTEXT_DATA_DIR);
}

// Returns an empty array when the file cannot be opened; the round trip asserts against that, and
// reader tests then see an empty document.
QByteArray readData(const QString& name) {
    QFile file(dataDir() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Plain text of every paragraph, joined with '|'.
QString paragraphs(const QTextDocument& doc) {
    QStringList texts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        texts.append(b.text());
    return texts.join(u'|');
}

// The format of the character `offset` into the first match of `text`.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& text, int offset = 0) {
    const QTextCursor found = doc.find(text, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return {};
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    c.setPosition(found.selectionStart() + offset + 1);
    return c.charFormat();
}

// Returns an invalid block when the text is absent.
QTextBlock blockWith(const QTextDocument& doc, const QString& text) {
    return doc.find(text, 0, QTextDocument::FindCaseSensitively).block();
}

class Corpus : public ::testing::TestWithParam<QString> {};

} // namespace

// Reading what we wrote gives the document we read, and writing it again gives the same bytes.
TEST_P(Corpus, RoundTripKeepsTheDocument) {
    // Reads a file, writes it, reads the result: both documents must describe the same, and
    // writing the second must give the same bytes as the first write, so one pass reaches a fixed
    // point. The written RTF is printed on failure.
    const QByteArray original = readData(GetParam());
    ASSERT_FALSE(original.isEmpty()) << GetParam().toStdString();
    QTextDocument first;
    readRtf(original, &first);
    const QByteArray written = writeRtf(first);
    QTextDocument second;
    readRtf(written, &second);
    EXPECT_EQ(testsupport::describeDocument(first).toStdString(),
              testsupport::describeDocument(second).toStdString())
        << written.toStdString();
    EXPECT_EQ(written.toStdString(), writeRtf(second).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    RichText, Corpus, ::testing::ValuesIn([] {
        std::vector<QString> names;
        for (const QString& n : QDir(dataDir()).entryList({QStringLiteral("*.rtf")}))
            names.push_back(n);
        return names;
    }()),
    [](const auto& info) {
        return QString(info.param).remove(QStringLiteral(".rtf")).toStdString();
    });

TEST(RtfReader, WindowsControlInterpretation) {
    QTextDocument doc;
    readRtf(readData(QStringLiteral("wordpad_interpretation.rtf")), &doc);
    // The trailing "|" is an empty final paragraph after "Signed".
    EXPECT_EQ(
        paragraphs(doc).toStdString(),
        "Audiometric assessment|Results indicate a mild high-frequency sensorineural hearing "
        "loss, the client\u2019s history shows noise exposure.|Left ear: notch at 4 kHz|Right "
        "ear: within normal limits|Review in 12 months|Wear hearing protection at all "
        "times|Signed|");
    const QTextCharFormat heading = formatAt(doc, QStringLiteral("Audiometric"));
    EXPECT_EQ(heading.fontFamilies().toStringList(),
              QStringList{QStringLiteral("Times New Roman")});
    EXPECT_EQ(heading.fontPointSize(), 10);
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, QStringLiteral("mild")).foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(formatAt(doc, QStringLiteral("sensorineural")).fontItalic());
    EXPECT_TRUE(formatAt(doc, QStringLiteral("noise exposure")).fontUnderline());
    EXPECT_FALSE(formatAt(doc, QStringLiteral("hearing loss")).fontItalic());

    const QTextBlock bullet = blockWith(doc, QStringLiteral("Left ear"));
    ASSERT_NE(bullet.textList(), nullptr);
    EXPECT_EQ(bullet.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(bullet.textList(), blockWith(doc, QStringLiteral("Right ear")).textList());
    EXPECT_EQ(bullet.textList()->count(), 2);
    const QTextBlock numbered = blockWith(doc, QStringLiteral("Wear hearing"));
    ASSERT_NE(numbered.textList(), nullptr);
    EXPECT_EQ(numbered.textList()->format().style(), QTextListFormat::ListDecimal);
    // "2." means the block is the second item of its numbered list, which is a list separate from
    // the bullets.
    EXPECT_EQ(numbered.textList()->itemText(numbered).toStdString(), "2.");
    EXPECT_NE(numbered.textList(), bullet.textList());

    const QTextBlock signed_ = blockWith(doc, QStringLiteral("Signed"));
    EXPECT_EQ(signed_.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatAt(doc, QStringLiteral("Signed")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Arial")});
    // EXPECT_NEAR because the bottom margin comes out fractional, not whole.
    EXPECT_EQ(blockWith(doc, QStringLiteral("Results")).blockFormat().lineHeight(), 115);
    EXPECT_NEAR(blockWith(doc, QStringLiteral("Results")).blockFormat().bottomMargin(), 13.33,
                0.01);
}

TEST(RtfReader, OlderControlIndentsTabsAndCodePage) {
    QTextDocument doc;
    readRtf(readData(QStringLiteral("richedit_delphi.rtf")), &doc);
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("Caf\u00e9 noise \u2013 80 dB(A).")));
    const QTextBlockFormat justified = blockWith(doc, QStringLiteral("Audiometry")).blockFormat();
    EXPECT_EQ(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(justified.textIndent(), 48);
    const QTextBlock tabs = blockWith(doc, QStringLiteral("25.5%"));
    // Tabs stay as tab characters and a line break inside the paragraph reads as U+2028.
    EXPECT_EQ(tabs.text(), QStringLiteral("Left\t25.5%\tright\u2028second line"));
    EXPECT_EQ(tabs.blockFormat().leftMargin(), 96);
    EXPECT_EQ(tabs.blockFormat().rightMargin(), 48);
    ASSERT_EQ(tabs.blockFormat().tabPositions().size(), 2);
    EXPECT_EQ(tabs.blockFormat().tabPositions()[1].type, QTextOption::RightTab);
    EXPECT_EQ(tabs.blockFormat().tabPositions()[1].position, 480);
    EXPECT_EQ(formatAt(doc, QStringLiteral("Tester")).foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(formatAt(doc, QStringLiteral("Tester")).fontPointSize(), 8);
}

TEST(RtfReader, OfficeSuiteListsStylesAndDestinations) {
    QTextDocument doc;
    readRtf(readData(QStringLiteral("libreoffice_lists.rtf")), &doc);
    EXPECT_EQ(paragraphs(doc).toStdString(),
              "Hearing assessment|The tester found bilateral presbycusis, worse on the right "
              "(\u22125 dB at 8 kHz).|Tinnitus reported in both ears|constant, high pitched|Refer "
              "for ENT review|Retest in six months|superseded 1 marked");
    EXPECT_EQ(formatAt(doc, QStringLiteral("Hearing")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Liberation Sans")});
    EXPECT_EQ(formatAt(doc, QStringLiteral("Hearing")).fontPointSize(), 14);
    const QTextBlock level0 = blockWith(doc, QStringLiteral("Tinnitus"));
    const QTextBlock level1 = blockWith(doc, QStringLiteral("constant"));
    ASSERT_NE(level0.textList(), nullptr);
    ASSERT_NE(level1.textList(), nullptr);
    EXPECT_EQ(level0.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_GT(level1.blockFormat().leftMargin(), level0.blockFormat().leftMargin());
    const QTextBlock numbered = blockWith(doc, QStringLiteral("Retest"));
    ASSERT_NE(numbered.textList(), nullptr);
    EXPECT_EQ(numbered.textList()->itemText(numbered).toStdString(), "2.");
    EXPECT_TRUE(formatAt(doc, QStringLiteral("superseded")).fontStrikeOut());
    // "superseded " is 11 characters, so offset 11 is the "1", which must be superscript.
    EXPECT_EQ(formatAt(doc, QStringLiteral("superseded 1"), 11).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatAt(doc, QStringLiteral("marked")).background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(doc, QStringLiteral("constant")).foreground().color(), QColor(201, 33, 30));
}

TEST(RtfReader, WordFieldsTablesPicturesAndHiddenText) {
    QTextDocument doc;
    readRtf(readData(QStringLiteral("word_features.rtf")), &doc);
    EXPECT_EQ(
        paragraphs(doc).toStdString(),
        "Report for Smith|Left ear|25 dB|Signature:  end \u041f\u0440\u0438\u0432\u0435\u0442 "
        "done");
    EXPECT_EQ(formatAt(doc, QStringLiteral("Report")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Calibri")});
    EXPECT_EQ(formatAt(doc, QStringLiteral("Report")).fontWeight(), QFont::Bold);
}

TEST(RtfReader, CodePagesAndUnicodeFallbacks) {
    QTextDocument doc;
    readRtf(readData(QStringLiteral("features_codepages.rtf")), &doc);
    // The last paragraph ends in a character outside the 16-bit range, read as a surrogate pair.
    EXPECT_EQ(paragraphs(doc).toStdString(),
              "Western \u00e9\u00e8\u00fc\u00f1 \u20ac \u2026 \u2122 \u201cquoted\u201d|Cyrillic "
              "\u041f\u0440\u0438\u0432\u0435\u0442|Greek \u03b1\u03b2\u03b3|Central "
              "\u017e\u010d|Unicode \u03b1\u03b2\u03b3 \u20ac euro \u2013 dash \U0001F600 emoji");
}

TEST(RtfReader, CharacterFeatures) {
    QTextDocument doc;
    readRtf(readData(QStringLiteral("features_characters.rtf")), &doc);
    EXPECT_EQ(blockWith(doc, QStringLiteral("escapes")).text(),
              QStringLiteral("escapes \\ { } \u00a0nbsp soft\u00adhyphen non\u2011breaking "
                             "\u2014\u2013\u2022\u2018\u2019\u201c\u201d"));
    // A half-point size must stay 7.5, not be rounded to a whole point.
    EXPECT_EQ(formatAt(doc, QStringLiteral("and 7.5")).fontPointSize(), 7.5);
    EXPECT_EQ(formatAt(doc, QStringLiteral("Courier")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier New")});
    const QTextCharFormat all = formatAt(doc, QStringLiteral("all three"));
    EXPECT_TRUE(all.fontWeight() == QFont::Bold && all.fontItalic() && all.fontUnderline());
    // Automatic colour must leave no foreground property at all rather than set black.
    EXPECT_FALSE(formatAt(doc, QStringLiteral("auto")).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(formatAt(doc, QStringLiteral("green")).foreground().color(), QColor(0, 128, 0));
    // Offset 1 of "x2" and of "H2O" is the "2"; offset 2 of "H2O" is the "O", which must be normal
    // again, so subscript ends after one character.
    EXPECT_EQ(formatAt(doc, QStringLiteral("x2"), 1).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatAt(doc, QStringLiteral("H2O"), 1).verticalAlignment(),
              QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formatAt(doc, QStringLiteral("H2O"), 2).verticalAlignment(),
              QTextCharFormat::AlignNormal);
}

TEST(RtfReader, ParagraphFeatures) {
    QTextDocument doc;
    readRtf(readData(QStringLiteral("features_paragraphs.rtf")), &doc);
    struct Case {
        const char* text;
        Qt::Alignment align;
    };
    for (const Case& c : {Case{"left", Qt::AlignLeft}, Case{"centred", Qt::AlignHCenter},
                          Case{"right", Qt::AlignRight}, Case{"justified", Qt::AlignJustify}}) {
        EXPECT_EQ(blockWith(doc, QString::fromLatin1(c.text)).blockFormat().alignment() &
                      Qt::AlignHorizontal_Mask,
                  c.align)
            << c.text;
    }
    const QTextBlockFormat hanging = blockWith(doc, QStringLiteral("hanging")).blockFormat();
    // A hanging indent shows as a negative first-line indent with the left margin kept.
    EXPECT_EQ(hanging.leftMargin(), 48);
    EXPECT_EQ(hanging.rightMargin(), 24);
    EXPECT_EQ(hanging.textIndent(), -24);
    const QTextBlockFormat spacing = blockWith(doc, QStringLiteral("spacing")).blockFormat();
    EXPECT_EQ(spacing.topMargin(), 16);
    EXPECT_EQ(spacing.bottomMargin(), 8);
    EXPECT_EQ(blockWith(doc, QStringLiteral("one and a half")).blockFormat().lineHeight(), 150);
    EXPECT_EQ(blockWith(doc, QStringLiteral("exactly")).blockFormat().lineHeightType(),
              QTextBlockFormat::FixedHeight);
    EXPECT_EQ(blockWith(doc, QStringLiteral("at least")).blockFormat().lineHeightType(),
              QTextBlockFormat::MinimumHeight);
    const QTextBlock letters = blockWith(doc, QStringLiteral("second"));
    ASSERT_NE(letters.textList(), nullptr);
    // Letter lists give "B." for the second item and lower-roman lists "(i)" with parentheses.
    EXPECT_EQ(letters.textList()->itemText(letters).toStdString(), "B.");
    const QTextBlock roman = blockWith(doc, QStringLiteral("lower roman"));
    ASSERT_NE(roman.textList(), nullptr);
    EXPECT_EQ(roman.textList()->itemText(roman).toStdString(), "(i)");
    ASSERT_NE(blockWith(doc, QStringLiteral("circle")).textList(), nullptr);
    EXPECT_EQ(blockWith(doc, QStringLiteral("circle")).textList()->format().style(),
              QTextListFormat::ListCircle);
}

// Damaged and hostile input reads what it can and never crashes.
TEST(RtfReader, HostileInput) {
    // Each case gives bytes and the plain text expected from them; the text must also survive
    // writing and reading again.
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* text;
    };
    // 100000 nested groups, as the case's own note says, are read as skipped and give no text.
    const QByteArray deep = "{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}');
    const QByteArray manyParagraphs = "{\\rtf1 " + QByteArray("x\\par ").repeated(20000) + '}';
    // Cases cover truncation, unbalanced braces, oversized numbers and skip counts, binary data
    // past the end, malformed escapes, an overlong control word, characters that would disturb
    // document structure, deep nesting and empty input.
    const std::vector<Case> cases = {
        {"truncated", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Hello wor", "Hello wor"},
        {"unbalanced close", "{\\rtf1 a}}}}b", "a"},
        {"unbalanced open", "{\\rtf1 a{{{{\\b b", "ab"},
        {"huge numbers",
         "{\\rtf1\\fs999999999999999999\\li-99999999999\\f99999999999\\cf99999999 big}", "big"},
        {"huge unicode skip", "{\\rtf1\\uc99999999\\u65 BCD}", "A"},
        {"binary beyond end", "{\\rtf1 a\\bin999999 {}}", "a"},
        {"binary with braces", "{\\rtf1 a\\bin3 }{}b}", "ab"},
        {"lone backslash", "{\\rtf1 a\\", "a"},
        {"bad hex", "{\\rtf1 a\\'zz\\'4}", "azz"},
        {"long control word", "{\\rtf1 \\" + QByteArray(5000, 'a') + " x}", "x"},
        {"structure characters", "{\\rtf1 a\\u-560?\\u-559?\\u-4?\\u8233?\\u10?b}", "ab"},
        {"deep nesting", deep, ""}, // past any real document: read as skipped
        {"stray star", "{\\rtf1 \\* a}", " a"},
        {"empty", "", ""},
        {"only header", "{\\rtf1", ""},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        readRtf(c.rtf, &doc);
        EXPECT_EQ(doc.toPlainText().toStdString(), c.text) << c.name;
        QTextDocument again;
        readRtf(writeRtf(doc), &again);
        EXPECT_EQ(again.toPlainText(), doc.toPlainText()) << c.name;
    }
    // 20000 "\par" marks must give exactly 20000 blocks: no paragraph lost or added at this size.
    QTextDocument doc;
    readRtf(manyParagraphs, &doc);
    EXPECT_EQ(doc.blockCount(), 20000);
}

// Text not starting with "{\rtf1" is loaded literally, braces and backslashes included; leading
// blanks before "{\rtf1" still count as RTF.
TEST(RtfReader, PlainMemoTextIsShownAsIs) {
    QTextDocument doc;
    loadMemoText(QStringLiteral("Normal hearing.\nNo action {needed} \\ caf\u00e9"), &doc);
    EXPECT_EQ(doc.toPlainText(),
              QStringLiteral("Normal hearing.\nNo action {needed} \\ caf\u00e9"));
    EXPECT_FALSE(isRtfText(QStringLiteral("Normal hearing")));
    EXPECT_TRUE(isRtfText(QStringLiteral("  {\\rtf1 x}")));
}

// The RTF string holds characters above 0x7F directly, not as escapes, and they must come through
// unchanged.
TEST(RtfReader, MemoStringWithWindowsCharacters) {
    // A memo decoded from Windows-1252 may hold raw 8-bit characters inside the rich text.
    QTextDocument doc;
    loadMemoText(QStringLiteral("{\\rtf1\\ansi caf\u00e9 \u20ac \u03b1}"), &doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("caf\u00e9 \u20ac \u03b1"));
}

TEST(RtfWriter, WritesTheWindowsControlDialect) {
    QTextDocument doc;
    doc.setDefaultFont(defaultMemoFont());
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Caf\u00e9 \u20ac \u03b1 {x} \\ "), QTextCharFormat());
    cursor.insertText(QStringLiteral("bold"), bold);
    cursor.insertBlock();
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText(QStringLiteral("item"), QTextCharFormat());
    const QByteArray rtf = writeRtf(doc);
    const std::string s = rtf.toStdString();
    // rfind with position 0 returns 0 only when the string starts with the prefix.
    EXPECT_EQ(
        s.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fnil\\fcharset0 "
                "Times New Roman;}",
                0),
        0u)
        << s;
    EXPECT_NE(s.find("\\fs20 Caf\\'e9 \\'80 \\u945?"), std::string::npos) << s;
    EXPECT_NE(s.find("\\{x\\} \\\\ \\b bold"), std::string::npos) << s;
    EXPECT_NE(
        s.find("\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
               "\\fi-360\\li600"),
        std::string::npos)
        << s;
    EXPECT_NE(s.find("{\\f1\\fnil\\fcharset2 Symbol;}"), std::string::npos) << s;
    for (const char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

// An empty document must give an empty memo, while any text gives RTF.
TEST(MemoText, EmptyDocumentGivesEmptyMemo) {
    QTextDocument doc;
    EXPECT_TRUE(memoTextFromDocument(doc).isEmpty());
    doc.setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(memoTextFromDocument(doc).startsWith(QStringLiteral("{\\rtf1")));
}
