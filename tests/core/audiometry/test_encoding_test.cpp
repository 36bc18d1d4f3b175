/*
 * Checks how typed threshold entries become the three-character slots of a ThresholdSet, and how
 * those slots travel to and from the fixed-width AIR, BONE, AMASK and BMASK texts of a test row.
 * NormalizeThreshold and CheckThreshold decide what an entry becomes. ThresholdInt and
 * ThresholdValue read a slot back as a number. EncodeTest and DecodeTest carry a whole set through
 * a MemoryTestRow, and an encoded row decodes back to the same slot texts. Smaller cases fix the
 * formats of the age, percentage and average texts and the contents of the test, stimulus,
 * otoscopy and question code lists.
 */
#include "core/audiometry/test_codes.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// Builds a QString from a Latin-1 literal, so the case tables can stay plain char arrays.
QString q(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

TEST(NormalizeThreshold, EntriesBecomeSlotTextsOrAreRejected) {
    struct Case {
        const char* entry;
        const char* slot;
        bool accepted;
    };
    // Each row pairs a raw entry with its slot text and whether CheckThreshold accepts it. In
    // every rejected case here the slot text is "---". For example "05" becomes "  5" and is
    // accepted, while "005" and "7" are refused. Entries holding a V, even "12V", become "  V",
    // and blanks or runs of up to three hyphens become "---".
    const Case cases[] = {
        {"5", "  5", true},    {"45", " 45", true},    {"-5", " -5", true},   {"+5", " +5", true},
        {"v", "  V", true},    {"vv", "  V", true},    {"12V", "  V", true},  {"", "---", true},
        {"   ", "---", true},  {"-", "---", true},     {"--", "---", true},   {"- ", "---", true},
        {" -", "---", true},   {"---", "---", true},   {"00", "  0", true},   {"05", "  5", true},
        {"0", "  0", true},    {"-10", "-10", true},   {"100", "100", true},  {"120", "120", true},
        {" 10 ", " 10", true}, {"7", "---", false},    {"130", "---", false}, {"005", "---", false},
        {"125", "---", false}, {"-15", "---", false},  {"+10", "---", false}, {"2.5", "---", false},
        {"abc", "---", false}, {"----", "---", false}, {"4 5", "---", false},
    };
    for (const Case& c : cases) {
        // The entry is streamed in quotes so that a failure on a blank or space-only entry still
        // shows which one it was.
        EXPECT_EQ(NormalizeThreshold(q(c.entry)), q(c.slot)) << '"' << c.entry << '"';
        EXPECT_EQ(CheckThreshold(q(c.entry)), c.accepted) << '"' << c.entry << '"';
    }
}

TEST(ThresholdReading, IntAndValue) {
    struct Case {
        const char* text;
        int asInt;
        double asValue;
    };
    // The two readers differ. ThresholdInt gives a number only for a plain integer with an
    // optional minus, so " +5" and "2.5" read as 0. ThresholdValue also takes a leading plus and a
    // decimal point: "5." is 5 and ".5" is 0.5. Both give 0 for "---", "  V", "1e2", "--5" and
    // other malformed text.
    const Case cases[] = {
        {"---", 0, 0},   {"  V", 0, 0},     {" +5", 0, 5},   {" -5", -5, -5}, {"-10", -10, -10},
        {" 45", 45, 45}, {"120", 120, 120}, {"", 0, 0},      {"-", 0, 0},     {"4a", 0, 0},
        {"-5", -5, -5},  {"2.5", 0, 2.5},   {"   ", 0, 0},   {"+", 0, 0},     {"1e2", 0, 0},
        {"5.", 0, 5},    {".5", 0, 0.5},    {"1.2.3", 0, 0}, {".", 0, 0},     {"--5", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThresholdInt(q(c.text)), c.asInt) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(ThresholdValue(q(c.text)), c.asValue) << '"' << c.text << '"';
    }
}

TEST(DecodeTest, NewRowDecodesToNoResultAndNoMasks) {
    MemoryTestRow row;
    row.setText(testfield::AIR, newThresholdsText());
    row.setText(testfield::BONE, newThresholdsText());
    row.setText(testfield::AMASK, newMasksText());
    row.setText(testfield::BMASK, newMasksText());
    ThresholdSet set;
    // The set is pre-filled with values and masks so the final comparison shows that DecodeTest
    // overwrites every slot rather than keeping what was there.
    set.air.fill(q(" 50"));
    set.boneMask.fill(kMasked);
    DecodeTest(row, set);
    EXPECT_EQ(set, ThresholdSet());
}

TEST(DecodeTest, ShortAndBlankSlotsReadAsNoResult) {
    MemoryTestRow row;
    // Slots 1..10 of a 30-character AIR, slot 2 blank in the stored text.
    row.setText(testfield::AIR, q("  5   -10 +5  V 15 20 25 30 35"));
    // Mask characters map to slots by position: 'm', ' ', 'm' masks slots 0 and 2. Slots past the
    // end of a short text, such as 21, read as not masked.
    row.setText(testfield::AMASK, q("m m"));
    // Only two slots are stored, so bone slot 2 onward falls back to kNoResult.
    row.setText(testfield::BONE, q("--- 10"));
    ThresholdSet set;
    DecodeTest(row, set);
    // The blank stored slot 2 reads back as "---", not as three spaces.
    const char* expected[] = {"  5", "---", "-10", " +5", "  V", " 15", " 20", " 25", " 30", " 35"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(set.air[i], q(expected[i])) << i;
    for (int i = 10; i < kSlotCount; ++i)
        EXPECT_EQ(set.air[i], kNoResult) << i;
    EXPECT_EQ(set.airMask[0], kMasked);
    EXPECT_EQ(set.airMask[1], kNotMasked);
    EXPECT_EQ(set.airMask[2], kMasked);
    EXPECT_EQ(set.airMask[21], kNotMasked);
    EXPECT_EQ(set.bone[1], q(" 10"));
    EXPECT_EQ(set.bone[2], kNoResult);
}

TEST(EncodeTest, WritesCheckedAirAndHeldBone) {
    ThresholdSet set;
    set.setThreshold(Conduction::Air, Ear::Left, F500, q(" 25"));
    // Air entries go through the same check as typed ones, so this value is stored as "---", and "
    // 05" below is stored normalized as "  5".
    set.setThreshold(Conduction::Air, Ear::Left, F1000, q("  7")); // not a 5 dB step
    set.setThreshold(Conduction::Air, Ear::Left, F2000, q(" 05")); // transfer text
    set.setThreshold(Conduction::Air, Ear::Right, F8000, q("  V"));
    set.setMasked(Conduction::Air, Ear::Right, F8000, true);
    // Bone keeps a value that air would refuse, yet "5" at 2000 Hz is still right-aligned to "
    // 5".
    set.setThreshold(Conduction::Bone, Ear::Left, F1000, q("  7")); // bone as held
    set.setThreshold(Conduction::Bone, Ear::Left, F2000, q("5"));
    set.setThreshold(Conduction::Bone, Ear::Left, F125, q(" 10")); // never measured there
    // Bone has no box at right 8000 Hz, so this mask is dropped from BMASK, while the 1000 Hz one
    // is kept at slot 15.
    set.setMasked(Conduction::Bone, Ear::Right, F8000, true);
    set.setMasked(Conduction::Bone, Ear::Right, F1000, true);

    MemoryTestRow row;
    // "E" is not free field, so the right-ear air slots and all air masks are stored.
    row.setText(testfield::FREEF, q("E"));
    EncodeTest(set, row);
    const QString air = row.text(testfield::AIR);
    const QString bone = row.text(testfield::BONE);
    // 22 slots of 3 characters each give 66. Slot n starts at character 3n, so character 6 is slot
    // 2 and character 63 is slot 21.
    ASSERT_EQ(air.size(), 66);
    ASSERT_EQ(bone.size(), 66);
    EXPECT_EQ(air.mid(6, 3), q(" 25"));
    EXPECT_EQ(air.mid(12, 3), q("---"));
    EXPECT_EQ(air.mid(18, 3), q("  5"));
    EXPECT_EQ(air.mid(63, 3), q("  V"));
    EXPECT_EQ(row.text(testfield::AMASK), QString(21, QLatin1Char(' ')) + QLatin1Char('m'));
    // The left 125 Hz bone value set above is stored as "---", because bone has no box at slot 0.
    EXPECT_EQ(bone.left(3), q("---"));
    EXPECT_EQ(bone.mid(12, 3), q("  7"));
    EXPECT_EQ(bone.mid(18, 3), q("  5"));
    EXPECT_EQ(row.text(testfield::BMASK),
              QString(15, QLatin1Char(' ')) + QLatin1Char('m') + QString(6, QLatin1Char(' ')));

    // What was stored decodes to the stored slots.
    ThresholdSet back;
    // Decoding what was just stored must give back exactly the stored slot texts, so the encoding
    // loses nothing that survives its own rules.
    DecodeTest(row, back);
    EXPECT_EQ(back.slotsText(Conduction::Air), air);
    EXPECT_EQ(back.slotsText(Conduction::Bone), bone);
}

TEST(EncodeTest, FreeFieldStoresNoRightEarAndNoAirMasks) {
    ThresholdSet set;
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        set.setThreshold(Conduction::Air, Ear::Left, f, q(" 30"));
        set.setThreshold(Conduction::Air, Ear::Right, f, q(" 40"));
        set.setMasked(Conduction::Air, Ear::Left, f, true);
        set.setMasked(Conduction::Air, Ear::Right, f, true);
    }
    MemoryTestRow row;
    row.setText(testfield::FREEF, q("F"));
    EncodeTest(set, row);
    // In free field the 11 left slots keep " 30", all 11 right slots become "---", and AMASK is
    // written as a new row's mask text even though every air slot was ticked.
    EXPECT_EQ(row.text(testfield::AIR), q(" 30").repeated(11) + q("---").repeated(11));
    EXPECT_EQ(row.text(testfield::AMASK), newMasksText());
}

TEST(EncodeTest, RefusesARowNotBeingEdited) {
    // Constructing the row with false makes EncodeTest throw RowNotEditable, and the has check
    // proves nothing was written before the throw.
    MemoryTestRow row(false);
    EXPECT_THROW(EncodeTest(ThresholdSet(), row), RowNotEditable);
    EXPECT_FALSE(row.has(testfield::AIR));
}

TEST(AgeAtTest, WholeYearsAtTheTestDate) {
    struct Case {
        QDate birth;
        QDate test;
        const char* age;
    };
    // Ages are whole years, counting the birthday itself, and are capped at "99". An invalid birth
    // or test date gives " 0" with a leading space. A non-positive birth year, or a test dated
    // before the birth, gives "0".
    const Case cases[] = {
        {QDate(1980, 6, 15), QDate(2024, 6, 15), "44"}, // birthday on the test day
        {QDate(1980, 6, 15), QDate(2024, 6, 14), "43"}, // day before
        {QDate(1980, 6, 15), QDate(2024, 5, 30), "43"}, // earlier month
        {QDate(1980, 6, 15), QDate(2024, 7, 1), "44"},
        {QDate(1920, 1, 1), QDate(2024, 1, 1), "99"}, // 104 years
        {QDate(1924, 1, 2), QDate(2024, 1, 1), "99"}, // exactly 99
        {QDate(1870, 1, 1), QDate(1900, 1, 1), "99"}, // birth year before 1880
        {QDate(-5, 1, 1), QDate(2024, 1, 1), "0"},    // birth year not positive
        {QDate(), QDate(2024, 1, 1), " 0"},
        {QDate(1980, 1, 1), QDate(), " 0"},
        {QDate(2024, 3, 1), QDate(2024, 2, 1), "0"}, // test typed before the birth
        {QDate(2024, 2, 29), QDate(2025, 2, 28), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgeAtTest(c.birth, c.test), q(c.age)) << c.birth.toString().toStdString();
}

TEST(PercentText, MarkerAndLastFourCharacters) {
    struct Case {
        bool noResponse;
        const char* total;
        const char* stored;
        double readBack; // -1: no percentage
    };
    // The stored text is five characters: '>' when there was no response, a space otherwise, then
    // a four-character percentage. "100.0" does not fit in four, so it is stored as " 100", and
    // ParsePercentText still reads that back as 100. "--.-" reads back as no value.
    const Case cases[] = {
        {false, " 12.3", " 12.3", 12.3}, {true, " 12.3", ">12.3", 12.3},
        {false, "  4.0", "  4.0", 4.0},  {true, "  0.0", "> 0.0", 0.0},
        {false, "--.-", " --.-", -1},    {true, "--.-", ">--.-", -1},
        {false, " 99.9", " 99.9", 99.9}, {false, "100.0", "  100", 100.0},
        {true, "100.0", "> 100", 100.0}, {false, " 0.0", "  0.0", 0.0},
    };
    for (const Case& c : cases) {
        const QString stored = PercentText(c.noResponse, q(c.total));
        EXPECT_EQ(stored, q(c.stored)) << c.total;
        bool marked = false;
        const auto value = ParsePercentText(stored, &marked);
        EXPECT_EQ(marked, c.noResponse) << c.total;
        if (c.readBack < 0)
            EXPECT_FALSE(value.has_value()) << c.total;
        else
            EXPECT_DOUBLE_EQ(value.value_or(-1), c.readBack) << c.total;
    }
    // A 100 % written by another program in full still reads as 100.
    EXPECT_DOUBLE_EQ(ParsePercentText(q("100.0")).value_or(-1), 100.0);
    EXPECT_FALSE(ParsePercentText(q("     ")).has_value());
}

TEST(AverageText, NearestWholeNumberInThreeCharacters) {
    // Averages are rounded to the nearest whole number and right-aligned in three characters, so
    // -6.667 gives " -7" and 43.667 gives " 44".
    EXPECT_EQ(AverageText(23.0), q(" 23"));
    EXPECT_EQ(AverageText(43.333), q(" 43"));
    EXPECT_EQ(AverageText(43.667), q(" 44"));
    EXPECT_EQ(AverageText(-6.667), q(" -7"));
    EXPECT_EQ(AverageText(120.0), q("120"));
}

TEST(TestCodes, ListsCaptionsAndCodes) {
    // The two captions passed in replace the captions of the first entries. comboItemText joins a
    // caption and its code with a tab, and 8 types are returned in all.
    const auto types = testTypes({q("Annual"), q("Again")});
    ASSERT_EQ(types.size(), 8u);
    EXPECT_EQ(comboItemText(types[0]), q("Annual\tY"));
    EXPECT_EQ(comboItemText(types[2]), q("Baseline test\tB"));
    EXPECT_EQ(types[7].code, q("2"));
    EXPECT_EQ(captionOfCode(stimulusCodes(), q("F")), q("Free field (VROA)"));
    EXPECT_EQ(captionOfCode(otoscopyCodes(), q("scared")), q("Scar on drum"));
    EXPECT_EQ(otoscopyCodes().size(), 15u);
    // An unknown code yields an empty caption rather than a failure.
    EXPECT_TRUE(captionOfCode(otoscopyCodes(), q("unknown")).isEmpty());

    // With the default captions all 8 questions are offered, starting with the DIZZINESS field.
    const auto all = testQuestions(testQuestionDefaults());
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0].field, testfield::DIZZINESS);
    EXPECT_EQ(all[0].caption, q("Hearing protection usualy worn"));
    EXPECT_EQ(all[4].caption, q("Discharges"));
    EXPECT_EQ(all[6].caption, q("Ringing in the ear (tinnitus)"));

    // An empty configurable question is not offered.
    const auto some = testQuestions({q("Dizziness"), q(""), q("Smoker")});
    // The empty second caption is dropped, yet the remaining questions keep their own fields.
    // "Smoker" stays on OTHER3 instead of moving up to OTHER2.
    ASSERT_EQ(some.size(), 7u);
    EXPECT_EQ(some[5].field, testfield::OTHER1);
    EXPECT_EQ(some[6].field, testfield::OTHER3);
    EXPECT_EQ(some[6].caption, q("Smoker"));
}
