/*
 * Routes every time query through the installed clock when one is set, otherwise through a static
 * system clock; today and now forward there.
 */
#include "core/app/clock.h"

namespace zentora {

namespace {
const SystemClock systemClock;
const Clock* installedClock = nullptr;
} // namespace

const Clock& appClock() {
    return installedClock ? *installedClock : systemClock;
}

void setAppClock(const Clock* clock) {
    installedClock = clock;
}

QDate today() {
    return appClock().today();
}

QDateTime now() {
    return appClock().now();
}

} // namespace zentora
