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
// What a caller says (on its status bar) when the window of `caption` is not registered yet;
// once the window registers, the same call opens it and the text is no longer shown.
QString WindowNotBuiltText(const QString& caption);

} // namespace zentora::gui
