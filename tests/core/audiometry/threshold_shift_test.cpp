/*
 * Runs threshold shift rules over hand-built audiograms and checks verdicts, per-frequency shifts,
 * texts and age correction. Helpers turn a level-plus-exceptions description of each ear into a
 * ThresholdSet of air readings, and look built-in rules up by name. EvaluateShift then compares a
 * reference set with a current one, ear by ear. Age correction needs a sex and both ages. Rule
 * criteria round-trip through a small text syntax, and a faulty text is refused without changing
 * the rule.
 */
#include "core/audiometry/threshold_shift.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zentora;

namespace {

// One ear's air levels as text: a level everywhere, then exceptions by frequency in Hz.
// "V" is a no response, "-" no result.
struct Ear11 {
    const char* all;
    std::vector<std::pair<int, const char*>> at = {};
};

// Any other level is right-justified to the three-character slot width, so "5" becomes "  5" and
// "-10" stays "-10".
QString slotText(const char* level) {
    const QString text = QString::fromLatin1(level);
    if (text == u"V")
        return kNoResponse;
    if (text == u"-")
        return kNoResult;
    return text.rightJustified(3, u' ');
}

// Only air thresholds are set, so bone stays cleared. Every frequency first gets the ear's common
// level, and the exceptions are written afterwards so they override it.
ThresholdSet audiogram(const Ear11& left, const Ear11& right) {
    ThresholdSet set;
    for (auto [ear, levels] : {std::pair{Ear::Left, &left}, std::pair{Ear::Right, &right}}) {
        for (int f = 0; f < kEarFrequencyCount; ++f)
            set.setThreshold(Conduction::Air, ear, f, slotText(levels->all));
        for (const auto& [hz, level] : levels->at)
            set.setThreshold(Conduction::Air, ear, frequencyIndexOfHz(hz), slotText(level));
    }
    return set;
}

// An unknown name records a test failure but still returns a default rule, so the case runs on and
// its expectations fail as well.
ShiftRule rule(const QString& name) {
    for (const auto& r : BuiltInShiftRules())
        if (r.name == name)
            return r;
    ADD_FAILURE() << "no rule " << name.toStdString();
    return {};
}

const Ear11 kFlat10{"10"};

struct Case {
    const char* what;
    QString rule;
    Ear11 left;  // current left ear against a flat 10 dB reference
    Ear11 right; // current right ear against a flat 10 dB reference
    ShiftVerdict leftVerdict;
    ShiftVerdict rightVerdict;
};

} // namespace

TEST(ThresholdShift, BuiltInRulesOnHandWorkedAudiograms) {
    using V = ShiftVerdict;
    const QString sts = kOshaStsRule, rec = kOshaRecordableRule, anz = kAsNzsRule;
    // The cases pin each bar's edge. An STS average of exactly 10 (5, 10, 15) is a shift, while
    // 29/3 ≈ 9.67 is not, so the comparison includes 10. A met criterion wins over a missing value
    // elsewhere, but a missing or no-response value with nothing met gives CannotEvaluate, never
    // NoShift.
    const Case cases[] = {
        // OSHA STS: average of 2, 3, 4 kHz.
        {"sts met in the left ear",
         sts,
         {"10", {{2000, "20"}, {3000, "20"}, {4000, "20"}}},
         kFlat10,
         V::Shift,
         V::NoShift},
        {"sts met in the right ear",
         sts,
         kFlat10,
         {"10", {{2000, "20"}, {3000, "20"}, {4000, "20"}}},
         V::NoShift,
         V::Shift},
        {"sts exactly at 10 (shifts 5, 10, 15)",
         sts,
         {"10", {{2000, "15"}, {3000, "20"}, {4000, "25"}}},
         kFlat10,
         V::Shift,
         V::NoShift},
        {"sts missed by 1 dB on average (shifts 10, 10, 9 → 29/3)",
         sts,
         {"10", {{2000, "20"}, {3000, "20"}, {4000, "19"}}},
         kFlat10,
         V::NoShift,
         V::NoShift},
        {"sts: other frequencies do not count",
         sts,
         {"40", {{2000, "10"}, {3000, "10"}, {4000, "10"}}},
         kFlat10,
         V::NoShift,
         V::NoShift},
        {"sts: a missing 3 kHz is never no shift",
         sts,
         {"10", {{3000, "-"}}},
         kFlat10,
         V::CannotEvaluate,
         V::NoShift},
        {"sts: a no response at 4 kHz is never no shift",
         sts,
         kFlat10,
         {"10", {{4000, "V"}}},
         V::NoShift,
         V::CannotEvaluate},
        // Recordable: the STS plus a current 2/3/4 kHz average of 25 dB or more.
        {"recordable: sts with a current average of 25",
         rec,
         {"10", {{2000, "20"}, {3000, "25"}, {4000, "30"}}},
         kFlat10,
         V::Shift,
         V::NoShift},
        {"recordable: sts but current average 24.7",
         rec,
         {"10", {{2000, "20"}, {3000, "25"}, {4000, "29"}}},
         kFlat10,
         V::NoShift,
         V::NoShift},
        {"recordable: a current 25 dB average in the other ear does not count",
         rec,
         {"10", {{2000, "20"}, {3000, "20"}, {4000, "20"}}},
         {"40"},
         V::NoShift,
         V::Shift},
        // AS/NZS 1269.4: any of 0.5-2 kHz by 15, or 3/4/6 kHz average by 10.
        {"as/nzs: 15 dB at 500 Hz alone",
         anz,
         {"10", {{500, "25"}}},
         kFlat10,
         V::Shift,
         V::NoShift},
        {"as/nzs: 15 dB at 1500 Hz alone, right ear",
         anz,
         kFlat10,
         {"10", {{1500, "25"}}},
         V::NoShift,
         V::Shift},
        {"as/nzs: 14 dB at 2000 Hz", anz, {"10", {{2000, "24"}}}, kFlat10, V::NoShift, V::NoShift},
        {"as/nzs: high average exactly 10",
         anz,
         {"10", {{3000, "15"}, {4000, "20"}, {6000, "25"}}},
         kFlat10,
         V::Shift,
         V::NoShift},
        {"as/nzs: high average 29/3",
         anz,
         {"10", {{3000, "15"}, {4000, "20"}, {6000, "24"}}},
         kFlat10,
         V::NoShift,
         V::NoShift},
        {"as/nzs: 750 and 8000 Hz never count",
         anz,
         {"10", {{750, "60"}, {8000, "60"}}},
         kFlat10,
         V::NoShift,
         V::NoShift},
        {"as/nzs: one frequency met despite a missing other",
         anz,
         {"10", {{500, "-"}, {1000, "30"}}},
         kFlat10,
         V::Shift,
         V::NoShift},
        {"as/nzs: a missing 1000 Hz with nothing met",
         anz,
         {"10", {{1000, "-"}}},
         kFlat10,
         V::CannotEvaluate,
         V::NoShift},
        {"as/nzs: a no response at 6000 Hz",
         anz,
         {"10", {{6000, "V"}}},
         kFlat10,
         V::CannotEvaluate,
         V::NoShift},
        {"better hearing is no shift", anz, {"0"}, {"-10"}, V::NoShift, V::NoShift},
    };
    // Every case is compared with the same flat 10 dB reference, so a current level L is a shift
    // of L − 10. For example, 20 at 2, 3 and 4 kHz is a 10 dB average shift.
    const ThresholdSet reference = audiogram(kFlat10, kFlat10);
    for (const Case& c : cases) {
        // The ages {30, 31} and the male sex only matter to a rule with age correction turned on.
        const ShiftResult r =
            EvaluateShift(reference, audiogram(c.left, c.right), {30, 31}, Sex::Male, rule(c.rule));
        // In the recordable cases, (20 + 25 + 30)/3 = 25 passes the current-level bar and (20 + 25
        // + 29)/3 ≈ 24.7 fails it. The right ear at 40 has both a 30 dB shift and a 40 dB current
        // average.
        EXPECT_EQ(r.ear(Ear::Left).verdict, c.leftVerdict) << c.what;
        EXPECT_EQ(r.ear(Ear::Right).verdict, c.rightVerdict) << c.what;
    }
}

TEST(ThresholdShift, MissingOrNoResponseInTheReferenceCannotBeEvaluated) {
    // Gaps in the reference, not the current set, block the left ear at 3000 Hz and the right ear
    // at 4000 Hz. No ages are given here.
    const ThresholdSet reference = audiogram({"10", {{3000, "-"}}}, {"10", {{4000, "V"}}});
    const ShiftResult r =
        EvaluateShift(reference, audiogram(kFlat10, kFlat10), {}, Sex::Male, rule(kOshaStsRule));
    EXPECT_EQ(r.ear(Ear::Left).verdict, ShiftVerdict::CannotEvaluate);
    // The gap records both its kind and its frequency, and ShiftGapText words each kind
    // differently.
    EXPECT_EQ(ShiftGapText(r.ear(Ear::Left).gap),
              QStringLiteral("no reference threshold at 3000 Hz"));
    EXPECT_EQ(r.ear(Ear::Right).verdict, ShiftVerdict::CannotEvaluate);
    EXPECT_EQ(ShiftGapText(r.ear(Ear::Right).gap),
              QStringLiteral("no response at 4000 Hz in the reference"));
    // With neither ear evaluable, the overall verdict is CannotEvaluate.
    EXPECT_EQ(r.overall(), ShiftVerdict::CannotEvaluate);
}

TEST(ThresholdShift, PerFrequencyShiftsAndFindingText) {
    const ShiftResult r = EvaluateShift(
        audiogram(kFlat10, kFlat10),
        audiogram({"10", {{2000, "15"}, {3000, "20"}, {4000, "31"}, {8000, "V"}}}, kFlat10), {},
        Sex::Male, rule(kOshaStsRule));
    const EarShift& left = r.ear(Ear::Left);
    // Each shift is current minus reference: 15 − 10 = 5 at 2000 Hz and 31 − 10 = 21 at 4000 Hz.
    EXPECT_EQ(left.shiftDb[F2000], 5);
    EXPECT_EQ(left.shiftDb[F4000], 21);
    // A zero shift at 125 Hz still counts as a value. The no response at 8000 Hz leaves that
    // frequency without one.
    EXPECT_TRUE(left.hasShift[F125]);
    EXPECT_FALSE(left.hasShift[F8000]);
    // The STS finding is the 2/3/4 kHz average, (5 + 10 + 21)/3 = 12, written with a sign.
    EXPECT_EQ(ShiftFindingText(rule(kOshaStsRule), left),
              QStringLiteral("2/3/4 kHz average +12 dB"));
    EXPECT_EQ(r.overall(), ShiftVerdict::Shift);

    const ShiftResult any = EvaluateShift(audiogram(kFlat10, kFlat10),
                                          audiogram({"10", {{1000, "30"}, {500, "25"}}}, kFlat10),
                                          {}, Sex::Male, rule(kAsNzsRule));
    // Both 500 Hz (+15) and 1000 Hz (+20) meet the 15 dB bar. The finding reports the +20 at 1000
    // Hz.
    EXPECT_EQ(ShiftFindingText(rule(kAsNzsRule), any.ear(Ear::Left)),
              QStringLiteral("+20 dB at 1000 Hz"));
}

// Appendix F's example: a 32-year-old man, right ear, baseline at 27.
TEST(ThresholdShift, AppendixFWorkedExample) {
    // The right ear has no result except at the listed frequencies. STS reads only 2, 3 and 4 kHz,
    // so the gaps elsewhere do not block it.
    const ThresholdSet baseline = audiogram(
        kFlat10, {"-", {{1000, "0"}, {2000, "0"}, {3000, "0"}, {4000, "5"}, {6000, "5"}}});
    const ThresholdSet latest = audiogram(
        kFlat10, {"-", {{1000, "5"}, {2000, "10"}, {3000, "10"}, {4000, "25"}, {6000, "20"}}});
    ShiftRule sts = rule(kOshaStsRule);

    // Plain STS has no age correction, so ageCorrected stays false.
    const ShiftResult plain = EvaluateShift(baseline, latest, {27, 32}, Sex::Male, sts);
    const EarShift& right = plain.ear(Ear::Right);
    EXPECT_EQ(right.shiftDb[F4000], 20);                    // the 20 dB shift at 4000 Hz
    EXPECT_NEAR(right.criteria[0].valueDb, 40.0 / 3, 1e-9); // shifts of 10, 10 and 20
    EXPECT_EQ(right.verdict, ShiftVerdict::Shift);
    EXPECT_FALSE(plain.ageCorrected);

    sts.ageCorrection = true;
    const ShiftResult corrected = EvaluateShift(baseline, latest, {27, 32}, Sex::Male, sts);
    const EarShift& adjusted = corrected.ear(Ear::Right);
    EXPECT_TRUE(corrected.ageCorrected);
    // Corrections (age 32 minus age 27) of 1, 1 and 3 dB at 2, 3 and 4 kHz.
    EXPECT_EQ(adjusted.ageCorrectionDb[F2000], 1);
    EXPECT_EQ(adjusted.ageCorrectionDb[F3000], 1);
    EXPECT_EQ(adjusted.ageCorrectionDb[F4000], 3);
    // Each corrected shift is the raw shift less its allowance: 10 − 1 = 9, 10 − 1 = 9 and 20 − 3
    // = 17.
    EXPECT_EQ(adjusted.shiftDb[F2000], 9);
    EXPECT_EQ(adjusted.shiftDb[F3000], 9);
    EXPECT_EQ(adjusted.shiftDb[F4000], 17);
    // (9 + 9 + 17)/3 = 35/3 ≈ 11.67, which is still at least 10, so the verdict stays Shift.
    EXPECT_NEAR(adjusted.criteria[0].valueDb, 11.7, 0.05);
    EXPECT_EQ(adjusted.verdict, ShiftVerdict::Shift);
    EXPECT_EQ(ShiftFindingText(sts, adjusted), QStringLiteral("2/3/4 kHz average +11.7 dB"));
}

TEST(ThresholdShift, AgeCorrectionCanUndoAShiftAndNeedsSexAndAges) {
    ShiftRule sts = rule(kOshaStsRule);
    sts.ageCorrection = true;
    // A man from 20 to 60 gains 10, 19 and 28 dB of allowance at 2, 3 and 4 kHz.
    const ThresholdSet reference = audiogram(kFlat10, kFlat10);
    const ThresholdSet current =
        audiogram({"10", {{2000, "25"}, {3000, "30"}, {4000, "40"}}}, kFlat10);
    // Raw shifts of 15, 20 and 30 less allowances of 10, 19 and 28 leave 5, 1 and 2. Their
    // average, about 2.7, is no shift.
    EXPECT_EQ(EvaluateShift(reference, current, {20, 60}, Sex::Male, sts).ear(Ear::Left).verdict,
              ShiftVerdict::NoShift);
    // One year of ageing allows too little to undo the raw average of (15 + 20 + 30)/3 ≈ 21.7.
    EXPECT_EQ(EvaluateShift(reference, current, {20, 21}, Sex::Male, sts).ear(Ear::Left).verdict,
              ShiftVerdict::Shift);

    // With no sex there is no table. The result is flagged, and the verdict is taken from the
    // uncorrected shifts.
    const ShiftResult unknownSex = EvaluateShift(reference, current, {20, 60}, Sex::Unknown, sts);
    EXPECT_TRUE(unknownSex.ageCorrectionUnavailable);
    EXPECT_EQ(unknownSex.ear(Ear::Left).verdict, ShiftVerdict::Shift);
    // An age of 0 also counts as not given, so correction is again unavailable.
    EXPECT_TRUE(
        EvaluateShift(reference, current, {0, 60}, Sex::Male, sts).ageCorrectionUnavailable);

    // The recordable rule's current level is measured from audiometric zero, never corrected.
    ShiftRule recordable = rule(kOshaRecordableRule);
    EXPECT_FALSE(recordable.ageCorrection);
}

TEST(ThresholdShift, AgeCorrectionTablesAtTheirEdges) {
    struct Row {
        Sex sex;
        int age;
        int hz;
        int db;
    };
    const Row rows[] = {
        {Sex::Male, 15, 1000, 5},    {Sex::Male, 20, 6000, 8},   {Sex::Male, 27, 4000, 7},
        {Sex::Male, 32, 4000, 10},   {Sex::Male, 60, 4000, 33},  {Sex::Male, 75, 6000, 38},
        {Sex::Female, 20, 1000, 7},  {Sex::Female, 40, 3000, 8}, {Sex::Female, 60, 4000, 17},
        {Sex::Female, 99, 6000, 22},
    };
    // These rows probe both tables near their ends. The male 27 and 32 rows at 4000 Hz give the 3
    // dB difference used in the Appendix F test.
    for (const Row& r : rows)
        EXPECT_EQ(AgeCorrectionDb(r.sex, r.age, r.hz), r.db) << r.age << " " << r.hz;
    // 500 Hz has no allowance, and neither does an unknown sex.
    EXPECT_FALSE(AgeCorrectionDb(Sex::Male, 40, 500));
    EXPECT_FALSE(AgeCorrectionDb(Sex::Unknown, 40, 2000));
}

TEST(ThresholdShift, RuleLimitsToOneEar) {
    ShiftRule leftOnly = rule(kAsNzsRule);
    // Limited to the left ear, the rule reports NotApplied for the right ear even though its 30 dB
    // shift would qualify.
    leftOnly.ears = ShiftEars::Left;
    const ShiftResult r = EvaluateShift(audiogram(kFlat10, kFlat10), audiogram({"40"}, {"40"}), {},
                                        Sex::Female, leftOnly);
    EXPECT_EQ(r.ear(Ear::Left).verdict, ShiftVerdict::Shift);
    EXPECT_EQ(r.ear(Ear::Right).verdict, ShiftVerdict::NotApplied);
}

TEST(ThresholdShift, CriteriaTextRoundTripsAndRejectsFaults) {
    for (const ShiftRule& builtIn : BuiltInShiftRules()) {
        ShiftRule copy = builtIn;
        // Clearing both the criteria and the current level before parsing proves that the text
        // alone restores them.
        copy.criteria.clear();
        copy.currentLevel.reset();
        ASSERT_TRUE(ParseShiftCriteria(ShiftCriteriaText(builtIn), copy))
            << ShiftCriteriaText(builtIn).toStdString();
        EXPECT_EQ(copy, builtIn);
    }
    // The text syntax: a keyword, a dB bar, "at" and frequencies in Hz, with criteria separated by
    // semicolons.
    EXPECT_EQ(ShiftCriteriaText(rule(kAsNzsRule)),
              QStringLiteral("any 15 at 500 1000 1500 2000; average 10 at 3000 4000 6000"));

    struct Bad {
        const char* text;
        const char* message;
    };
    // Each faulty text must be refused, and the error must contain the listed phrase: no
    // criterion, a frequency outside the table, an unknown keyword, a frequency named twice, more
    // than one current level, or a current level with no shift criterion.
    const Bad bad[] = {
        {"", "has no shift criterion"},
        {"average 10 at 2000 3500", "3500 Hz is not a frequency"},
        {"most 10 at 2000", "is not a criterion"},
        {"average 10 at 2000 2000", "named twice"},
        {"any 10 at 2000; current 25 at 2000; current 20 at 4000", "Only one"},
        {"current 25 at 2000", "has no shift criterion"},
    };
    for (const Bad& b : bad) {
        // Each refused parse starts from a fresh AS/NZS rule, which must come back unchanged.
        ShiftRule r = rule(kAsNzsRule);
        QString error;
        EXPECT_FALSE(ParseShiftCriteria(QString::fromLatin1(b.text), r, &error)) << b.text;
        EXPECT_TRUE(error.contains(QString::fromLatin1(b.message))) << error.toStdString();
        EXPECT_EQ(r, rule(kAsNzsRule)) << "a refused text leaves the rule as it was";
    }
}

TEST(ThresholdShift, SignedDbText) {
    // Values are shown to at most one decimal with a trailing ".0" dropped. Positive values get a
    // plus sign, and zero gets no sign.
    EXPECT_EQ(SignedDbText(12), QStringLiteral("+12"));
    EXPECT_EQ(SignedDbText(35.0 / 3), QStringLiteral("+11.7"));
    EXPECT_EQ(SignedDbText(-5), QStringLiteral("-5"));
    EXPECT_EQ(SignedDbText(0), QStringLiteral("0"));
}

// The texts are made in a fixed buffer: signs, tenths and fractions of a kHz as reports show them.
TEST(ThresholdShift, TextsMadeInABuffer) {
    // Rounding comes before the sign is chosen: -0.04 rounds to "0" with no minus, 0.05 gives
    // "+0.1", 11.66 gives "+11.7" and 99.96 gives "+100".
    const std::pair<double, const char*> db[] = {
        {12, "+12"}, {-5, "-5"},   {11.66, "+11.7"}, {-2.5, "-2.5"},
        {0, "0"},    {-0.04, "0"}, {0.05, "+0.1"},   {99.96, "+100"},
    };
    for (const auto& [value, text] : db)
        EXPECT_EQ(SignedDbText(value), QString::fromLatin1(text)) << value;

    // Each frequency is divided by 1000 and written without trailing zeros, joined by slashes: 500
    // becomes 0.5 and 1250 becomes 1.25.
    const std::pair<std::vector<int>, const char*> khz[] = {
        {{2000, 3000, 4000}, "2/3/4 kHz"},
        {{500, 1500}, "0.5/1.5 kHz"},
        {{1250, 8000}, "1.25/8 kHz"},
    };
    for (const auto& [hz, text] : khz) {
        ShiftText made;
        made.addKhzList(hz);
        EXPECT_EQ(made.toString(), QString::fromLatin1(text));
    }

    // A gap in the reference is worded by its kind, a no response or a missing threshold, with its
    // frequency in Hz.
    ShiftGap gap{ShiftGap::Kind::NoResponseReference, 4000};
    EXPECT_EQ(ShiftGapText(gap), QStringLiteral("no response at 4000 Hz in the reference"));
    gap.kind = ShiftGap::Kind::MissingReference;
    EXPECT_EQ(ShiftGapText(gap), QStringLiteral("no reference threshold at 4000 Hz"));
}
