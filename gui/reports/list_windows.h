#pragma once

namespace zentora {
class Prompter;
struct Settings;
} // namespace zentora

namespace zentora::gui {

// The Reports menu's four list windows, and the paragraph library's listing.
void RegisterListWindows(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
