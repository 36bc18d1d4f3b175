/*
 * Compiles xBase expression text against a table's fields into a node tree, evaluates it record by
 * record, and formats strings, numbers and dates as literal text such expressions accept. compile
 * parses with a context over a BlankRecord, so field references resolve against blank values
 * during parsing. Impl keeps the resulting root and the indices of the fields it reads. Evaluation
 * builds a Ctx for the given row, calls the typed accessor that matches the root's kind, and turns
 * a false return into a null Value. The literal helpers choose delimiters so the text needs no
 * escaping.
 */
#include "xbase/expr.h"

#include "xbase/expr_node.h"
#include "xbase/expr_parser.h"
#include "xbase/expr_text.h"

#include <cmath>
#include <cstdio>

namespace xbase {

using namespace exprdetail;

namespace {

// Every field blank, as a freshly appended record holds it: the row widths are measured on
// and constants are folded against.
class BlankRecord : public RecordSource {
public:
    explicit BlankRecord(const std::vector<FieldDef>& fields) : fields_(fields) {}
    const std::vector<FieldDef>& fields() const override { return fields_; }
    Value fieldValue(std::size_t index) const override {
        const FieldDef& f = fields_.at(index);
        switch (f.type) {
        case 'C':
            return Value::character(std::string(f.length, ' '));
        case 'N':
        case 'F':
        case 'I':
        case 'Y':
            return Value::numeric(0);
        case 'B':
            // An 8-byte B is a number; any other length is read as text.
            return f.length == 8 ? Value::numeric(0) : Value::character({});
        case 'D':
            return Value::date(0);
        case 'T': {
            Value v;
            v.kind = Value::Kind::DateTime;
            return v;
        }
        case 'L':
            return Value::boolean(false);
        default:
            return Value::character({});
        }
    }
    bool isDeleted() const override { return false; }
    std::uint32_t recordNumber() const override { return 0; }

private:
    // A reference: the vector must outlive this object, which compile ensures by using it only
    // while parsing.
    const std::vector<FieldDef>& fields_;
};

// Every member is reset, so a reused Value keeps no data from an earlier result.
void setNull(Value& out) {
    out.kind = Value::Kind::Null;
    out.text.clear();
    out.number = 0;
    out.julian = 0;
    out.millis = 0;
    out.logical = false;
}

} // namespace

struct Expr::Impl {
    std::string text;
    ExprOptions options;
    NodePtr root;
    std::vector<std::size_t> fieldsUsed;

    // The Ctx points at row and at options.today, so it is valid only while both the row and this
    // Impl live.
    Ctx context(const RecordSource& row) const { return Ctx{&row, &options.today}; }
};

Expr::Expr(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;
Expr::~Expr() = default;

Expr Expr::compile(std::string_view text, const std::vector<FieldDef>& fields) {
    return compile(text, fields, ExprOptions{});
}

Expr Expr::compile(std::string_view text, const std::vector<FieldDef>& fields,
                   const ExprOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->text.assign(text);
    impl->options = options;
    // Parsing evaluates against blank values, so fields must stay alive until parseExpression
    // returns.
    BlankRecord blank(fields);
    Ctx blankCtx = impl->context(blank);
    ParseResult parsed = parseExpression(text, fields, blankCtx);
    impl->root = std::move(parsed.root);
    impl->fieldsUsed = std::move(parsed.fieldsUsed);
    return Expr(std::move(impl));
}

void Expr::evaluateInto(const RecordSource& row, Value& out) const {
    const Node& root = *impl_->root;
    Ctx ctx = impl_->context(row);
    bool present = false;
    switch (root.kind()) {
    case Value::Kind::Character: {
        std::string_view s;
        // The accessors return false for a null result; on true the view is copied into out's
        // existing buffer.
        if ((present = root.str(ctx, s)))
            out.text.assign(s);
        break;
    }
    case Value::Kind::Numeric:
        present = root.num(ctx, out.number);
        break;
    case Value::Kind::Date:
        present = root.date(ctx, out.julian);
        break;
    case Value::Kind::DateTime: {
        Stamp t = 0;
        if ((present = root.stamp(ctx, t))) {
            // A stamp counts milliseconds; t = 2*msPerDay + 5 gives julian 2 and millis 5.
            out.julian = static_cast<std::int32_t>(t / msPerDay);
            out.millis = static_cast<std::int32_t>(t % msPerDay);
        }
        break;
    }
    case Value::Kind::Logical:
        present = root.logic(ctx, out.logical);
        break;
    case Value::Kind::Null:
        break;
    }
    // On null every member is cleared; otherwise only the member for the kind is written, and the
    // others keep what out held before.
    if (present)
        out.kind = root.kind();
    else
        setNull(out);
}

Value Expr::evaluate(const RecordSource& row) const {
    Value v;
    evaluateInto(row, v);
    return v;
}

bool Expr::isTrue(const RecordSource& row) const {
    const Node& root = *impl_->root;
    // A non-logical or null result counts as false.
    if (root.kind() != Value::Kind::Logical)
        return false;
    bool result = false;
    return root.logic(impl_->context(row), result) && result;
}

Value::Kind Expr::resultKind() const {
    return impl_->root->kind();
}

std::size_t Expr::resultWidth() const {
    switch (impl_->root->kind()) {
    case Value::Kind::Character:
        return impl_->root->width();
    case Value::Kind::Logical:
        return 1;
    default:
        return 8;
    }
}

const std::string& Expr::text() const {
    return impl_->text;
}

std::optional<std::size_t> Expr::bareField() const {
    return impl_->root->fieldIndex();
}

const std::vector<std::size_t>& Expr::fieldsUsed() const {
    return impl_->fieldsUsed;
}

namespace {

// The first of " ' [ ] that `piece` lacks, as an opening and closing pair; none when it holds
// all three kinds.
bool delimiterFor(std::string_view piece, char& open, char& close) {
    if (piece.find('"') == std::string_view::npos) {
        open = close = '"';
    } else if (piece.find('\'') == std::string_view::npos) {
        open = close = '\'';
    } else if (piece.find(']') == std::string_view::npos) {
        open = '[';
        close = ']';
    } else {
        return false;
    }
    return true;
}

// delimiterFor's result is ignored; callers pass only pieces that lack at least one delimiter.
std::string quotePiece(std::string_view piece) {
    char open = 0, close = 0;
    delimiterFor(piece, open, close);
    std::string s;
    s.reserve(piece.size() + 2);
    s.push_back(open);
    s.append(piece);
    s.push_back(close);
    return s;
}

} // namespace

std::string quoteLiteral(std::string_view text) {
    char open = 0, close = 0;
    if (delimiterFor(text, open, close))
        return quotePiece(text);
    // Cut the text where a piece would come to hold all three delimiters.
    std::string result = "(";
    std::size_t start = 0;
    bool dq = false, sq = false, rb = false;
    // A cut is made before the character that would complete the set, and the new piece starts
    // with that character alone: a"b'c]d becomes ([a"b'c]+"]d").
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool ndq = dq || c == '"', nsq = sq || c == '\'', nrb = rb || c == ']';
        if (ndq && nsq && nrb) {
            result += quotePiece(text.substr(start, i - start));
            result += '+';
            start = i;
            ndq = c == '"';
            nsq = c == '\'';
            nrb = c == ']';
        }
        dq = ndq;
        sq = nsq;
        rb = nrb;
    }
    result += quotePiece(text.substr(start));
    result += ')';
    return result;
}

std::string numberLiteral(double value) {
    if (!std::isfinite(value))
        throw Error("An infinite or undefined number cannot be written as a literal");
    std::string s = exprtext::shortestDecimal(value);
    // A negative number is parenthesized, so it reads as one operand after another operator.
    return s.front() == '-' ? "(" + s + ")" : s;
}

std::string dateLiteral(std::int32_t julian) {
    // Zero or below means an empty date, written as {}.
    if (julian <= 0)
        return "{}";
    if (julian < julianFromYmd(1, 1, 1) || julian > exprtext::maxJulian)
        throw Error("Only dates from the year 1 to 9999 can be written as literals");
    int y, m, d;
    ymdFromJulian(julian, y, m, d);
    char buf[32];
    // Strict date form {^yyyy-mm-dd}; the range check above keeps the year to four digits.
    std::snprintf(buf, sizeof buf, "{^%04d-%02d-%02d}", y, m, d);
    return buf;
}

} // namespace xbase
