/*
 * Tests the word splitter, the dictionary-based SpellChecker, the document-walking
 * SpellCheckSession and FindReplace against small in-memory texts. The Spelling fixture opens a
 * checker with the default dictionary and a learning file inside a fresh temporary folder, so each
 * test starts with no learned words. It skips when no dictionary is installed, which is why the
 * splitting, missing-dictionary and find/replace tests use plain TEST and run everywhere. Session
 * and find tests drive a QTextDocument through the public calls in order and compare the resulting
 * plain text or the selection starts.
 */
#include "core/richtext/find_replace.h"
#include "core/richtext/spell_check_session.h"
#include "core/richtext/spell_checker.h"
#include "core/richtext/spelling_words.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// Turns the spans from wordsToCheck back into substrings so expectations can be written as
// readable words rather than offsets.
QStringList words(const QString& text) {
    QStringList list;
    for (const WordSpan& w : wordsToCheck(text))
        list.append(text.mid(w.start, w.length));
    return list;
}

// Builds a file path inside the temporary folder; the file need not exist yet.
QString path(const testsupport::TempDir& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

class Spelling : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps machines without dictionaries green while still running every
        // non-fixture test.
        if (SpellChecker::availableDictionaries().isEmpty())
            GTEST_SKIP() << "no Hunspell dictionary installed";
        // The learning file lives in the per-test temporary folder, so words added by one test
        // never leak into another.
        learning = path(dir, "Spell.learn");
        // An empty dictionary name asks the checker for its default choice; ASSERT in SetUp stops
        // the test body from running against an unopened checker.
        ASSERT_TRUE(checker.open(QString(), learning)) << checker.errorText().toStdString();
    }

    testsupport::TempDir dir;
    QString learning;
    SpellChecker checker;
};

} // namespace

// Numbers with units such as 4kHz and bare numbers such as 25 are skipped, a hyphen splits a
// compound into two words, and an inner apostrophe stays part of the word.
TEST(SpellingWords, SplitsWordsAndLeavesMeasurementsAlone) {
    EXPECT_EQ(
        words(QStringLiteral("The client's 4kHz notch, high-frequency loss at 25 dB.")),
        (QStringList{QStringLiteral("The"), QStringLiteral("client's"), QStringLiteral("notch"),
                     QStringLiteral("high"), QStringLiteral("frequency"), QStringLiteral("loss"),
                     QStringLiteral("at"), QStringLiteral("dB")}));
    // Surrounding quotes are trimmed from 'quoted', the curly apostrophe is kept like a straight
    // one, and the address and the path yield no words at all.
    EXPECT_EQ(words(QStringLiteral("'quoted' don\u2019t mail@example.com C:\\path")),
              (QStringList{QStringLiteral("quoted"), QStringLiteral("don\u2019t")}));
}

TEST_F(Spelling, PrefersAustralianEnglish) {
    // The default is only checked where en_AU is installed, but the caption lookup must work
    // either way.
    if (SpellChecker::availableDictionaries().contains(QStringLiteral("en_AU"))) {
        EXPECT_EQ(checker.dictionary(), QStringLiteral("en_AU"));
    }
    EXPECT_EQ(SpellChecker::dictionaryCaption(QStringLiteral("en_AU")),
              QStringLiteral("English (Australia)"));
}

TEST_F(Spelling, ChecksEverydayWordsAndTradeTerms) {
    // Both apostrophe forms must pass, as must capitalised and plural trade terms.
    for (const char* good :
         {"hearing", "colour", "Audiogram", "audiograms", "tinnitus", "presbycusis", "otoscopy",
          "dB", "kHz", "NIHL", "client's", "client\u2019s"})
        EXPECT_TRUE(checker.isCorrect(QString::fromUtf8(good))) << good;
    for (const char* bad : {"hearnig", "audiogarm", "tinitus"})
        EXPECT_FALSE(checker.isCorrect(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(checker.suggestions(QStringLiteral("hearnig")).contains(QStringLiteral("hearing")));
}

TEST_F(Spelling, IgnoreAllLastsForTheSession) {
    // The spy shows that ignoring a word notifies listeners exactly once.
    QSignalSpy changed(&checker, &SpellChecker::wordsChanged);
    checker.ignoreAll(QStringLiteral("Zentorax"));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("Zentorax")));
    EXPECT_EQ(changed.count(), 1);
    // A second checker on the same learning file rejects the word, showing that ignoreAll is not
    // written to the file.
    SpellChecker fresh;
    ASSERT_TRUE(fresh.open(QString(), learning));
    EXPECT_FALSE(fresh.isCorrect(QStringLiteral("Zentorax")));
}

TEST_F(Spelling, AddedWordsAreKeptInTheLearningFile) {
    ASSERT_TRUE(checker.addWord(QStringLiteral("Kwinana")));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("Kwinana")));
    SpellChecker next;
    ASSERT_TRUE(next.open(QString(), learning));
    EXPECT_TRUE(next.isCorrect(QStringLiteral("Kwinana")));
    // The file must hold exactly the word and one newline, so a repeat or a header would fail this
    // comparison.
    QFile file(learning);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Kwinana\n"));
}

TEST_F(Spelling, UnwritableLearningFileIsReported) {
    SpellChecker blocked;
    // Opening succeeds even though the learning file's folder does not exist; the failure only
    // shows when writing.
    ASSERT_TRUE(blocked.open(QString(), path(dir, "missing/folder/Spell.learn")));
    EXPECT_FALSE(blocked.addWord(QStringLiteral("Kwinana")));
    // The error text names the word that could not be saved.
    EXPECT_TRUE(blocked.errorText().contains(QStringLiteral("Kwinana")));
    EXPECT_TRUE(blocked.isCorrect(QStringLiteral("Kwinana"))); // still accepted this session
}

TEST(SpellCheckerMissing, NoDictionaryGivesAClearMessageAndAcceptsEverything) {
    testsupport::TempDir empty;
    SpellChecker checker;
    // Searching only an empty folder guarantees no dictionary is found on any machine.
    const QStringList folders{QString::fromStdString(empty.path().string())};
    EXPECT_FALSE(checker.open(QString(), QString(), folders));
    EXPECT_TRUE(checker.errorText().contains(QStringLiteral("No spelling dictionary")));
    // With no dictionary the checker accepts every word and offers no suggestions rather than
    // flagging everything.
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("hearnig")));
    EXPECT_TRUE(checker.suggestions(QStringLiteral("hearnig")).isEmpty());
    // An unknown dictionary name also fails to open.
    EXPECT_FALSE(checker.open(QStringLiteral("xx_XX"), QString()));
}

TEST_F(Spelling, SessionWalksChangesIgnoresAndAdds) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Teh client has teh tinitus.\nTeh hearnig is fine, Kwinana."));
    // The session walks misspellings in document order, and each next() must be followed by one
    // action before the following next().
    SpellCheckSession session(&doc, &checker);
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("Teh"));
    // Change-all rewrites both capitalised "Teh" occurrences, including the one starting the
    // second line, as the final text shows.
    session.changeAll(QStringLiteral("The"));
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("teh")); // "change all" matches the exact word
    session.ignore();
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("tinitus"));
    session.change(QStringLiteral("tinnitus"));
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("hearnig"));
    EXPECT_TRUE(session.suggestions().contains(QStringLiteral("hearing")));
    session.ignore();
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("Kwinana"));
    // Once the word is added, no misspellings remain, so next() returns false.
    EXPECT_TRUE(session.add());
    EXPECT_FALSE(session.next());
    EXPECT_EQ(doc.toPlainText(),
              QStringLiteral("The client has teh tinnitus.\nThe hearnig is fine, Kwinana."));
}

// In "Ear ear earmuffs EAR" the matches start at 0, 4, 8 and 17; the first option flag drops the
// match inside earmuffs, and both flags together leave only the lowercase whole word at 4.
TEST(FindReplace, FindsForwardWithOptions) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Ear ear earmuffs EAR"));
    FindReplace find(&doc);
    QTextCursor at(&doc);
    struct Case {
        FindReplace::Options options;
        std::vector<int> starts;
    };
    for (const Case& c : {Case{{false, false}, {0, 4, 8, 17}}, Case{{true, false}, {0, 4, 17}},
                          Case{{true, true}, {4}}}) {
        std::vector<int> starts;
        // Each search starts from the previous match, and the loop ends on a null cursor, so the
        // search must stop at the end rather than wrap.
        for (QTextCursor m = find.findNext(at, QStringLiteral("ear"), c.options); !m.isNull();
             m = find.findNext(m, QStringLiteral("ear"), c.options))
            starts.push_back(m.selectionStart());
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(FindReplace, ReplaceKeepsFormatAndWalkAsksForEach) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The text is "left left left left" with only the second word bold, spanning positions 5 to 8.
    cursor.insertText(QStringLiteral("left "), QTextCharFormat());
    cursor.insertText(QStringLiteral("left"), bold);
    cursor.insertText(QStringLiteral(" left left"), QTextCharFormat());
    FindReplace find(&doc);
    QTextCursor from(&doc);
    std::vector<FindReplace::Answer> answers{
        FindReplace::Answer::Skip, FindReplace::Answer::Replace, FindReplace::Answer::Replace,
        FindReplace::Answer::Stop};
    std::size_t asked = 0;
    // The callback is asked once per match: skip the first, replace the bold second and the third,
    // then stop at the fourth, giving two replacements and four questions.
    const int replaced = find.replaceAll(from, QStringLiteral("left"), QStringLiteral("right"), {},
                                         [&](const QTextCursor&) { return answers.at(asked++); });
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(asked, 4u);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("left right right left"));
    QTextCursor boldWord(&doc);
    // QTextCursor::charFormat reports the character before the cursor, so position 6 checks the
    // "r" that replaced the bold word's first letter.
    boldWord.setPosition(6);
    EXPECT_EQ(boldWord.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(FindReplace::notFoundMessage(QStringLiteral("left")),
              QStringLiteral("No more instances of \"left\" could be found"));
}
