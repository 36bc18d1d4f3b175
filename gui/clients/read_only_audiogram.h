#pragma once

#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/threshold_set.h"

#include <QWidget>

namespace zentora::gui {

// A read-only audiogram: the chart routine drawn over the widget, kept in proportion.
class ReadOnlyAudiogram : public QWidget {
    Q_OBJECT
public:
    explicit ReadOnlyAudiogram(QWidget* parent = nullptr);

    void setChartSettings(const AudiogramChartSettings& settings);
    // Shows a copy of the thresholds; an empty stimulus or set draws the bare chart.
    void showTest(const ThresholdSet& thresholds, const QString& stimulus);
    void clearTest();
    const ThresholdSet& thresholds() const { return thresholds_; }
    QString stimulus() const { return stimulus_; }
    // Times the chart was painted (for tests and measurements).
    int paintCount() const { return paints_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AudiogramChartSettings settings_;
    ThresholdSet thresholds_;
    QString stimulus_;
    int paints_ = 0;
};

} // namespace zentora::gui
