#pragma once

#include "core/app/settings.h"

namespace zentora {

// The computer and user names of this session, each cut to 20 characters.
QString LocalComputerName();
QString LocalUserName();

// The settings part of the start-up: names, defaults, paths, then each settings file loaded
// when present and written from the defaults otherwise (FirstRun tells which for the
// workstation file), the colour scheme and the date format applied. False with a message when
// a missing file cannot be written (a data folder that cannot be written).
bool PrepareSettings(Settings& s, const QString& dataFolder, QString* error = nullptr);

} // namespace zentora
