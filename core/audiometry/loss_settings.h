#pragma once

#include "core/audiometry/threshold_set.h"

#include <QString>

#include <array>

namespace zentora {

enum class LossMethod { Nal1976 = 1, Nal1988 = 2, Nal1988Extended = 3 };

// The settings the loss calculations read, with their defaults. Texts are kept as the
// settings files hold them; the accessors below say how each is understood.
struct LossSettings {
    QString calcLoss = QStringLiteral("Y");   // "Calc Loss"
    QString lossType = QStringLiteral("2");   // "Loss Type"
    QString prebya = QStringLiteral("Y");     // "Prebya"
    QString prebyaType = QStringLiteral("N"); // "Prebya Type"
    int dbMax = 120;                          // "Db Max"
    bool printLoss = true;                    // "Print Loss"
    // "Normal  125" .. "Normal 8000", by frequency position.
    std::array<int, kEarFrequencyCount> normal{20, 20, 20, 20, 20, 20, 25, 25, 25, 30, 95};

    bool calculates() const { return calcLoss.trimmed() != QStringLiteral("N"); }
    // "1" and "3" choose those methods; anything else is the default "2".
    LossMethod method() const;
    bool ageCorrected() const { return prebya.trimmed() == QStringLiteral("Y"); }
    // Whether the age deduction comes off each ear's total as well as the binaural one.
    bool deductFromEars() const { return prebyaType.trimmed() == QStringLiteral("N"); }
};

struct Settings;
// The loss settings as the settings record holds them.
LossSettings lossSettingsFrom(const Settings& settings);

// Settings key of a frequency's normal limit: "Normal  125" ... "Normal 8000".
QString normalLimitKey(int frequency);

} // namespace zentora
