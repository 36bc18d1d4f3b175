#pragma once

#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/threshold_set.h"

#include <QLineEdit>
#include <QWidget>

namespace zentora::gui {

// One threshold box: three characters, overwrite typing when full, and a signal when focus
// leaves it so the window can check the entry. Keys never get lost between boxes: a key that no
// longer fits starts the next box, and Backspace at the start of a box goes on into the one
// before it.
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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The box Tab or Shift+Tab reaches from here, or nothing when the next stop is no box.
    ThresholdBox* neighbour(bool forward) const;
    // Moves focus to another box and types the key there; false when focus did not get there
    // (the entry left behind was refused and kept focus).
    bool passKeyTo(ThresholdBox* box, QKeyEvent* event, Qt::FocusReason reason);

    Conduction conduction_;
    int slot_;
};

// The live audiogram of the window: the 304 by 283 pixel chart, with its dB scale at the left
// and its frequencies above it drawn around it, so a point can be aimed at. Clicks on the chart
// are reported in chart pixels; clicks on the scale around it are not clicks on the chart.
class EntryAudiogram : public QWidget {
    Q_OBJECT
public:
    explicit EntryAudiogram(QWidget* parent = nullptr);

    void setChart(const ThresholdSet& thresholds, const QString& stimulus,
                  const AudiogramChartSettings& settings);
    QSize sizeHint() const override;
    // Where the chart's own pixels start in the widget.
    QPoint chartOrigin() const { return {scaleWidth_, scaleHeight_}; }
    // The widget position of a chart pixel.
    QPoint widgetPoint(QPoint chartPoint) const { return chartPoint + chartOrigin(); }

signals:
    void clicked(QPoint chartPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawScale(QPainter& painter) const;

    ThresholdSet thresholds_;
    QString stimulus_;
    AudiogramChartSettings settings_;
    int scaleWidth_ = 0;
    int scaleHeight_ = 0;
};

} // namespace zentora::gui
