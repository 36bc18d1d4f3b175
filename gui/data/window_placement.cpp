#include "gui/data/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zentora::gui {

namespace {

QScreen* screenFor(const QWidget* window, QPoint topLeft) {
    if (QScreen* screen = QGuiApplication::screenAt(topLeft))
        return screen;
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QPoint centre = screen->availableGeometry().center();
        const qint64 dx = centre.x() - topLeft.x();
        const qint64 dy = centre.y() - topLeft.y();
        const qint64 distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest ? nearest : window->screen();
}

// Window frames add to the widget's own size; the frame geometry counts where one is known.
QSize outerSize(const QWidget* window) {
    const QSize frame = window->frameGeometry().size();
    const QSize inner =
        window->isVisible() ? window->size() : window->sizeHint().expandedTo(window->size());
    return frame.expandedTo(inner);
}

class OnScreenGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() &&
                (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet))
                KeepOnScreen(widget);
        }
        return false;
    }
};

} // namespace

void KeepOnScreen(QWidget* window) {
    if (!window)
        return;
    const QPoint topLeft = window->pos();
    QScreen* screen = screenFor(window, topLeft);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = outerSize(window);
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height()));
    if (QPoint(x, y) != topLeft)
        window->move(x, y);
}

void PlaceWindow(QWidget* window, QPoint topLeft) {
    window->move(topLeft);
    KeepOnScreen(window);
}

void InstallOnScreenGuard() {
    static OnScreenGuard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new OnScreenGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace zentora::gui
