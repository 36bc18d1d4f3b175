#pragma once

#include "core/audiometry/loss_settings.h"

#include <array>

namespace zentora {

// The frequencies that count towards percentage loss, 500 to 8000 Hz. Methods "1" and "2"
// use the first six, method "3" all eight.
inline constexpr int kLossFrequencyCount = 8;
inline constexpr std::array<int, kLossFrequencyCount> kLossFrequencies{F500,  F1000, F1500, F2000,
                                                                       F3000, F4000, F6000, F8000};
enum LossFrequency : int { L500 = 0, L1000, L1500, L2000, L3000, L4000, L6000, L8000 };
int lossFrequencyCount(LossMethod method);

// One NAL 1988 row: W is the frequency's maximum share of the total in percent.
struct Nal1988Row {
    double w, a1, a2, a3, b3, b2, b1, b0;
};

inline constexpr int kNal1976Entries = 155; // 18 dB to 95 dB in half decibels

class LossTables {
public:
    LossTables();
    // NAL 1976 entry 1..155 (level 18 + (entry - 1) / 2 dB) in tenths of a percent.
    // Methods "1" only: frequencies 500..4000 Hz; 1500 Hz reads the 500 Hz table.
    int nal1976(LossFrequency frequency, int entry) const;
    // NAL 1988 coefficients of a frequency under method "2" or "3".
    const Nal1988Row& nal1988(LossMethod method, LossFrequency frequency) const;

private:
    std::array<const std::array<int, kNal1976Entries>*, 6> nal1976_{};
    std::array<Nal1988Row, kLossFrequencyCount> standard_{};
    std::array<Nal1988Row, kLossFrequencyCount> extended_{};
};

// Builds the loss tables once; the start-up calls it, and the calculation calls it too so a
// calculation without start-up still has them.
const LossTables& PrepareLossTables();

} // namespace zentora
