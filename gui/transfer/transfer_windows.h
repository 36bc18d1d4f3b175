#pragma once

namespace zentora::gui {

// Puts the instrumentation setup behind the main menu's "Instrumentation" item (the menu asks
// for the master password first). It works on the running program's settings and data module.
void RegisterTransferWindows();

} // namespace zentora::gui
