/*
 * Opens a help file from a folder with the desktop viewer, or with a given opener, and reports an
 * error when that fails.
 */
#include "gui/app/help_files.h"

#include "core/app/prompter.h"
#include "core/data/data_table.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

namespace zentora::gui {

void OpenHelpFile(const QString& folder, const QString& file, Prompter& prompter,
                  const UrlOpener& openUrl) {
    const QString path = ResolveDataFile(folder, file);
    const QUrl url = QUrl::fromLocalFile(path);
    // The opener is tried only when the file exists. A missing file and a refused open both give
    // the same error.
    const bool opened =
        QFileInfo::exists(path) && (openUrl ? openUrl(url) : QDesktopServices::openUrl(url));
    if (!opened)
        prompter.error(QStringLiteral("Help file \"%1\" cannot be found").arg(file));
}

QString ProgramHelpFolder() {
    return QCoreApplication::applicationDirPath();
}

} // namespace zentora::gui
