#include "gui/audiometry/test_entry_widgets.h"

#include "core/audiometry/test_entry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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
    setFixedSize(sizeHint());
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

void EntryAudiogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AudiogramChartRequest request;
    request.thresholds = &thresholds_;
    request.stimulus = stimulus_;
    request.height = kChartHeightEntry;
    DrawAudiogram(painter, request, settings_);
}

void EntryAudiogram::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked(event->position().toPoint());
}

} // namespace zentora::gui
