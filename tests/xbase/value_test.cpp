/*
 * These tests check the conversion between eight-digit date text and Julian day numbers both ways,
 * and that blank or invalid text gives 0, which converts back to eight spaces.
 */
#include "xbase/value.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    const char* dtos;
    std::int32_t julian;
};

TEST(XbaseDates, JulianDayMatchesIndexKeysOfRealFiles) {
    // 1996-07-04 is the key seen in FoxPro CDX files; the others bound the calendar rules.
    const DateCase cases[] = {
        {"19960704", 2450269}, {"19950301", 2449778}, {"20000229", 2451604},
        {"18991230", 2415019}, {"00010101", 1721426},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xbase::julianFromDtos(c.dtos), c.julian) << c.dtos;
        EXPECT_EQ(xbase::dtosFromJulian(c.julian), c.dtos);
    }
}

TEST(XbaseDates, BlankAndInvalidTextIsTheEmptyDate) {
    // Wrong length, April 31, month 13 and non-digits are all treated as the empty date.
    for (const char* text : {"        ", "", "2023", "20230431", "20231301", "2023ab01"})
        EXPECT_EQ(xbase::julianFromDtos(text), 0) << '"' << text << '"';
    EXPECT_EQ(xbase::dtosFromJulian(0), "        ");
}

} // namespace
