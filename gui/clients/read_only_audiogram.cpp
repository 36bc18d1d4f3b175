/*
 * Keeps a copy of one test's thresholds and stimulus and draws the audiogram chart routine over
 * the widget. Each setter stores its value and calls update(), so drawing waits for paintEvent.
 * paintEvent fills the background, fits the chart into the widget at its fixed proportions, and
 * asks for a chart of both ears.
 */
#include "gui/clients/read_only_audiogram.h"

#include <QPainter>

namespace zentora::gui {

ReadOnlyAudiogram::ReadOnlyAudiogram(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kChartWidth / 2, kChartHeightEntry / 2);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReadOnlyAudiogram::setChartSettings(const AudiogramChartSettings& settings) {
    settings_ = settings;
    update();
}

void ReadOnlyAudiogram::showTest(const ThresholdSet& thresholds, const QString& stimulus) {
    thresholds_ = thresholds;
    stimulus_ = stimulus;
    update();
}

void ReadOnlyAudiogram::clearTest() {
    thresholds_ = ThresholdSet();
    stimulus_.clear();
    update();
}

QSize ReadOnlyAudiogram::sizeHint() const {
    return {kChartWidth, kChartHeightEntry};
}

void ReadOnlyAudiogram::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Keep the chart's proportions inside whatever room the layout gives.
    const double scale = std::min(static_cast<double>(width()) / kChartWidth,
                                  static_cast<double>(height()) / kChartHeightEntry);
    const QSizeF size(kChartWidth * scale, kChartHeightEntry * scale);
    // Centres the scaled chart. For example, a widget kChartWidth*2 wide and kChartHeightEntry
    // high gives scale = min(2, 1) = 1, so the chart keeps its own size and gets a kChartWidth/2
    // margin on each side.
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    AudiogramChartRequest request;
    request.thresholds = &thresholds_;
    request.stimulus = stimulus_;
    request.layout = AudiogramLayout::BothEars;
    request.height = kChartHeightEntry;
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawAudiogram(painter, target, request, settings_);
}

} // namespace zentora::gui
