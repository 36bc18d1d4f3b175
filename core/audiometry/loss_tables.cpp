/*
 * Holds the NAL data behind the percentage-loss calculation and serves it by frequency. The 1976
 * method reads integer tables indexed by half-decibel entry; the 1988 methods read per-frequency
 * coefficient rows. The LossTables constructor wires frequency positions to those tables and rows,
 * with the extended method starting from the standard rows and replacing 4000, 6000 and 8000 Hz. A
 * single instance is built lazily by PrepareLossTables and shared read-only, and lookups throw on
 * out-of-range positions. The file also defines the counted-frequency count per method, loss-type
 * parsing and the normal-limit key.
 */
#include "core/audiometry/loss_tables.h"

#include <stdexcept>

namespace zentora {

namespace {

using NalTable = std::array<int, kNal1976Entries>;

// NAL 1976, tenths of a percent from 18 dB (entry 1) to 95 dB (entry 155) in half decibels.
// The published 4000 Hz table repeats one 99 near its end; its last figure, 100, is the
// 95 dB entry.
constexpr NalTable k500{
    0,   1,   3,   5,   7,   8,   9,   9,   10,  11,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  25,  26,  27,  29,  30,  32,  33,  35,  36,  38,  40,  41,  43,
    45,  46,  48,  50,  51,  53,  54,  56,  58,  59,  61,  62,  64,  66,  67,  69,  71,  72,
    74,  75,  77,  79,  80,  82,  83,  85,  87,  88,  90,  91,  93,  95,  96,  98,  99,  101,
    102, 104, 106, 107, 109, 110, 113, 114, 115, 117, 118, 120, 122, 123, 125, 126, 128, 129,
    131, 133, 134, 136, 137, 139, 140, 142, 144, 145, 147, 148, 150, 151, 153, 154, 156, 157,
    159, 160, 162, 163, 164, 166, 167, 168, 170, 171, 172, 173, 175, 176, 177, 178, 179, 180,
    181, 182, 183, 184, 185, 186, 187, 188, 189, 189, 190, 191, 192, 192, 193, 194, 194, 195,
    195, 196, 196, 197, 197, 198, 198, 198, 199, 199, 200};
// Same layout as k500: entry e sits at index e - 1.
constexpr NalTable k1000{
    0,   3,   5,   7,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,
    24,  25,  26,  28,  29,  31,  33,  34,  36,  38,  40,  42,  44,  46,  48,  50,  52,  54,
    56,  58,  60,  62,  64,  66,  68,  70,  72,  74,  76,  78,  80,  82,  84,  86,  88,  90,
    92,  94,  96,  98,  100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126,
    128, 130, 132, 134, 136, 138, 140, 142, 144, 146, 148, 150, 152, 154, 156, 158, 160, 162,
    164, 166, 168, 170, 172, 174, 176, 177, 179, 181, 183, 185, 187, 189, 191, 193, 195, 197,
    199, 200, 202, 204, 206, 207, 209, 210, 212, 214, 215, 217, 218, 220, 221, 222, 224, 225,
    226, 228, 229, 230, 231, 232, 234, 235, 236, 237, 238, 239, 240, 240, 241, 242, 243, 243,
    244, 245, 245, 246, 247, 247, 248, 248, 249, 249, 250};
constexpr NalTable k2000{
    0,   1,   2,   3,   5,   6,   6,   7,   7,   8,   9,   9,   10,  10,  11,  12,  13,  13,
    14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  29,  30,  31,  32,
    33,  35,  36,  37,  38,  40,  41,  42,  43,  44,  46,  47,  48,  49,  50,  52,  53,  54,
    55,  57,  58,  59,  60,  61,  63,  64,  65,  66,  67,  69,  70,  71,  72,  73,  74,  76,
    77,  78,  79,  80,  82,  83,  84,  85,  86,  88,  89,  90,  91,  92,  93,  95,  96,  97,
    98,  99,  101, 102, 103, 104, 105, 106, 108, 109, 110, 111, 112, 114, 115, 116, 117, 118,
    119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 133, 134, 135,
    136, 137, 137, 138, 139, 139, 140, 141, 141, 142, 143, 143, 144, 144, 145, 145, 146, 146,
    147, 147, 147, 148, 148, 148, 149, 149, 149, 149, 150};
constexpr NalTable k3000{
    0,  0,  0,  0,  2,  3,  4,  4,  5,  5,  6,  6,  6,  7,  7,  8,  8,  9,  9,  10, 11, 11, 12,
    12, 13, 14, 14, 15, 16, 17, 17, 18, 19, 20, 21, 21, 22, 23, 24, 25, 26, 26, 27, 28, 29, 30,
    30, 31, 32, 33, 34, 34, 35, 36, 37, 38, 38, 39, 40, 41, 42, 42, 43, 44, 45, 46, 46, 47, 48,
    49, 50, 50, 51, 52, 53, 54, 54, 55, 56, 57, 58, 58, 59, 60, 61, 62, 62, 63, 64, 65, 65, 66,
    67, 68, 69, 69, 70, 71, 72, 73, 73, 74, 75, 76, 77, 77, 78, 79, 79, 80, 81, 82, 82, 83, 84,
    84, 85, 85, 86, 87, 87, 88, 88, 89, 90, 90, 91, 91, 92, 92, 93, 93, 93, 94, 94, 95, 95, 95,
    96, 96, 96, 97, 97, 97, 98, 98, 98, 98, 99, 99, 99, 99, 99, 99, 100};
constexpr NalTable k4000{
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,  7,
    7,  8,  8,  9,  9,  10, 10, 11, 12, 12, 13, 14, 14, 15, 16, 17, 17, 18, 19, 20, 21, 22, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 31, 32, 33, 34, 35, 36, 37, 38, 38, 39, 40, 41, 42, 43,
    44, 45, 45, 46, 47, 48, 49, 50, 51, 52, 52, 53, 54, 55, 56, 57, 58, 58, 59, 60, 61, 62, 63,
    64, 65, 65, 66, 67, 68, 69, 70, 71, 72, 72, 73, 74, 75, 76, 77, 77, 78, 79, 80, 80, 81, 82,
    83, 83, 84, 85, 85, 86, 87, 87, 88, 89, 89, 90, 90, 91, 91, 92, 92, 93, 93, 94, 94, 95, 95,
    95, 96, 96, 96, 97, 97, 97, 98, 98, 98, 98, 99, 99, 99, 99, 99, 100};

// The leading zero is the weight W, which withWeight fills in per frequency. The other seven
// coefficients are shared by 500 to 3000 Hz.
constexpr Nal1988Row kSpeech{0, 10.576, -1.817, 2.255, -4.884, 1.509, -3.008, 0.067};

// Takes the row by value, so the shared constant itself is never changed.
constexpr Nal1988Row withWeight(Nal1988Row row, double w) {
    row.w = w;
    return row;
}

// Its weight is set per method: 10.030 under method "2" and 6.000 under method "3".
constexpr Nal1988Row kHigh4000{0, 11.578, -3.573, 2.541, -5.746, 2.807, -3.519, 0.258};
// Used as is, with its own weight, only under method "3".
constexpr Nal1988Row kHigh6000{2.980, 10.335, -2.866, 2.534, -5.212, 2.711, -3.689, 0.267};
constexpr Nal1988Row kHigh8000{0.980, 4.162, -0.418, 2.544, -4.423, 2.439, -3.794, 0.281};

} // namespace

int lossFrequencyCount(LossMethod method) {
    // Method "3" adds 6000 and 8000 Hz to the six frequencies counted by methods "1" and "2".
    return method == LossMethod::Nal1988Extended ? 8 : 6;
}

LossMethod LossSettings::method() const {
    // Surrounding whitespace is ignored; any value other than "1" or "3" gives Nal1988.
    const QString type = lossType.trimmed();
    if (type == QStringLiteral("1"))
        return LossMethod::Nal1976;
    if (type == QStringLiteral("3"))
        return LossMethod::Nal1988Extended;
    return LossMethod::Nal1988;
}

QString normalLimitKey(int frequency) {
    // Example: the 125 Hz position gives "Normal  125" once 125 is padded to four characters.
    return QStringLiteral("Normal ") +
           QString::number(kFrequencyHz.at(size_t(frequency))).rightJustified(4, QLatin1Char(' '));
}

LossTables::LossTables() {
    // Six pointers, one per frequency from 500 to 4000 Hz; 1500 Hz shares the 500 Hz table.
    nal1976_ = {&k500, &k1000, &k500, &k2000, &k3000, &k4000};
    // The rows follow LossFrequency order. 6000 and 8000 Hz hold zero rows, which method "2" never
    // reaches because it counts only six frequencies.
    standard_ = {withWeight(kSpeech, 20.090),
                 withWeight(kSpeech, 25.140),
                 withWeight(kSpeech, 20.090),
                 withWeight(kSpeech, 15.060),
                 withWeight(kSpeech, 10.020),
                 withWeight(kHigh4000, 10.030),
                 Nal1988Row{},
                 Nal1988Row{}};
    // The extended set starts as a copy, so 500 to 3000 Hz are identical under both 1988 methods.
    extended_ = standard_;
    extended_[L4000] = withWeight(kHigh4000, 6.000);
    extended_[L6000] = kHigh6000;
    extended_[L8000] = kHigh8000;
}

int LossTables::nal1976(LossFrequency frequency, int entry) const {
    // entry is 1-based: entry 1 is 18 dB and reads index 0. Anything outside 1..155, or a
    // frequency above 4000 Hz, throws.
    if (frequency < L500 || frequency > L4000 || entry < 1 || entry > kNal1976Entries)
        throw std::out_of_range("NAL 1976 table has no such entry");
    return (*nal1976_[size_t(frequency)])[size_t(entry - 1)];
}

const Nal1988Row& LossTables::nal1988(LossMethod method, LossFrequency frequency) const {
    const auto& rows = method == LossMethod::Nal1988Extended ? extended_ : standard_;
    // at() throws std::out_of_range for a position outside the eight frequencies.
    return rows.at(size_t(frequency));
}

const LossTables& PrepareLossTables() {
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe; later calls return the same instance.
    static const LossTables tables;
    return tables;
}

} // namespace zentora
