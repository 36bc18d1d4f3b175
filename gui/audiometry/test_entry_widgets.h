#pragma once

#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/threshold_set.h"

#include <QLineEdit>
#include <QTransform>
#include <QWidget>

namespace zentora::gui {

// One threshold box: three characters, overwrite typing when full, and a signal when focus
// leaves it so the window can check the entry.
class ThresholdBox : public QLineEdit {
    Q_OBJECT
public:
    ThresholdBox(Conduction conduction, int slot, QWidget* parent = nullptr);

    Conduction conduction() const { return conduction_; }
    int slot() const { return slot_; }

signals:
    void left(zentora::gui::ThresholdBox* box);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Conduction conduction_;
    int slot_;
};

// The live audiogram of the window, 304 by 283 chart pixels at the least and scaled as a whole
// when it has more room; clicks are reported in chart pixels.
class EntryAudiogram : public QWidget {
    Q_OBJECT
public:
    explicit EntryAudiogram(QWidget* parent = nullptr);

    void setChart(const ThresholdSet& thresholds, const QString& stimulus,
                  const AudiogramChartSettings& settings);
    QSize sizeHint() const override;
    // Where a point of the chart's own pixels lies in the widget (the chart is scaled to fit).
    QPoint widgetPoint(QPoint chartPoint) const;

signals:
    void clicked(QPoint chartPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTransform chartTransform() const;

    ThresholdSet thresholds_;
    QString stimulus_;
    AudiogramChartSettings settings_;
};

} // namespace zentora::gui
