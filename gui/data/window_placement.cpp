/*
 * Keeps windows inside a screen's available area. KeepOnScreen picks a screen for the window's
 * top-left corner, shrinks the window to fit and then clamps its position. PlaceWindow moves a
 * window first and then calls it. An application-wide event filter calls it for each top-level
 * window when it is shown.
 */
#include "gui/data/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace zentora::gui {

namespace {

QScreen* screenFor(const QWidget* window, QPoint topLeft) {
    // The screen under the corner wins; failing that, the screen whose available centre is nearest
    // by squared distance, computed in 64 bits.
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
    // The window's own screen is used only when neither a primary screen nor any other screen was
    // found.
    return nearest ? nearest : window->screen();
}

// Window frames add to the widget's own size; the frame geometry counts where one is known.
QSize outerSize(const QWidget* window) {
    const QSize frame = window->frameGeometry().size();
    const QSize inner =
        window->isVisible() ? window->size() : window->sizeHint().expandedTo(window->size());
    return frame.expandedTo(inner);
}

// Shows its content whole where the screen has room; scroll bars appear only when it has not.
class ContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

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
        // Returns false so the show event still reaches the window.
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
    // Larger than the screen: as small as its layout allows, up to the screen's size.
    const QSize frame = outerSize(window) - window->size();
    // Only the widget's own size is bounded, leaving room for the frame: a 1000-tall window with
    // 30 of frame on an 800-tall area becomes 770.
    const QSize fitted = window->size().boundedTo(area.size() - frame);
    if (fitted != window->size())
        window->resize(fitted);
    const QSize size = outerSize(window);
    // The right edge is pulled inside first and the left bound applied last. A window still wider
    // than the area therefore keeps its left edge on screen.
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height()));
    if (QPoint(x, y) != topLeft)
        window->move(x, y);
}

void PlaceWindow(QWidget* window, QPoint topLeft) {
    window->move(topLeft);
    KeepOnScreen(window);
}

QScrollArea* ScrollingContent(QWidget* content) {
    auto* area = new ContentScrollArea;
    area->setObjectName(QStringLiteral("contentScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

void InstallOnScreenGuard() {
    static OnScreenGuard* guard = nullptr;
    // The static pointer keeps repeated calls to one filter; the filter is parented to the
    // application.
    if (guard || !qApp)
        return;
    guard = new OnScreenGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace zentora::gui
