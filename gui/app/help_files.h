#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace zentora {
class Prompter;
}

namespace zentora::gui {

using UrlOpener = std::function<bool(const QUrl&)>;

// Opens a help file of a folder (name matched without regard to case) with the desktop's
// viewer, or `openUrl` when given. A missing file, or one no viewer takes, gives
// "Help file "<file>" cannot be found". The menu's help files live in the data folder, the
// editors' and the import's in the program folder.
void OpenHelpFile(const QString& folder, const QString& file, Prompter& prompter,
                  const UrlOpener& openUrl = {});
// The program folder, where the editors' help files are.
QString ProgramHelpFolder();

} // namespace zentora::gui
