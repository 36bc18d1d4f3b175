/*
 * Helpers that the command groups use to report usage and to pull flags and options out of their
 * argument list. The take functions remove what they match, so a caller can then require an exact
 * count of positional arguments.
 */
#include "cli/command.h"

#include <algorithm>
#include <ostream>

namespace zentoractl {

int usageError(const Invocation& inv, const std::string& usage) {
    inv.err << "usage: zentoractl " << usage << '\n';
    return 2;
}

bool takeFlag(std::vector<std::string>& args, const std::string& flag) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end())
        return false;
    args.erase(it);
    return true;
}

// Accepts "--opt VALUE" or "--opt=VALUE" and takes the first match. For {"X","--seed","7"}, value
// becomes "7" and args shrinks to {"X"}.
bool takeOption(std::vector<std::string>& args, const std::string& option, std::string& value) {
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == option && it + 1 != args.end()) {
            value = *(it + 1);
            args.erase(it, it + 2);
            return true;
        }
        if (it->rfind(option + "=", 0) == 0) {
            value = it->substr(option.size() + 1);
            args.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace zentoractl
