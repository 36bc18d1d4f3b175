#pragma once

#include <QObject>

namespace zentora::gui {

// The Qt 6.4 bridge to the Linux accessibility bus ends the program on a Properties.GetAll
// query (it reads a second argument that GetAll does not have), which screen readers and
// automation tools send. The guard stands in front of the bridge on the accessibility bus: it
// answers GetAll itself and hands every other query to the bridge unchanged. Call it right after
// the application object is made, before any event is processed: the guard then holds the
// bridge's place on the bus before the bridge registers there (a reader may ask within the
// first second). A bus that comes up later is watched for. Does nothing elsewhere.
void InstallAccessibilityGuard();

} // namespace zentora::gui
