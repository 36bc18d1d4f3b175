#pragma once

#include "core/audiometry/loss_settings.h"
#include "core/audiometry/loss_tables.h"
#include "core/audiometry/threshold_set.h"

#include <QDate>
#include <QString>

#include <array>

namespace zentora {

class TestRow;

// The figures of the last percentage-loss calculation, as the loss report prints them.
// Arrays by ear are indexed by int(Ear); arrays by frequency by LossFrequency (500..8000 Hz).
struct LossDetail {
    using Texts = std::array<QString, kLossFrequencyCount>;

    std::array<Texts, 2> threshold;     // slot texts used
    std::array<Texts, 2> boneThreshold; // bone slots, copied by an air calculation only
    std::array<Texts, 2> earLoss;       // monaural loss per frequency, "%5.2f"
    Texts binLoss;                      // binaural loss per frequency (methods "2", "3")
    QString leftTotal, rightTotal, binTotal;
    QString leftRaw, rightRaw, binRaw; // before the age deduction
    QString ageDeduction;
};

// The calculation the loss report reads, shared like the current threshold set.
LossDetail& lastLossDetail();

// Percentage loss of each ear and of both, from the air or bone thresholds of the set, into
// detail. With writeBackRow (which must be in insert or edit state) also PER_LEFT, PER_RIGHT
// and BINAURAL; their ">" marker reads the row's AIR field, so encode the set first. Nothing
// is written when the settings switch the calculation off.
void CalcPercentLoss(const ThresholdSet& set, Conduction conduction, const QString& sex, int age,
                     const LossSettings& settings, LossDetail& detail,
                     TestRow* writeBackRow = nullptr);

// Mean of the 500, 1000 and 2000 Hz air thresholds of an ear as FAHLL/FAHLR hold it, or
// "---" when one of them has no result.
QString ThreeFrequencyAverage(const ThresholdSet& set, Ear ear);
// FAHLL and FAHLR of the row; "---" for both on a free-field test.
void CalcFahl(const ThresholdSet& set, TestRow& row);

// Whether an ear's air thresholds exceed the normal limits (or hold a no response).
bool EarIsAbnormal(const ThresholdSet& set, Ear ear, const LossSettings& settings);
// AIRNORM_L, AIRNORM_R and ABNORMAL of the row. On a free-field test the free-field
// thresholds are judged as the left ear and the right ear is normal.
void CheckNormality(const ThresholdSet& set, const LossSettings& settings, TestRow& row);

// Everything a save computes: the thresholds are stored, then the averages, the age (from the
// birth date when there is one), the percentages and the verdict are computed from the
// thresholds as stored, so the row never holds figures of slots it does not keep. The row
// must be in insert or edit state. A save calculates on air; bone serves the command line.
void RecalculateTest(const ThresholdSet& set, const QString& sex, const QDate& birth,
                     const LossSettings& settings, LossDetail& detail, TestRow& row,
                     Conduction conduction = Conduction::Air);

// The caption printed over loss figures, empty when "Print Loss" is off.
QString LossMethodCaption(const LossSettings& settings);

} // namespace zentora
