#include "xbase/expr.h"
#include "xbase/table.h"

#include <memory>

namespace xbase {

// Kept apart from table.cpp so programs that never filter by text need no expression code.
void Table::setFilter(std::string_view expression) {
    auto expr = std::make_shared<Expr>(Expr::compile(expression, fields()));
    setFilter(std::string(expression),
              [expr](const RecordSource& row) { return expr->isTrue(row); });
}

} // namespace xbase
