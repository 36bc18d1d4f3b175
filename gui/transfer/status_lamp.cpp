/*
 * Draws a lamp as a small fixed-size label whose stylesheet gives it a round background, grey when
 * off and the given colour when on. setOn repaints only when the state changes, and flash turns
 * the lamp on and schedules it off again.
 */
#include "gui/transfer/status_lamp.h"

#include <QHBoxLayout>
#include <QTimer>

namespace zentora::gui {

namespace {
constexpr int kLightSize = 14;
constexpr int kFlashMs = 150;
} // namespace

StatusLamp::StatusLamp(const QString& caption, QColor onColour, QWidget* parent)
    : QWidget(parent), light_(new QLabel(this)), caption_(new QLabel(caption, this)),
      onColour_(onColour) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    light_->setFixedSize(kLightSize, kLightSize);
    layout->addWidget(light_);
    layout->addWidget(caption_);
    layout->addStretch();
    paintLight();
}

void StatusLamp::setOn(bool on) {
    if (on == on_)
        return;
    on_ = on;
    paintLight();
}

void StatusLamp::flash() {
    setOn(true);
    // Each flash schedules its own off, so with a second flash within 150 ms the first timer
    // already switches the lamp off. The timer is bound to this lamp and does not fire once the
    // lamp is destroyed.
    QTimer::singleShot(kFlashMs, this, [this] { setOn(false); });
}

void StatusLamp::paintLight() {
    const QColor colour = on_ ? onColour_ : QColor(Qt::lightGray);
    // A radius of half the size makes the square a circle: 14 pixels gives 7.
    light_->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray; "
                                         "border-radius: %2px;")
                              .arg(colour.name())
                              .arg(kLightSize / 2));
}

} // namespace zentora::gui
