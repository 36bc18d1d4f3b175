/*
 * Returns a string literal, so callers must not free it.
 */
#include "xbase/version.h"

namespace xbase {

const char* engineVersion() {
    return "0.1";
}

} // namespace xbase
