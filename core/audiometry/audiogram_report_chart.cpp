/*
 * Lays out the report pieces around the audiogram canvas. The single piece has a heading, the
 * stimulus line, one both-ears canvas and a legend column to its right. The double piece puts the
 * left-ear and right-ear canvases side by side with legend lines beneath. Each canvas block draws
 * the axis labels in piece coordinates, then shifts the painter so DrawAudiogram works in chart
 * pixels, then frames the canvas. The size and canvas-rect functions use the same constants as the
 * drawing, so they match what the pieces draw.
 */
#include "core/audiometry/audiogram_report_chart.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace zentora {

namespace {

// Room left of a canvas for the dB labels and above it for the frequency labels.
constexpr int kLabelWidth = 30;
constexpr int kFrequencyLabelHeight = 16;
constexpr int kHeadingHeight = 22;
constexpr int kGap = 16;
constexpr int kUnitHeight = 14;
// The 8 kHz label is centred on the last column, near the canvas edge.
constexpr int kRightMargin = 16;
constexpr int kLegendWidth = 150;
constexpr int kLegendRowHeight = 14;

// 22 + 16 = 38: the canvas sits below the heading and the frequency labels.
constexpr int kCanvasTop = kHeadingHeight + kFrequencyLabelHeight;
// 30 + 304 = 334 pixels for the dB labels plus one canvas.
constexpr int kBlockWidth = kLabelWidth + kChartWidth;

struct FrequencyLabel {
    int position; // in the ear, 0 = 125 Hz
    const char16_t* text;
};
// Positions 3, 5, 7 and 9 have no label.
constexpr FrequencyLabel kFrequencyLabels[] = {
    {0, u".125k"}, {1, u".25k"}, {2, u".5k"}, {4, u"1k"}, {6, u"2k"}, {8, u"4k"}, {10, u"8kHz"}};

// The size is in pixels, not points, so text scales with the painter like the chart.
QFont reportFont(int pixelSize, bool bold) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// dB labels beside the grid rows, frequency labels over the columns and the unit label in the
// corner, around a canvas whose top-left is at (left + kLabelWidth, top).
void drawAxisLabels(QPainter& painter, int left, int top, const QString& units) {
    painter.setFont(reportFont(10, false));
    painter.setPen(Qt::black);
    const int canvasLeft = left + kLabelWidth;
    // Fourteen labels from -10 to 120 dB, 20 pixels per 10 dB, each in a 14-pixel box centred on
    // its row: 60 dB is centred at y = 10 + 7 * 20 = 150.
    for (int db = -10, y = 10; db <= 120; db += 10, y += 20)
        painter.drawText(QRect(left, top + y - 7, kLabelWidth - 3, 14),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(db));
    for (const auto& label : kFrequencyLabels) {
        const int x = canvasLeft + kChartColumnX[label.position];
        // Each label is 40 pixels wide, centred on its column and bottom-aligned in the band above
        // the canvas. The 8 kHz label at column 296 reaches 316, 12 pixels past the 304-pixel
        // canvas.
        painter.drawText(QRect(x - 20, top - kFrequencyLabelHeight, 40, kFrequencyLabelHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::fromUtf16(label.text));
    }
    // The unit belongs to the dB axis: its label sits under the dB column.
    painter.drawText(QRect(left, top + kChartHeightReport + 2, kLabelWidth + 40, kUnitHeight),
                     Qt::AlignLeft | Qt::AlignTop, AudiogramUnitLabel(units));
}

// The save, translate and restore let DrawAudiogram draw at the canvas's origin without changing
// the caller's painter. The frame is drawn after restore, with the pen and brush set explicitly.
// Its width and height are one less than the canvas so its right and bottom lines stay on the
// canvas's last pixels.
void drawCanvasBlock(QPainter& painter, int left, int top, const AudiogramReportInput& input,
                     AudiogramLayout layout, const AudiogramChartSettings& settings) {
    drawAxisLabels(painter, left, top, input.units);
    painter.save();
    painter.translate(left + kLabelWidth, top);
    DrawAudiogram(painter, {input.thresholds, input.stimulus, layout, kChartHeightReport},
                  settings);
    painter.restore();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(left + kLabelWidth, top, kChartWidth - 1, kChartHeightReport - 1);
}

// Each row puts its caption at x + 8 and its symbol at x + 90 on baseline y. It returns the
// baseline after the last row.
int drawLegendRows(QPainter& painter, int x, int y, const QList<AudiogramLegendRow>& rows) {
    for (const auto& row : rows) {
        painter.drawText(QPoint(x + 8, y), row.caption);
        painter.drawText(QPoint(x + 90, y), row.symbol);
        y += kLegendRowHeight;
    }
    return y;
}

// The legend as a column: title, the unmasked and masked rows, free field and no response.
void drawLegendColumn(QPainter& painter, int x, int y, const AudiogramLegend& legend) {
    painter.setPen(Qt::black);
    painter.setFont(reportFont(11, true));
    painter.drawText(QPoint(x, y), legend.title);
    y += kLegendRowHeight + 4;
    painter.setFont(reportFont(10, true));
    painter.drawText(QPoint(x, y), legend.unmaskedHeading);
    painter.setFont(reportFont(10, false));
    y = drawLegendRows(painter, x, y + kLegendRowHeight, legend.unmasked) + 4;
    painter.setFont(reportFont(10, true));
    painter.drawText(QPoint(x, y), legend.maskedHeading);
    painter.setFont(reportFont(10, false));
    y = drawLegendRows(painter, x, y + kLegendRowHeight, legend.masked) + 4;
    drawLegendRows(painter, x - 8, y, {legend.freeField, legend.noResponse});
}

// The legend as two lines under the double chart.
void drawLegendRow(QPainter& painter, int x, int y, const AudiogramLegend& legend) {
    painter.setPen(Qt::black);
    painter.setFont(reportFont(11, true));
    painter.drawText(QPoint(x, y), legend.title);
    const int columnWidth = 110;
    const auto line = [&](int lineY, const QString& heading,
                          const QList<AudiogramLegendRow>& rows) {
        painter.setFont(reportFont(10, true));
        painter.drawText(QPoint(x + 70, lineY), heading);
        painter.setFont(reportFont(10, false));
        int column = x + 150;
        for (const auto& row : rows) {
            painter.drawText(QPoint(column, lineY), row.caption);
            painter.drawText(QPoint(column + 70, lineY), row.symbol);
            column += columnWidth;
        }
    };
    line(y, legend.unmaskedHeading, legend.unmasked);
    line(y + kLegendRowHeight, legend.maskedHeading, legend.masked);
    line(y + 2 * kLegendRowHeight, QString(), {legend.freeField, legend.noResponse});
}

} // namespace

// The code is trimmed; an unknown code gives an empty heading. Each known heading ends in a space.
QString AudiogramStimulusHeading(const QString& stimulus) {
    const QString code = stimulus.trimmed();
    if (code == u"E")
        return QStringLiteral("Stimuli via Earphones ");
    if (code == u"F")
        return QStringLiteral("Stimuli via Free Field ");
    if (code == u"I")
        return QStringLiteral("Stimuli via Inserts ");
    if (code == u"-")
        return QStringLiteral("Stimuli via Special ");
    return {};
}

QString AudiogramUnitLabel(const QString& units) {
    return QStringLiteral("dB ") + units.trimmed();
}

// doubleChart changes only the title, and the no-response symbol is always "V", whatever the
// settings.
AudiogramLegend MakeAudiogramLegend(const AudiogramChartSettings& s, bool doubleChart) {
    AudiogramLegend legend;
    legend.title = doubleChart ? QStringLiteral("Symbols") : QStringLiteral("Audiogram symbols");
    legend.unmaskedHeading = QStringLiteral("Un-masked");
    legend.maskedHeading = QStringLiteral("Masked");
    const QString airLeft = QStringLiteral("Air Left");
    const QString airRight = QStringLiteral("Air Right");
    const QString boneLeft = QStringLiteral("Bone Left");
    const QString boneRight = QStringLiteral("Bone Right");
    legend.unmasked = {{airLeft, s.airLeft},
                       {airRight, s.airRight},
                       {boneLeft, s.boneLeft},
                       {boneRight, s.boneRight}};
    legend.masked = {{airLeft, s.airLeftMasked},
                     {airRight, s.airRightMasked},
                     {boneLeft, s.boneLeftMasked},
                     {boneRight, s.boneRightMasked}};
    legend.freeField = {QStringLiteral("Free Field"), s.freeField};
    legend.noResponse = {QStringLiteral("No Response"), QStringLiteral("V")};
    return legend;
}

QSize SingleAudiogramPieceSize() {
    // 334 + 16 + 150 = 500 wide and 38 + 280 + 2 + 14 = 334 high.
    return {kBlockWidth + kGap + kLegendWidth, kCanvasTop + kChartHeightReport + 2 + kUnitHeight};
}

QSize DoubleAudiogramPieceSize() {
    // 2 * 334 + 16 + 16 = 700 wide; 38 + 280 + 14 + 8 + 56 = 396 high, room for the legend's lines
    // starting at baseline 350.
    return {2 * kBlockWidth + kGap + kRightMargin,
            kCanvasTop + kChartHeightReport + kUnitHeight + 8 + 4 * kLegendRowHeight};
}

QRect SingleAudiogramCanvasRect() {
    // Where drawCanvasBlock puts the canvas in a single piece and in the left block of a double
    // piece: 30 across, 38 down, 304 by 280.
    return {kLabelWidth, kCanvasTop, kChartWidth, kChartHeightReport};
}

QRect LeftAudiogramCanvasRect() {
    return SingleAudiogramCanvasRect();
}

QRect RightAudiogramCanvasRect() {
    // The right block begins 334 + 16 = 350 pixels further right.
    return SingleAudiogramCanvasRect().translated(kBlockWidth + kGap, 0);
}

void DrawSingleAudiogramPiece(QPainter& painter, const AudiogramReportInput& input,
                              const AudiogramChartSettings& settings) {
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(reportFont(14, true));
    painter.drawText(QPoint(kLabelWidth, 15), QStringLiteral("Audiogram"));
    painter.setFont(reportFont(11, false));
    // The stimulus heading is right-aligned in an 18-pixel band over the canvas, opposite the
    // title.
    painter.drawText(QRect(kLabelWidth, 0, kChartWidth, 18), Qt::AlignRight | Qt::AlignBottom,
                     AudiogramStimulusHeading(input.stimulus));
    drawCanvasBlock(painter, 0, kCanvasTop, input, AudiogramLayout::BothEars, settings);
    drawLegendColumn(painter, kBlockWidth + kGap, kCanvasTop + 10,
                     MakeAudiogramLegend(settings, false));
    painter.restore();
}

void DrawDoubleAudiogramPiece(QPainter& painter, const AudiogramReportInput& input,
                              const AudiogramChartSettings& settings) {
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(reportFont(14, true));
    painter.drawText(QPoint(kLabelWidth, 15), QStringLiteral("Left"));
    painter.drawText(QPoint(kBlockWidth + kGap + kLabelWidth, 15), QStringLiteral("Right"));
    drawCanvasBlock(painter, 0, kCanvasTop, input, AudiogramLayout::LeftEar, settings);
    drawCanvasBlock(painter, kBlockWidth + kGap, kCanvasTop, input, AudiogramLayout::RightEar,
                    settings);
    // The legend's baseline is 38 + 280 + 14 + 18 = 350, below both canvases and their unit
    // labels.
    drawLegendRow(painter, kLabelWidth, kCanvasTop + kChartHeightReport + kUnitHeight + 18,
                  MakeAudiogramLegend(settings, true));
    painter.restore();
}

} // namespace zentora
