#pragma once

#include "xbase/expr_node.h"

#include <string_view>
#include <vector>

namespace xbase::exprdetail {

struct ParseResult {
    NodePtr root;
    std::vector<std::size_t> fieldsUsed; // ascending, no repeats
};

// Text to a typed tree; throws ExprError with the offset of the fault.
ParseResult parseExpression(std::string_view text, const std::vector<FieldDef>& fields,
                            const Ctx& blank);

} // namespace xbase::exprdetail
