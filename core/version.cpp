/*
 * Supplies the version text the about dialog shows after "Version ".
 */
#include "core/version.h"

namespace zentora {

QString applicationVersion() {
    return QStringLiteral("0.1.0");
}

} // namespace zentora
