#pragma once

#include <stdexcept>
#include <string>

namespace xbase {

// Every failure of the engine: a damaged or unreadable file, a refused lock, a bad argument.
// The message names the file and the problem in words a user can act on.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A syntax or type error in an xBase expression; position is the 0-based offset in the text.
class ExprError : public Error {
public:
    ExprError(const std::string& message, std::size_t position)
        : Error(message), position_(position) {}
    std::size_t position() const { return position_; }

private:
    std::size_t position_;
};

} // namespace xbase
