#pragma once

#include <QPoint>

class QWidget;

namespace zentora::gui {

// Moves a window so that all of it lies on the available area of the screen it opens on (the
// screen under its top-left corner, else the nearest one). A window larger than the screen keeps
// its top-left corner on it.
void KeepOnScreen(QWidget* window);

// Places a window at a wanted top-left corner (a caller's stored position, a centred spot) and
// then keeps it on the screen.
void PlaceWindow(QWidget* window, QPoint topLeft);

// Keeps every top-level window of the application on its screen when it is shown, whatever
// position its opener gave it. Install once on the application.
void InstallOnScreenGuard();

} // namespace zentora::gui
