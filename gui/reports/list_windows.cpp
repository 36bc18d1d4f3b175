/*
 * Registers every list window by calling each window's own registration with the same settings and
 * prompter, in client, test, group, paragraph and shift order.
 */
#include "gui/reports/list_windows.h"

#include "gui/reports/client_list_window.h"
#include "gui/reports/group_list_window.h"
#include "gui/reports/paragraph_list_window.h"
#include "gui/reports/shift_list_window.h"
#include "gui/reports/test_list_window.h"

namespace zentora::gui {

void RegisterListWindows(Settings& settings, Prompter& prompter) {
    RegisterClientListWindow(settings, prompter);
    RegisterTestListWindow(settings, prompter);
    RegisterGroupListWindow(settings, prompter);
    RegisterParagraphListWindow(settings, prompter);
    RegisterShiftListWindow(settings, prompter);
}

} // namespace zentora::gui
