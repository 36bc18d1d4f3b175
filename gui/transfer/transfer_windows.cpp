/*
 * Registers the "Instrumentation" window: each call builds a modal TFrmSetAudio on the stack over
 * the app settings and DM, moves it to the stored caller position and blocks until it closes.
 */
#include "gui/transfer/transfer_windows.h"

#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "gui/app/window_registry.h"
#include "gui/transfer/set_audio_window.h"

namespace zentora::gui {

void RegisterTransferWindows() {
    RegisterWindow(QStringLiteral("Instrumentation"), [](QWidget* parent) {
        Settings& settings = appSettings();
        TFrmSetAudio window(settings, DM, parent);
        window.move(settings.CallerLeft, settings.CallerTop);
        window.exec();
    });
}

} // namespace zentora::gui
