#pragma once

#include <QObject>

namespace zentora::gui {

// The Qt 6.4 bridge to the Linux accessibility bus ends the program on a Properties.GetAll
// query (it reads a second argument that GetAll does not have), which screen readers and
// automation tools send. The guard stands in front of the bridge on the accessibility bus: it
// answers GetAll itself and hands every other query to the bridge unchanged. It watches for the
// bridge, which connects whenever accessibility is switched on. Does nothing elsewhere.
void InstallAccessibilityGuard();

} // namespace zentora::gui
