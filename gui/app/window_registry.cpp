/*
 * Keeps one map, for the whole process, from a menu item's name to its opener. Registering a name
 * again replaces that name's opener. Opening a window looks the name up and runs a copy of the
 * stored opener.
 */
#include "gui/app/window_registry.h"

#include <QHash>

namespace zentora::gui {

namespace {
// The map is a function-local static, so it is built on first use and does not depend on the order
// of static initialisation.
QHash<QString, WindowOpener>& registry() {
    static QHash<QString, WindowOpener> openers;
    return openers;
}
} // namespace

void RegisterWindow(const QString& name, WindowOpener opener) {
    registry().insert(name, std::move(opener));
}

void UnregisterWindow(const QString& name) {
    registry().remove(name);
}

bool OpenRegisteredWindow(const QString& name, QWidget* parent) {
    const auto it = registry().constFind(name);
    if (it == registry().constEnd() || !it.value())
        return false;
    const WindowOpener opener = it.value(); // the opener may re-register while it runs
    opener(parent);
    return true;
}

QString WindowNotBuiltText(const QString& caption) {
    // Example: "&Backup " becomes "Backup", and then the sentence is appended.
    return QString(caption).remove(u'&').trimmed() +
           QStringLiteral(": this window is not available in this version yet.");
}

} // namespace zentora::gui
