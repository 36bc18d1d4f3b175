#include "core/version.h"

namespace zentora::gui {

// Anchors the library until its first window lands.
QString guiVersion() {
    return zentora::applicationVersion();
}

} // namespace zentora::gui
