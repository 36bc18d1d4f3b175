/*
 * Checks the code-page layer: how a table's one-byte code-page mark maps to and from a code-page
 * number, how whole strings convert between a code page and UTF-8, and how a single-byte page
 * decodes and encodes one byte at a time. Each conversion is checked in both directions, and
 * fromUtf8 reports through its optional bool whether any character had to be replaced.
 */
#include "xbase/codepage.h"
#include "xbase/error.h"

#include <gtest/gtest.h>

namespace {

TEST(XbaseCodePage, MarksNameTheirCodePages) {
    EXPECT_EQ(xbase::codePageFromMark(0x03), 1252);
    EXPECT_EQ(xbase::codePageFromMark(0x01), 437);
    EXPECT_EQ(xbase::codePageFromMark(0x7A), 936);
    EXPECT_EQ(xbase::codePageFromMark(0x00), 1252); // unmarked tables read as ours
    EXPECT_EQ(xbase::markFromCodePage(1252), 0x03);
    // An unknown code page maps to mark 0, the same mark that reads back as 1252 above.
    EXPECT_EQ(xbase::markFromCodePage(12345), 0x00);
}

TEST(XbaseCodePage, TextRoundTripsThroughUtf8) {
    struct Case {
        int codePage;
        const char* bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {1252, "Jos\xe9 \x80 \x93ok\x94", "Jos\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cok\xe2\x80\x9d"},
        {437, "\x82t\x82 \x9c", "\xc3\xa9t\xc3\xa9 \xc2\xa3"},
        {850, "\x90", "\xc3\x89"},
        {1251, "\xc0\xe1", "\xd0\x90\xd0\xb1"},
        {936, "\xc4\xe3\xba\xc3", "\xe4\xbd\xa0\xe5\xa5\xbd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(xbase::toUtf8(c.bytes, c.codePage), c.utf8);
        // Starts false so the check below shows fromUtf8 sets the flag to true itself instead of
        // leaving it untouched.
        bool lossless = false;
        EXPECT_EQ(xbase::fromUtf8(c.utf8, c.codePage, &lossless), c.bytes);
        EXPECT_TRUE(lossless);
    }
}

TEST(XbaseCodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // Starts true so the EXPECT_FALSE below proves fromUtf8 clears the flag when a character has
    // no byte in the page.
    bool lossless = true;
    EXPECT_EQ(xbase::fromUtf8("a\xe4\xbd\xa0"
                              "b",
                              1252, &lossless),
              "a?b");
    EXPECT_FALSE(lossless);
    EXPECT_EQ(xbase::fromUtf8("\xff", 1252, &lossless), "?"); // malformed UTF-8
    // Bytes Windows leaves unassigned still survive the round trip.
    EXPECT_EQ(xbase::fromUtf8(xbase::toUtf8("\x81", 1252), 1252), "\x81");
}

TEST(XbaseCodePage, SingleBytePagesCharacterByCharacter) {
    const struct {
        int codePage;
        unsigned char byte;
        char32_t c;
    } cases[] = {{1252, 'A', U'A'},       {1252, 0x80, U'\u20AC'}, {1252, 0xE9, U'\u00E9'},
                 {1252, 0x81, U'\u0081'}, {437, 0x82, U'\u00E9'},  {1251, 0xC0, U'\u0410'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        // Each case checks decode and encode as inverses for the same byte, including 0x81 in
        // 1252, which decodes to U+0081 as the case table gives.
        const xbase::SingleByteCodePage page(c.codePage);
        EXPECT_EQ(page.decode(c.byte), c.c);
        EXPECT_EQ(page.encode(c.c), c.byte);
    }
    // encode returns -1, not a byte, when the page has no byte for the character; 437 has no byte
    // for U+20AC even though 1252 maps 0x80 to it.
    EXPECT_EQ(xbase::SingleByteCodePage(1252).encode(U'\u4F60'), -1);
    EXPECT_EQ(xbase::SingleByteCodePage(437).encode(U'\u20AC'), -1);
    EXPECT_TRUE(xbase::SingleByteCodePage::isSingleByte(850));
    EXPECT_FALSE(xbase::SingleByteCodePage::isSingleByte(936));
    // Building a single-byte page from 936, a page isSingleByte rejects, throws xbase::Error.
    EXPECT_THROW(xbase::SingleByteCodePage(936), xbase::Error);
}

} // namespace
