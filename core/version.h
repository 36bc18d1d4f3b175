#pragma once

#include <QString>

namespace zentora {

QString applicationVersion();

} // namespace zentora
