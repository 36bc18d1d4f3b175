/*
 * Starts the desktop application: names and versions it, calls both guard installers, makes one
 * WidgetPrompter the application's prompter and registers the paragraph window. It then runs
 * startup on the current directory and enters the event loop only if startup reports success.
 */
#include "core/app/settings.h"
#include "core/version.h"
#include "gui/app/accessibility_guard.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"
#include "gui/app/widget_prompter.h"
#include "gui/audiometry/paragraph_window.h"
#include "gui/data/window_placement.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentora"));
    QApplication::setApplicationVersion(zentora::applicationVersion());

    zentora::gui::InstallOnScreenGuard();
    zentora::gui::InstallAccessibilityGuard();
    zentora::gui::WidgetPrompter prompter;
    // The prompter lives on main's stack, so the pointer handed over stays valid until main
    // returns.
    zentora::setAppPrompter(&prompter);
    zentora::gui::RegisterParagraphWindow();
    zentora::gui::ZentoraStartup startup(zentora::appSettings(), prompter);
    // The data folder is the directory the program is started in.
    if (!startup.start(QDir::currentPath()))
        return startup.exitCode();
    // Reached only when start returned true; the event loop's return value becomes the process
    // exit code.
    return app.exec();
}
