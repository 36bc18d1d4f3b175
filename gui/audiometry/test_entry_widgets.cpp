/*
 * Provides two widgets for the test entry window: a threshold text box that passes keys between
 * boxes, and a chart panel that draws a scale around the audiogram. When a single typed key can no
 * longer go into a full ThresholdBox, or Backspace is pressed at its start, the box hands the key
 * along the focus chain to the next or previous ThresholdBox. It emits left when focus leaves it,
 * so its owner can check the entry. EntryAudiogram stores the thresholds, stimulus and settings
 * given to setChart and repaints. It draws the dB and frequency labels in widget coordinates, then
 * the chart with its origin moved to chartOrigin, and reports left clicks on the chart in chart
 * pixels.
 */
#include "gui/audiometry/test_entry_widgets.h"

#include "core/audiometry/test_entry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace zentora::gui {

// The object name counts slots from one (slot 0 gives "airBox1" or "boneBox1"), and the accessible
// name reads the ear and frequency that the slot stands for.
ThresholdBox::ThresholdBox(Conduction conduction, int slot, QWidget* parent)
    : QLineEdit(parent), conduction_(conduction), slot_(slot) {
    setMaxLength(kThresholdBoxLength);
    setAlignment(Qt::AlignRight);
    // The width fits the text "-000" in the current font, plus 10 pixels for the frame and
    // margins.
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("-000")) + 10);
    const QString name =
        conduction == Conduction::Air ? QStringLiteral("airBox%1") : QStringLiteral("boneBox%1");
    setObjectName(name.arg(slot + 1));
    // A screen reader names the box by what it holds.
    const int frequency = frequencyOfSlot(slot);
    setAccessibleName(
        QStringLiteral("%1 %2 %3 Hz threshold")
            .arg(conduction == Conduction::Air ? QStringLiteral("Air") : QStringLiteral("Bone"),
                 earOfSlot(slot) == Ear::Left ? QStringLiteral("left") : QStringLiteral("right"))
            .arg(kFrequencyHz.at(static_cast<std::size_t>(frequency))));
}

// A key counts as plain without Ctrl or Alt, so Shift still types. A single character goes through
// TypeIntoThresholdBox, which returns the new text and caret, or handOn when the key belongs in
// the next box; any key it does not handle falls to the normal line edit.
void ThresholdBox::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && event->key() == Qt::Key_Backspace && !hasSelectedText() && cursorPosition() == 0) {
        // With no box before this one, Backspace falls through to the line edit, which does
        // nothing at position 0.
        if (ThresholdBox* previous = neighbour(false)) {
            event->accept();
            passKeyTo(previous, event, Qt::BacktabFocusReason);
            return;
        }
    }
    const QString typed = event->text();
    if (typed.size() == 1 && plain) {
        const BoxKeyResult result =
            TypeIntoThresholdBox(text(), cursorPosition(), hasSelectedText(), typed.front());
        if (result.handled) {
            event->accept();
            if (!result.handOn) {
                setText(result.text);
                setCursorPosition(result.caret);
            } else if (ThresholdBox* next = neighbour(true)) {
                // The key counts as consumed even when passKeyTo returns false, because the box
                // left behind refused its entry and kept focus.
                passKeyTo(next, event, Qt::TabFocusReason);
            } else {
                QApplication::beep(); // the last box is full: say so rather than drop it
            }
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// Walks the focus chain and skips stops in other windows, stops without Tab focus, and disabled or
// hidden stops. The first stop that qualifies decides the result, so a tick or button between two
// boxes gives nullptr. The walk also returns nullptr if the chain ends or comes back to this box.
ThresholdBox* ThresholdBox::neighbour(bool forward) const {
    QWidget* top = window();
    QWidget* widget = const_cast<ThresholdBox*>(this);
    for (;;) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == this)
            return nullptr;
        if (widget->window() == top && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->isEnabled() && widget->isVisibleTo(top))
            return qobject_cast<ThresholdBox*>(widget);
    }
}

// Focusing the other box makes this one lose focus and emit left. The window may reject the entry
// and pull focus back, so the focus widget is checked before any key is sent.
bool ThresholdBox::passKeyTo(ThresholdBox* box, QKeyEvent* event, Qt::FocusReason reason) {
    box->setFocus(reason);
    if (box->window()->focusWidget() != box)
        return false;
    if (reason == Qt::BacktabFocusReason)
        box->end(false); // Backspace takes the last character, not the whole entry
    // A copy of the key is sent to the other box, so it runs through that box's own keyPressEvent
    // and can move on again if needed.
    QKeyEvent key(event->type(), event->key(), event->modifiers(), event->text(),
                  event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QCoreApplication::sendEvent(box, &key);
    return true;
}

// A popup opening or a change of the active window is not a real departure, so switching to
// another window does not check the entry.
void ThresholdBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit left(this);
}

void ThresholdBox::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // A click selects the entry as Tab does, also in the box that has focus already: a full
    // box would otherwise overwrite at the click ("---" and "10" make "10-").
    if (event->button() == Qt::LeftButton)
        selectAll();
}

void ThresholdBox::mouseMoveEvent(QMouseEvent* event) {
    // The whole entry stays selected while the button is held.
    if (!(event->buttons() & Qt::LeftButton))
        QLineEdit::mouseMoveEvent(event);
}

namespace {

// These are pixel gaps around the labels. The scale is labelled from -10 to 120 dB in steps of 10,
// which gives 14 labels.
constexpr int kScaleGap = 4;
constexpr int kScaleTopDb = -10;
constexpr int kScaleBottomDb = 120;
// The frequencies written over the chart, with their captions in kHz.
constexpr std::pair<int, const char*> kScaleFrequencies[] = {
    {F125, ".125"}, {F250, ".25"}, {F500, ".5"}, {F1000, "1"},
    {F2000, "2"},   {F4000, "4"},  {F8000, "8"}};

} // namespace

EntryAudiogram::EntryAudiogram(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart"));
    setAccessibleName(QStringLiteral("Audiogram"));
    const QFontMetrics metrics(font());
    // The scale column fits "-10" plus a gap on each side, and the caption row is one line of text
    // plus a gap; the chart starts where both end.
    scaleWidth_ = metrics.horizontalAdvance(QStringLiteral("-10")) + 2 * kScaleGap;
    scaleHeight_ = metrics.height() + kScaleGap;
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
    // The scale's half-height labels at the top and bottom rows need a little room below too.
    return {scaleWidth_ + kChartWidth + kScaleGap,
            scaleHeight_ + kChartHeightEntry + QFontMetrics(font()).height() / 2};
}

void EntryAudiogram::drawScale(QPainter& painter) const {
    const QFontMetrics metrics(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Each label is centred vertically on its dB row, which is ChartLevelRow shifted down by the
    // caption row.
    for (int db = kScaleTopDb; db <= kScaleBottomDb; db += 10) {
        const int row = scaleHeight_ + ChartLevelRow(db);
        const QRect label(0, row - metrics.height() / 2, scaleWidth_ - kScaleGap, metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(db));
    }
    for (const auto& [frequency, caption] : kScaleFrequencies) {
        const QString text = QString::fromLatin1(caption);
        const int textWidth = metrics.horizontalAdvance(text);
        const int centre = scaleWidth_ + kChartColumnX.at(static_cast<std::size_t>(frequency));
        // A caption centred on its column is kept inside the widget. For a 20-pixel caption
        // centred 5 pixels from the right edge, centre - 10 would overrun, so left becomes width()
        // - 20. At the left, the caption never starts before the chart.
        const int left = std::clamp(centre - textWidth / 2, scaleWidth_, width() - textWidth);
        painter.drawText(QRect(left, 0, textWidth, scaleHeight_ - kScaleGap / 2),
                         Qt::AlignHCenter | Qt::AlignBottom, text);
    }
}

void EntryAudiogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawScale(painter);
    // The scale is drawn before the translation, and DrawAudiogram draws after it with the chart's
    // top left at (0, 0).
    painter.translate(chartOrigin());
    AudiogramChartRequest request;
    request.thresholds = &thresholds_;
    request.stimulus = stimulus_;
    request.height = kChartHeightEntry;
    DrawAudiogram(painter, request, settings_);
}

void EntryAudiogram::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // The click is turned into chart pixels; presses on the scale or outside the chart area emit
    // nothing.
    const QPoint chartPoint = event->position().toPoint() - chartOrigin();
    const QRect chartArea(0, 0, kChartWidth, kChartHeightEntry);
    if (event->button() == Qt::LeftButton && chartArea.contains(chartPoint))
        emit clicked(chartPoint);
}

} // namespace zentora::gui
