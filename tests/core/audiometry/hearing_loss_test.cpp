/*
 * Checks the hearing-loss calculations against worked figures. Compact per-ear level descriptions
 * become air thresholds in a ThresholdSet, which is fed to CalcPercentLoss, RecalculateTest,
 * CalcFahl or CheckNormality. The text these leave in a LossDetail or a MemoryTestRow is then
 * compared string for string, padding included. Most tests are tables of cases looped under
 * SCOPED_TRACE, so a failure names its case. Where a row is used, FREEF is set first, because the
 * free-field setting changes which figures are filled. The last tests pin the loss settings
 * defaults, the method captions and the lookup tables the calculations read.
 */
#include "core/app/settings.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zentora;

namespace {

// Every expected value is built with this, so comparisons always run QString against QString;
// Latin-1 is enough because every literal here is plain ASCII.
QString q(const char* text) {
    return QString::fromLatin1(text);
}

// An ear's eleven air levels: one level everywhere, then exceptions by frequency.
// "V" is a no response, "-" no result.
struct EarLevels {
    // Level written to every one of the kEarFrequencyCount slots before the exceptions; "V" and
    // "-" become the no-response and no-result markers.
    const char* all;
    // Pairs of frequency index and level, applied after all and in order, so a later pair for the
    // same frequency wins. It defaults to empty, so a brace list holding only one level is enough.
    std::vector<std::pair<int, const char*>> at = {};
};

// Turns one level into the three-character slot form the set holds. Markers map to kNoResponse and
// kNoResult, and numbers are right-justified with spaces. So "50" becomes " 50", while "-10" and
// "120" already fill three and stay as they are; longer text is not cut.
QString slotText(const char* level) {
    const QString text = q(level);
    if (text == q("V"))
        return kNoResponse;
    if (text == q("-"))
        return kNoResult;
    return text.rightJustified(3, QLatin1Char(' '));
}

// Fills one ear of one conduction in two passes: the shared level everywhere, then the exceptions.
// Reversing the passes would let the shared level overwrite them, so {"50", {{F3000, "-"}}} would
// no longer leave 3000 Hz without a result.
void setEar(ThresholdSet& set, Conduction conduction, Ear ear, const EarLevels& levels) {
    for (int f = 0; f < kEarFrequencyCount; ++f)
        set.setThreshold(conduction, ear, f, slotText(levels.all));
    for (const auto& [f, level] : levels.at)
        set.setThreshold(conduction, ear, f, slotText(level));
}

// Only air thresholds are set; bone slots keep what a default ThresholdSet holds unless a test
// calls setEar with Conduction::Bone itself.
ThresholdSet airSet(const EarLevels& left, const EarLevels& right) {
    ThresholdSet set;
    setEar(set, Conduction::Air, Ear::Left, left);
    setEar(set, Conduction::Air, Ear::Right, right);
    return set;
}

// Sets only the four fields the cases vary; calcLoss, printLoss and the normal limits keep
// LossSettings defaults. The defaults here are prebyaType "N", under which a deduction reaches
// both ears and the binaural total, and a no-response level dbMax of 120.
LossSettings settings(const char* lossType, const char* prebya, const char* prebyaType = "N",
                      int dbMax = 120) {
    LossSettings s;
    s.lossType = q(lossType);
    s.prebya = q(prebya);
    s.prebyaType = q(prebyaType);
    s.dbMax = dbMax;
    return s;
}

using Levels = EarLevels;

// Sex code and age in years, passed straight to CalcPercentLoss; man and woman differ only in the
// "M" or "F" code.
struct Subject {
    const char* sex;
    int age;
};
Subject man(int age) {
    return {"M", age};
}
Subject woman(int age) {
    return {"F", age};
}

// Left, right and binaural percentages.
struct Totals {
    const char* left;
    const char* right;
    const char* binaural;
};

// One row of the totals table: settings, both ears' levels, the subject and the expected strings.
// totals and raw differ only where an age deduction applies.
struct LossCase {
    const char* name;
    LossSettings settings;
    EarLevels left;
    EarLevels right;
    Subject subject;
    Totals totals; // after the age deduction
    Totals raw;    // before it
    // Expected deduction text, five characters with one decimal. It is "  0.0" under method 1,
    // with prebya "N", or where the age formula gives nothing (a man of 55, a woman of 68). It is
    // still reported when the totals it would reduce are already zero.
    const char* ageDeduction;
};

} // namespace

// Totals are five characters with one decimal, "100.0" at the top and "--.-" when an ear misses a
// frequency the method needs; an incomplete ear also blanks the binaural total. When both ears
// lack 1500 Hz it is interpolated from 1000 and 2000 Hz, but one ear lacking it leaves that ear
// incomplete. Binaural comments trace S and D, the sum and difference of the two ears' levels at a
// frequency: 30 and 70 dB give S = 100, D = 40.
TEST(CalcPercentLoss, TotalsUnderEveryMethodAndSetting) {
    const LossCase cases[] = {
        // Six frequencies at 50 dB: 97 + 121 + 97 + 73 + 48 + 44 = 480 tenths.
        {"method 2 at 50 dB", settings("2", "N"), Levels{"50"}, Levels{"50"}, man(40),
         Totals{" 48.0", " 48.0", " 48.0"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
        {"method 2 at 30 and 70 dB", settings("2", "N"), Levels{"30"}, Levels{"70"}, man(40),
         Totals{" 13.4", " 77.2", " 27.0"}, Totals{" 13.4", " 77.2", " 27.0"}, "  0.0"},
        // Entry 65 of each table: 90 + 112 + 90 + 67 + 45 + 39 = 443.
        {"method 1 at 50 dB", settings("1", "N"), Levels{"50"}, Levels{"50"}, man(40),
         Totals{" 44.3", " 44.3", " 44.3"}, Totals{" 44.3", " 44.3", " 44.3"}, "  0.0"},
        // Age 60: 50 - 0.5 x 10 = 45 dB, entry 55: 74 + 92 + 74 + 55 + 37 + 31 = 363.
        {"method 1 age corrected", settings("1", "Y"), Levels{"50"}, Levels{"50"}, man(60),
         Totals{" 36.3", " 36.3", " 36.3"}, Totals{" 36.3", " 36.3", " 36.3"}, "  0.0"},
        // Better ear weighs four times: (44.3 + 4 x 12.6) / 5 = 18.94 -> 18.9.
        {"method 1 binaural", settings("1", "N"), Levels{"50"}, Levels{"30"}, man(40),
         Totals{" 44.3", " 12.6", " 18.9"}, Totals{" 44.3", " 12.6", " 18.9"}, "  0.0"},
        // Level 95 is entry 155 of every table: 200 + 250 + 200 + 150 + 100 + 100.
        {"method 1 at 95 dB", settings("1", "N"), Levels{"95"}, Levels{"V"}, man(40),
         Totals{"100.0", "100.0", "100.0"}, Totals{"100.0", "100.0", "100.0"}, "  0.0"},
        {"method 1 below 18 dB", settings("1", "N"), Levels{"15"}, Levels{"-10"}, man(40),
         Totals{"  0.0", "  0.0", "  0.0"}, Totals{"  0.0", "  0.0", "  0.0"}, "  0.0"},
        {"method 2 at 95 dB and more", settings("2", "N"),
         Levels{"95", {{F1000, "120"}, {F2000, "V"}}}, Levels{"120"}, man(40),
         Totals{"100.0", "100.0", "100.0"}, Totals{"100.0", "100.0", "100.0"}, "  0.0"},
        // 65-year-old man: 47.15857 - 1.79059 x 65 + 0.01696 x 65^2 = 2.426 -> 24 tenths.
        {"man of 65", settings("2", "Y"), Levels{"50"}, Levels{"50"}, man(65),
         Totals{" 45.6", " 45.6", " 45.6"}, Totals{" 48.0", " 48.0", " 48.0"}, "  2.4"},
        {"man of 65, binaural deduction only", settings("2", "Y", "B"), Levels{"50"}, Levels{"50"},
         man(65), Totals{" 48.0", " 48.0", " 45.6"}, Totals{" 48.0", " 48.0", " 48.0"}, "  2.4"},
        {"man of 65, not age corrected", settings("2", "N"), Levels{"50"}, Levels{"50"}, man(65),
         Totals{" 48.0", " 48.0", " 48.0"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
        // 69-year-old woman: 56.81628 - 1.81723 x 69 + 0.01444 x 69^2 = 0.176 -> 2 tenths.
        {"woman of 69", settings("2", "Y"), Levels{"50"}, Levels{"50"}, woman(69),
         Totals{" 47.8", " 47.8", " 47.8"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.2"},
        {"woman of 68", settings("2", "Y"), Levels{"50"}, Levels{"50"}, woman(68),
         Totals{" 48.0", " 48.0", " 48.0"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
        {"woman of 65", settings("2", "Y"), Levels{"50"}, Levels{"50"}, woman(65),
         Totals{" 48.0", " 48.0", " 48.0"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
        {"man of 55", settings("2", "Y"), Levels{"50"}, Levels{"50"}, man(55),
         Totals{" 48.0", " 48.0", " 48.0"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
        // 56: 47.15857 - 100.27304 + 53.18656 = 0.072 -> 1 tenth.
        {"man of 56", settings("2", "Y"), Levels{"50"}, Levels{"50"}, man(56),
         Totals{" 47.9", " 47.9", " 47.9"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.1"},
        {"method 1 never deducts", settings("1", "Y"), Levels{"50"}, Levels{"50"}, man(50),
         Totals{" 44.3", " 44.3", " 44.3"}, Totals{" 44.3", " 44.3", " 44.3"}, "  0.0"},
        // Man of 80 deducts 12.455 -> 125 tenths from nothing.
        {"negative totals show zero", settings("2", "Y"), Levels{"0"}, Levels{"0"}, man(80),
         Totals{"  0.0", "  0.0", " 0.0"}, Totals{"  0.0", "  0.0", "  0.0"}, " 12.5"},
        // 0.02 x 20 - 1 = -0.6: 500 Hz 6, 1000 Hz 8, 1500 Hz 6, 2000 Hz 5, 3000 Hz 3; 4000 Hz
        // is at its floor (22.5 dB). Binaural S = 40, D = 0 gives the same figures.
        {"method 2 near the floors", settings("2", "N"), Levels{"20"}, Levels{"20"}, man(40),
         Totals{"  2.8", "  2.8", "  2.8"}, Totals{"  2.8", "  2.8", "  2.8"}, "  0.0"},
        {"method 2 ignores 6000 and 8000 Hz", settings("2", "N"),
         Levels{"50", {{F6000, "120"}, {F8000, "V"}}}, Levels{"50", {{F125, "90"}, {F750, "90"}}},
         man(40), Totals{" 48.0", " 48.0", " 48.0"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
        // 4000 Hz weighs 6.000: 26; 6000 Hz 13, 8000 Hz 4: 97 + 121 + 97 + 73 + 48 + 26 + 13 + 4.
        {"method 3 at 50 dB", settings("3", "N"), Levels{"50"}, Levels{"50"}, man(40),
         Totals{" 47.9", " 47.9", " 47.9"}, Totals{" 47.9", " 47.9", " 47.9"}, "  0.0"},
        {"method 3 at 95 dB", settings("3", "N"), Levels{"95"}, Levels{"V"}, man(40),
         Totals{"100.0", "100.0", "100.0"}, Totals{"100.0", "100.0", "100.0"}, "  0.0"},
        {"method 3 mixed", settings("3", "N"), Levels{"50", {{F6000, "70"}, {F8000, "V"}}},
         Levels{"30", {{F4000, "V"}}}, man(40), Totals{" 49.4", " 18.9", " 24.9"},
         Totals{" 49.4", " 18.9", " 24.9"}, "  0.0"},
        {"left ear without 3000 Hz", settings("2", "N"), Levels{"50", {{F3000, "-"}}}, Levels{"50"},
         man(40), Totals{"--.-", " 48.0", "--.-"}, Totals{"--.-", " 48.0", "--.-"}, "  0.0"},
        {"only the right ear has 1500 Hz", settings("2", "N"), Levels{"50", {{F1500, "-"}}},
         Levels{"50"}, man(40), Totals{"--.-", " 48.0", "--.-"}, Totals{"--.-", " 48.0", "--.-"},
         "  0.0"},
        {"right ear with no results", settings("1", "N"), Levels{"50"}, Levels{"-"}, man(40),
         Totals{" 44.3", "--.-", "--.-"}, Totals{" 44.3", "--.-", "--.-"}, "  0.0"},
        {"1500 Hz interpolated", settings("2", "N"), Levels{"50", {{F1500, "-"}}},
         Levels{"50", {{F1500, "-"}}}, man(40), Totals{" 48.0", " 48.0", " 48.0"},
         Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
        // 1500 Hz = (40 + 60) / 2 = 50 -> 97; 1000 Hz at 40 -> 80, 2000 Hz at 60 -> 94.
        {"1500 Hz interpolated from 40 and 60", settings("2", "N"),
         Levels{"50", {{F1500, "-"}, {F1000, "40"}, {F2000, "60"}}},
         Levels{"50", {{F1500, "-"}, {F1000, "40"}, {F2000, "60"}}}, man(40),
         Totals{" 46.0", " 46.0", " 46.0"}, Totals{" 46.0", " 46.0", " 46.0"}, "  0.0"},
        // Women of 60 get no deduction, but the interpolated level drops 5 dB: left 1500 Hz is
        // 50 - 5 = 45 -> 81, right likewise; binaural takes 50 dB without the age.
        {"interpolation corrected for age", settings("2", "Y"),
         Levels{"50", {{F1500, "-"}, {F1000, "40"}, {F2000, "60"}}}, Levels{"50", {{F1500, "-"}}},
         woman(60), Totals{" 44.4", " 46.4", " 44.9"}, Totals{" 44.4", " 46.4", " 44.9"}, "  0.0"},
        // Method 1, age 60: measured 1000 Hz at 120 caps to 95 then drops to 90 (entry 145,
        // 244); interpolated 1500 Hz is 120 - 5 = 115, capped to 95 (entry 155, 200).
        {"method 1 interpolation caps after age", settings("1", "Y"),
         Levels{"50", {{F1500, "-"}, {F1000, "120"}, {F2000, "120"}}},
         Levels{"50", {{F1500, "-"}, {F1000, "120"}, {F2000, "120"}}}, man(60),
         Totals{" 73.3", " 73.3", " 73.3"}, Totals{" 73.3", " 73.3", " 73.3"}, "  0.0"},
        {"method 1 measured 1500 Hz", settings("1", "Y"),
         Levels{"50", {{F1000, "120"}, {F2000, "120"}}},
         Levels{"50", {{F1000, "120"}, {F2000, "120"}}}, man(60), Totals{" 60.7", " 60.7", " 60.7"},
         Totals{" 60.7", " 60.7", " 60.7"}, "  0.0"},
        // A no response counts "Db Max" = 60: 1000 Hz 157 instead of 121; binaural S = 110,
        // D = 10 at 1000 Hz gives 126.
        {"no response at Db Max", settings("2", "N", "N", 60), Levels{"50", {{F1000, "V"}}},
         Levels{"50"}, man(40), Totals{" 51.6", " 48.0", " 48.5"},
         Totals{" 51.6", " 48.0", " 48.5"}, "  0.0"},
        // Right 1000 Hz at 95: S = 145, D = 45, S + D = 190, so S = 140, D = 40 -> 135,
        // exactly what 90 dB gives.
        {"binaural at S + D = 190", settings("2", "N"), Levels{"50"}, Levels{"50", {{F1000, "95"}}},
         man(40), Totals{" 48.0", " 60.9", " 49.4"}, Totals{" 48.0", " 60.9", " 49.4"}, "  0.0"},
        {"binaural at 90 dB", settings("2", "N"), Levels{"50"}, Levels{"50", {{F1000, "90"}}},
         man(40), Totals{" 48.0", " 60.5", " 49.4"}, Totals{" 48.0", " 60.5", " 49.4"}, "  0.0"},
        {"unknown loss type counts as method 2", settings("7", "N"), Levels{"50"}, Levels{"50"},
         man(40), Totals{" 48.0", " 48.0", " 48.0"}, Totals{" 48.0", " 48.0", " 48.0"}, "  0.0"},
    };
    // A fresh LossDetail per case keeps figures from an earlier case from passing a later check.
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        LossDetail detail;
        // No row is passed, so only detail is filled; the sex code and age come from the case's
        // Subject.
        CalcPercentLoss(airSet(c.left, c.right), Conduction::Air, q(c.subject.sex), c.subject.age,
                        c.settings, detail);
        // Each of the seven strings is checked with EXPECT, so one mismatch does not hide the
        // others.
        EXPECT_EQ(detail.leftTotal, q(c.totals.left));
        EXPECT_EQ(detail.rightTotal, q(c.totals.right));
        EXPECT_EQ(detail.binTotal, q(c.totals.binaural));
        EXPECT_EQ(detail.leftRaw, q(c.raw.left));
        EXPECT_EQ(detail.rightRaw, q(c.raw.right));
        EXPECT_EQ(detail.binRaw, q(c.raw.binaural));
        EXPECT_EQ(detail.ageDeduction, q(c.ageDeduction));
    }
}

// Per-frequency figures: ear losses print two decimals and binaural ones one decimal, all five
// characters wide. Slots the method does not use, 6000 and 8000 Hz outside method 3, are empty
// strings. Under method 1 these cases expect no binaural per-frequency figures at all.
TEST(CalcPercentLoss, PerFrequencyFigures) {
    struct Case {
        const char* name;
        LossSettings settings;
        EarLevels left;
        EarLevels right;
        std::vector<const char*> leftLoss;
        std::vector<const char*> rightLoss;
        std::vector<const char*> binLoss;
    };
    const Case cases[] = {
        {"method 2 at 50 dB",
         settings("2", "N"),
         {"50"},
         {"50"},
         {" 9.70", "12.10", " 9.70", " 7.30", " 4.80", " 4.40", "", ""},
         {" 9.70", "12.10", " 9.70", " 7.30", " 4.80", " 4.40", "", ""},
         {"  9.7", " 12.1", "  9.7", "  7.3", "  4.8", "  4.4", "", ""}},
        // 30 dB: 28, 35, 28, 21, 14, 8; 70 dB: 155, 194, 155, 116, 77, 75; binaural with
        // S = 100, D = 40: 55, 69, 55, 41, 28, 22.
        {"method 2 at 30 and 70 dB",
         settings("2", "N"),
         {"30"},
         {"70"},
         {" 2.80", " 3.50", " 2.80", " 2.10", " 1.40", " 0.80", "", ""},
         {"15.50", "19.40", "15.50", "11.60", " 7.70", " 7.50", "", ""},
         {"  5.5", "  6.9", "  5.5", "  4.1", "  2.8", "  2.2", "", ""}},
        {"method 1 at 50 dB and below 18 dB",
         settings("1", "N"),
         {"50"},
         {"15", {{F1000, "18"}}},
         {" 9.00", "11.20", " 9.00", " 6.70", " 4.50", " 3.90", "", ""},
         {"  0.0", " 0.00", "  0.0", "  0.0", "  0.0", "  0.0", "", ""},
         {"", "", "", "", "", "", "", ""}},
        {"method 3 at 50 dB",
         settings("3", "N"),
         {"50"},
         {"50"},
         {" 9.70", "12.10", " 9.70", " 7.30", " 4.80", " 2.60", " 1.30", " 0.40"},
         {" 9.70", "12.10", " 9.70", " 7.30", " 4.80", " 2.60", " 1.30", " 0.40"},
         {"  9.7", " 12.1", "  9.7", "  7.3", "  4.8", "  2.6", "  1.3", "  0.4"}},
        // Binaural 4000 Hz: left 22.5 dB counts 20, right 25: S = 45 > 40 -> 2. Both at the
        // floor, S = 40 -> 0.
        {"binaural floors",
         settings("2", "N"),
         {"30", {{F4000, "20"}, {F3000, "15"}}},
         {"30", {{F4000, "25"}, {F3000, "15"}}},
         {" 2.80", " 3.50", " 2.80", " 2.10", " 0.00", " 0.00", "", ""},
         {" 2.80", " 3.50", " 2.80", " 2.10", " 0.00", " 0.30", "", ""},
         {"  2.8", "  3.5", "  2.8", "  2.1", "  0.0", "  0.2", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LossDetail detail;
        // A man of 40 with prebya "N" keeps any age deduction out of these figures.
        CalcPercentLoss(airSet(c.left, c.right), Conduction::Air, q("M"), 40, c.settings, detail);
        // Each expected vector must hold kLossFrequencyCount entries, or the index runs past its
        // end. earLoss row 0 is the left ear and row 1 the right; streaming f names the frequency
        // slot in a failure.
        for (int f = 0; f < kLossFrequencyCount; ++f) {
            EXPECT_EQ(detail.earLoss[0][f], q(c.leftLoss[f])) << f;
            EXPECT_EQ(detail.earLoss[1][f], q(c.rightLoss[f])) << f;
            EXPECT_EQ(detail.binLoss[f], q(c.binLoss[f])) << f;
        }
    }
}

// An air calculation copies air levels into threshold and bone levels into boneThreshold; a bone
// calculation then takes its thresholds from the bone slots. The checks expect the second call not
// to refresh boneThreshold, which still holds 70 from the first call though the set now says 60.
TEST(CalcPercentLoss, BoneCalculationKeepsTheAirCopyOfBone) {
    ThresholdSet set = airSet({"50"}, {"50"});
    setEar(set, Conduction::Bone, Ear::Left, {"30"});
    setEar(set, Conduction::Bone, Ear::Right, {"70"});
    LossDetail detail;
    CalcPercentLoss(set, Conduction::Air, q("M"), 40, settings("2", "N"), detail);
    EXPECT_EQ(detail.threshold[0][L500], q(" 50"));
    EXPECT_EQ(detail.boneThreshold[1][L8000], q(" 70"));

    // Changing the right bone level between the calls is what lets the two copies be told apart.
    setEar(set, Conduction::Bone, Ear::Right, {"60"});
    CalcPercentLoss(set, Conduction::Bone, q("M"), 40, settings("2", "N"), detail);
    EXPECT_EQ(detail.threshold[0][L500], q(" 30"));
    EXPECT_EQ(detail.threshold[1][L500], q(" 60"));
    EXPECT_EQ(detail.boneThreshold[1][L500], q(" 70")); // as the air calculation left it
    // Left bone at 30 dB gives the same 13.4 that an air ear at 30 dB gives under method 2.
    EXPECT_EQ(detail.leftTotal, q(" 13.4"));
}

// With calcLoss "N", thresholds are still copied, but totals become five spaces and per-frequency
// losses left in detail are cleared. The row is left alone: its earlier PER_LEFT survives and no
// other percentage field is created.
TEST(CalcPercentLoss, CalcLossOffBlanksTotalsAndWritesNothing) {
    LossSettings off = settings("2", "Y");
    off.calcLoss = q("N");
    MemoryTestRow row;
    row.setText(testfield::PER_LEFT, q(" 12.3"));
    LossDetail detail;
    // Pre-filled so the check below shows the call clears stale figures rather than merely not
    // writing them.
    detail.earLoss[0][0] = q(" 9.70");
    CalcPercentLoss(airSet({"50"}, {"60"}), Conduction::Air, q("M"), 40, off, detail, &row);
    EXPECT_EQ(detail.threshold[1][L2000], q(" 60"));
    EXPECT_EQ(detail.leftTotal, q("     "));
    EXPECT_EQ(detail.rightTotal, q("     "));
    EXPECT_EQ(detail.binTotal, q("     "));
    EXPECT_TRUE(detail.earLoss[0][0].isEmpty());
    EXPECT_EQ(row.text(testfield::PER_LEFT), q(" 12.3"));
    EXPECT_FALSE(row.has(testfield::PER_RIGHT));
    EXPECT_FALSE(row.has(testfield::BINAURAL));
}

// Stored percentages are five characters, with ">" in place of the leading space when an ear has a
// no response inside the method's range, even at a frequency the total does not use. The binaural
// figure takes the mark from either ear, and an incomplete ear keeps it on "--.-". A full loss is
// stored as "100" with no decimal.
TEST(CalcPercentLoss, WriteBackMarksNoResponseWithinTheMethodsRange) {
    struct Case {
        const char* name;
        const char* lossType;
        EarLevels left;
        EarLevels right;
        const char* perLeft;
        const char* perRight;
        const char* binaural;
    };
    const Case cases[] = {
        // 6000 Hz lies outside 125..4000 Hz for methods 1 and 2.
        {"no response at 6000 Hz, method 2",
         "2",
         {"30", {{F6000, "V"}}},
         {"30"},
         " 13.4",
         " 13.4",
         " 13.4"},
        {"no response at 6000 Hz, method 1",
         "1",
         {"30", {{F6000, "V"}}},
         {"30"},
         " 12.6",
         " 12.6",
         " 12.6"},
        // Method 3 at 30 dB: 28+35+28+21+14+5+2+1 = 134; a no response at 6000 Hz counts 95:
        // 30 instead of 2, 162. Binaural 6000 Hz: S = 95 + 30, D = 65 -> 8, 140 in all.
        {"no response at 6000 Hz, method 3",
         "3",
         {"30", {{F6000, "V"}}},
         {"30"},
         ">16.2",
         " 13.4",
         ">14.0"},
        // 250 Hz does not count, but lies in the range.
        {"no response at 250 Hz", "2", {"30"}, {"30", {{F250, "V"}}}, " 13.4", ">13.4", ">13.4"},
        {"incomplete ear keeps its marker",
         "2",
         {"30", {{F3000, "-"}, {F500, "V"}}},
         {"30"},
         ">--.-",
         " 13.4",
         ">--.-"},
        {"a full loss", "2", {"V"}, {"95"}, "> 100", "  100", "> 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThresholdSet set = airSet(c.left, c.right);
        MemoryTestRow row;
        // Ear-test mode; the free-field cases further down show that FREEF changes which figures
        // are filled.
        row.setText(testfield::FREEF, q("E"));
        // Encodes the same set into the row, so the row's stored thresholds agree with the ones
        // the percentages come from.
        EncodeTest(set, row);
        LossDetail detail;
        // prebya "N" and a man of 40, so the stored values are raw totals and only the loss type
        // varies.
        CalcPercentLoss(set, Conduction::Air, q("M"), 40, settings(c.lossType, "N"), detail, &row);
        EXPECT_EQ(row.text(testfield::PER_LEFT), q(c.perLeft));
        EXPECT_EQ(row.text(testfield::PER_RIGHT), q(c.perRight));
        EXPECT_EQ(row.text(testfield::BINAURAL), q(c.binaural));
    }
}

TEST(CalcPercentLoss, RefusesToWriteIntoARowNotBeingEdited) {
    // Built with false, the row refuses writes, and passing it as the output row must raise
    // RowNotEditable.
    MemoryTestRow row(false);
    LossDetail detail;
    EXPECT_THROW(CalcPercentLoss(airSet({"50"}, {"50"}), Conduction::Air, q("M"), 40,
                                 settings("2", "N"), detail, &row),
                 RowNotEditable);
}

// RecalculateTest redoes what a save stores: AGE from the birth date and DATETEST, the encoded
// thresholds, FAHL, the percentages and the normality flags, all from what was encoded. Right ear:
// 48.0 at 50 dB less the 1.7 deduction gives 46.3. The left lacks 1000 Hz, so its total, the
// binaural total and FAHLL are markers.
TEST(RecalculateTest, ComputesWhatASaveStores) {
    ThresholdSet set = airSet({"50", {{F1000, "  7"}}}, {"50"});
    MemoryTestRow row;
    row.setText(testfield::FREEF, q("E"));
    row.setDate(testfield::DATETEST, QDate(2024, 6, 15));
    row.setText(testfield::AGE, q("40"));
    LossDetail detail;
    // Born a day after the test's date 64 years earlier: 63, deducting
    // 47.15857 - 1.79059 x 63 + 0.01696 x 63^2 = 1.666 -> 17 tenths.
    RecalculateTest(set, q("M"), QDate(1960, 6, 16), settings("2", "Y"), detail, row);
    EXPECT_EQ(row.text(testfield::AGE), q("63"));
    // The unchecked "  7" is stored as "---", and every figure follows what is stored.
    EXPECT_EQ(row.text(testfield::AIR).mid(12, 3), kNoResult);
    EXPECT_EQ(row.text(testfield::FAHLL), kNoResult);
    EXPECT_EQ(row.text(testfield::FAHLR), q(" 50"));
    EXPECT_EQ(row.text(testfield::PER_LEFT), q(" --.-"));
    EXPECT_EQ(row.text(testfield::PER_RIGHT), q(" 46.3"));
    EXPECT_EQ(row.text(testfield::BINAURAL), q(" --.-"));
    // The left ear's 50 dB levels are flagged abnormal, which is enough to set ABNORMAL for the
    // whole test.
    EXPECT_EQ(row.text(testfield::AIRNORM_L), q("A"));
    EXPECT_EQ(row.text(testfield::ABNORMAL), q("Y"));
    EXPECT_EQ(detail.threshold[0][L1000], kNoResult);

    // Without a birth date the stored age stands.
    RecalculateTest(set, q("M"), QDate(), settings("2", "Y"), detail, row);
    EXPECT_EQ(row.text(testfield::AGE), q("63"));
}

// CalcFahl stores, per ear, the rounded mean of the 500, 1000 and 2000 Hz levels in three
// characters, counting a no response as 120. A missing level at any of the three, or free-field
// mode, gives "---". Right ear of the third case: (-5 - 10 - 10) / 3 = -8.33, shown as " -8"; the
// second case: (45 + 45 + 40) / 3 = 43.33, shown as " 43".
TEST(CalcFahl, MeanOf500To2000Hz) {
    struct Case {
        const char* name;
        EarLevels left;
        EarLevels right;
        const char* freef;
        const char* fahlL;
        const char* fahlR;
    };
    const Case cases[] = {
        // (120 + 40 + 50) / 3 = 70.
        {"no response counts 120",
         {"0", {{F500, "V"}, {F1000, "40"}, {F2000, "50"}}},
         {"23"},
         "E",
         " 70",
         " 23"},
        {"rounded to the nearest",
         {"40", {{F500, "45"}, {F1000, "45"}}},
         {"45", {{F2000, "40"}}},
         "E",
         " 43",
         " 43"},
        {"no result at 1000 Hz",
         {"40", {{F1000, "-"}}},
         {"-10", {{F500, "-5"}}},
         "E",
         "---",
         " -8"},
        {"other frequencies do not count",
         {"10", {{F750, "V"}, {F1500, "-"}}},
         {"120"},
         "E",
         " 10",
         "120"},
        {"free field", {"40"}, {"40"}, "F", "---", "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTestRow row;
        row.setText(testfield::FREEF, q(c.freef));
        CalcFahl(airSet(c.left, c.right), row);
        EXPECT_EQ(row.text(testfield::FAHLL), q(c.fahlL));
        EXPECT_EQ(row.text(testfield::FAHLR), q(c.fahlR));
    }
}

// CheckNormality flags each ear "A" or "N" against the default normal limits, and ABNORMAL is "Y"
// when either ear is flagged. The cases pin the edges: 20 normal and 25 not at 125 Hz, 25 normal
// and 30 not at 4000 Hz, 95 normal and 100 not at 8000 Hz. No responses are abnormal and missing
// results normal; in free-field mode only the left row is judged.
TEST(CheckNormality, AirThresholdsAgainstTheNormalLimits) {
    struct Case {
        const char* name;
        EarLevels left;
        EarLevels right;
        const char* freef;
        const char* normL;
        const char* normR;
        const char* abnormal;
    };
    const Case cases[] = {
        {"at the limits",
         {"20", {{F2000, "25"}, {F6000, "30"}, {F8000, "95"}}},
         {"-10", {{F4000, "25"}}},
         "E",
         "N",
         "N",
         "N"},
        {"one step over at 4000 Hz", {"20"}, {"20", {{F4000, "30"}}}, "E", "N", "A", "Y"},
        {"over at 125 Hz", {"20", {{F125, "25"}}}, {"20"}, "E", "A", "N", "Y"},
        {"no response anywhere", {"0", {{F250, "V"}}}, {"0"}, "E", "A", "N", "Y"},
        {"8000 Hz at 100", {"0"}, {"0", {{F8000, "100"}}}, "E", "N", "A", "Y"},
        {"8000 Hz no response", {"0", {{F8000, "V"}}}, {"0"}, "E", "A", "N", "Y"},
        {"no results are normal", {"-"}, {"-"}, "E", "N", "N", "N"},
        {"free field judges the left row only", {"30"}, {"90"}, "F", "A", "N", "Y"},
        {"free field within limits", {"10"}, {"90"}, "F", "N", "N", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThresholdSet set = airSet(c.left, c.right);
        // Bone at 110 dB would flag the left ear in the normal cases if bone were judged, so each
        // expected "N" shows it is not.
        setEar(set, Conduction::Bone, Ear::Left, {"110"}); // bone plays no part
        MemoryTestRow row;
        row.setText(testfield::FREEF, q(c.freef));
        CheckNormality(set, LossSettings(), row);
        EXPECT_EQ(row.text(testfield::AIRNORM_L), q(c.normL));
        EXPECT_EQ(row.text(testfield::AIRNORM_R), q(c.normR));
        EXPECT_EQ(row.text(testfield::ABNORMAL), q(c.abnormal));
    }
}

// The caption follows lossType and whether prebya is "Y"; an empty prebya reads as not corrected,
// and printLoss off gives an empty caption whatever the method.
TEST(LossMethodCaption, FollowsTheSettings) {
    struct Case {
        const char* lossType;
        const char* prebya;
        bool printLoss;
        const char* caption;
    };
    const Case cases[] = {
        {"1", "Y", true, "% Loss age corrected .5dB per Year>50, NAL Tables 1976"},
        {"1", "N", true, "% Loss not age corrected, NAL Tables 1976"},
        {"2", "Y", true, "% Loss age corrected, NAL Tables 1988"},
        {"2", "N", true, "% Loss not age corrected, NAL Tables 1988"},
        {"3", "Y", true, "% Loss age corrected, NAL extended Tables 1988"},
        {"3", "", true, "% Loss not age corrected, NAL extended Tables 1988"},
        {"2", "Y", false, ""},
    };
    for (const Case& c : cases) {
        LossSettings s = settings(c.lossType, c.prebya);
        s.printLoss = c.printLoss;
        // Type and prebya are appended to the failure message, since this loop has no
        // SCOPED_TRACE.
        EXPECT_EQ(LossMethodCaption(s), q(c.caption)) << c.lossType << c.prebya;
    }
}

// Converting the record made by InitSettingsDefaults must give the same values as a
// default-constructed LossSettings, field by field, so the two sets of defaults cannot drift
// apart. Changing the record afterwards shows that lossSettingsFrom maps LossType "3" to the
// extended method and copies Normals by frequency index.
TEST(LossSettings, DefaultsMatchTheSettingsRecordAndKeys) {
    Settings record;
    InitSettingsDefaults(record, QStringLiteral("/tmp"));
    const LossSettings fromRecord = lossSettingsFrom(record);
    const LossSettings defaults;
    EXPECT_EQ(fromRecord.calcLoss, defaults.calcLoss);
    EXPECT_EQ(fromRecord.lossType, defaults.lossType);
    EXPECT_EQ(fromRecord.prebya, defaults.prebya);
    EXPECT_EQ(fromRecord.prebyaType, defaults.prebyaType);
    EXPECT_EQ(fromRecord.dbMax, defaults.dbMax);
    EXPECT_EQ(fromRecord.printLoss, defaults.printLoss);
    EXPECT_EQ(fromRecord.normal, defaults.normal);
    EXPECT_EQ(defaults.method(), LossMethod::Nal1988);

    record.LossType = QStringLiteral("3");
    record.Normals[F4000] = 30;
    EXPECT_EQ(lossSettingsFrom(record).method(), LossMethod::Nal1988Extended);
    EXPECT_EQ(lossSettingsFrom(record).normal[F4000], 30);

    // Keys pad the frequency to four characters after "Normal ", so 125 and 750 get two spaces.
    EXPECT_EQ(normalLimitKey(F125), QStringLiteral("Normal  125"));
    EXPECT_EQ(normalLimitKey(F750), QStringLiteral("Normal  750"));
    EXPECT_EQ(normalLimitKey(F1000), QStringLiteral("Normal 1000"));
}

// nal1976 takes a frequency and a 1-based entry in half-decibel steps, entry = 2 x dB - 35. So 50
// dB is entry 65, 45 dB entry 55, 95 dB entry 155, and entry 1 is 18 dB.
TEST(LossTables, PublishedFiguresAndTheirEnds) {
    const LossTables& tables = PrepareLossTables();
    // Two calls return the same object, so every caller shares one prepared set of tables.
    EXPECT_EQ(&tables, &PrepareLossTables());
    // Entry 65 (50 dB) of each table, and 1500 Hz reading the 500 Hz table.
    const int at50[] = {90, 112, 90, 67, 45, 39};
    for (int f = L500; f <= L4000; ++f)
        EXPECT_EQ(tables.nal1976(LossFrequency(f), 65), at50[f]) << f;
    for (int entry = 1; entry <= kNal1976Entries; ++entry)
        EXPECT_EQ(tables.nal1976(L1500, entry), tables.nal1976(L500, entry));
    // 4000 Hz: 94.5 dB is still 99, 95 dB is 100.
    EXPECT_EQ(tables.nal1976(L4000, 154), 99);
    EXPECT_EQ(tables.nal1976(L4000, 155), 100);
    const int at95[] = {200, 250, 200, 150, 100, 100};
    for (int f = L500; f <= L4000; ++f) {
        // Entry 1 is 0 at every frequency, and each later entry is at least the one before, so
        // more decibels never lower the figure.
        EXPECT_EQ(tables.nal1976(LossFrequency(f), 1), 0) << f;
        EXPECT_EQ(tables.nal1976(LossFrequency(f), 155), at95[f]) << f;
        for (int entry = 2; entry <= kNal1976Entries; ++entry)
            EXPECT_GE(tables.nal1976(LossFrequency(f), entry),
                      tables.nal1976(LossFrequency(f), entry - 1));
    }
    // Entry 156 lies past the last valid entry, and 6000 Hz has no 1976 table; both throw
    // std::out_of_range.
    EXPECT_THROW(tables.nal1976(L4000, 156), std::out_of_range);
    EXPECT_THROW(tables.nal1976(L6000, 1), std::out_of_range);

    // nal1988 returns one frequency's coefficients under a method. At 4000 Hz the weight w is
    // 10.030 under the plain method but 6.000 under the extended one, which alone also has 6000
    // and 8000 Hz rows here.
    EXPECT_DOUBLE_EQ(tables.nal1988(LossMethod::Nal1988, L4000).w, 10.030);
    EXPECT_DOUBLE_EQ(tables.nal1988(LossMethod::Nal1988Extended, L4000).w, 6.000);
    EXPECT_DOUBLE_EQ(tables.nal1988(LossMethod::Nal1988Extended, L4000).b0, 0.258);
    EXPECT_DOUBLE_EQ(tables.nal1988(LossMethod::Nal1988Extended, L6000).a1, 10.335);
    EXPECT_DOUBLE_EQ(tables.nal1988(LossMethod::Nal1988Extended, L8000).b1, -3.794);
    EXPECT_DOUBLE_EQ(tables.nal1988(LossMethod::Nal1988, L1000).w, 25.140);
}
