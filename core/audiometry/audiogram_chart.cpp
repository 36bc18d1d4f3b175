/*
 * Paints an audiogram into a fixed chart space kChartWidth wide and as tall as the request asks: a
 * white background, a dotted grid, an optional hatched normal area, and then each ear's air and
 * bone thresholds as symbols, with air results joined by a line. DrawAudiogram works in chart
 * units, while its rectangle overload and RenderAudiogram scale that space onto a target rectangle
 * or an image. chartSettingsFrom turns the settings record into the symbols, normals and colours
 * the drawing uses. ChartColumnAt and ChartLevelTextAt map a point on the chart back to a
 * frequency column and a level.
 */
#include "core/audiometry/audiogram_chart.h"

#include "core/app/settings.h"
#include "core/audiometry/test_encoding.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRectF>

namespace zentora {

namespace {

// Horizontal extent of each frequency's normal area (from, to), overlapping by one pixel.
constexpr std::array<std::pair<int, int>, kChartFrequencies> kNormalAreaX = {{{1, 34},
                                                                              {33, 81},
                                                                              {80, 122},
                                                                              {121, 146},
                                                                              {145, 168},
                                                                              {167, 192},
                                                                              {191, 216},
                                                                              {215, 240},
                                                                              {239, 265},
                                                                              {264, 290},
                                                                              {289, 304}}};

// Each 22-slot threshold array keeps the left ear's frequencies from slot 0 and the right ear's
// from slot 11.
constexpr int kLeftFirstSlot = 0;
constexpr int kRightFirstSlot = 11;
// Drawn in place of the ear's symbol at a no-response slot; a no-response is shown this way even
// when the slot is masked.
const QString kNoResponseSymbol = QStringLiteral("V");

bool isMasked(QChar flag) {
    return flag == kMasked;
}

// One ear's view of a ThresholdSet: its texts and masks are read at firstSlot plus the frequency
// index.
struct Series {
    const std::array<QString, 22>* texts;
    const std::array<QChar, 22>* masks;
    int firstSlot;
};

// drawText places text on a baseline, so adding the ascent makes textTop the top of the glyph.
void drawSymbol(QPainter& painter, int x, int textTop, const QString& symbol) {
    const int ascent = painter.fontMetrics().ascent();
    painter.drawText(QPoint(x, textTop + ascent), symbol);
}

void drawGrid(QPainter& painter, int height) {
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    for (int x : kChartColumnX)
        painter.drawLine(x, 0, x, height - 1);
    // Horizontal lines run every 20 units from 10 to 270, which gives 14 lines.
    for (int y = 10; y <= 270; y += 20)
        painter.drawLine(0, y, kChartWidth - 1, y);
}

void drawNormalArea(QPainter& painter, const AudiogramChartSettings& settings) {
    QBrush hatch(settings.normalColor, Qt::DiagCrossPattern);
    // A fixed brush origin keeps the hatch lined up across the adjoining column rectangles.
    painter.setBrushOrigin(0, 0);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The hatch is part of the chart: on paper it scales with everything else.
    painter.setRenderHint(QPainter::NonCosmeticBrushPatterns);
    for (int i = 0; i < kChartFrequencies; ++i) {
        const auto [from, to] = kNormalAreaX[i];
        const int bottom = ChartLevelRow(settings.normals[i]);
        // A normal level whose row falls at or above row 1 leaves no area to fill, so that column
        // is skipped.
        if (bottom <= 1)
            continue;
        painter.fillRect(QRect(from, 1, to - from, bottom - 1), hatch);
    }
}

// Steps 4 and 5: symbols of one ear's air thresholds, then the line through them.
void drawAir(QPainter& painter, const Series& series, const QString& symbol,
             const QString& maskedSymbol, const QColor& lineColor, int dbMax) {
    QPolygon line;
    painter.setPen(Qt::black);
    for (int i = 0; i < kChartFrequencies; ++i) {
        const QString& slot = (*series.texts)[series.firstSlot + i];
        if (isNoResult(slot))
            continue;
        const bool noResponse = isNoResponse(slot);
        // A no-response is plotted at dbMax, so the air line runs down to the chart's limit at
        // that frequency.
        const int db = noResponse ? dbMax : ThresholdInt(slot);
        const QString& mark = noResponse                                        ? kNoResponseSymbol
                              : isMasked((*series.masks)[series.firstSlot + i]) ? maskedSymbol
                                                                                : symbol;
        drawSymbol(painter, kChartColumnX[i] + kAirSymbolOffset, ChartTextTop(db), mark);
        line << QPoint(kChartColumnX[i], ChartLevelRow(db));
    }
    // A line needs at least two points; a single result shows only its symbol.
    if (line.size() < 2)
        return;
    painter.setPen(QPen(lineColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
}

// Step 6: bone symbols of one ear, no line.
void drawBone(QPainter& painter, const Series& series, const QString& symbol,
              const QString& maskedSymbol, int offset) {
    painter.setPen(Qt::black);
    for (int i = 0; i < kChartFrequencies; ++i) {
        const QString& slot = (*series.texts)[series.firstSlot + i];
        if (isNoResult(slot))
            continue;
        const bool noResponse = isNoResponse(slot);
        // A bone no-response sits at the fixed kBoneNoResponseDb level, not at dbMax.
        const int db = noResponse ? kBoneNoResponseDb : ThresholdInt(slot);
        const QString& mark = noResponse                                        ? kNoResponseSymbol
                              : isMasked((*series.masks)[series.firstSlot + i]) ? maskedSymbol
                                                                                : symbol;
        drawSymbol(painter, kChartColumnX[i] + offset, ChartTextTop(db), mark);
    }
}

void drawAirOfEar(QPainter& painter, const ThresholdSet& set, Ear ear,
                  const AudiogramChartSettings& s) {
    // The ear decides which half of the 22 slots is read.
    const int first = ear == Ear::Left ? kLeftFirstSlot : kRightFirstSlot;
    const Series series{&set.air, &set.airMask, first};
    if (ear == Ear::Left)
        drawAir(painter, series, s.airLeft, s.airLeftMasked, s.leftColor, s.dbMax);
    else
        drawAir(painter, series, s.airRight, s.airRightMasked, s.rightColor, s.dbMax);
}

void drawBoneOfEar(QPainter& painter, const ThresholdSet& set, Ear ear,
                   const AudiogramChartSettings& s) {
    if (ear == Ear::Left)
        drawBone(painter, {&set.bone, &set.boneMask, kLeftFirstSlot}, s.boneLeft, s.boneLeftMasked,
                 kLeftBoneOffset);
    else
        drawBone(painter, {&set.bone, &set.boneMask, kRightFirstSlot}, s.boneRight,
                 s.boneRightMasked, kRightBoneOffset);
}

void drawBothEars(QPainter& painter, const ThresholdSet& set, bool freeField,
                  const AudiogramChartSettings& s) {
    if (freeField) {
        // A sound-field test has no ear: slots 1-11 hold it, the right-ear air slots are unused.
        drawAir(painter, {&set.air, &set.airMask, kLeftFirstSlot}, s.freeField, s.freeField,
                Qt::black, s.dbMax);
    } else {
        drawAirOfEar(painter, set, Ear::Left, s);
        drawAirOfEar(painter, set, Ear::Right, s);
    }
    // Bone symbols for both ears are drawn even for a sound-field test.
    drawBoneOfEar(painter, set, Ear::Left, s);
    drawBoneOfEar(painter, set, Ear::Right, s);
}

void drawOneEar(QPainter& painter, const ThresholdSet& set, Ear ear,
                const AudiogramChartSettings& s) {
    // Bone is drawn first here, so the air symbols and line are painted over it.
    drawBoneOfEar(painter, set, ear, s);
    drawAirOfEar(painter, set, ear, s);
}

} // namespace

// Gives the index of the first column whose x lies within 7 units of the point, or -1 between
// columns.
int ChartColumnAt(int x) {
    for (int i = 0; i < kChartFrequencies; ++i) {
        if (std::abs(x - kChartColumnX[i]) < 8)
            return i;
    }
    return -1;
}

QString ChartLevelTextAt(int y) {
    // Every 20 units of y are 10 dB, with y = 0 at -15; for y = 57, 570 / 20 = 28 and 28 - 15 =
    // 13, then a remainder of 3 rounds it up to 15.
    int level = (y * 10) / 20 - 15;
    const int r = level % 5;
    if (r == 1 || r == 2)
        level -= r;
    else if (r == 3 || r == 4)
        level += 5 - r;
    else if (r < 0)
        level -= r;
    // Levels outside -10..120 show "---"; the others are padded to three characters, for example "
    // 5".
    if (level < -10 || level > 120)
        return QStringLiteral("---");
    return QString::number(level).rightJustified(3, u' ');
}

QFont AudiogramSymbolFont() {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    // A pixel size in chart units makes the symbols scale along with the rest of the chart.
    font.setPixelSize(12);
    return font;
}

AudiogramChartSettings chartSettingsFrom(const Settings& settings) {
    AudiogramChartSettings chart;
    // Only the first character of each stored symbol is used; an empty setting keeps the chart's
    // own default symbol.
    const std::pair<const QString&, QString&> symbols[] = {
        {settings.MemAL, chart.airLeft},   {settings.MemALM, chart.airLeftMasked},
        {settings.MemAR, chart.airRight},  {settings.MemARM, chart.airRightMasked},
        {settings.MemBL, chart.boneLeft},  {settings.MemBLM, chart.boneLeftMasked},
        {settings.MemBR, chart.boneRight}, {settings.MemBRM, chart.boneRightMasked},
        {settings.MemFF, chart.freeField}, {settings.MemBino, chart.binaural}};
    for (const auto& [setting, symbol] : symbols) {
        if (!setting.isEmpty())
            symbol = setting.left(1);
    }
    chart.normals = settings.Normals;
    chart.printNormal = settings.PrintNormal;
    // Text that does not read as a colour keeps the chart's default normal colour.
    chart.normalColor = ColorFromColorText(settings.ColorNormals, chart.normalColor);
    chart.dbMax = settings.DbMax;
    return chart;
}

QColor ColorFromColorValue(qint64 value) {
    // The low byte is red, the next green and the third blue: 255 gives red and 0xFF0000 gives
    // blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor ColorFromColorText(const QString& text, const QColor& fallback) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Only whole numbers from 0 to 0xFFFFFF are accepted; anything else returns the fallback.
    if (!ok || value < 0 || value > 0xFFFFFF)
        return fallback;
    return ColorFromColorValue(value);
}

void DrawAudiogram(QPainter& painter, const AudiogramChartRequest& request,
                   const AudiogramChartSettings& settings) {
    // Saving and restoring keeps the pen, brush, font and hints set here from reaching the
    // caller's painter.
    painter.save();
    painter.fillRect(QRect(0, 0, kChartWidth, request.height), Qt::white);
    drawGrid(painter, request.height);
    // A trimmed stimulus of "F" marks a sound-field test: the normal area is hidden and air is
    // drawn with the free-field symbol.
    const bool freeField = request.stimulus.trimmed() == u"F";
    if (settings.printNormal && !freeField)
        drawNormalArea(painter, settings);
    // Without thresholds, only the empty chart is drawn.
    if (request.thresholds) {
        painter.setFont(AudiogramSymbolFont());
        const ThresholdSet& set = *request.thresholds;
        switch (request.layout) {
        case AudiogramLayout::BothEars:
            drawBothEars(painter, set, freeField, settings);
            break;
        case AudiogramLayout::LeftEar:
            drawOneEar(painter, set, Ear::Left, settings);
            break;
        case AudiogramLayout::RightEar:
            drawOneEar(painter, set, Ear::Right, settings);
            break;
        }
    }
    painter.restore();
}

void DrawAudiogram(QPainter& painter, const QRectF& target, const AudiogramChartRequest& request,
                   const AudiogramChartSettings& settings) {
    painter.save();
    painter.translate(target.topLeft());
    // Width and height are scaled separately, so a target with another aspect ratio stretches the
    // chart.
    painter.scale(target.width() / kChartWidth, target.height() / request.height);
    // The clip is intersected with any clip the caller already set, so drawing stays inside both.
    painter.setClipRect(QRect(0, 0, kChartWidth, request.height), Qt::IntersectClip);
    DrawAudiogram(painter, request, settings);
    painter.restore();
}

QImage RenderAudiogram(const AudiogramChartRequest& request, const AudiogramChartSettings& settings,
                       int scale) {
    // A scale below 1 is treated as 1; antialiasing is turned on only when the image is enlarged.
    scale = std::max(scale, 1);
    QImage image(kChartWidth * scale, request.height * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (scale > 1)
        painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    DrawAudiogram(painter, request, settings);
    return image;
}

} // namespace zentora
