#pragma once

namespace xbase {

// Engine version, reported by the command line.
const char* engineVersion();

} // namespace xbase
