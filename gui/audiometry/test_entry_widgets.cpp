#include "gui/audiometry/test_entry_widgets.h"

#include "core/audiometry/test_entry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace zentora::gui {

ThresholdBox::ThresholdBox(Conduction conduction, int slot, QWidget* parent)
    : QLineEdit(parent), conduction_(conduction), slot_(slot) {
    setMaxLength(kThresholdBoxLength);
    setAlignment(Qt::AlignRight);
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("-000")) + 10);
    const QString name =
        conduction == Conduction::Air ? QStringLiteral("airBox%1") : QStringLiteral("boneBox%1");
    setObjectName(name.arg(slot + 1));
}

void ThresholdBox::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const BoxKeyResult result =
            TypeIntoThresholdBox(text(), cursorPosition(), hasSelectedText(), typed.front());
        if (result.handled) {
            setText(result.text);
            setCursorPosition(result.caret);
            event->accept();
            if (result.focusNext)
                focusNextChild();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void ThresholdBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit left(this);
}

EntryAudiogram::EntryAudiogram(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart"));
    // Never smaller than the chart's own pixels; larger, it is scaled as a whole.
    setMinimumSize(sizeHint());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::ClickFocus);
}

void EntryAudiogram::setChart(const ThresholdSet& thresholds, const QString& stimulus,
                              const AudiogramChartSettings& settings) {
    thresholds_ = thresholds;
    stimulus_ = stimulus;
    settings_ = settings;
    update();
}

QSize EntryAudiogram::sizeHint() const {
    return {kChartWidth, kChartHeightEntry};
}

QTransform EntryAudiogram::chartTransform() const {
    const double scale = std::min(static_cast<double>(width()) / kChartWidth,
                                  static_cast<double>(height()) / kChartHeightEntry);
    const double left = (width() - kChartWidth * scale) / 2;
    const double top = (height() - kChartHeightEntry * scale) / 2;
    return QTransform::fromTranslate(left, top).scale(scale, scale);
}

QPoint EntryAudiogram::widgetPoint(QPoint chartPoint) const {
    return chartTransform().map(QPointF(chartPoint)).toPoint();
}

void EntryAudiogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setTransform(chartTransform());
    AudiogramChartRequest request;
    request.thresholds = &thresholds_;
    request.stimulus = stimulus_;
    request.height = kChartHeightEntry;
    DrawAudiogram(painter, request, settings_);
}

void EntryAudiogram::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked(chartTransform().inverted().map(event->position()).toPoint());
}

} // namespace zentora::gui
