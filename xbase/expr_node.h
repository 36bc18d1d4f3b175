#pragma once

// The compiled form of an expression: a tree of nodes whose kinds are fixed at compile time.
// Each node evaluates straight into the C++ type of its kind; Character results are views
// into the node's own buffer, a field's bytes or a literal, valid until the node runs again.

#include "xbase/error.h"
#include "xbase/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::exprdetail {

using Kind = Value::Kind;

// A DateTime as milliseconds since the start of Julian day 0; 0 is the empty DateTime.
using Stamp = std::int64_t;
constexpr Stamp msPerDay = 86'400'000;

struct Ctx {
    const RecordSource* row = nullptr;
    const std::function<std::int32_t()>* today = nullptr;
};

[[noreturn]] void fail(const std::string& message, std::size_t position);
const char* kindName(Kind kind);

class Node {
public:
    Node(Kind kind, std::size_t position) : kind_(kind), position_(position) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Kind kind() const { return kind_; }
    std::size_t position() const { return position_; }
    // Character results: the longest text the node gives (a blank record's width).
    std::size_t width() const { return width_; }
    int depth() const { return depth_; }
    // True when no evaluation can differ from another (no field, no clock, no row state).
    bool isConstant() const { return constant_; }
    virtual bool isLiteral() const { return false; }
    virtual std::optional<std::size_t> fieldIndex() const { return std::nullopt; }
    // For UPPER(x), the node x.
    virtual const Node* upperArgument() const { return nullptr; }

    // Evaluation by kind; each returns false when the value is .NULL.
    virtual bool str(const Ctx& ctx, std::string_view& out) const;
    virtual bool num(const Ctx& ctx, double& out) const;
    virtual bool date(const Ctx& ctx, std::int32_t& out) const;
    virtual bool stamp(const Ctx& ctx, Stamp& out) const;
    virtual bool logic(const Ctx& ctx, bool& out) const;

    void setWidth(std::size_t width);
    void setConstant(bool constant) { constant_ = constant; }
    void setDepth(int depth) { depth_ = depth; }

private:
    Kind kind_;
    std::size_t position_;
    std::size_t width_ = 0;
    int depth_ = 1;
    bool constant_ = false;
};

using NodePtr = std::unique_ptr<Node>;

// Sets depth and constancy from the children (constancy only when `pure`).
void adopt(Node& parent, const std::vector<const Node*>& children, bool pure = true);

// One evaluated value of any kind, for the operations that work on every kind alike.
struct Scalar {
    bool present = false; // false: .NULL.
    std::string_view s;
    double n = 0;
    std::int64_t t = 0; // Julian day or Stamp
    bool l = false;
};
bool evalScalar(const Node& node, const Ctx& ctx, Scalar& out);
// Ordering as the relational operators use it; Character compares up to the right operand's
// length (a = b when b is empty or a begins with b).
int compareScalar(Kind kind, const Scalar& a, const Scalar& b);
int compareText(std::string_view left, std::string_view right);

// Building blocks the parser joins; each checks its operand kinds and throws ExprError.
enum class BinaryOp {
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Power,
    Equal,
    ExactEqual,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains,
    And,
    Or
};
enum class UnaryOp { Negate, Plus, Not };

NodePtr makeCharacterLiteral(std::string text, std::size_t position);
NodePtr makeNumberLiteral(double value, std::size_t position);
NodePtr makeDateLiteral(std::int32_t julian, std::size_t position);
NodePtr makeStampLiteral(Stamp stamp, std::size_t position);
NodePtr makeLogicalLiteral(bool value, std::size_t position);
NodePtr makeField(std::size_t index, const FieldDef& field, std::size_t position);
NodePtr makeBinary(BinaryOp op, NodePtr left, NodePtr right, std::size_t position);
NodePtr makeUnary(UnaryOp op, NodePtr operand, std::size_t position);
// Functions by name (case-insensitive; four letters or more of a name are enough when they
// name one function only).
// `blank` evaluates numeric arguments that set a width (SPACE(n), PADR(x, n)) on a blank record.
NodePtr makeCall(std::string_view name, std::vector<NodePtr> args,
                 const std::vector<std::size_t>& argPositions, std::size_t position,
                 const Ctx& blank);

// A constant node evaluated once into a literal of the same kind and width; the node itself
// when it is not constant or its evaluation fails (the fault then shows at run time).
NodePtr foldConstant(NodePtr node, const Ctx& blank);

// Run-time guards shared by the nodes.
std::size_t countArgument(double value, std::size_t limit);
void checkLength(std::size_t length, std::size_t position);
std::size_t saturatingAdd(std::size_t a, std::size_t b);

} // namespace xbase::exprdetail
