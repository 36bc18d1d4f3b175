/*
 * Checks that all 256 byte values survive a Windows-1252 round trip, and that characters outside
 * the code page are detected and written as a question mark.
 */
#include "core/data/code_page.h"

#include <gtest/gtest.h>

using namespace zentora;

TEST(CodePage, Windows1252RoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    const QString text = fromWindows1252(all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0xE9], QChar(0xE9));
    EXPECT_EQ(toWindows1252(text), all);
    EXPECT_TRUE(fitsWindows1252(QString::fromUtf8("Café €")));
    EXPECT_FALSE(fitsWindows1252(QString::fromUtf8("東京")));
    EXPECT_EQ(toWindows1252(QString::fromUtf8("a東b")), "a?b");
}
