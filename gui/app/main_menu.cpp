/*
 * Holds the main menu as a fixed table: each menu has its caption, a shortcut that drops it down
 * and its items. The table is built once, on the first call, as a function-local static, and every
 * call returns a reference to that same table. The item names are what TFrmMain::runMenuItem
 * dispatches on, so renaming one changes which action runs.
 */
#include "gui/app/main_menu.h"

namespace zentora::gui {

namespace {

// An empty shortcut string gives an empty QKeySequence, meaning no shortcut. The literals are read
// as Latin-1.
MainMenuItem item(const char* caption, const char* name, const char* shortcut = "", bool pw = false,
                  bool separatorBefore = false) {
    return {QString::fromLatin1(caption), QString::fromLatin1(name),
            QKeySequence(QString::fromLatin1(shortcut)), pw, separatorBefore};
}

// These named flags make the positional arguments readable: pw fills masterPassword and sep fills
// separatorBefore.
constexpr bool pw = true;
constexpr bool sep = true;

} // namespace

const std::vector<MainMenu>& MainMenuLayout() {
    // Built on the first call, in a thread-safe way as for any function-local static. It lives
    // until the program ends, so the returned reference stays valid.
    static const std::vector<MainMenu> menus = {
        {QStringLiteral("&File"),
         QKeySequence(QStringLiteral("Ctrl+F")),
         {item("&Data Entry", "DataEntry", "Ctrl+D"),
          item("Browse &Clients", "BrowseClients", "Ctrl+E"), item("Browse &Tests", "BrowseTests"),
          item("&Backup", "Backup", "Ctrl+B", false, sep),
          item("Data File Statistics", "Statistics"), item("E&xit", "Exit", "", false, sep)}},
        {QStringLiteral("&Reports"),
         QKeySequence(QStringLiteral("Ctrl+R")),
         {item("List Clients", "ListClients"), item("List Tests", "ListTests"),
          item("Threshold Shift Report", "ListShifts"),
          item("List Groups", "ListGroups", "", false, sep),
          item("List Paragraphs", "ListParagraphs")}},
        {QStringLiteral("&Utility"),
         QKeySequence(QStringLiteral("Ctrl+U")),
         {item("&Reindex Files", "Reindex"), item("Untag Clients", "UntagClients"),
          item("List Deleted Records", "ListDeleted", "", false, sep),
          item("Purge Deleted Records", "Purge", "", pw),
          item("Switch a Test from One Client to Another", "SwitchTest", "", pw, sep),
          item("Data Integrity Check", "IntegrityCheck"), item("Restore", "Restore", "", pw, sep)}},
        {QStringLiteral("&Setup"),
         QKeySequence(QStringLiteral("Ctrl+S")),
         {item("Instrumentation", "Instrumentation", "", pw), item("Testers", "Testers", "", pw),
          item("Paragraphs", "Paragraphs", "", pw, sep), item("Groups", "Groups", "", pw),
          item("Sites", "Sites"), item("Recall Reasons", "RecallReasons", "", pw),
          item("Threshold Shift Rules", "ShiftRules", "", pw),
          item("Page Setup", "PageSetup", "", false, sep),
          item("&Preferences", "Preferences", "", pw)}},
        {QStringLiteral("&Help"),
         QKeySequence(QStringLiteral("Ctrl+H")),
         {item("Setting up", "HelpSetup"), item("Manual  (Getting Started)", "HelpManual"),
          item("Browsing Data", "HelpBrowse"), item("Printing Lists and Reports", "HelpReport"),
          item("Audiometer Transfer", "HelpAudiometer"), item("What is new", "WhatsNew"),
          item("&About Zentora Audio", "About")}},
    };
    return menus;
}

} // namespace zentora::gui
