/*
 * Builds and evaluates the typed node tree behind a compiled expression. The make functions check
 * operand kinds once, pick a concrete node class for each operator and throw ExprError on a
 * mismatch, so evaluation never checks kinds again. A caller calls the evaluator that matches the
 * root's kind, passing a Ctx with the current row. Each node pulls its children's values through
 * the same virtual calls and returns false to pass .NULL. upward. Character results are views into
 * literal text, row bytes, a field's cached Value or a node's mutable buffer, and every evaluation
 * of one tree shares these buffers. adopt records depth and constancy as each node is built, and
 * foldConstant uses constancy to turn whole subtrees into literals evaluated on a blank record.
 */
#include "xbase/expr_node.h"
#include "xbase/expr_text.h"

#include <algorithm>
#include <cmath>

namespace xbase::exprdetail {

using exprtext::maxJulian;
using exprtext::maxStringLength;

// Every compile-time and run-time fault in the nodes goes through here, so callers see a single
// ExprError type that carries the source position.
void fail(const std::string& message, std::size_t position) {
    throw ExprError(message, position);
}

// Kind::Null breaks out of the switch on purpose, so it shares the fallback return with any value
// outside the enumeration.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Character:
        return "Character";
    case Kind::Numeric:
        return "Numeric";
    case Kind::Date:
        return "Date";
    case Kind::DateTime:
        return "DateTime";
    case Kind::Logical:
        return "Logical";
    case Kind::Null:
        break;
    }
    return "Null";
}

namespace {
// Reached only when a caller reads a node through an evaluator that does not match its kind. The
// make functions check kinds when they build the tree, so this points to a builder fault and not
// to bad user input.
[[noreturn]] void wrongKind(const Node& node, const char* wanted) {
    fail(std::string("Internal error: a ") + kindName(node.kind()) + " value was read as " + wanted,
         node.position());
}
} // namespace

// The base evaluators all throw. Each subclass overrides only the evaluator for its own kind, and
// DateShift overrides two because its kind follows its operand. Because fail is noreturn, these
// bodies need no return statement.
bool Node::str(const Ctx&, std::string_view&) const {
    wrongKind(*this, "Character");
}
bool Node::num(const Ctx&, double&) const {
    wrongKind(*this, "Numeric");
}
bool Node::date(const Ctx&, std::int32_t&) const {
    wrongKind(*this, "Date");
}
bool Node::stamp(const Ctx&, Stamp&) const {
    wrongKind(*this, "DateTime");
}
bool Node::logic(const Ctx&, bool&) const {
    wrongKind(*this, "Logical");
}

// Widths are capped at maxStringLength. saturatingAdd therefore only ever adds already-capped
// values and cannot wrap.
void Node::setWidth(std::size_t width) {
    width_ = std::min(width, maxStringLength);
}

// A leaf keeps the default depth of 1, and a parent gets one more than its deepest child. For
// example, (a+1)*2 has depth 3. If pure is false, the parent is never constant even when all its
// children are, which keeps row- or clock-dependent calls from being folded.
void adopt(Node& parent, const std::vector<const Node*>& children, bool pure) {
    int depth = 0;
    bool constant = pure;
    for (const Node* child : children) {
        depth = std::max(depth, child->depth());
        constant = constant && child->isConstant();
    }
    parent.setDepth(depth + 1);
    parent.setConstant(constant);
}

// Turns a user-given count into a size. Fractions are truncated, and zero, negatives and NaN give
// 0. Any value of limit+1 or more gives exactly limit+1, so the caller can report "too many"
// without risking an overflowing cast. With limit 10: 3.7 gives 3, 10.9 gives 10, and 1e300 gives
// 11.
std::size_t countArgument(double value, std::size_t limit) {
    if (!(value > 0))
        return 0; // also NaN
    if (value >= static_cast<double>(limit) + 1)
        return limit + 1;
    return static_cast<std::size_t>(value);
}

// Called before any buffer is built, so an oversized result fails before memory is allocated for
// it.
void checkLength(std::size_t length, std::size_t position) {
    if (length > maxStringLength)
        fail("String is too long (the limit is 16,777,184 characters)", position);
}

// b is clamped before the addition. a is expected to be a width that setWidth has already capped,
// so the sum stays far below the size_t limit before the outer clamp.
std::size_t saturatingAdd(std::size_t a, std::size_t b) {
    return std::min(a + std::min(b, maxStringLength), maxStringLength);
}

// Fills only the Scalar member that matches the node's kind and leaves the others untouched. Date
// results go through a 32-bit temporary and are widened into t, so Date and DateTime share one
// ordering field.
bool evalScalar(const Node& node, const Ctx& ctx, Scalar& out) {
    switch (node.kind()) {
    case Kind::Character:
        out.present = node.str(ctx, out.s);
        break;
    case Kind::Numeric:
        out.present = node.num(ctx, out.n);
        break;
    case Kind::Date: {
        std::int32_t j = 0;
        out.present = node.date(ctx, j);
        out.t = j;
        break;
    }
    case Kind::DateTime:
        out.present = node.stamp(ctx, out.t);
        break;
    case Kind::Logical:
        out.present = node.logic(ctx, out.l);
        break;
    case Kind::Null:
        out.present = false;
        break;
    }
    return out.present;
}

// This is the relational prefix rule: only the common prefix is compared. A shorter left side
// sorts before, and a shorter right side counts as equal. For example, "Smith" vs "Sm" gives 0,
// "Sm" vs "Smith" gives -1, and anything vs "" gives 0.
int compareText(std::string_view left, std::string_view right) {
    std::size_t n = std::min(left.size(), right.size());
    int c = left.substr(0, n).compare(right.substr(0, n));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return left.size() < right.size() ? -1 : 0;
}

// 2 means unordered (a NaN), which no relation but <> satisfies.
int compareScalar(Kind kind, const Scalar& a, const Scalar& b) {
    switch (kind) {
    case Kind::Character:
        return compareText(a.s, b.s);
    case Kind::Numeric:
        if (std::isnan(a.n) || std::isnan(b.n))
            return 2;
        return a.n < b.n ? -1 : (a.n > b.n ? 1 : 0);
    case Kind::Date:
    case Kind::DateTime:
        return a.t < b.t ? -1 : (a.t > b.t ? 1 : 0);
    case Kind::Logical:
        return static_cast<int>(a.l) - static_cast<int>(b.l);
    case Kind::Null:
        break;
    }
    return 2;
}

namespace {

// ---- literals and fields ----

class Literal : public Node {
public:
    // All literals are constant from birth. foldConstant and makeComparison rely on isLiteral to
    // recognise them.
    explicit Literal(Kind kind, std::size_t position) : Node(kind, position) { setConstant(true); }
    bool isLiteral() const override { return true; }
};

class CharacterLiteral : public Literal {
public:
    CharacterLiteral(std::string text, std::size_t position)
        : Literal(Kind::Character, position), text_(std::move(text)) {
        // The width is the literal's own length. foldConstant may later raise it to the width of
        // the expression it replaced.
        setWidth(text_.size());
    }
    bool str(const Ctx&, std::string_view& out) const override {
        out = text_;
        return true;
    }

private:
    std::string text_;
};

class NumberLiteral : public Literal {
public:
    NumberLiteral(double value, std::size_t position)
        : Literal(Kind::Numeric, position), value_(value) {}
    bool num(const Ctx&, double& out) const override {
        out = value_;
        return true;
    }

private:
    double value_;
};

class DateLiteral : public Literal {
public:
    DateLiteral(std::int32_t julian, std::size_t position)
        : Literal(Kind::Date, position), julian_(julian) {}
    bool date(const Ctx&, std::int32_t& out) const override {
        out = julian_;
        return true;
    }

private:
    std::int32_t julian_;
};

class StampLiteral : public Literal {
public:
    StampLiteral(Stamp stamp, std::size_t position)
        : Literal(Kind::DateTime, position), stamp_(stamp) {}
    bool stamp(const Ctx&, Stamp& out) const override {
        out = stamp_;
        return true;
    }

private:
    Stamp stamp_;
};

class LogicalLiteral : public Literal {
public:
    LogicalLiteral(bool value, std::size_t position)
        : Literal(Kind::Logical, position), value_(value) {}
    bool logic(const Ctx&, bool& out) const override {
        out = value_;
        return true;
    }

private:
    bool value_;
};

// Maps the stored field type letter to the kind the expression sees. Any letter not listed,
// memo-like types included, reads as Character.
Kind fieldKind(const FieldDef& field) {
    switch (field.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
        return Kind::Numeric;
    case 'B':
        return field.length == 8 ? Kind::Numeric : Kind::Character; // VFP double or memo
    case 'D':
        return Kind::Date;
    case 'T':
        return Kind::DateTime;
    case 'L':
        return Kind::Logical;
    default:
        return Kind::Character;
    }
}

// Only these Character types get a fixed width in FieldNode. Other Character fields keep width 0.
bool isFixedWidthText(char type) {
    return type == 'C' || type == 'V' || type == 'Q';
}

class FieldNode : public Node {
public:
    // The field name is copied so that run-time kind errors can name the field without keeping a
    // reference to the FieldDef.
    FieldNode(std::size_t index, const FieldDef& field, std::size_t position)
        : Node(fieldKind(field), position), index_(index), name_(field.name) {
        if (kind() == Kind::Character && isFixedWidthText(field.type))
            setWidth(field.length);
    }
    std::optional<std::size_t> fieldIndex() const override { return index_; }

    // The row is first asked to lend the field's bytes directly. Only when it cannot does the
    // value go through fieldValue, and the view then points into slot_.text, which the next fetch
    // on this node overwrites.
    bool str(const Ctx& ctx, std::string_view& out) const override {
        if (ctx.row->characterBytes(index_, out))
            return true;
        if (!fetch(ctx, Kind::Character))
            return false;
        out = slot_.text;
        return true;
    }
    bool num(const Ctx& ctx, double& out) const override {
        if (!fetch(ctx, Kind::Numeric))
            return false;
        out = slot_.number;
        return true;
    }
    bool date(const Ctx& ctx, std::int32_t& out) const override {
        if (!fetch(ctx, Kind::Date))
            return false;
        out = slot_.julian;
        return true;
    }
    // A Julian day of 0, which fetch also uses for out-of-range days, gives the empty stamp 0
    // whatever the millis are. Otherwise, day 10 with millis 500 gives 10 × 86,400,000 + 500 =
    // 864,000,500.
    bool stamp(const Ctx& ctx, Stamp& out) const override {
        if (!fetch(ctx, Kind::DateTime))
            return false;
        out = slot_.julian <= 0 ? 0 : slot_.julian * msPerDay + slot_.millis;
        return true;
    }
    bool logic(const Ctx& ctx, bool& out) const override {
        if (!fetch(ctx, Kind::Logical))
            return false;
        out = slot_.logical;
        return true;
    }

private:
    // The row's value is cached in slot_, which is mutable because evaluators are const. A Date
    // field may be read as DateTime and a DateTime field as Date; any other kind disagreement
    // throws. Julian days outside 0..maxJulian become 0, so later date arithmetic treats them as
    // the empty date.
    bool fetch(const Ctx& ctx, Kind wanted) const {
        slot_ = ctx.row->fieldValue(index_);
        if (slot_.kind == Kind::Null)
            return false;
        bool dateLike = (wanted == Kind::Date || wanted == Kind::DateTime) &&
                        (slot_.kind == Kind::Date || slot_.kind == Kind::DateTime);
        if (slot_.kind != wanted && !dateLike)
            fail("Field " + name_ + " gave a " + kindName(slot_.kind) + " value where " +
                     kindName(wanted) + " was expected",
                 position());
        if (slot_.julian < 0 || slot_.julian > maxJulian)
            slot_.julian = 0;
        return true;
    }

    std::size_t index_;
    std::string name_;
    // Shared by all evaluators of this node. A view returned by str stays valid only until this
    // node fetches again.
    mutable Value slot_;
};

// ---- arithmetic ----

class Arithmetic : public Node {
public:
    // Used for every numeric binary operator. The default branch in num therefore covers Power
    // only, since makeBinary and makeAdditive send nothing else here.
    Arithmetic(BinaryOp op, NodePtr left, NodePtr right, std::size_t position)
        : Node(Kind::Numeric, position), op_(op), left_(std::move(left)), right_(std::move(right)) {
        adopt(*this, {left_.get(), right_.get()});
    }
    bool num(const Ctx& ctx, double& out) const override {
        double a = 0, b = 0;
        // If either side is .NULL., the result is .NULL.. When the left side is .NULL., the right
        // side is not evaluated at all.
        if (!left_->num(ctx, a) || !right_->num(ctx, b))
            return false;
        switch (op_) {
        case BinaryOp::Add:
            out = a + b;
            break;
        case BinaryOp::Subtract:
            out = a - b;
            break;
        case BinaryOp::Multiply:
            out = a * b;
            break;
        case BinaryOp::Divide:
            // Only division and modulo by zero raise errors. Overflow and invalid powers such as
            // (-8)^0.5 return IEEE infinities or NaN.
            if (b == 0)
                fail("Division by zero", position());
            out = a / b;
            break;
        case BinaryOp::Modulo:
            out = modulo(a, b);
            break;
        default:
            out = std::pow(a, b);
            break;
        }
        return true;
    }

    // The result takes the sign of the divisor, as MOD() does.
    double modulo(double a, double b) const {
        if (b == 0)
            fail("Division by zero", position());
        double r = std::fmod(a, b);
        if (r != 0 && ((r < 0) != (b < 0)))
            r += b;
        return r;
    }

private:
    BinaryOp op_;
    NodePtr left_, right_;
};

class Negate : public Node {
public:
    Negate(NodePtr operand, std::size_t position)
        : Node(Kind::Numeric, position), operand_(std::move(operand)) {
        adopt(*this, {operand_.get()});
    }
    bool num(const Ctx& ctx, double& out) const override {
        if (!operand_->num(ctx, out))
            return false;
        out = -out;
        return true;
    }

private:
    NodePtr operand_;
};

// ---- strings ----

class Concat : public Node {
public:
    // moveBlanks is true for the "-" operator. Trailing blanks of the left side are then moved to
    // the end of the result. The width is the capped sum of both sides either way.
    Concat(NodePtr left, NodePtr right, bool moveBlanks, std::size_t position)
        : Node(Kind::Character, position), left_(std::move(left)), right_(std::move(right)),
          moveBlanks_(moveBlanks) {
        adopt(*this, {left_.get(), right_.get()});
        setWidth(saturatingAdd(left_->width(), right_->width()));
    }
    bool str(const Ctx& ctx, std::string_view& out) const override {
        std::string_view a, b;
        if (!left_->str(ctx, a) || !right_->str(ctx, b))
            return false;
        // The full length is checked before buf_ is rebuilt, so a too-long result throws without
        // changing the previous result.
        checkLength(a.size() + b.size(), position());
        std::size_t blanks = 0;
        // For example, "ab  " - "cd" counts 2 trailing blanks, builds "ab" + "cd" and appends two
        // blanks, giving "abcd  ". The length is the same as with "+".
        if (moveBlanks_)
            while (blanks < a.size() && a[a.size() - 1 - blanks] == ' ')
                ++blanks;
        buf_.assign(a.substr(0, a.size() - blanks));
        buf_.append(b);
        buf_.append(blanks, ' ');
        out = buf_;
        return true;
    }

private:
    NodePtr left_, right_;
    bool moveBlanks_;
    mutable std::string buf_;
};

class Contains : public Node {
public:
    Contains(NodePtr needle, NodePtr haystack, std::size_t position)
        : Node(Kind::Logical, position), needle_(std::move(needle)),
          haystack_(std::move(haystack)) {
        adopt(*this, {needle_.get(), haystack_.get()});
    }
    bool logic(const Ctx& ctx, bool& out) const override {
        std::string_view a, b;
        if (!needle_->str(ctx, a) || !haystack_->str(ctx, b))
            return false;
        // An empty needle is never contained, even though find would report a match at offset 0.
        out = !a.empty() && b.find(a) != std::string_view::npos;
        return true;
    }

private:
    NodePtr needle_, haystack_;
};

// ---- dates ----

std::int32_t shiftDate(std::int32_t julian, double days, std::size_t position) {
    if (julian <= 0)
        return 0; // the empty date stays empty
    double result = static_cast<double>(julian) + std::trunc(days);
    if (!(result >= 1 && result <= maxJulian))
        fail("Date out of range", position);
    return static_cast<std::int32_t>(result);
}

// The amount is in seconds and is rounded to whole milliseconds, so 1.5 adds 1500 ms. The allowed
// range is the start of day 1 up to, but not including, day maxJulian+1, which matches the days
// FieldNode::stamp can produce.
Stamp shiftStamp(Stamp stamp, double seconds, std::size_t position) {
    if (stamp <= 0)
        return 0;
    double result = static_cast<double>(stamp) + std::round(seconds * 1000.0);
    if (!(result >= static_cast<double>(msPerDay) &&
          result < static_cast<double>(msPerDay) * (maxJulian + 1)))
        fail("DateTime out of range", position);
    return static_cast<Stamp>(result);
}

class DateShift : public Node {
public:
    // The node's kind is the date operand's kind, so only one of date and stamp is ever called on
    // it. makeAdditive puts the date operand first even when it was written on the right of "+".
    DateShift(NodePtr when, NodePtr amount, bool subtract, std::size_t position)
        : Node(when->kind(), position), when_(std::move(when)), amount_(std::move(amount)),
          subtract_(subtract) {
        adopt(*this, {when_.get(), amount_.get()});
    }
    bool date(const Ctx& ctx, std::int32_t& out) const override {
        std::int32_t d = 0;
        double n = 0;
        if (!when_->date(ctx, d) || !amount_->num(ctx, n))
            return false;
        out = shiftDate(d, subtract_ ? -n : n, position());
        return true;
    }
    bool stamp(const Ctx& ctx, Stamp& out) const override {
        Stamp t = 0;
        double n = 0;
        if (!when_->stamp(ctx, t) || !amount_->num(ctx, n))
            return false;
        out = shiftStamp(t, subtract_ ? -n : n, position());
        return true;
    }

private:
    NodePtr when_, amount_;
    bool subtract_;
};

// Date - Date in days, DateTime - DateTime in seconds.
class DateDifference : public Node {
public:
    DateDifference(NodePtr left, NodePtr right, std::size_t position)
        : Node(Kind::Numeric, position), left_(std::move(left)), right_(std::move(right)) {
        adopt(*this, {left_.get(), right_.get()});
    }
    // Both sides have the same kind (makeAdditive requires a == b), so subtracting the t members
    // is meaningful. Day 10 minus day 3 gives 7. For DateTime, the millisecond difference is
    // divided into seconds, so 90,500 ms gives 90.5. Empty values (0) are subtracted like any
    // other day number.
    bool num(const Ctx& ctx, double& out) const override {
        Scalar a, b;
        if (!evalScalar(*left_, ctx, a) || !evalScalar(*right_, ctx, b))
            return false;
        out = static_cast<double>(a.t - b.t);
        if (left_->kind() == Kind::DateTime)
            out /= 1000.0;
        return true;
    }

private:
    NodePtr left_, right_;
};

// ---- comparisons ----

bool relationHolds(BinaryOp op, int c) {
    switch (op) {
    case BinaryOp::Equal:
    case BinaryOp::ExactEqual:
        return c == 0;
    case BinaryOp::NotEqual:
        return c != 0;
    case BinaryOp::Less:
        return c == -1;
    case BinaryOp::LessEqual:
        return c == -1 || c == 0;
    case BinaryOp::Greater:
        return c == 1;
    case BinaryOp::GreaterEqual:
        return c == 1 || c == 0;
    default:
        return false;
    }
}

// == compares the full strings, while every other operator uses the prefix rule of compareText. So
// "Smith" = "Sm" is true but "Smith" == "Sm" is false.
int textRelation(BinaryOp op, std::string_view a, std::string_view b) {
    if (op == BinaryOp::ExactEqual)
        return a == b ? 0 : 1;
    return compareText(a, b);
}

class Compare : public Node {
public:
    Compare(BinaryOp op, NodePtr left, NodePtr right, std::size_t position)
        : Node(Kind::Logical, position), op_(op), left_(std::move(left)), right_(std::move(right)) {
        adopt(*this, {left_.get(), right_.get()});
    }
    // Both sides have the same kind, checked in makeComparison, so the left kind picks the
    // comparison for both.
    bool logic(const Ctx& ctx, bool& out) const override {
        Scalar a, b;
        if (!evalScalar(*left_, ctx, a) || !evalScalar(*right_, ctx, b))
            return false;
        int c = left_->kind() == Kind::Character ? textRelation(op_, a.s, b.s)
                                                 : compareScalar(left_->kind(), a, b);
        out = relationHolds(op_, c);
        return true;
    }

private:
    BinaryOp op_;
    NodePtr left_, right_;
};

// Character against a constant: the everyday filter shape.
class CompareWithText : public Node {
public:
    // The constant comes from a Character literal on the right, evaluated once at build time, so
    // run time skips evaluating a second node.
    CompareWithText(BinaryOp op, NodePtr left, std::string constant, std::size_t position)
        : Node(Kind::Logical, position), op_(op), left_(std::move(left)),
          constant_(std::move(constant)) {
        adopt(*this, {left_.get()});
    }
    bool logic(const Ctx& ctx, bool& out) const override {
        std::string_view a;
        if (!left_->str(ctx, a))
            return false;
        out = relationHolds(op_, textRelation(op_, a, constant_));
        return true;
    }

private:
    BinaryOp op_;
    NodePtr left_;
    std::string constant_;
};

// UPPER(field) against a constant, compared through the case table without building the
// upper-case copy; falls back to the general path when the row cannot lend its bytes.
class CompareUpperField : public Node {
public:
    CompareUpperField(BinaryOp op, NodePtr left, std::size_t field, std::string constant,
                      std::size_t position)
        : Node(Kind::Logical, position), op_(op), left_(std::move(left)), field_(field),
          constant_(std::move(constant)) {
        adopt(*this, {left_.get()});
    }
    // The fast path compares the field's raw bytes, upper-cased byte by byte, with the constant.
    // It is exact only because makeComparison lets in constants whose bytes upperByte leaves
    // unchanged. If the row cannot lend bytes, the UPPER call node is evaluated instead.
    bool logic(const Ctx& ctx, bool& out) const override {
        std::string_view a;
        if (ctx.row->characterBytes(field_, a)) {
            out = relationHolds(op_, relation(a));
            return true;
        }
        if (!left_->str(ctx, a))
            return false;
        out = relationHolds(op_, textRelation(op_, a, constant_));
        return true;
    }

private:
    // Applies the same rules as textRelation without building a copy: == fails on any length
    // difference, and other operators use the prefix rule. For example, raw "smithers" against
    // "SMITH" matches on five bytes and gives 0.
    int relation(std::string_view raw) const {
        const std::string_view b = constant_;
        if (op_ == BinaryOp::ExactEqual && raw.size() != b.size())
            return 1;
        std::size_t n = std::min(raw.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            auto x = exprtext::upperByte(static_cast<unsigned char>(raw[i]));
            auto y = static_cast<unsigned char>(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return raw.size() < b.size() ? -1 : 0;
    }

    BinaryOp op_;
    NodePtr left_;
    std::size_t field_;
    std::string constant_;
};

// ---- logic ----

class AndOr : public Node {
public:
    AndOr(bool isAnd, NodePtr left, NodePtr right, std::size_t position)
        : Node(Kind::Logical, position), isAnd_(isAnd), left_(std::move(left)),
          right_(std::move(right)) {
        adopt(*this, {left_.get(), right_.get()});
    }
    // Three-valued: .F. decides an .AND., .T. an .OR., even beside .NULL.
    bool logic(const Ctx& ctx, bool& out) const override {
        bool a = false, b = false;
        bool knownA = left_->logic(ctx, a);
        if (knownA && a != isAnd_) {
            out = a;
            return true;
        }
        bool knownB = right_->logic(ctx, b);
        if (knownB && b != isAnd_) {
            out = b;
            return true;
        }
        out = isAnd_;
        return knownA && knownB;
    }

private:
    bool isAnd_;
    NodePtr left_, right_;
};

class Not : public Node {
public:
    Not(NodePtr operand, std::size_t position)
        : Node(Kind::Logical, position), operand_(std::move(operand)) {
        adopt(*this, {operand_.get()});
    }
    bool logic(const Ctx& ctx, bool& out) const override {
        // .NOT. .NULL. stays .NULL. because the false return is passed on unchanged.
        if (!operand_->logic(ctx, out))
            return false;
        out = !out;
        return true;
    }

private:
    NodePtr operand_;
};

// ---- building ----

const char* opText(BinaryOp op) {
    switch (op) {
    case BinaryOp::Add:
        return "+";
    case BinaryOp::Subtract:
        return "-";
    case BinaryOp::Multiply:
        return "*";
    case BinaryOp::Divide:
        return "/";
    case BinaryOp::Modulo:
        return "%";
    case BinaryOp::Power:
        return "^";
    case BinaryOp::Equal:
        return "=";
    case BinaryOp::ExactEqual:
        return "==";
    case BinaryOp::NotEqual:
        return "<>";
    case BinaryOp::Less:
        return "<";
    case BinaryOp::LessEqual:
        return "<=";
    case BinaryOp::Greater:
        return ">";
    case BinaryOp::GreaterEqual:
        return ">=";
    case BinaryOp::Contains:
        return "$";
    case BinaryOp::And:
        return ".AND.";
    case BinaryOp::Or:
        return ".OR.";
    }
    return "?";
}

[[noreturn]] void mismatch(BinaryOp op, const Node& a, const Node& b, std::size_t position) {
    fail(std::string("Operator ") + opText(op) + " cannot take " + kindName(a.kind()) + " and " +
             kindName(b.kind()),
         position);
}

bool isDateKind(Kind k) {
    return k == Kind::Date || k == Kind::DateTime;
}

// The checks run in order. Number±number is arithmetic, and text±text is concatenation.
// Date±number shifts the date, and number+date is reordered into a shift. Date-date of one kind
// gives a difference. Anything else, such as number-date or Date-DateTime, throws.
NodePtr makeAdditive(BinaryOp op, NodePtr left, NodePtr right, std::size_t position) {
    Kind a = left->kind(), b = right->kind();
    bool subtract = op == BinaryOp::Subtract;
    if (a == Kind::Numeric && b == Kind::Numeric)
        return std::make_unique<Arithmetic>(op, std::move(left), std::move(right), position);
    if (a == Kind::Character && b == Kind::Character)
        return std::make_unique<Concat>(std::move(left), std::move(right), subtract, position);
    if (isDateKind(a) && b == Kind::Numeric)
        return std::make_unique<DateShift>(std::move(left), std::move(right), subtract, position);
    if (!subtract && a == Kind::Numeric && isDateKind(b))
        return std::make_unique<DateShift>(std::move(right), std::move(left), false, position);
    if (subtract && isDateKind(a) && a == b)
        return std::make_unique<DateDifference>(std::move(left), std::move(right), position);
    mismatch(op, *left, *right, position);
}

// The operands must have the same kind. Logical allows only equality operators, since ordering .T.
// and .F. is rejected here.
NodePtr makeComparison(BinaryOp op, NodePtr left, NodePtr right, std::size_t position) {
    Kind a = left->kind(), b = right->kind();
    if (a != b)
        mismatch(op, *left, *right, position);
    bool equality = op == BinaryOp::Equal || op == BinaryOp::ExactEqual || op == BinaryOp::NotEqual;
    if (a == Kind::Logical && !equality)
        fail(std::string("Logical values cannot be compared with ") + opText(op) +
                 " (only =, == and <>)",
             position);
    // Only a literal on the right is specialised. A literal on the left, such as "A" = name, takes
    // the general Compare path. The literal ignores the empty Ctx, so reading it here needs no
    // row.
    if (a == Kind::Character && right->isLiteral()) {
        std::string_view constant;
        right->str(Ctx{}, constant);
        // UPPER() of a field against a constant holding no lower-case letters
        const Node* inner = left->upperArgument();
        bool upperConstant = std::all_of(constant.begin(), constant.end(), [](char c) {
            auto u = static_cast<unsigned char>(c);
            return exprtext::upperByte(u) == u;
        });
        // The fast path needs UPPER applied directly to a field. UPPER(TRIM(name)) and constants
        // containing lower-case letters use CompareWithText instead.
        if (inner && inner->fieldIndex() && upperConstant) {
            std::size_t field = *inner->fieldIndex();
            return std::make_unique<CompareUpperField>(op, std::move(left), field,
                                                       std::string(constant), position);
        }
        return std::make_unique<CompareWithText>(op, std::move(left), std::string(constant),
                                                 position);
    }
    return std::make_unique<Compare>(op, std::move(left), std::move(right), position);
}

} // namespace

NodePtr makeCharacterLiteral(std::string text, std::size_t position) {
    return std::make_unique<CharacterLiteral>(std::move(text), position);
}
NodePtr makeNumberLiteral(double value, std::size_t position) {
    return std::make_unique<NumberLiteral>(value, position);
}
NodePtr makeDateLiteral(std::int32_t julian, std::size_t position) {
    return std::make_unique<DateLiteral>(julian, position);
}
NodePtr makeStampLiteral(Stamp stamp, std::size_t position) {
    return std::make_unique<StampLiteral>(stamp, position);
}
NodePtr makeLogicalLiteral(bool value, std::size_t position) {
    return std::make_unique<LogicalLiteral>(value, position);
}

NodePtr makeField(std::size_t index, const FieldDef& field, std::size_t position) {
    return std::make_unique<FieldNode>(index, field, position);
}

// Each operator family checks its operand kinds here, so the nodes built below can call their
// children's evaluators without checking again.
NodePtr makeBinary(BinaryOp op, NodePtr left, NodePtr right, std::size_t position) {
    Kind a = left->kind(), b = right->kind();
    switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Subtract:
        return makeAdditive(op, std::move(left), std::move(right), position);
    case BinaryOp::Multiply:
    case BinaryOp::Divide:
    case BinaryOp::Modulo:
    case BinaryOp::Power:
        if (a != Kind::Numeric || b != Kind::Numeric)
            mismatch(op, *left, *right, position);
        return std::make_unique<Arithmetic>(op, std::move(left), std::move(right), position);
    case BinaryOp::Contains:
        if (a != Kind::Character || b != Kind::Character)
            mismatch(op, *left, *right, position);
        return std::make_unique<Contains>(std::move(left), std::move(right), position);
    case BinaryOp::And:
    case BinaryOp::Or:
        if (a != Kind::Logical || b != Kind::Logical)
            mismatch(op, *left, *right, position);
        return std::make_unique<AndOr>(op == BinaryOp::And, std::move(left), std::move(right),
                                       position);
    default:
        return makeComparison(op, std::move(left), std::move(right), position);
    }
}

// .NOT. needs Logical, and either sign needs Numeric. Unary plus builds no node and returns the
// operand itself, so +x keeps x's constancy, depth and literal status.
NodePtr makeUnary(UnaryOp op, NodePtr operand, std::size_t position) {
    if (op == UnaryOp::Not) {
        if (operand->kind() != Kind::Logical)
            fail(std::string(".NOT. needs a Logical value, not ") + kindName(operand->kind()),
                 position);
        return std::make_unique<Not>(std::move(operand), position);
    }
    if (operand->kind() != Kind::Numeric)
        fail(std::string("Sign ") + (op == UnaryOp::Negate ? "-" : "+") +
                 " needs a Numeric value, not " + kindName(operand->kind()),
             position);
    if (op == UnaryOp::Plus)
        return operand;
    return std::make_unique<Negate>(std::move(operand), position);
}

// Literals are returned as they are, since they are already folded. Evaluation uses the blank
// record in blank. A .NULL. result, a Null kind, or an ExprError raised here (for example a
// division by zero) keeps the original node, so the same fault is reported when the expression
// runs.
NodePtr foldConstant(NodePtr node, const Ctx& blank) {
    if (!node->isConstant() || node->isLiteral())
        return node;
    try {
        NodePtr literal;
        std::size_t pos = node->position();
        switch (node->kind()) {
        case Kind::Character: {
            std::string_view s;
            if (node->str(blank, s))
                literal = makeCharacterLiteral(std::string(s), pos);
            break;
        }
        case Kind::Numeric: {
            double n = 0;
            if (node->num(blank, n))
                literal = makeNumberLiteral(n, pos);
            break;
        }
        case Kind::Date: {
            std::int32_t j = 0;
            if (node->date(blank, j))
                literal = makeDateLiteral(j, pos);
            break;
        }
        case Kind::DateTime: {
            Stamp t = 0;
            if (node->stamp(blank, t))
                literal = makeStampLiteral(t, pos);
            break;
        }
        case Kind::Logical: {
            bool l = false;
            if (node->logic(blank, l))
                literal = makeLogicalLiteral(l, pos);
            break;
        }
        case Kind::Null:
            break;
        }
        if (!literal)
            return node;
        // A folded Character literal's own width is its text length. Keeping the larger of that
        // and the node's width preserves the width the expression declared before folding.
        literal->setWidth(std::max(literal->width(), node->width()));
        return literal;
    } catch (const ExprError&) {
        return node;
    }
}

} // namespace xbase::exprdetail
