/*
 * Checks the fixed slot layout of ThresholdSet and the field access of MemoryTestRow. Slots count
 * from zero, left ear first, with eleven frequencies per ear, so there are 22 slots in all.
 * Threshold text takes three characters per slot and mask text takes one. The reading cases pin
 * which texts count as no result or as no response. The row test reads values back as text, number
 * or date, and shows a write refused once editing is off.
 */
#include "core/audiometry/test_row.h"
#include "core/audiometry/threshold_set.h"

#include <gtest/gtest.h>

using namespace zentora;

TEST(ThresholdSet, StartsClearedAndMapsEarAndFrequencyToSlots) {
    ThresholdSet set;
    // A fresh set has every reading at kNoResult and every mask blank, which is also what clear()
    // must bring back at the end.
    for (int i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(set.air[i], kNoResult);
        EXPECT_EQ(set.bone[i], kNoResult);
        EXPECT_EQ(set.airMask[i], QLatin1Char(' '));
        EXPECT_EQ(set.boneMask[i], QLatin1Char(' '));
    }
    // Stored slot 3 is left 500 Hz, slot 20 right 4000 Hz.
    EXPECT_EQ(slotIndex(Ear::Left, F500) + 1, 3);
    EXPECT_EQ(slotIndex(Ear::Right, F4000) + 1, 20);
    // These helpers take zero-based slots: slot 11 is the right ear's first, and 16 minus 11 gives
    // frequency index 5, which is F1500.
    EXPECT_EQ(earOfSlot(11), Ear::Right);
    EXPECT_EQ(frequencyOfSlot(16), F1500);
    EXPECT_EQ(frequencyIndexOfHz(6000), F6000);
    EXPECT_EQ(frequencyIndexOfHz(5000), -1);

    set.setThreshold(Conduction::Air, Ear::Right, F1000, QStringLiteral(" 45"));
    set.setMasked(Conduction::Bone, Ear::Left, F2000, true);
    EXPECT_EQ(set.air[15], QStringLiteral(" 45"));
    EXPECT_EQ(set.airAt(Ear::Right, F1000), QStringLiteral(" 45"));
    EXPECT_TRUE(set.isMasked(Conduction::Bone, Ear::Left, F2000));
    // Masks are one character per slot, a blank or 'm'. Left 2000 Hz is slot 6, so masksText shows
    // it after six blanks.
    EXPECT_EQ(set.boneMask[6], QLatin1Char('m'));
    // Three characters per slot give 22 × 3 = 66. Right 1000 Hz is slot 15, so its text starts at
    // 15 × 3 = 45.
    EXPECT_EQ(set.slotsText(Conduction::Air).size(), 66);
    EXPECT_EQ(set.slotsText(Conduction::Air).mid(45, 3), QStringLiteral(" 45"));
    EXPECT_EQ(set.masksText(Conduction::Bone),
              QString(6, QLatin1Char(' ')) + QLatin1Char('m') + QString(15, QLatin1Char(' ')));

    set.clear();
    EXPECT_EQ(set, ThresholdSet());
}

TEST(ThresholdSet, SlotReadings) {
    struct Case {
        const char* text;
        bool noResult;
        bool noResponse;
    };
    const Case cases[] = {
        {"---", true, false}, {"   ", true, false},  {"", true, false},     {" 5", true, false},
        {"  V", false, true}, {"  0", false, false}, {"-10", false, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // Dashes, blanks, empty text and the two-character " 5" all count as no result. Only "  V"
        // is a no response, and "  0" and "-10" are real readings.
        EXPECT_EQ(isNoResult(text), c.noResult) << c.text;
        EXPECT_EQ(isNoResponse(text), c.noResponse) << c.text;
    }
}

TEST(MemoryTestRow, FieldsByNameAsTextNumberAndDate) {
    MemoryTestRow row;
    // A field set by a lower-case name is read back through the testfield constant.
    row.setText(QStringLiteral("per_left"), QStringLiteral(" 12.3"));
    row.setDate(testfield::DATETEST, QDate(2024, 2, 29));
    row.setText(testfield::AGE, QStringLiteral("42"));
    EXPECT_EQ(row.text(testfield::PER_LEFT), QStringLiteral(" 12.3"));
    EXPECT_EQ(row.date(testfield::DATETEST), QDate(2024, 2, 29));
    // A stored date reads back as eight-digit year, month, day text.
    EXPECT_EQ(row.text(testfield::DATETEST), QStringLiteral("20240229"));
    EXPECT_EQ(row.number(testfield::AGE), 42.0);
    EXPECT_TRUE(row.text(testfield::AIR).isEmpty());
    // An unset field gives empty text and an invalid date rather than failing.
    EXPECT_FALSE(row.date(testfield::AIR).isValid());

    row.setEditing(false);
    // With editing off, a write throws RowNotEditable and the field keeps its empty value.
    EXPECT_THROW(row.setText(testfield::AIR, QStringLiteral("x")), RowNotEditable);
    EXPECT_TRUE(row.text(testfield::AIR).isEmpty());
}
