#pragma once

#include "core/audiometry/threshold_set.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <array>

class QPainter;
class QRectF;

namespace zentora {

// The chart is laid out in chart pixels: 304 wide, 283 high in the test entry window and 280
// everywhere else. Other resolutions scale the painter; the arithmetic below never changes.
inline constexpr int kChartWidth = 304;
inline constexpr int kChartHeightEntry = 283;
inline constexpr int kChartHeightReport = 280;
inline constexpr int kChartFrequencies = kEarFrequencyCount;

// Column of each frequency, in the order of kFrequencyHz.
inline constexpr std::array<int, kChartFrequencies> kChartColumnX = {8,   56,  104, 136, 152, 184,
                                                                     200, 232, 248, 280, 296};

// Row of a threshold's line vertex: -10 dB is row 11, 0 dB row 31, 120 dB row 271.
constexpr int ChartLevelRow(int db) {
    return (db + 10) * 20 / 10 + 11;
}
// Top of a threshold's symbol text.
constexpr int ChartTextTop(int db) {
    return (db + 10) * 20 / 10 + 3;
}
// Bone symbols sit beside the column so that they do not cover the air symbol.
inline constexpr int kLeftBoneOffset = 3;
inline constexpr int kRightBoneOffset = -9;
inline constexpr int kAirSymbolOffset = -4;
inline constexpr int kBoneNoResponseDb = 70;

// Position in the ear (0 = 125 Hz ... 10 = 8000 Hz) of the column that a click at x lies
// strictly within 8 pixels of, or -1 between columns.
int ChartColumnAt(int x);
// Level for a click at pixel row y, rounded to the 5 dB step; "---" above -10 or below 120 dB.
QString ChartLevelTextAt(int y);

enum class AudiogramLayout { BothEars, LeftEar, RightEar };

// What the chart reads from the settings ("Graph" and "Test"/"Test Param" sections), with the
// values a fresh installation has.
struct AudiogramChartSettings {
    QString airLeft = QStringLiteral("X");
    QString airLeftMasked = QStringLiteral("x");
    QString airRight = QStringLiteral("O");
    QString airRightMasked = QStringLiteral("o");
    QString boneLeft = QStringLiteral(">");
    QString boneLeftMasked = QStringLiteral("]");
    QString boneRight = QStringLiteral("<");
    QString boneRightMasked = QStringLiteral("[");
    QString freeField = QStringLiteral("F");
    QString binaural = QStringLiteral("B");
    // Normal limits in dB at 125 ... 8000 Hz.
    std::array<int, kChartFrequencies> normals = {20, 20, 20, 20, 20, 20, 25, 25, 25, 30, 95};
    bool printNormal = true;
    QColor normalColor = QColor(128, 255, 0);
    QColor leftColor = QColor(0, 0, 255);
    QColor rightColor = QColor(255, 0, 0);
    // Level at which an air no-response point is drawn.
    int dbMax = 120;
};

struct Settings;
// The chart's part of the settings record; an empty symbol keeps its default.
AudiogramChartSettings chartSettingsFrom(const Settings& settings);

// A colour stored as a decimal colour value (red in the low byte, blue in the high byte).
QColor ColorFromColorValue(qint64 value);
// Parses the decimal text of a colour setting; text that is not a colour value gives fallback.
QColor ColorFromColorText(const QString& text, const QColor& fallback);

// Bold face of the default user-interface font, in chart pixels, for the symbols.
QFont AudiogramSymbolFont();

struct AudiogramChartRequest {
    const ThresholdSet* thresholds = nullptr;
    QString stimulus; // the test's FREEF code: "F" is a free-field test
    AudiogramLayout layout = AudiogramLayout::BothEars;
    int height = kChartHeightReport;
};

// Draws the whole canvas (0, 0)-(304, height) in the painter's current coordinates.
void DrawAudiogram(QPainter& painter, const AudiogramChartRequest& request,
                   const AudiogramChartSettings& settings);
// Draws the canvas scaled to fill target; the painter's state is restored afterwards.
void DrawAudiogram(QPainter& painter, const QRectF& target, const AudiogramChartRequest& request,
                   const AudiogramChartSettings& settings);
// The canvas as an image of scale times the chart size (scale 1 is pixel for pixel).
QImage RenderAudiogram(const AudiogramChartRequest& request, const AudiogramChartSettings& settings,
                       int scale = 1);

} // namespace zentora
