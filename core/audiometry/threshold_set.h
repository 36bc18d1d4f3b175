#pragma once

#include <QChar>
#include <QString>

#include <array>

namespace zentora {

enum class Ear { Left = 0, Right = 1 };
enum class Conduction { Air, Bone };

// Position of a frequency within one ear's eleven slots.
enum Frequency : int {
    F125 = 0,
    F250,
    F500,
    F750,
    F1000,
    F1500,
    F2000,
    F3000,
    F4000,
    F6000,
    F8000,
};

inline constexpr int kEarFrequencyCount = 11;
inline constexpr int kSlotCount = 22;
inline constexpr std::array<int, kEarFrequencyCount> kFrequencyHz{
    125, 250, 500, 750, 1000, 1500, 2000, 3000, 4000, 6000, 8000};

// Zero-based index into the 22 slots: left ear 0..10, right ear 11..21. The stored slot
// number (1..22, the character position in AIR/BONE divided by three) is this plus one.
constexpr int slotIndex(Ear ear, int frequency) {
    return (ear == Ear::Right ? kEarFrequencyCount : 0) + frequency;
}
constexpr Ear earOfSlot(int slot) {
    return slot < kEarFrequencyCount ? Ear::Left : Ear::Right;
}
constexpr int frequencyOfSlot(int slot) {
    return slot % kEarFrequencyCount;
}
// The frequency position of a value in Hz, or -1 when the audiogram has no such column.
int frequencyIndexOfHz(int hz);

// Slot texts and flags as the test row stores them.
inline const QString kNoResult = QStringLiteral("---");
inline const QString kNoResponse = QStringLiteral("  V");
inline constexpr QChar kMasked = QLatin1Char('m');
inline constexpr QChar kNotMasked = QLatin1Char(' ');

// A slot reads as "no result" when it is "---", blank, or cut short by a short field.
bool isNoResult(const QString& slotText);
// A no-response slot carries a "V" ("  V" as stored).
bool isNoResponse(const QString& slotText);

// The decoded audiogram of one test: 22 air and 22 bone slot texts of three characters and
// one mask flag per slot. Arrays are indexed by slotIndex().
struct ThresholdSet {
    std::array<QString, kSlotCount> air;
    std::array<QString, kSlotCount> bone;
    std::array<QChar, kSlotCount> airMask;
    std::array<QChar, kSlotCount> boneMask;

    // A cleared set: "---" everywhere, nothing masked.
    ThresholdSet();
    void clear();

    std::array<QString, kSlotCount>& thresholds(Conduction conduction) {
        return conduction == Conduction::Air ? air : bone;
    }
    const std::array<QString, kSlotCount>& thresholds(Conduction conduction) const {
        return conduction == Conduction::Air ? air : bone;
    }
    std::array<QChar, kSlotCount>& masks(Conduction conduction) {
        return conduction == Conduction::Air ? airMask : boneMask;
    }
    const std::array<QChar, kSlotCount>& masks(Conduction conduction) const {
        return conduction == Conduction::Air ? airMask : boneMask;
    }

    const QString& threshold(Conduction conduction, Ear ear, int frequency) const {
        return thresholds(conduction)[slotIndex(ear, frequency)];
    }
    void setThreshold(Conduction conduction, Ear ear, int frequency, const QString& text) {
        thresholds(conduction)[slotIndex(ear, frequency)] = text;
    }
    bool isMasked(Conduction conduction, Ear ear, int frequency) const {
        return masks(conduction)[slotIndex(ear, frequency)] == kMasked;
    }
    void setMasked(Conduction conduction, Ear ear, int frequency, bool masked) {
        masks(conduction)[slotIndex(ear, frequency)] = masked ? kMasked : kNotMasked;
    }

    const QString& airAt(Ear ear, int frequency) const {
        return threshold(Conduction::Air, ear, frequency);
    }
    const QString& boneAt(Ear ear, int frequency) const {
        return threshold(Conduction::Bone, ear, frequency);
    }

    // The 66- and 22-character texts of the slots and flags, concatenated in slot order.
    QString slotsText(Conduction conduction) const;
    QString masksText(Conduction conduction) const;

    bool operator==(const ThresholdSet&) const = default;
};

// The one threshold set shared by the windows working on the selected test.
ThresholdSet& currentThresholdSet();

} // namespace zentora
