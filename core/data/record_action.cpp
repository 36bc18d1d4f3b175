#include "core/data/record_action.h"

namespace zentora {

QString LockedByAnotherUserMessage() {
    return QStringLiteral("This record is locked by another user\ntry again later\n");
}

} // namespace zentora
