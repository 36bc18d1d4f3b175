/*
 * Computes hearing-loss figures for a test and writes them to a LossDetail and a TestRow:
 * percentage loss per ear and for both ears under one of three NAL methods, three-frequency
 * averages, and a normal or abnormal verdict. CalcPercentLoss copies the slot texts into the
 * detail and clears the per-frequency figures. It then hands the work to a short-lived
 * LossCalculation, which sums each ear's monaural losses, applies the age deduction and forms the
 * binaural figure. Totals are kept in whole tenths of a percent and turned into text only when
 * stored. RecalculateTest runs the steps in dependency order: encode, decode, averages, age,
 * percentages, verdict.
 */
#include "core/audiometry/hearing_loss.h"

#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"

#include <algorithm>
#include <cmath>

namespace zentora {

namespace {

constexpr std::array<Ear, 2> kEars{Ear::Left, Ear::Right};
// Shown in place of a raw or total figure when a counted frequency of that ear has no result; for
// the binaural figure, when either ear has one.
const QString kIncomplete = QStringLiteral("--.-");

int earIndex(Ear ear) {
    return int(ear);
}

// Whole tenths of a percent as one decimal right-aligned in five characters.
QString tenthsText(int tenths) {
    // Example: 123 tenths gives "12" + "." + "3", padded to " 12.3".
    return (QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10))
        .rightJustified(5, QLatin1Char(' '));
}

// A per-frequency ear loss: two decimals in five characters.
QString earLossText(int tenths) {
    // Example: 57 tenths prints as " 5.70".
    return QString::asprintf("%5.2f", tenths / 10.0);
}

// The NAL 1988 logistic curve of one frequency, in whole tenths.
int nal1988Tenths(const Nal1988Row& row, double p) {
    // Logistic scaled by the row's weight W. As p grows very negative the result approaches 10 x W
    // tenths, and at p = 0 it is half of that. Adding 0.5 before truncation rounds a non-negative
    // value to the nearest tenth.
    return int(10.0 * row.w / (1.0 + std::exp(p)) + 0.5);
}

double cubic(const Nal1988Row& row, double x) {
    return row.b3 * x * x * x + row.b2 * x * x + row.b1 * x + row.b0;
}

// Below this level a frequency counts nothing under the 1988 formula.
double nal1988Floor(LossFrequency frequency) {
    switch (frequency) {
    case L3000:
        return 19.5;
    case L4000:
        return 22.5;
    default:
        return 18.0;
    }
}

int monaural1988(const Nal1988Row& row, LossFrequency frequency, double level) {
    // Levels at or below the floor give zero without evaluating the curve.
    if (level <= nal1988Floor(frequency))
        return 0;
    // The level is capped at 95 dB and mapped to x = 0.02 L - 1, so 50 dB gives x = 0 and 95 dB
    // gives 0.9.
    const double x = 0.02 * std::min(level, 95.0) - 1.0;
    return nal1988Tenths(row, cubic(row, x));
}

// One ear's loss at one frequency: tenths, and the text the loss report shows.
struct FrequencyLoss {
    int tenths = 0;
    QString text;
};

// Method "1" on a level already capped at 95 and corrected for age.
FrequencyLoss monaural1976(const LossTables& tables, LossFrequency frequency, double level) {
    // Below the first table entry at 18 dB the loss is zero.
    if (level < 18.0)
        return {0, QStringLiteral("  0.0")};
    // The entry is one plus the number of whole half decibels above 18 dB. For example, 20.3 dB
    // gives int(4.6) + 1 = 5, and 95 dB gives 155. The min keeps any higher level on the last
    // entry.
    const int entry = std::min(int(2.0 * (level - 18.0)) + 1, kNal1976Entries);
    const int tenths = tables.nal1976(frequency, entry);
    return {tenths, earLossText(tenths)};
}

// Holds references to the slot texts, the settings and the shared tables, so it must not outlive
// the call that builds it; CalcPercentLoss uses it only as a temporary.
class LossCalculation {
public:
    LossCalculation(const std::array<QString, kSlotCount>& slotTexts, const QString& sex, int age,
                    const LossSettings& settings)
        : slotTexts_(slotTexts), sex_(sex.trimmed().left(1).toUpper()), age_(age),
          settings_(settings), method_(settings.method()), tables_(PrepareLossTables()) {
        // 1500 Hz is estimated from 1000 and 2000 Hz only when neither ear has a 1500 Hz result.
        // If just one ear lacks it, that ear is left incomplete instead.
        interpolate1500_ =
            isNoResult(text(Ear::Left, L1500)) && isNoResult(text(Ear::Right, L1500));
    }

    void run(LossDetail& detail) {
        std::array<int, 2> sums{};
        std::array<bool, 2> complete{};
        for (Ear ear : kEars)
            sumEar(ear, detail, sums[earIndex(ear)], complete[earIndex(ear)]);

        // Computed once and shared by both ears and the binaural figure. It is zero under method
        // "1", which corrects the levels instead.
        const int deduction = ageDeductionTenths();
        detail.ageDeduction = tenthsText(deduction);
        std::array<int, 2> totals{};
        for (Ear ear : kEars) {
            const int e = earIndex(ear);
            // When deductFromEars is off, each ear's total equals its raw sum. The max keeps a
            // deduction larger than the sum from giving a negative total.
            totals[e] = std::max(0, settings_.deductFromEars() ? sums[e] - deduction : sums[e]);
            (e == 0 ? detail.leftRaw : detail.rightRaw) =
                complete[e] ? tenthsText(sums[e]) : kIncomplete;
            (e == 0 ? detail.leftTotal : detail.rightTotal) =
                complete[e] ? tenthsText(totals[e]) : kIncomplete;
        }

        // Any incomplete ear blanks both binaural figures. Method "1" derives the binaural figure
        // from the ear totals; the 1988 methods compute it per frequency from both ears' levels.
        if (!complete[0] || !complete[1]) {
            detail.binRaw = kIncomplete;
            detail.binTotal = kIncomplete;
        } else if (method_ == LossMethod::Nal1976) {
            // Under method "1" the binaural figure uses the totals after any ear deduction, and
            // the raw figure simply repeats it.
            detail.binTotal = tenthsText(betterEarWeighted(totals[0], totals[1]));
            detail.binRaw = detail.binTotal;
        } else {
            writeBinaural1988(detail, deduction);
        }
    }

private:
    // One ear's monaural losses into detail, their sum and whether every frequency was tested.
    void sumEar(Ear ear, LossDetail& detail, int& sum, bool& complete) const {
        const int e = earIndex(ear);
        sum = 0;
        complete = true;
        for (int f = 0; f < lossFrequencyCount(method_); ++f) {
            const auto frequency = LossFrequency(f);
            // 1500 Hz is skipped here and added after the loop, so an interpolated 1500 Hz never
            // marks the ear incomplete.
            if (frequency == L1500 && interpolate1500_)
                continue;
            // A missing result is still summed through measuredLoss, but run() then shows this
            // ear's figures as "--.-".
            if (isNoResult(text(ear, frequency)))
                complete = false;
            const FrequencyLoss loss = measuredLoss(ear, frequency);
            sum += loss.tenths;
            detail.earLoss[e][f] = loss.text;
        }
        if (interpolate1500_) {
            const FrequencyLoss loss = interpolatedLoss(ear);
            sum += loss.tenths;
            detail.earLoss[e][L1500] = loss.text;
        }
    }

    // Method "1": (worse + 4 x better) / 5, rounded to tenths, on totals in tenths.
    static int betterEarWeighted(int left, int right) {
        // Example: left 123 and right 200 give 2 x (200 + 492) + 5 = 1389, and 1389 / 10 = 138,
        // that is 13.8%. Doubling, adding 5 and dividing by 10 computes (worse + 4 x better) / 5
        // rounded half up.
        const int better = std::min(left, right);
        const int worse = std::max(left, right);
        return (2 * (worse + 4 * better) + 5) / 10;
    }

    void writeBinaural1988(LossDetail& detail, int deduction) const {
        int sum = 0;
        for (int f = 0; f < lossFrequencyCount(method_); ++f) {
            const int tenths = binaural1988(LossFrequency(f));
            detail.binLoss[f] = tenthsText(tenths);
            sum += tenths;
        }
        detail.binRaw = tenthsText(sum);
        const int binaural = sum - deduction;
        // A deduction larger than the sum shows zero rather than a negative text.
        detail.binTotal = binaural < 0 ? QStringLiteral(" 0.0") : tenthsText(binaural);
    }

    const QString& text(Ear ear, LossFrequency frequency) const {
        // Maps a loss-frequency position to its ear slot through kLossFrequencies; for example,
        // L1500 reads that ear's F1500 slot.
        return slotTexts_[slotIndex(ear, kLossFrequencies[frequency])];
    }

    // The level of a slot with a no response counted as given; "---" reads 0.
    double level(Ear ear, LossFrequency frequency, double noResponseLevel) const {
        const QString& slot = text(ear, frequency);
        return isNoResponse(slot) ? noResponseLevel : ThresholdValue(slot);
    }

    double interpolatedLevel(Ear ear) const {
        // A no response at 1000 or 2000 Hz counts as dbMax here under every method. The method "1"
        // path caps the mean at 95 afterwards.
        const double dbMax = settings_.dbMax;
        return (level(ear, L1000, dbMax) + level(ear, L2000, dbMax)) / 2.0;
    }

    // Half a decibel per year over 50, when age correction is on.
    double ageCorrectionDb() const {
        // Example: age 60 gives 5 dB. The correction is taken off every level under method "1",
        // and off the interpolated 1500 Hz level under every method.
        return settings_.ageCorrected() && age_ > 50 ? 0.5 * (age_ - 50) : 0.0;
    }

    FrequencyLoss measuredLoss(Ear ear, LossFrequency frequency) const {
        if (method_ == LossMethod::Nal1976) {
            // A no response reads 95 dB, and every level is capped at 95 before the age
            // correction, so the table entry never passes 155.
            const double capped = std::min(level(ear, frequency, 95.0), 95.0);
            return monaural1976(tables_, frequency, capped - ageCorrectionDb());
        }
        const int tenths = monaural1988(tables_.nal1988(method_, frequency), frequency,
                                        level(ear, frequency, settings_.dbMax));
        return {tenths, earLossText(tenths)};
    }

    FrequencyLoss interpolatedLoss(Ear ear) const {
        const double corrected = interpolatedLevel(ear) - ageCorrectionDb();
        if (method_ == LossMethod::Nal1976)
            return monaural1976(tables_, L1500, std::min(corrected, 95.0));
        const int tenths = monaural1988(tables_.nal1988(method_, L1500), L1500, corrected);
        return {tenths, earLossText(tenths)};
    }

    int ageDeductionTenths() const {
        // Women over 68 and men over 55 get a quadratic in age; everyone else gets zero. Example:
        // a woman of 70 gives about 0.366%, which rounds to 4 tenths.
        if (method_ == LossMethod::Nal1976 || !settings_.ageCorrected())
            return 0;
        const double age = age_;
        double percent = 0.0;
        if (sex_ == QStringLiteral("F") && age_ > 68)
            percent = 56.81628 - 1.81723 * age + 0.01444 * age * age;
        else if (sex_ == QStringLiteral("M") && age_ > 55)
            percent = 47.15857 - 1.79059 * age + 0.01696 * age * age;
        return int(10.0 * percent + 0.5);
    }

    // An ear's level as the binaural formula counts it.
    double binauralLevel(Ear ear, LossFrequency frequency) const {
        // An interpolated 1500 Hz takes no age correction here, unlike in the monaural sum.
        const double raw = frequency == L1500 && interpolate1500_
                               ? interpolatedLevel(ear)
                               : level(ear, frequency, settings_.dbMax);
        // A level at or below its frequency's floor becomes 15 dB, or 20 dB at 4000 Hz. Two such
        // ears therefore sum to exactly the 30 or 40 cut-off in binaural1988 and give zero.
        if (frequency == L3000 && raw <= 19.5)
            return 15.0;
        if (frequency == L4000 && raw <= 22.5)
            return 20.0;
        if (frequency != L3000 && frequency != L4000 && raw <= 18.0)
            return 15.0;
        return std::min(raw, 95.0);
    }

    int binaural1988(LossFrequency frequency) const {
        const double left = binauralLevel(Ear::Left, frequency);
        const double right = binauralLevel(Ear::Right, frequency);
        double sum = left + right;
        double difference = std::abs(right - left);
        // sum + difference is twice the worse ear's level. This case is therefore a worse ear at
        // exactly 95 dB with the better ear between 45 and 60 dB, and both figures drop by 5.
        if (sum >= 140.0 && sum <= 155.0 && sum + difference == 190.0) {
            sum -= 5.0;
            difference -= 5.0;
        }
        if (sum <= (frequency == L4000 ? 40.0 : 30.0))
            return 0;
        const Nal1988Row& row = tables_.nal1988(method_, frequency);
        // x is zero at a combined level of 100 dB. The ear difference y is weighted by a cubic in
        // x, built from the a coefficients, and added to the monaural cubic.
        const double x = 0.01 * sum - 1.0;
        const double y = 0.01 * difference;
        const double p = cubic(row, x) + y * (row.a1 * x * x * x + row.a2 * x * x + row.a3);
        return nal1988Tenths(row, p);
    }

    const std::array<QString, kSlotCount>& slotTexts_;
    QString sex_;
    int age_;
    const LossSettings& settings_;
    LossMethod method_;
    const LossTables& tables_;
    bool interpolate1500_ = false;
};

// Whether an ear's air slotTexts in the method's range (125 Hz up to 4000 or 8000 Hz) as the
// row stores them hold a no response.
bool storedNoResponse(const QString& storedAir, Ear ear, LossMethod method) {
    // The check always starts at 125 Hz and runs to 8000 Hz under method "3", to 4000 Hz
    // otherwise.
    const int last = method == LossMethod::Nal1988Extended ? F8000 : F4000;
    for (int f = F125; f <= last; ++f) {
        // Each slot is three characters of the stored AIR text, starting at 3 x slotIndex, so the
        // check sees what the row holds rather than the set in memory.
        if (isNoResponse(storedAir.mid(3 * slotIndex(ear, f), 3)))
            return true;
    }
    return false;
}

void writePercentages(const LossDetail& detail, LossMethod method, TestRow& row) {
    // AIR is read from the row, which is why the set must be encoded into the row before this
    // runs.
    const QString air = row.text(testfield::AIR);
    const bool left = storedNoResponse(air, Ear::Left, method);
    const bool right = storedNoResponse(air, Ear::Right, method);
    row.setText(testfield::PER_LEFT, PercentText(left, detail.leftTotal));
    row.setText(testfield::PER_RIGHT, PercentText(right, detail.rightTotal));
    row.setText(testfield::BINAURAL, PercentText(left || right, detail.binTotal));
}

} // namespace

LossDetail& lastLossDetail() {
    // Constructed on first use and kept for the process's lifetime; each calculation into it
    // overwrites the previous figures.
    static LossDetail detail;
    return detail;
}

void CalcPercentLoss(const ThresholdSet& set, Conduction conduction, const QString& sex, int age,
                     const LossSettings& settings, LossDetail& detail, TestRow* writeBackRow) {
    // Checked before anything is written, so a refused call leaves detail unchanged.
    if (writeBackRow && settings.calculates() && !writeBackRow->isEditing())
        throw RowNotEditable(testfield::PER_LEFT);

    const auto& slotTexts = set.thresholds(conduction);
    for (Ear ear : kEars) {
        for (int f = 0; f < kLossFrequencyCount; ++f) {
            const int slot = slotIndex(ear, kLossFrequencies[f]);
            detail.threshold[earIndex(ear)][f] = slotTexts[slot];
            if (conduction == Conduction::Air)
                detail.boneThreshold[earIndex(ear)][f] = set.bone[slot];
        }
    }
    // Figures of an earlier test must never show beside this one's.
    for (auto& ear : detail.earLoss)
        ear.fill(QString());
    detail.binLoss.fill(QString());

    // With calculation off, every total and raw figure becomes five blanks and the row is left
    // untouched.
    if (!settings.calculates()) {
        const QString blank(5, QLatin1Char(' '));
        detail.leftTotal = detail.rightTotal = detail.binTotal = blank;
        detail.leftRaw = detail.rightRaw = detail.binRaw = detail.ageDeduction = blank;
        return;
    }
    LossCalculation(slotTexts, sex, age, settings).run(detail);
    if (writeBackRow)
        writePercentages(detail, settings.method(), *writeBackRow);
}

QString ThreeFrequencyAverage(const ThresholdSet& set, Ear ear) {
    double sum = 0.0;
    // A no response counts as 120 dB here, whatever dbMax is. Example: 30, 40 and a no response
    // give (30 + 40 + 120) / 3, about 63.3, which is passed to AverageText.
    for (int f : {F500, F1000, F2000}) {
        const QString& slot = set.airAt(ear, f);
        if (isNoResult(slot))
            return kNoResult;
        sum += isNoResponse(slot) ? 120.0 : ThresholdValue(slot);
    }
    return AverageText(sum / 3.0);
}

void CalcFahl(const ThresholdSet& set, TestRow& row) {
    const bool freeField = isFreeField(row);
    row.setText(testfield::FAHLL, freeField ? kNoResult : ThreeFrequencyAverage(set, Ear::Left));
    row.setText(testfield::FAHLR, freeField ? kNoResult : ThreeFrequencyAverage(set, Ear::Right));
}

bool EarIsAbnormal(const ThresholdSet& set, Ear ear, const LossSettings& settings) {
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        const QString& slot = set.airAt(ear, f);
        // A no response is abnormal at any frequency. Otherwise the integer threshold must be
        // strictly greater than that frequency's limit to count as abnormal.
        if (isNoResponse(slot) || ThresholdInt(slot) > settings.normal[size_t(f)])
            return true;
    }
    return false;
}

void CheckNormality(const ThresholdSet& set, const LossSettings& settings, TestRow& row) {
    const bool left = EarIsAbnormal(set, Ear::Left, settings);
    // The && short-circuits, so on a free-field test the right ear is never examined.
    const bool right = !isFreeField(row) && EarIsAbnormal(set, Ear::Right, settings);
    const auto verdict = [](bool abnormal) {
        return abnormal ? QStringLiteral("A") : QStringLiteral("N");
    };
    row.setText(testfield::AIRNORM_L, verdict(left));
    row.setText(testfield::AIRNORM_R, verdict(right));
    row.setText(testfield::ABNORMAL, left || right ? QStringLiteral("Y") : QStringLiteral("N"));
}

void RecalculateTest(const ThresholdSet& set, const QString& sex, const QDate& birth,
                     const LossSettings& settings, LossDetail& detail, TestRow& row,
                     Conduction conduction) {
    // The order matters. Encoding first lets decoding return the set as stored and lets
    // CalcPercentLoss read AIR for its markers. AGE is written before CalcPercentLoss reads it
    // back from the row.
    EncodeTest(set, row);
    ThresholdSet stored;
    DecodeTest(row, stored);
    CalcFahl(stored, row);
    // Without a valid birth date, the row's existing AGE text is used.
    if (birth.isValid())
        row.setText(testfield::AGE, AgeAtTest(birth, row.date(testfield::DATETEST)));
    CalcPercentLoss(stored, conduction, sex, AgeFromText(row.text(testfield::AGE)), settings,
                    detail, &row);
    CheckNormality(stored, settings, row);
}

QString LossMethodCaption(const LossSettings& settings) {
    if (!settings.printLoss)
        return {};
    const LossMethod method = settings.method();
    QString caption = QStringLiteral("% Loss ");
    if (!settings.ageCorrected())
        caption += QStringLiteral("not age corrected");
    else if (method == LossMethod::Nal1976)
        caption += QStringLiteral("age corrected .5dB per Year>50");
    else
        caption += QStringLiteral("age corrected");
    // Every enumerator returns inside the switch; the trailing return covers a value outside the
    // enum.
    switch (method) {
    case LossMethod::Nal1976:
        return caption + QStringLiteral(", NAL Tables 1976");
    case LossMethod::Nal1988:
        return caption + QStringLiteral(", NAL Tables 1988");
    case LossMethod::Nal1988Extended:
        return caption + QStringLiteral(", NAL extended Tables 1988");
    }
    return caption;
}

} // namespace zentora
