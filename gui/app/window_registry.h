#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zentora::gui {

// Windows that the main menu opens register here under the menu item's name, so each window
// plugs itself in without the main window knowing it. Names: "DataEntry", "BrowseClients",
// "BrowseTests", "Backup", "ListClients", "ListTests", "ListGroups", "ListParagraphs",
// "UntagClients", "ListDeleted", "SwitchTest", "IntegrityCheck", "Restore", "Instrumentation",
// "Testers", "Paragraphs", "Groups", "Sites", "RecallReasons", "PageSetup", "Preferences".
using WindowOpener = std::function<void(QWidget* parent)>;
void RegisterWindow(const QString& name, WindowOpener opener);
void UnregisterWindow(const QString& name);
// Runs the opener; false when nothing is registered under the name yet.
bool OpenRegisteredWindow(const QString& name, QWidget* parent);

} // namespace zentora::gui
