#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace zentora {
class Prompter;
}

namespace zentora::gui {

using UrlOpener = std::function<bool(const QUrl&)>;

// Opens a help file of the data folder (name matched without regard to case) with the
// desktop's viewer, or `openUrl` when given. A missing file, or one no viewer takes, gives
// "Help file "<file>" cannot be found".
void OpenHelpFile(const QString& dataFolder, const QString& file, Prompter& prompter,
                  const UrlOpener& openUrl = {});

} // namespace zentora::gui
