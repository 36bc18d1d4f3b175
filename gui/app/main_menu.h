#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

namespace zentora::gui {

// One item of the main menu. `name` identifies its action (and the registered window).
struct MainMenuItem {
    QString caption;
    QString name;
    QKeySequence shortcut;
    bool masterPassword = false; // asks the master password first
    bool separatorBefore = false;
};

struct MainMenu {
    QString caption;
    QKeySequence shortcut; // drops the menu down
    std::vector<MainMenuItem> items;
};

// The whole main menu in order.
const std::vector<MainMenu>& MainMenuLayout();

} // namespace zentora::gui
