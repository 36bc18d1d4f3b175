/*
 * Finds this session's computer and user names and runs the settings part of start-up in a fixed
 * order: defaults and paths, then the workstation file read or created, the colour scheme, the
 * system file read or created, and the date format last. The scheme and the date format are
 * applied only after the file that holds their keys has been read, so they see the stored values
 * rather than the defaults.
 */
#include "core/app/startup.h"

#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace zentora {

namespace {
// Both the computer and the user name are cut to this many characters.
constexpr int kNameLength = 20;
}

QString LocalComputerName() {
    // Only the first label of a dotted host name is kept, so "ws3.local" gives "ws3".
    QString name = QSysInfo::machineHostName().section(u'.', 0, 0);
    if (name.isEmpty())
        name = QStringLiteral("LOCALHOST");
    return name.left(kNameLength);
}

QString LocalUserName() {
    // The login variables are tried in this order and the first non-empty one wins.
    for (const char* variable : {"USER", "USERNAME", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name.left(kNameLength);
    }
#ifdef Q_OS_UNIX
    // A program started by a service or a bare X session has no login variables; the
    // account is still known.
    if (const passwd* account = getpwuid(geteuid()); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name).left(kNameLength);
#endif
    // An empty name means that no variable and no account entry gave a name.
    return QString();
}

bool PrepareSettings(Settings& s, const QString& dataFolder, QString* error) {
    s.ComputerName = LocalComputerName();
    s.UserName = LocalUserName();
    InitSettingsDefaults(s, dataFolder);
    BuildSettingsPaths(s);

    auto cannotWrite = [error](const QString& path) {
        if (error)
            *error = QStringLiteral("Cannot write the settings file %1.\nThe data folder must be "
                                    "writable.")
                         .arg(path);
        return false;
    };
    // FirstRun has to be decided before the save below creates the file, or it would always be
    // false.
    s.FirstRun = !QFileInfo::exists(s.WorkstationIniPath);
    if (s.FirstRun) {
        if (!SaveWorkstationSettings(s, s.WorkstationIniPath))
            return cannotWrite(s.WorkstationIniPath);
    } else {
        // The file exists here, so its load result is not checked; keys that cannot be read keep
        // their defaults.
        LoadWorkstationSettings(s, s.WorkstationIniPath);
    }
    // Colour is a workstation key, so the scheme is applied after that file is read.
    ApplyColourScheme(s);
    if (QFileInfo::exists(s.SystemFilePath)) {
        LoadSystemSettings(s, s.SystemFilePath);
    } else if (!SaveSystemSettings(s, s.SystemFilePath)) {
        return cannotWrite(s.SystemFilePath);
    }
    ApplyDateFormat(s);
    return true;
}

} // namespace zentora
