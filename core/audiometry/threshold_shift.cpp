/*
 * Decides whether a client's hearing has shifted between a reference audiogram and a current one
 * under configurable rules, and renders the findings as text. Slot texts become per-ear levels,
 * and EvaluateShift subtracts reference from current after an optional age correction. It then
 * judges each of the rule's criteria per ear and lets a current-level condition veto a shift.
 * Rules are either built in or read from a clause text by ParseShiftCriteria, which
 * ShiftCriteriaText writes back; ShiftRuleProblem checks both. ShiftText builds finding texts in a
 * fixed-size buffer.
 */
#include "core/audiometry/threshold_shift.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zentora {

namespace {

// Appendix F of 29 CFR 1910.95, Tables F-1 (males) and F-2 (females): ages 20 (and under) to 60
// (and over), each row 1000, 2000, 3000, 4000 and 6000 Hz.
constexpr int kFirstTableAge = 20;
constexpr int kLastTableAge = 60;
// These are the table columns, in this order; tableColumn maps a frequency to its column, and
// frequencies not listed get no correction.
constexpr std::array<int, 5> kTableHz{1000, 2000, 3000, 4000, 6000};
using AgeRow = std::array<std::int8_t, 5>;

// Row r holds age 20 + r, so the 41 rows cover ages 20 to 60; AgeCorrectionDb clamps ages outside
// that range onto the first or last row.
constexpr std::array<AgeRow, 41> kMaleCorrections{{
    {5, 3, 4, 5, 8},      {5, 3, 4, 5, 8},      {5, 3, 4, 5, 8},      {5, 3, 4, 6, 9},
    {5, 3, 5, 6, 9},      {5, 3, 5, 7, 10},     {5, 4, 5, 7, 10},     {5, 4, 6, 7, 11},
    {6, 4, 6, 8, 11},     {6, 4, 6, 8, 12},     {6, 4, 6, 9, 12},     {6, 4, 7, 9, 13},
    {6, 5, 7, 10, 14},    {6, 5, 7, 10, 14},    {6, 5, 8, 11, 15},    {7, 5, 8, 11, 15},
    {7, 5, 9, 12, 16},    {7, 6, 9, 12, 17},    {7, 6, 9, 13, 17},    {7, 6, 10, 14, 18},
    {7, 6, 10, 14, 19},   {7, 6, 10, 14, 20},   {8, 7, 11, 16, 20},   {8, 7, 12, 16, 21},
    {8, 7, 12, 17, 22},   {8, 7, 13, 18, 23},   {8, 8, 13, 19, 24},   {8, 8, 14, 19, 24},
    {9, 8, 14, 20, 25},   {9, 9, 15, 21, 26},   {9, 9, 16, 22, 27},   {9, 9, 16, 23, 28},
    {9, 10, 17, 24, 29},  {9, 10, 18, 25, 30},  {10, 10, 18, 26, 31}, {10, 11, 19, 27, 32},
    {10, 11, 20, 28, 34}, {10, 11, 21, 29, 35}, {10, 12, 22, 31, 36}, {11, 12, 22, 32, 37},
    {11, 13, 23, 33, 38},
}};

constexpr std::array<AgeRow, 41> kFemaleCorrections{{
    {7, 4, 3, 3, 6},      {7, 4, 4, 3, 6},      {7, 4, 4, 4, 6},      {7, 5, 4, 4, 7},
    {7, 5, 4, 4, 7},      {8, 5, 4, 4, 7},      {8, 5, 5, 4, 8},      {8, 5, 5, 5, 8},
    {8, 5, 5, 5, 8},      {8, 5, 5, 5, 9},      {8, 6, 5, 5, 9},      {8, 6, 6, 5, 9},
    {9, 6, 6, 6, 10},     {9, 6, 6, 6, 10},     {9, 6, 6, 6, 10},     {9, 6, 7, 7, 11},
    {9, 7, 7, 7, 11},     {9, 7, 7, 7, 12},     {10, 7, 7, 7, 12},    {10, 7, 8, 8, 12},
    {10, 7, 8, 8, 13},    {10, 8, 8, 8, 13},    {10, 8, 9, 9, 13},    {11, 8, 9, 9, 14},
    {11, 8, 9, 9, 14},    {11, 8, 10, 10, 15},  {11, 9, 10, 10, 15},  {11, 9, 10, 11, 16},
    {12, 9, 11, 11, 16},  {12, 9, 11, 11, 16},  {12, 10, 11, 12, 17}, {12, 10, 12, 12, 17},
    {12, 10, 12, 13, 18}, {13, 10, 13, 13, 18}, {13, 11, 13, 14, 19}, {13, 11, 14, 14, 19},
    {13, 11, 14, 15, 20}, {13, 11, 15, 15, 20}, {14, 12, 15, 16, 21}, {14, 12, 16, 16, 21},
    {14, 12, 16, 17, 22},
}};

int tableColumn(int frequencyHz) {
    const auto it = std::find(kTableHz.begin(), kTableHz.end(), frequencyHz);
    return it == kTableHz.end() ? -1 : int(it - kTableHz.begin());
}

QString hzList(const std::vector<int>& hz) {
    QStringList parts;
    for (int f : hz)
        parts << QString::number(f);
    return parts.join(u' ');
}

// One slot text as stored: "---" or blank is missing, a "V" a no response.
void readSlot(QStringView text, EarLevels::State& state, std::int16_t& db) {
    // This is the same test isNoResult applies, so a slot read as missing here agrees with the
    // stored-text check.
    if (text.size() < 3 || text.trimmed().isEmpty() || text == kNoResult) {
        state = EarLevels::State::Missing;
        return;
    }
    if (text.contains(u'V')) {
        state = EarLevels::State::NoResponse;
        return;
    }
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text that is neither blank nor a whole number, such as "1x5", also counts as missing, with
    // db set to 0.
    state = ok ? EarLevels::State::Measured : EarLevels::State::Missing;
    db = static_cast<std::int16_t>(ok ? value : 0);
}

// Explains why frequency f has no shift, in priority order: a missing reference, then a missing
// current, then a no response on either side. A default ShiftGap comes back when both sides are
// measured.
ShiftGap gapAt(const EarLevels& reference, const EarLevels& current, int f) {
    using S = EarLevels::State;
    const int hz = kFrequencyHz[f];
    if (reference.state[f] == S::Missing)
        return {ShiftGap::Kind::MissingReference, hz};
    if (current.state[f] == S::Missing)
        return {ShiftGap::Kind::MissingCurrent, hz};
    if (reference.state[f] == S::NoResponse)
        return {ShiftGap::Kind::NoResponseReference, hz};
    if (current.state[f] == S::NoResponse)
        return {ShiftGap::Kind::NoResponseCurrent, hz};
    return {};
}

// Judges one criterion for one ear from the shifts evaluateEar has already computed; reference and
// current are only consulted to explain a gap.
CriterionOutcome judge(const ShiftCriterion& criterion, const EarShift& ear,
                       const EarLevels& reference, const EarLevels& current) {
    CriterionOutcome out;
    if (criterion.kind == ShiftCriterion::Kind::Average) {
        // An Average criterion needs every named frequency; the first one without a shift makes
        // the criterion CannotEvaluate and names that gap.
        int sum = 0;
        for (int hz : criterion.frequenciesHz) {
            const int f = frequencyIndexOfHz(hz);
            if (!ear.hasShift[f]) {
                out.verdict = ShiftVerdict::CannotEvaluate;
                out.gap = gapAt(reference, current, f);
                return out;
            }
            sum += ear.shiftDb[f];
        }
        const int n = int(criterion.frequenciesHz.size());
        out.hasValue = true;
        // valueDb keeps the exact mean for the text; for example, shifts 10, 9 and 11 give a sum
        // of 30, which reaches 10 * 3, so the result is Shift with a value of 10.
        out.valueDb = double(sum) / n;
        // Whole numbers compared, so 29/3 never rounds up to 10.
        out.verdict = sum >= criterion.limitDb * n ? ShiftVerdict::Shift : ShiftVerdict::NoShift;
        return out;
    }
    // AnyFrequency takes the largest shift among the frequencies that have one and records only
    // the first gap, so a gap does not hide a shift found at another frequency.
    bool gap = false;
    for (int hz : criterion.frequenciesHz) {
        const int f = frequencyIndexOfHz(hz);
        if (!ear.hasShift[f]) {
            if (!gap)
                out.gap = gapAt(reference, current, f);
            gap = true;
            continue;
        }
        if (!out.hasValue || ear.shiftDb[f] > out.valueDb) {
            out.valueDb = ear.shiftDb[f];
            out.frequencyHz = hz;
            out.hasValue = true;
        }
    }
    // A met limit gives Shift even with gaps; otherwise any gap gives CannotEvaluate, because the
    // missing frequency might have met the limit. For example, a limit of 15 with shifts of 12 at
    // 500 and 18 at 1000 gives Shift, valued 18 at 1000 Hz.
    if (out.hasValue && out.valueDb >= criterion.limitDb)
        out.verdict = ShiftVerdict::Shift;
    else
        out.verdict = gap ? ShiftVerdict::CannotEvaluate : ShiftVerdict::NoShift;
    // The gap is cleared unless it decided the verdict, so a finding text only explains a
    // CannotEvaluate.
    if (out.verdict != ShiftVerdict::CannotEvaluate)
        out.gap = {};
    return out;
}

// Looks at current thresholds alone, not shifts: every named frequency must be Measured, and the
// whole-number sum must reach limit times count. For example, 20, 25 and 30 sum to 75, which is at
// least 25 * 3.
void judgeCurrentLevel(const CurrentLevelCondition& condition, const EarLevels& current,
                       EarShift& ear) {
    int sum = 0;
    for (int hz : condition.frequenciesHz) {
        const int f = frequencyIndexOfHz(hz);
        if (current.state[f] != EarLevels::State::Measured) {
            ear.currentLevelVerdict = ShiftVerdict::CannotEvaluate;
            ear.gap = {current.state[f] == EarLevels::State::Missing
                           ? ShiftGap::Kind::MissingCurrent
                           : ShiftGap::Kind::NoResponseCurrent,
                       hz};
            return;
        }
        sum += current.db[f];
    }
    const int n = int(condition.frequenciesHz.size());
    ear.currentLevelDb = double(sum) / n;
    ear.currentLevelVerdict =
        sum >= condition.limitDb * n ? ShiftVerdict::Shift : ShiftVerdict::NoShift;
}

bool earInRule(const ShiftRule& rule, Ear ear) {
    // Both admits either ear; any other value admits the left ear only for Left, and the right ear
    // only for a value other than Left.
    return rule.ears == ShiftEars::Both || (rule.ears == ShiftEars::Left) == (ear == Ear::Left);
}

EarShift evaluateEar(const EarLevels& reference, const EarLevels& current, const ShiftRule& rule,
                     const std::array<std::int8_t, kEarFrequencyCount>& ageCorrection) {
    EarShift ear;
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        ear.ageCorrectionDb[f] = ageCorrection[f];
        // Shift is current minus age correction minus reference, computed only where both tests
        // are Measured; for example, reference 10, current 30 and correction 6 give 14.
        if (reference.state[f] == EarLevels::State::Measured &&
            current.state[f] == EarLevels::State::Measured) {
            ear.shiftDb[f] =
                static_cast<std::int16_t>(current.db[f] - ageCorrection[f] - reference.db[f]);
            ear.hasShift[f] = true;
        }
    }
    // Evaluation stops after kMaxShiftCriteria criteria; ShiftRuleProblem rejects rules that have
    // more.
    ear.criterionCount = std::min<int>(int(rule.criteria.size()), kMaxShiftCriteria);
    int firstMet = -1;
    int firstGap = -1;
    for (int i = 0; i < ear.criterionCount; ++i) {
        ear.criteria[i] = judge(rule.criteria[i], ear, reference, current);
        if (ear.criteria[i].verdict == ShiftVerdict::Shift && firstMet < 0)
            firstMet = i;
        if (ear.criteria[i].verdict == ShiftVerdict::CannotEvaluate && firstGap < 0)
            firstGap = i;
    }
    // A Shift from any criterion beats a gap in another, and the first met criterion decides. Only
    // then does a current-level condition get a say: when the current level does not also reach
    // its limit, the ear's verdict becomes NoShift or CannotEvaluate.
    if (firstMet >= 0) {
        ear.decidingCriterion = firstMet;
        ear.verdict = ShiftVerdict::Shift;
        if (rule.currentLevel) {
            judgeCurrentLevel(*rule.currentLevel, current, ear);
            if (ear.currentLevelVerdict != ShiftVerdict::Shift)
                ear.verdict = ear.currentLevelVerdict;
        }
        return ear;
    }
    // With no criterion met, the first CannotEvaluate criterion decides, and its gap becomes the
    // ear's gap.
    if (firstGap >= 0) {
        ear.decidingCriterion = firstGap;
        ear.verdict = ShiftVerdict::CannotEvaluate;
        ear.gap = ear.criteria[firstGap].gap;
        return ear;
    }
    ear.verdict = ShiftVerdict::NoShift;
    return ear;
}

std::array<std::int8_t, kEarFrequencyCount> ageCorrections(const ShiftAges& ages, Sex sex) {
    std::array<std::int8_t, kEarFrequencyCount> out{};
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        // Each frequency gets the table value at the current age minus the value at the reference
        // age. Frequencies the table lacks, such as 500 or 8000 Hz, get nullopt and stay at 0.
        const auto now = AgeCorrectionDb(sex, ages.current, kFrequencyHz[f]);
        const auto then = AgeCorrectionDb(sex, ages.reference, kFrequencyHz[f]);
        if (now && then)
            out[f] = static_cast<std::int8_t>(*now - *then);
    }
    return out;
}

bool ageCorrectionPossible(const ShiftAges& ages, Sex sex) {
    // An unknown sex or an age of 0 or less makes correction impossible; EvaluateShift then sets
    // ageCorrectionUnavailable instead of correcting.
    return sex != Sex::Unknown && ages.reference > 0 && ages.current > 0;
}

} // namespace

// ---- rules

std::vector<ShiftRule> BuiltInShiftRules() {
    using K = ShiftCriterion::Kind;
    ShiftRule sts;
    sts.name = kOshaStsRule;
    sts.caption = QStringLiteral("US OSHA standard threshold shift");
    sts.description = QStringLiteral(
        "Average shift of 10 dB or more at 2000, 3000 and 4000 Hz in either ear "
        "(29 CFR 1910.95(g)(10)); may be corrected for age by Appendix F, Tables F-1 and F-2.");
    sts.criteria = {{K::Average, {2000, 3000, 4000}, 10}};
    sts.builtIn = true;

    ShiftRule recordable;
    recordable.name = kOshaRecordableRule;
    recordable.caption = QStringLiteral("US OSHA recordable hearing loss");
    recordable.description = QStringLiteral(
        "A standard threshold shift, not corrected for age, in an ear whose current average at "
        "2000, 3000 and 4000 Hz is also 25 dB or more (29 CFR 1904.10).");
    recordable.criteria = sts.criteria;
    // The recordable rule reuses the same average criterion and adds a current-level veto, so a
    // shift counts only when the current average also reaches 25 dB.
    recordable.currentLevel = CurrentLevelCondition{{2000, 3000, 4000}, 25};
    recordable.builtIn = true;

    ShiftRule asnzs;
    asnzs.name = kAsNzsRule;
    asnzs.caption = QStringLiteral("AS/NZS 1269.4 monitoring criteria");
    asnzs.description = QStringLiteral(
        "A shift of 15 dB or more at any of 500, 1000, 1500 and 2000 Hz, or an average shift of "
        "10 dB or more over 3000, 4000 and 6000 Hz (AS/NZS 1269.4).");
    asnzs.criteria = {{K::AnyFrequency, {500, 1000, 1500, 2000}, 15},
                      {K::Average, {3000, 4000, 6000}, 10}};
    // Of the three rules, only this one sets inUse here.
    asnzs.inUse = true;
    asnzs.builtIn = true;
    return {sts, recordable, asnzs};
}

// Writes the clause syntax that ParseShiftCriteria reads, e.g. "average 10 at 2000 3000 4000;
// current 25 at 2000 3000 4000", so a rule can round-trip through text.
QString ShiftCriteriaText(const ShiftRule& rule) {
    QStringList parts;
    for (const auto& c : rule.criteria)
        parts << QStringLiteral("%1 %2 at %3")
                     .arg(c.kind == ShiftCriterion::Kind::Average ? QStringLiteral("average")
                                                                  : QStringLiteral("any"))
                     .arg(c.limitDb)
                     .arg(hzList(c.frequenciesHz));
    if (rule.currentLevel)
        parts << QStringLiteral("current %1 at %2")
                     .arg(rule.currentLevel->limitDb)
                     .arg(hzList(rule.currentLevel->frequenciesHz));
    return parts.join(QStringLiteral("; "));
}

bool ParseShiftCriteria(const QString& text, ShiftRule& rule, QString* error) {
    // Each clause is a keyword, a signed whole limit and a list of frequencies separated by spaces
    // or commas. Matching ignores case, and the pattern is static so it is compiled once.
    static const QRegularExpression clause(
        QStringLiteral("^\\s*(any|average|current)\\s+(-?\\d+)\\s+at\\s+([\\d\\s,]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Parsing works on a copy, and rule is assigned only after ShiftRuleProblem accepts it, so a
    // failure leaves the caller's rule untouched; fields other than criteria and currentLevel
    // carry over.
    ShiftRule parsed = rule;
    parsed.criteria.clear();
    parsed.currentLevel.reset();
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        // A part of only blanks, as in "a; ; b", is skipped rather than rejected.
        if (part.trimmed().isEmpty())
            continue;
        const auto m = clause.match(part);
        if (!m.hasMatch())
            return fail(QStringLiteral("\"%1\" is not a criterion: write it as \"any 15 at 500 "
                                       "1000\", \"average 10 at 2000 3000 4000\" or \"current 25 "
                                       "at 2000 3000 4000\".")
                            .arg(part.trimmed()));
        std::vector<int> hz;
        for (const QString& f : m.captured(3).split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                                    Qt::SkipEmptyParts)) {
            // The pattern admits only digits here, so no sign reaches toInt. A frequency outside
            // the audiogram, such as 5000, and a repeated frequency are both rejected.
            const int value = f.toInt();
            if (frequencyIndexOfHz(value) < 0)
                return fail(QStringLiteral("%1 Hz is not a frequency of the audiogram.").arg(f));
            if (std::find(hz.begin(), hz.end(), value) != hz.end())
                return fail(
                    QStringLiteral("%1 Hz is named twice in \"%2\".").arg(f, part.trimmed()));
            hz.push_back(value);
        }
        const QString word = m.captured(1).toLower();
        const int limit = m.captured(2).toInt();
        // A second current clause fails, while any number of any and average clauses are collected
        // in order; their count is checked later by ShiftRuleProblem.
        if (word == u"current") {
            if (parsed.currentLevel)
                return fail(QStringLiteral("Only one \"current\" condition is allowed."));
            parsed.currentLevel = CurrentLevelCondition{hz, limit};
        } else {
            parsed.criteria.push_back({word == u"any" ? ShiftCriterion::Kind::AnyFrequency
                                                      : ShiftCriterion::Kind::Average,
                                       hz, limit});
        }
    }
    if (const QString problem = ShiftRuleProblem(parsed); !problem.isEmpty())
        return fail(problem);
    rule = parsed;
    return true;
}

// Returns the first problem found as a message, or an empty QString for a usable rule. Checks run
// in order: name, criteria count, each criterion's frequencies, then the current-level condition.
QString ShiftRuleProblem(const ShiftRule& rule) {
    if (rule.name.trimmed().isEmpty())
        return QStringLiteral("The rule has no name.");
    if (rule.name.size() > kShiftRuleNameLength)
        return QStringLiteral("The rule's name is longer than %1 characters.")
            .arg(kShiftRuleNameLength);
    if (rule.criteria.empty())
        return QStringLiteral("The rule %1 has no shift criterion.").arg(rule.name);
    if (rule.criteria.size() > std::size_t(kMaxShiftCriteria))
        return QStringLiteral("The rule %1 has more than %2 criteria.")
            .arg(rule.name)
            .arg(kMaxShiftCriteria);
    for (const auto& c : rule.criteria) {
        if (c.frequenciesHz.empty())
            return QStringLiteral("A criterion of %1 names no frequency.").arg(rule.name);
        for (int hz : c.frequenciesHz)
            if (frequencyIndexOfHz(hz) < 0)
                return QStringLiteral("%1 Hz is not a frequency of the audiogram.").arg(hz);
    }
    if (rule.currentLevel) {
        if (rule.currentLevel->frequenciesHz.empty())
            return QStringLiteral("The current-level condition of %1 names no frequency.")
                .arg(rule.name);
        for (int hz : rule.currentLevel->frequenciesHz)
            if (frequencyIndexOfHz(hz) < 0)
                return QStringLiteral("%1 Hz is not a frequency of the audiogram.").arg(hz);
    }
    return {};
}

// ---- age correction

Sex SexFromCode(const QString& code) {
    // Only M and F are recognized, in either case and with surrounding blanks; anything else, an
    // empty code included, is Unknown.
    const QString c = code.trimmed().toUpper();
    if (c == u"M")
        return Sex::Male;
    if (c == u"F")
        return Sex::Female;
    return Sex::Unknown;
}

std::optional<int> AgeCorrectionDb(Sex sex, int age, int frequencyHz) {
    const int column = tableColumn(frequencyHz);
    if (column < 0 || sex == Sex::Unknown)
        return std::nullopt;
    // Ages are clamped, so 17 reads row 0 (age 20) and 72 reads row 40 (age 60).
    const int row = std::clamp(age, kFirstTableAge, kLastTableAge) - kFirstTableAge;
    const auto& table = sex == Sex::Male ? kMaleCorrections : kFemaleCorrections;
    return table[std::size_t(row)][std::size_t(column)];
}

// ---- evaluation

bool EarLevels::anyMeasured() const {
    return std::any_of(state.begin(), state.end(), [](State s) { return s == State::Measured; });
}

AirLevels AirLevelsOf(const ThresholdSet& set) {
    AirLevels levels;
    // Slot i feeds ear earOfSlot(i) at frequency i mod 11; for example, slot 13 is the right ear
    // at 500 Hz.
    for (int i = 0; i < kSlotCount; ++i)
        readSlot(set.air[i],
                 levels.ears[earOfSlot(i) == Ear::Left ? 0 : 1].state[frequencyOfSlot(i)],
                 levels.ears[earOfSlot(i) == Ear::Left ? 0 : 1].db[frequencyOfSlot(i)]);
    return levels;
}

AirLevels AirLevelsOfField(const QString& airField) {
    AirLevels levels;
    const QStringView field(airField);
    for (int i = 0; i < kSlotCount; ++i) {
        EarLevels& ear = levels.ears[earOfSlot(i) == Ear::Left ? 0 : 1];
        // Slot i is characters 3i to 3i+2 of the field. In a field shorter than 66 characters,
        // slots past the end get an empty view and a partial last slot gets a short one; both read
        // as Missing.
        readSlot(3 * i < field.size() ? field.mid(3 * i, 3) : QStringView(),
                 ear.state[frequencyOfSlot(i)], ear.db[frequencyOfSlot(i)]);
    }
    return levels;
}

ShiftVerdict CombinedVerdict(ShiftVerdict left, ShiftVerdict right) {
    // Verdicts rank Shift over CannotEvaluate over NoShift, with NotApplied only when neither ear
    // has any of those; for example, Shift and CannotEvaluate combine to Shift.
    for (ShiftVerdict wanted :
         {ShiftVerdict::Shift, ShiftVerdict::CannotEvaluate, ShiftVerdict::NoShift})
        if (left == wanted || right == wanted)
            return wanted;
    return ShiftVerdict::NotApplied;
}

ShiftVerdict ShiftResult::overall() const {
    return CombinedVerdict(ears[0].verdict, ears[1].verdict);
}

ShiftResult EvaluateShift(const std::array<const EarLevels*, 2>& referenceEars,
                          const AirLevels& current, const std::array<ShiftAges, 2>& ages, Sex sex,
                          const ShiftRule& rule) {
    ShiftResult result;
    for (Ear e : {Ear::Left, Ear::Right}) {
        const int i = static_cast<int>(e);
        // An ear outside the rule, or one without a reference, keeps a default-constructed
        // EarShift, so callers may pass a null reference for one ear.
        if (!earInRule(rule, e) || !referenceEars[i])
            continue;
        std::array<std::int8_t, kEarFrequencyCount> correction{};
        // When age correction is asked for but impossible for this ear, the ear is judged
        // uncorrected and the result says so. Both flags can end up set when the two ears have
        // different ages.
        if (rule.ageCorrection) {
            if (ageCorrectionPossible(ages[i], sex)) {
                correction = ageCorrections(ages[i], sex);
                result.ageCorrected = true;
            } else {
                result.ageCorrectionUnavailable = true;
            }
        }
        result.ears[i] = evaluateEar(*referenceEars[i], current.ears[i], rule, correction);
    }
    return result;
}

ShiftResult EvaluateShift(const AirLevels& reference, const AirLevels& current,
                          const ShiftAges& ages, Sex sex, const ShiftRule& rule) {
    return EvaluateShift({&reference.ears[0], &reference.ears[1]}, current, {ages, ages}, sex,
                         rule);
}

ShiftResult EvaluateShift(const ThresholdSet& reference, const ThresholdSet& current,
                          const ShiftAges& ages, Sex sex, const ShiftRule& rule) {
    return EvaluateShift(AirLevelsOf(reference), AirLevelsOf(current), ages, sex, rule);
}

// ---- texts of a finding, made in a fixed buffer (the whole-register pass makes millions)

void ShiftText::add(std::string_view text) {
    // Text beyond the buffer's capacity is dropped silently, so once the buffer is full every
    // later add writes nothing.
    const std::size_t n = std::min(text.size(), sizeof data_ - size_);
    std::copy_n(text.data(), n, data_ + size_);
    size_ += n;
}

void ShiftText::addInt(long long value) {
    char digits[24];
    std::size_t n = 0;
    const bool negative = value < 0;
    // Negation is done in unsigned arithmetic, so the most negative long long still yields its
    // magnitude.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
        // Digits come out least significant first and are emitted in reverse below.
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        add("-");
    while (n > 0)
        add(std::string_view(&digits[--n], 1));
}

// Signed whole or one-decimal dB: "+12", "-5", "+11.7".
void ShiftText::addSignedDb(double db) {
    // Rounds to tenths first, so 11.66 gives +11.7 and 12.04 gives +12; anything smaller in size
    // than 0.05 prints as 0 with no sign.
    const long long tenths = std::llround(db * 10);
    if (tenths > 0)
        add("+");
    else if (tenths < 0)
        add("-");
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    addInt(magnitude / 10);
    if (magnitude % 10 != 0) {
        add(".");
        addInt(magnitude % 10);
    }
}

// "2/3/4 kHz", "0.5/1.5 kHz".
void ShiftText::addKhzList(const std::vector<int>& hz) {
    for (std::size_t i = 0; i < hz.size(); ++i) {
        if (i > 0)
            add("/");
        const int f = hz[i];
        // A whole kHz stays plain; otherwise the remainder is written digit by digit from the
        // hundreds, stopping after the last nonzero digit, so 1500 gives 1.5 and 750 gives 0.75.
        addInt(f / 1000);
        int rest = std::abs(f % 1000);
        if (rest == 0)
            continue;
        add(".");
        int scale = 100;
        while (rest != 0) {
            addInt(rest / scale);
            rest %= scale;
            scale /= 10;
        }
    }
    add(" kHz");
}

void ShiftText::addGap(const ShiftGap& gap) {
    switch (gap.kind) {
    case ShiftGap::Kind::None:
        return;
    case ShiftGap::Kind::MissingReference:
        add("no reference threshold at ");
        break;
    case ShiftGap::Kind::MissingCurrent:
        add("no threshold at ");
        break;
    case ShiftGap::Kind::NoResponseReference:
    case ShiftGap::Kind::NoResponseCurrent:
        add("no response at ");
        break;
    }
    // Kind None has returned before this line, so the frequency is written only for a real gap;
    // only a no response in the reference adds where it was found.
    addInt(gap.frequencyHz);
    add(" Hz");
    if (gap.kind == ShiftGap::Kind::NoResponseReference)
        add(" in the reference");
}

void ShiftText::addFinding(const ShiftRule& rule, const EarShift& ear) {
    if (ear.verdict == ShiftVerdict::CannotEvaluate) {
        addGap(ear.gap);
        return;
    }
    // An out-of-range deciding criterion writes nothing. The rule passed must be the one the ear
    // was judged with, because the same index is used for both.
    if (ear.decidingCriterion < 0 || ear.decidingCriterion >= int(rule.criteria.size()))
        return;
    const ShiftCriterion& criterion = rule.criteria[std::size_t(ear.decidingCriterion)];
    const CriterionOutcome& outcome = ear.criteria[std::size_t(ear.decidingCriterion)];
    if (criterion.kind == ShiftCriterion::Kind::Average) {
        addKhzList(criterion.frequenciesHz);
        add(" average ");
        addSignedDb(outcome.valueDb);
        add(" dB");
    } else {
        addSignedDb(outcome.valueDb);
        add(" dB at ");
        addInt(outcome.frequencyHz);
        add(" Hz");
    }
    // When the current-level veto turned a met shift into NoShift, the finding adds the current
    // average with exactly one decimal, e.g. 23.3 dB below 25 dB.
    if (rule.currentLevel && ear.currentLevelVerdict == ShiftVerdict::NoShift) {
        add(", current average ");
        const long long tenths = std::llround(ear.currentLevelDb * 10);
        if (tenths < 0)
            add("-");
        addInt((tenths < 0 ? -tenths : tenths) / 10);
        add(".");
        addInt((tenths < 0 ? -tenths : tenths) % 10);
        add(" dB below ");
        addInt(rule.currentLevel->limitDb);
        add(" dB");
    }
}

QString ShiftText::toString() const {
    return QString::fromLatin1(data_, qsizetype(size_));
}

QString ShiftGapText(const ShiftGap& gap) {
    ShiftText text;
    text.addGap(gap);
    return text.toString();
}

QString SignedDbText(double db) {
    ShiftText text;
    text.addSignedDb(db);
    return text.toString();
}

QString ShiftFindingText(const ShiftRule& rule, const EarShift& ear) {
    ShiftText text;
    text.addFinding(rule, ear);
    return text.toString();
}

QString ShiftVerdictCaption(ShiftVerdict verdict) {
    switch (verdict) {
    case ShiftVerdict::Shift:
        return QStringLiteral("Significant threshold shift");
    case ShiftVerdict::NoShift:
        return QStringLiteral("No significant shift");
    case ShiftVerdict::CannotEvaluate:
        return QStringLiteral("Cannot be evaluated");
    case ShiftVerdict::NotApplied:
        return QStringLiteral("Not evaluated");
    }
    return {};
}

} // namespace zentora
