#pragma once

#include "xbase/error.h"
#include "xbase/value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// An xBase expression compiled once against a table's fields and evaluated per row.
// Used for filters, index keys and the selection conditions of lists.
class Expr {
public:
    // Throws ExprError (message and position) on a syntax error, an unknown field or function,
    // or operands of the wrong type. Field names match without regard to case.
    static Expr compile(std::string_view text, const std::vector<FieldDef>& fields);

    Expr(Expr&&) noexcept;
    Expr& operator=(Expr&&) noexcept;
    ~Expr();

    Value evaluate(const RecordSource& row) const;
    // Convenience for filters: a logical result; any other kind counts as false.
    bool isTrue(const RecordSource& row) const;

    // The kind every evaluation yields, and for Character results the width a blank record
    // gives (index key length). Numeric, Date and Logical report 8, 8 and 1.
    Value::Kind resultKind() const;
    std::size_t resultWidth() const;
    const std::string& text() const;

private:
    struct Impl;
    explicit Expr(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A literal that stands for `text` exactly, whatever quotes or brackets it holds, so user input
// reaches an expression only as data: quoteLiteral("O'Brien") -> "O'Brien" in double quotes.
std::string quoteLiteral(std::string_view text);
// Literals for the other kinds: numbers in plain decimal, dates as {^YYYY-MM-DD} / CTOD forms.
std::string numberLiteral(double value);
std::string dateLiteral(std::int32_t julian);

} // namespace xbase
