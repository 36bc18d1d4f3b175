#pragma once

#include "xbase/error.h"
#include "xbase/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// What an expression needs from its surroundings beyond the row.
struct ExprOptions {
    // Today's date as a Julian day, for DATE(); unset means the local date of the system clock.
    std::function<std::int32_t()> today;
};

// An xBase expression compiled once against a table's fields and evaluated per row.
// Used for filters, index keys and the selection conditions of lists.
// Evaluation reuses buffers inside the compiled expression: one Expr evaluates on one thread at
// a time (compile a second one for another thread).
class Expr {
public:
    // Throws ExprError (message and position) on a syntax error, an unknown field or function,
    // or operands of the wrong type. Field names match without regard to case.
    static Expr compile(std::string_view text, const std::vector<FieldDef>& fields);
    static Expr compile(std::string_view text, const std::vector<FieldDef>& fields,
                        const ExprOptions& options);

    Expr(Expr&&) noexcept;
    Expr& operator=(Expr&&) noexcept;
    ~Expr();

    // Throws ExprError for a run-time fault (division by zero, a string over 16 MB, a date
    // out of range) and when a field yields a kind its definition does not promise.
    Value evaluate(const RecordSource& row) const;
    // As evaluate, but into `out`, keeping its text buffer: no allocation per row for keys.
    void evaluateInto(const RecordSource& row, Value& out) const;
    // Convenience for filters: a logical result; any other kind, and .NULL., count as false.
    bool isTrue(const RecordSource& row) const;

    // The kind every evaluation yields, and for Character results the width a blank record
    // gives (index key length); trimming functions count at their argument's full width.
    // Numeric, Date, DateTime and Logical report 8, 8, 8 and 1.
    Value::Kind resultKind() const;
    std::size_t resultWidth() const;
    const std::string& text() const;

    // The field the expression is, when it is nothing but one field (index keys of plain
    // fields are stored in the field's own binary form).
    std::optional<std::size_t> bareField() const;
    // Positions of every field the expression reads, ascending, without repeats.
    const std::vector<std::size_t>& fieldsUsed() const;

private:
    struct Impl;
    explicit Expr(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A literal that stands for `text` exactly, whatever quotes or brackets it holds, so user input
// reaches an expression only as data: quoteLiteral("O'Brien") -> "O'Brien" in double quotes.
// Text holding all three delimiters becomes a parenthesised concatenation of pieces.
std::string quoteLiteral(std::string_view text);
// Literals for the other kinds: numbers in plain decimal (negative ones in parentheses;
// throws Error for infinity or NaN), dates as {^YYYY-MM-DD} and {} for the empty date.
std::string numberLiteral(double value);
std::string dateLiteral(std::int32_t julian);

} // namespace xbase
