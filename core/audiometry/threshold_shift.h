#pragma once

#include "core/audiometry/threshold_set.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zentora {

// ---- rules as data

// One criterion over one ear's air-conduction shifts (current minus reference, in dB).
struct ShiftCriterion {
    enum class Kind {
        AnyFrequency, // the shift at any one of the frequencies reaches the limit
        Average,      // the mean shift over all the frequencies reaches the limit
    };
    Kind kind = Kind::Average;
    std::vector<int> frequenciesHz;
    int limitDb = 10; // met when the shift is this or more

    bool operator==(const ShiftCriterion&) const = default;
};

// A further condition on the current audiogram alone: its mean threshold over the frequencies
// is at least the limit (never age-corrected).
struct CurrentLevelCondition {
    std::vector<int> frequenciesHz;
    int limitDb = 25;

    bool operator==(const CurrentLevelCondition&) const = default;
};

enum class ShiftEars { Both, Left, Right };

// A shift rule: an ear has shifted when any criterion is met (and the current-level condition
// holds, when the rule has one).
struct ShiftRule {
    QString name;    // short code as stored with the results (at most 12 characters)
    QString caption; // shown on screens and reports
    QString description;
    std::vector<ShiftCriterion> criteria;
    std::optional<CurrentLevelCondition> currentLevel;
    bool ageCorrection = false; // the shifts are corrected for age by the presbycusis tables
    ShiftEars ears = ShiftEars::Both;
    bool inUse = false;
    bool builtIn = false;

    bool operator==(const ShiftRule&) const = default;
};

inline constexpr int kMaxShiftCriteria = 6;
inline constexpr int kShiftRuleNameLength = 12;

// The built-in rules, in this order: US OSHA standard threshold shift, US OSHA recordable
// hearing loss, AS/NZS 1269.4 monitoring criteria (the only one in use in a new folder).
std::vector<ShiftRule> BuiltInShiftRules();
inline const QString kOshaStsRule = QStringLiteral("OSHA-STS");
inline const QString kOshaRecordableRule = QStringLiteral("OSHA-REC");
inline const QString kAsNzsRule = QStringLiteral("AS/NZS1269.4");

// The criteria of a rule written as the practice edits them, e.g.
// "any 15 at 500 1000 1500 2000; average 10 at 3000 4000 6000; current 25 at 2000 3000 4000".
QString ShiftCriteriaText(const ShiftRule& rule);
// Reads such a text into the rule's criteria and current-level condition. False with a message
// naming the fault (and the rule unchanged) when the text is not a valid set of criteria.
bool ParseShiftCriteria(const QString& text, ShiftRule& rule, QString* error = nullptr);
// Empty when the rule can be evaluated; otherwise what is wrong with it.
QString ShiftRuleProblem(const ShiftRule& rule);

// ---- age correction

enum class Sex { Unknown, Male, Female };
Sex SexFromCode(const QString& code); // "M", "F"; anything else is unknown

// The presbycusis allowance in dB at an age for 1000, 2000, 3000, 4000 and 6000 Hz (ages 20 and
// under use the row of 20, 60 and over the row of 60); nullopt for another frequency or an
// unknown sex.
std::optional<int> AgeCorrectionDb(Sex sex, int age, int frequencyHz);

// ---- evaluation

// One ear's air thresholds, read once from the slot texts.
struct EarLevels {
    enum class State : std::uint8_t { Missing, NoResponse, Measured };
    std::array<State, kEarFrequencyCount> state{};
    std::array<std::int16_t, kEarFrequencyCount> db{};
    bool anyMeasured() const;
};
struct AirLevels {
    std::array<EarLevels, 2> ears; // indexed by Ear
    const EarLevels& ear(Ear e) const { return ears[static_cast<int>(e)]; }
};
AirLevels AirLevelsOf(const ThresholdSet& set);
// The same from the 66-character AIR field as stored.
AirLevels AirLevelsOfField(const QString& airField);

struct ShiftAges {
    int reference = 0; // whole years at the reference test; 0 or less: unknown
    int current = 0;
};

enum class ShiftVerdict : char {
    NoShift = 'N',
    Shift = 'S',
    CannotEvaluate = '?', // a threshold the rule needs is missing or a no response
    NotApplied = '-',     // the rule does not look at this ear
};

// Why something could not be evaluated: the first frequency without a usable threshold.
struct ShiftGap {
    enum class Kind : std::uint8_t {
        None,
        MissingReference,
        MissingCurrent,
        NoResponseReference,
        NoResponseCurrent,
    };
    Kind kind = Kind::None;
    int frequencyHz = 0;
};
QString ShiftGapText(const ShiftGap& gap);

struct CriterionOutcome {
    ShiftVerdict verdict = ShiftVerdict::NotApplied; // Shift: met
    double valueDb = 0;  // Average: the mean shift; AnyFrequency: the largest shift found
    int frequencyHz = 0; // AnyFrequency: where the largest shift is
    bool hasValue = false;
    ShiftGap gap;
};

struct EarShift {
    ShiftVerdict verdict = ShiftVerdict::NotApplied;
    // Per frequency (indexed like the ear's slots): current minus reference after any age
    // correction, where both are measured.
    std::array<std::int16_t, kEarFrequencyCount> shiftDb{};
    std::bitset<kEarFrequencyCount> hasShift;
    std::array<std::int8_t, kEarFrequencyCount> ageCorrectionDb{}; // already deducted
    std::array<CriterionOutcome, kMaxShiftCriteria> criteria{};
    int criterionCount = 0;
    int decidingCriterion = -1; // the met criterion (or the first that could not be evaluated)
    // The current-level condition, when the rule has one.
    ShiftVerdict currentLevelVerdict = ShiftVerdict::NotApplied;
    double currentLevelDb = 0;
    ShiftGap gap; // why the ear cannot be evaluated
};

// Both ears' verdicts as one: a shift in either ear, else cannot-evaluate in either, else no
// shift in either.
ShiftVerdict CombinedVerdict(ShiftVerdict left, ShiftVerdict right);

struct ShiftResult {
    std::array<EarShift, 2> ears;          // indexed by Ear
    bool ageCorrected = false;             // the rule asked for age correction and it was applied
    bool ageCorrectionUnavailable = false; // asked for, but sex or an age is unknown
    const EarShift& ear(Ear e) const { return ears[static_cast<int>(e)]; }
    // Shift when either ear shifted; else cannot-evaluate when either ear could not be judged.
    ShiftVerdict overall() const;
};

// The one calculation: both ears of a current audiogram against their reference audiograms
// by one rule. A rule that asks for age correction without a known sex and both ages is
// evaluated uncorrected (and says so).
ShiftResult EvaluateShift(const AirLevels& reference, const AirLevels& current,
                          const ShiftAges& ages, Sex sex, const ShiftRule& rule);
// Each ear may have a reference audiogram of its own.
ShiftResult EvaluateShift(const std::array<const EarLevels*, 2>& referenceEars,
                          const AirLevels& current, const std::array<ShiftAges, 2>& ages, Sex sex,
                          const ShiftRule& rule);
ShiftResult EvaluateShift(const ThresholdSet& reference, const ThresholdSet& current,
                          const ShiftAges& ages, Sex sex, const ShiftRule& rule);

// "2/3/4 kHz average +12 dB", "+15 dB at 1000 Hz", or what could not be evaluated; empty when
// nothing was decided.
QString ShiftFindingText(const ShiftRule& rule, const EarShift& ear);

// The same texts made in a fixed buffer without allocating (plain ASCII): the whole-register
// pass writes millions of them straight into the result table.
class ShiftText {
public:
    void add(std::string_view text);
    void addInt(long long value);
    void addSignedDb(double db);
    void addKhzList(const std::vector<int>& hz);
    void addGap(const ShiftGap& gap);
    void addFinding(const ShiftRule& rule, const EarShift& ear);
    void clear() { size_ = 0; }
    std::string_view view() const { return {data_, size_}; }
    QString toString() const;

private:
    char data_[160];
    std::size_t size_ = 0;
};
QString ShiftVerdictCaption(ShiftVerdict verdict);
// Signed whole or one-decimal dB as reports show shifts ("+12", "-5", "+11.7").
QString SignedDbText(double db);

} // namespace zentora
