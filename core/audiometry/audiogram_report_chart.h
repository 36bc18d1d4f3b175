#pragma once

#include "core/audiometry/audiogram_chart.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace zentora {

// The texts around the chart on the audiogram report.
QString AudiogramStimulusHeading(const QString& stimulus); // by FREEF; empty for "O" and others
QString AudiogramUnitLabel(const QString& units);          // "dB " + AIRHL

struct AudiogramLegendRow {
    QString caption;
    QString symbol;
};

struct AudiogramLegend {
    QString title; // "Audiogram symbols" (single chart) or "Symbols" (double chart)
    QString unmaskedHeading;
    QList<AudiogramLegendRow> unmasked;
    QString maskedHeading;
    QList<AudiogramLegendRow> masked;
    AudiogramLegendRow freeField;
    AudiogramLegendRow noResponse;
};

AudiogramLegend MakeAudiogramLegend(const AudiogramChartSettings& settings, bool doubleChart);

struct AudiogramReportInput {
    const ThresholdSet* thresholds = nullptr;
    QString stimulus; // FREEF
    QString units;    // AIRHL
};

// The two report pieces, laid out in chart pixels from the painter's origin. The report
// scales the painter to place them on the page; their size is fixed.
QSize SingleAudiogramPieceSize();
QSize DoubleAudiogramPieceSize();
// Where the chart canvases lie within the pieces.
QRect SingleAudiogramCanvasRect();
QRect LeftAudiogramCanvasRect();
QRect RightAudiogramCanvasRect();
void DrawSingleAudiogramPiece(QPainter& painter, const AudiogramReportInput& input,
                              const AudiogramChartSettings& settings);
void DrawDoubleAudiogramPiece(QPainter& painter, const AudiogramReportInput& input,
                              const AudiogramChartSettings& settings);

} // namespace zentora
