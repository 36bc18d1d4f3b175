#pragma once

#include <QPoint>

class QScrollArea;
class QWidget;

namespace zentora::gui {

// Moves a window so that all of it lies on the available area of the screen it opens on (the
// screen under its top-left corner, else the nearest one). A window larger than the screen
// shrinks as far as its layout allows and keeps its top-left corner on it.
void KeepOnScreen(QWidget* window);

// Places a window at a wanted top-left corner (a caller's stored position, a centred spot) and
// then keeps it on the screen.
void PlaceWindow(QWidget* window, QPoint topLeft);

// A scroll area holding a window's content: as large as the content where the screen has room,
// scrolling where it has not (large windows at a high display scale). Buttons kept outside it
// stay in view.
QScrollArea* ScrollingContent(QWidget* content);

// Keeps every top-level window of the application on its screen when it is shown, whatever
// position its opener gave it. Install once on the application.
void InstallOnScreenGuard();

} // namespace zentora::gui
