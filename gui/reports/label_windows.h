#pragma once

namespace zentora {
struct Settings;
class Prompter;
} // namespace zentora

namespace zentora::gui {

// Registers "PageSetup" (the Setup menu's Page Setup, on the Report tab) and "CustomLabels"
// (the data entry window's "Labels  " button, for the client the client table stands on).
void RegisterLabelWindows(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
