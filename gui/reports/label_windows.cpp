/*
 * Registers two named windows that share the caller's settings and prompter: Page Setup opened on
 * its Report tab, and the custom label window, which is given the address fields of the client
 * record the client table is on.
 */
#include "gui/reports/label_windows.h"

#include "core/data/data_module.h"
#include "core/reports/label_sheet.h"
#include "gui/app/window_registry.h"
#include "gui/reports/custom_label_window.h"
#include "gui/reports/page_setup_window.h"

namespace zentora::gui {

namespace {

// Yields nothing when there is no data module, the client table is closed, or it is at either end
// with no current record.
std::optional<AddressFields> currentClient() {
    if (!DM)
        return std::nullopt;
    const DataTable& clients = DM->TableClient;
    if (!clients.isOpen() || clients.eof() || clients.bof())
        return std::nullopt;
    return AddressFieldsFrom(clients);
}

} // namespace

void RegisterLabelWindows(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("PageSetup"), [&settings, &prompter](QWidget* parent) {
        OpenPageSetup(settings, prompter, PageSetupTab::Report, parent);
    });
    RegisterWindow(QStringLiteral("CustomLabels"), [&settings, &prompter](QWidget* parent) {
        TFrmCustomLabel window(settings, prompter, currentClient(), parent);
        window.exec();
    });
}

} // namespace zentora::gui
