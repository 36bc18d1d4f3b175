/*
 * Turns expression text into a typed node tree and lists the fields it reads. Lexer::next produces
 * one token at a time, and Parser keeps a single lookahead token in tok_ that advance() replaces.
 * The parser is recursive descent, one method per precedence level, from OR (loosest) through AND,
 * NOT, relations, + and -, * / and %, signs, and ^ (tightest). Every node built from operators or
 * calls passes through finish, which checks tree depth and folds constants against blank_. Field
 * references are collected in used_, and every error goes through fail with the offset of the
 * offending text.
 */
#include "xbase/expr_parser.h"
#include "xbase/expr_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace xbase::exprdetail {

namespace {

// Bounds that keep recursion (parsing, evaluation, destruction) far from the stack's end.
constexpr int maxNesting = 100;
// maxNesting limits parentheses, calls and prefix operators that are open at once while parsing.
// maxTreeDepth limits each finished node, because left-associative chains such as 1+1+...+1 grow
// deep without any nesting.
constexpr int maxTreeDepth = 256;

// Several spellings share one kind: '#', '!=' and '<>' are all Ne, and '^' and '**' are both
// Power. Eq ('=') and EqEq ('==') stay distinct because they map to Equal and ExactEqual.
enum class Tok {
    End,
    Number,
    String,
    Date,
    Stamp,
    True,
    False,
    Ident,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Power,
    Eq,
    EqEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Dollar,
    And,
    Or,
    Not
};

// pos and length are byte offsets into the source, used for error messages. Of text, number,
// julian and stamp, only the member that matches kind is set.
struct Token {
    Tok kind = Tok::End;
    std::size_t pos = 0;
    std::size_t length = 0;
    std::string text; // identifier or string content
    double number = 0;
    std::int32_t julian = 0;
    Stamp stamp = 0;
};

bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentChar(char c) {
    return isAlpha(c) || isDigit(c);
}
// Only ASCII a-z is changed, so case-insensitive matching never depends on the locale.
char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperAscii(x) == upperAscii(y);
           });
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    // A dot followed by a digit starts a number (".5"); any other dot must begin a dotted word. At
    // the end of the text, the End token has length 0.
    Token next() {
        skipBlanks();
        Token t;
        t.pos = pos_;
        if (pos_ >= s_.size())
            return t;
        char c = s_[pos_];
        if (isAlpha(c))
            identifier(t);
        else if (isDigit(c) || (c == '.' && pos_ + 1 < s_.size() && isDigit(s_[pos_ + 1])))
            number(t);
        else if (c == '.')
            dotted(t);
        else if (c == '"' || c == '\'' || c == '[')
            string(t);
        else if (c == '{')
            dateLiteral(t);
        else
            symbol(t);
        t.length = pos_ - t.pos;
        return t;
    }

private:
    void skipBlanks() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }

    // .T. .F. .Y. .N. .AND. .OR. .NOT. at `at`; the token and its length, or End.
    std::pair<Tok, std::size_t> dottedWord(std::size_t at) const {
        static const std::pair<std::string_view, Tok> words[] = {
            {"T", Tok::True},  {"F", Tok::False}, {"Y", Tok::True}, {"N", Tok::False},
            {"AND", Tok::And}, {"OR", Tok::Or},   {"NOT", Tok::Not}};
        if (at >= s_.size() || s_[at] != '.')
            return {Tok::End, 0};
        std::size_t end = at + 1;
        // Only letters may appear between the dots, so ".T1." is not a dotted word. The length
        // returned counts both dots: ".AND." gives 5.
        while (end < s_.size() && isAlpha(s_[end]))
            ++end;
        if (end >= s_.size() || s_[end] != '.')
            return {Tok::End, 0};
        std::string_view word = s_.substr(at + 1, end - at - 1);
        for (const auto& [name, tok] : words)
            if (equalsIgnoreCase(word, name))
                return {tok, end + 1 - at};
        return {Tok::End, 0};
    }

    void dotted(Token& t) {
        auto [tok, length] = dottedWord(pos_);
        if (tok == Tok::End) {
            // The size check makes sure six characters remain before they are compared.
            if (s_.substr(pos_, 6).size() == 6 && equalsIgnoreCase(s_.substr(pos_, 6), ".NULL."))
                fail(".NULL. cannot be used here", pos_);
            fail("Unexpected '.'", pos_);
        }
        t.kind = tok;
        pos_ += length;
    }

    // NAME, or ALIAS.NAME / ALIAS->NAME with the alias dropped.
    void identifier(Token& t) {
        for (;;) {
            std::size_t start = pos_;
            while (pos_ < s_.size() && isIdentChar(s_[pos_]))
                ++pos_;
            // Each pass overwrites text and pos, so "A->B.C" keeps only "C" and its offset.
            t.text.assign(s_.substr(start, pos_ - start));
            t.pos = start;
            // The arrow counts only when a letter follows it, so a bare trailing "->" ends the
            // name.
            if (s_.substr(pos_, 2) == "->" && pos_ + 2 < s_.size() && isAlpha(s_[pos_ + 2])) {
                pos_ += 2;
                continue;
            }
            // A dot that starts a dotted word ends the name: "x.and.y" lexes as x, .AND., y, while
            // "a.name" becomes "name".
            if (pos_ + 1 < s_.size() && s_[pos_] == '.' && isAlpha(s_[pos_ + 1]) &&
                dottedWord(pos_).first == Tok::End) {
                ++pos_;
                continue;
            }
            break;
        }
        t.kind = Tok::Ident;
    }

    void number(Token& t) {
        std::size_t start = pos_;
        while (pos_ < s_.size() && isDigit(s_[pos_]))
            ++pos_;
        // "1." is a number too, unless the dot begins .AND. and its kind
        if (pos_ < s_.size() && s_[pos_] == '.' && dottedWord(pos_).first == Tok::End) {
            ++pos_;
            while (pos_ < s_.size() && isDigit(s_[pos_]))
                ++pos_;
        }
        // The exponent is taken only when digits follow. In "2e" the number ends at 2, and 'e' is
        // lexed next as an identifier.
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            std::size_t e = pos_ + 1;
            if (e < s_.size() && (s_[e] == '+' || s_[e] == '-'))
                ++e;
            if (e < s_.size() && isDigit(s_[e])) {
                while (e < s_.size() && isDigit(s_[e]))
                    ++e;
                pos_ = e;
            }
        }
        std::string digits(s_.substr(start, pos_ - start));
        // Gives ".5" a leading zero, so the text converted is "0.5".
        if (digits.front() == '.')
            digits.insert(digits.begin(), '0');
        std::size_t plus = digits.find("e+");
        if (plus == std::string::npos)
            plus = digits.find("E+");
        if (plus != std::string::npos)
            digits.erase(plus + 1, 1);
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
        if (res.ec == std::errc::result_out_of_range)
            fail("Number out of range", start);
        // The whole text must convert; any partial read is rejected.
        if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
            fail("Malformed number", start);
        t.kind = Tok::Number;
    }

    // There are no escapes. The content runs to the first matching close, so a string cannot
    // contain its own delimiter. '[' is closed by ']' and both quote marks by themselves.
    void string(Token& t) {
        char open = s_[pos_];
        char close = open == '[' ? ']' : open;
        std::size_t end = s_.find(close, pos_ + 1);
        if (end == std::string_view::npos)
            fail(std::string("Unterminated string: no closing ") + close, pos_);
        t.kind = Tok::String;
        t.text.assign(s_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
    }

    void dateLiteral(Token& t) {
        // The body ends at the first '}'.
        std::size_t end = s_.find('}', pos_);
        if (end == std::string_view::npos)
            fail("Unterminated date: no closing }", pos_);
        std::string_view body = s_.substr(pos_ + 1, end - pos_ - 1);
        parseDateBody(body, t);
        pos_ = end + 1;
    }

    void parseDateBody(std::string_view body, Token& t) {
        t.kind = Tok::Date;
        if (std::all_of(body.begin(), body.end(), [](char c) {
                return c == ' ' || c == '/' || c == '-' || c == '.' || c == ':' || c == ',';
            }))
            return; // {} and {  /  /  }: the empty date
        std::size_t at = 0;
        while (at < body.size() && body[at] == ' ')
            ++at;
        // The all_of check above guarantees a non-blank character, so body[at] is in range. A body
        // without '^' is read by parseCtod in its month-first form.
        if (body[at] != '^') {
            t.julian = exprtext::parseCtod(body);
            if (t.julian == 0)
                fail("Invalid date literal (use {^YYYY-MM-DD})", pos_);
            return;
        }
        strictDate(body.substr(at + 1), t);
    }

    // ^YYYY-MM-DD, optionally followed by a time (a comma alone means midnight).
    void strictDate(std::string_view s, Token& t) {
        std::size_t i = 0;
        int parts[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            if (k > 0) {
                if (i >= s.size() || (s[i] != '-' && s[i] != '/' && s[i] != '.'))
                    fail("Invalid date literal (use {^YYYY-MM-DD})", pos_);
                ++i;
            }
            // The year takes up to four digits and the month and day up to two each. Separators
            // may be '-', '/' or '.'.
            if (!readInt(s, i, k == 0 ? 4 : 2, parts[k]))
                fail("Invalid date literal (use {^YYYY-MM-DD})", pos_);
        }
        char ymd[32];
        // Rebuilding the date as canonical "^YYYY-MM-DD" lets parseCtod validate it; parseCtod
        // returns 0 for a day that does not exist.
        std::snprintf(ymd, sizeof ymd, "^%04d-%02d-%02d", parts[0], parts[1], parts[2]);
        t.julian = exprtext::parseCtod(ymd);
        if (t.julian == 0)
            fail("Invalid date literal: no such day", pos_);
        std::string_view rest = s.substr(i);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == ' ')
            rest.remove_suffix(1);
        if (rest.empty())
            return;
        if (rest.front() == ',' || rest.front() == 'T')
            rest.remove_prefix(1);
        t.kind = Tok::Stamp;
        // For "{^...,1:30 PM}", timeOfDay gives (13*3600+30*60)*1000 = 48600000 ms, which is added
        // to julian*msPerDay.
        t.stamp = static_cast<Stamp>(t.julian) * msPerDay + timeOfDay(rest);
    }

    // Stops after maxDigits digits and leaves i just past them. It returns false when no digit is
    // read.
    static bool readInt(std::string_view s, std::size_t& i, int maxDigits, int& value) {
        int n = 0;
        value = 0;
        while (i < s.size() && isDigit(s[i]) && n < maxDigits) {
            value = value * 10 + (s[i++] - '0');
            ++n;
        }
        return n > 0;
    }

    // HH[:MM[:SS]] [AM|PM] in milliseconds; empty means midnight.
    Stamp timeOfDay(std::string_view s) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        if (s.empty())
            return 0;
        int hms[3] = {0, 0, 0};
        std::size_t i = 0;
        // Minutes and seconds are optional; a missing ':' stops the loop with them left at 0.
        for (int k = 0; k < 3; ++k) {
            if (k > 0) {
                if (i >= s.size() || s[i] != ':')
                    break;
                ++i;
            }
            if (!readInt(s, i, 2, hms[k]))
                fail("Invalid time in date literal", pos_);
        }
        std::string_view suffix = s.substr(i);
        while (!suffix.empty() && suffix.front() == ' ')
            suffix.remove_prefix(1);
        // PM adds 12 only to hours 1 to 11, so "12 PM" stays 12, and "12 AM" becomes 0. Any other
        // suffix is an error.
        if (equalsIgnoreCase(suffix, "PM") && hms[0] >= 1 && hms[0] < 12)
            hms[0] += 12;
        else if (equalsIgnoreCase(suffix, "AM") && hms[0] == 12)
            hms[0] = 0;
        else if (!suffix.empty() && !equalsIgnoreCase(suffix, "AM") &&
                 !equalsIgnoreCase(suffix, "PM"))
            fail("Invalid time in date literal", pos_);
        // The range check runs after the AM/PM adjustment, so it checks the 24-hour value.
        if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59)
            fail("Invalid time in date literal", pos_);
        return (hms[0] * 3600 + hms[1] * 60 + hms[2]) * Stamp{1000};
    }

    void symbol(Token& t) {
        char c = s_[pos_];
        // d is '\0' at the end of the text, so a lone last character never matches a two-character
        // operator.
        char d = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
        auto one = [&](Tok k) {
            t.kind = k;
            pos_ += 1;
        };
        auto two = [&](Tok k) {
            t.kind = k;
            pos_ += 2;
        };
        switch (c) {
        case '(':
            return one(Tok::LParen);
        case ')':
            return one(Tok::RParen);
        case ',':
            return one(Tok::Comma);
        case '+':
            return one(Tok::Plus);
        case '-':
            return one(Tok::Minus);
        case '*':
            return d == '*' ? two(Tok::Power) : one(Tok::Star);
        case '/':
            return one(Tok::Slash);
        case '%':
            return one(Tok::Percent);
        case '^':
            return one(Tok::Power);
        case '$':
            return one(Tok::Dollar);
        case '#':
            return one(Tok::Ne);
        case '=':
            return d == '=' ? two(Tok::EqEq) : one(Tok::Eq);
        case '!':
            return d == '=' ? two(Tok::Ne) : one(Tok::Not);
        case '<':
            if (d == '>')
                return two(Tok::Ne);
            return d == '=' ? two(Tok::Le) : one(Tok::Lt);
        case '>':
            return d == '=' ? two(Tok::Ge) : one(Tok::Gt);
        default:
            break;
        }
        // A printable ASCII character is quoted in the message; any other byte is reported by its
        // number.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            fail(std::string("Unexpected character '") + c + "'", pos_);
        fail("Unexpected byte " + std::to_string(byte), pos_);
    }

    // A view of the caller's text, which must outlive the lexer.
    std::string_view s_;
    std::size_t pos_ = 0;
};

// Holds only references to the field list and the blank context, so both must outlive the parse.
// parseExpression ensures this by using a temporary Parser.
class Parser {
public:
    Parser(std::string_view text, const std::vector<FieldDef>& fields, const Ctx& blank)
        : text_(text), lexer_(text), fields_(fields), blank_(blank) {
        // Reading the first token here lets parse test for an empty expression straight away.
        advance();
    }

    ParseResult parse() {
        if (tok_.kind == Tok::End)
            fail("The expression is empty", tok_.pos);
        NodePtr root = parseOr();
        // Rejects input such as "1 2": the first value parses, and then '2' is reported as
        // unexpected.
        if (tok_.kind != Tok::End)
            fail("Unexpected " + describe(tok_) + " after a complete expression", tok_.pos);
        // used_ is a std::set, so the field indexes come out ascending and without repeats.
        return {std::move(root), std::vector<std::size_t>(used_.begin(), used_.end())};
    }

private:
    // An RAII counter: it increments nesting_ on entry and decrements it when the guarded
    // production returns, so nesting_ counts only the levels still open.
    struct Nesting {
        explicit Nesting(Parser& p) : p_(p) {
            if (++p_.nesting_ > maxNesting)
                fail("The expression is nested too deeply", p_.tok_.pos);
        }
        ~Nesting() { --p_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        Parser& p_;
    };

    void advance() { tok_ = lexer_.next(); }

    std::string describe(const Token& t) const {
        if (t.kind == Tok::End)
            return "end of expression";
        std::string quoted(1, '\'');
        // Quotes at most 20 characters of the token's source text.
        quoted.append(text_.substr(t.pos, std::min<std::size_t>(t.length, 20)));
        quoted.push_back('\'');
        return quoted;
    }

    // Literals and fields from parsePrimary skip this step. Each operator or call node is checked
    // for depth, then constant-folded against blank_.
    NodePtr finish(NodePtr node) {
        if (node->depth() > maxTreeDepth)
            fail("The expression is nested too deeply", node->position());
        return foldConstant(std::move(node), blank_);
    }

    NodePtr binary(BinaryOp op, NodePtr left, NodePtr right, std::size_t pos) {
        return finish(makeBinary(op, std::move(left), std::move(right), pos));
    }

    // Each loop makes the operator left-associative: a OR b OR c becomes (a OR b) OR c.
    NodePtr parseOr() {
        NodePtr left = parseAnd();
        while (tok_.kind == Tok::Or) {
            std::size_t pos = tok_.pos;
            advance();
            left = binary(BinaryOp::Or, std::move(left), parseAnd(), pos);
        }
        return left;
    }

    NodePtr parseAnd() {
        NodePtr left = parseNot();
        while (tok_.kind == Tok::And) {
            std::size_t pos = tok_.pos;
            advance();
            left = binary(BinaryOp::And, std::move(left), parseNot(), pos);
        }
        return left;
    }

    NodePtr parseNot() {
        if (tok_.kind != Tok::Not)
            return parseRelation();
        Nesting guard(*this);
        std::size_t pos = tok_.pos;
        advance();
        // Recursing into parseNot lets ".NOT. .NOT. x" nest, with each level counted by the guard.
        return finish(makeUnary(UnaryOp::Not, parseNot(), pos));
    }

    // All relations share one precedence and chain left to right, so a < b = c parses as (a < b) =
    // c. '$' maps to Contains.
    static bool relation(Tok k, BinaryOp& op) {
        switch (k) {
        case Tok::Eq:
            op = BinaryOp::Equal;
            return true;
        case Tok::EqEq:
            op = BinaryOp::ExactEqual;
            return true;
        case Tok::Ne:
            op = BinaryOp::NotEqual;
            return true;
        case Tok::Lt:
            op = BinaryOp::Less;
            return true;
        case Tok::Le:
            op = BinaryOp::LessEqual;
            return true;
        case Tok::Gt:
            op = BinaryOp::Greater;
            return true;
        case Tok::Ge:
            op = BinaryOp::GreaterEqual;
            return true;
        case Tok::Dollar:
            op = BinaryOp::Contains;
            return true;
        default:
            return false;
        }
    }

    NodePtr parseRelation() {
        NodePtr left = parseAdditive();
        BinaryOp op;
        while (relation(tok_.kind, op)) {
            std::size_t pos = tok_.pos;
            advance();
            left = binary(op, std::move(left), parseAdditive(), pos);
        }
        return left;
    }

    NodePtr parseAdditive() {
        NodePtr left = parseMultiplicative();
        while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            BinaryOp op = tok_.kind == Tok::Plus ? BinaryOp::Add : BinaryOp::Subtract;
            std::size_t pos = tok_.pos;
            advance();
            left = binary(op, std::move(left), parseMultiplicative(), pos);
        }
        return left;
    }

    NodePtr parseMultiplicative() {
        NodePtr left = parseSign();
        while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash || tok_.kind == Tok::Percent) {
            BinaryOp op = tok_.kind == Tok::Star    ? BinaryOp::Multiply
                          : tok_.kind == Tok::Slash ? BinaryOp::Divide
                                                    : BinaryOp::Modulo;
            std::size_t pos = tok_.pos;
            advance();
            left = binary(op, std::move(left), parseSign(), pos);
        }
        return left;
    }

    // Signs bind looser than ^: -2^2 is -4.
    NodePtr parseSign() {
        if (tok_.kind != Tok::Plus && tok_.kind != Tok::Minus)
            return parsePower();
        Nesting guard(*this);
        UnaryOp op = tok_.kind == Tok::Minus ? UnaryOp::Negate : UnaryOp::Plus;
        std::size_t pos = tok_.pos;
        advance();
        return finish(makeUnary(op, parseSign(), pos));
    }

    // Left to right, as xBase evaluates operators of equal rank: 2^3^2 is 64.
    NodePtr parsePower() {
        NodePtr left = parsePrimary();
        while (tok_.kind == Tok::Power) {
            std::size_t pos = tok_.pos;
            advance();
            left = binary(BinaryOp::Power, std::move(left), parseExponent(), pos);
        }
        return left;
    }

    // A sign right after ^ applies to the next primary only. 2^-1^2 parses as (2^(-1))^2 = 0.25.
    NodePtr parseExponent() {
        if (tok_.kind != Tok::Plus && tok_.kind != Tok::Minus)
            return parsePrimary();
        Nesting guard(*this);
        UnaryOp op = tok_.kind == Tok::Minus ? UnaryOp::Negate : UnaryOp::Plus;
        std::size_t pos = tok_.pos;
        advance();
        return finish(makeUnary(op, parseExponent(), pos));
    }

    NodePtr parsePrimary() {
        // The token is moved out before the switch. The default path moves it back so the error
        // names the offending token.
        Token t = std::move(tok_);
        switch (t.kind) {
        case Tok::Number:
            advance();
            return makeNumberLiteral(t.number, t.pos);
        case Tok::String:
            advance();
            return makeCharacterLiteral(std::move(t.text), t.pos);
        case Tok::Date:
            advance();
            return makeDateLiteral(t.julian, t.pos);
        case Tok::Stamp:
            advance();
            return makeStampLiteral(t.stamp, t.pos);
        case Tok::True:
        case Tok::False:
            advance();
            return makeLogicalLiteral(t.kind == Tok::True, t.pos);
        // Parentheses add no node; the inner tree is returned as it is, already finished.
        case Tok::LParen: {
            Nesting guard(*this);
            advance();
            NodePtr inner = parseOr();
            expect(Tok::RParen, "')'", t.pos);
            return inner;
        }
        case Tok::Ident:
            advance();
            // An identifier directly followed by '(' is always a call and never a field.
            return tok_.kind == Tok::LParen ? call(t) : field(t);
        default:
            break;
        }
        tok_ = std::move(t);
        fail("Expected a value but found " + describe(tok_), tok_.pos);
    }

    // The message gives the offset of the opening bracket, while the error itself points at the
    // token found.
    void expect(Tok kind, const char* what, std::size_t openedAt) {
        if (tok_.kind != kind)
            fail(std::string("Missing ") + what + " to close the one at offset " +
                     std::to_string(openedAt) + "; found " + describe(tok_),
                 tok_.pos);
        advance();
    }

    NodePtr call(const Token& name) {
        Nesting guard(*this);
        std::size_t open = tok_.pos;
        advance();
        std::vector<NodePtr> args;
        std::vector<std::size_t> positions;
        // Empty parentheses give zero arguments. A trailing comma, as in f(a,), fails in parseOr
        // with "Expected a value".
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                // positions holds the start offset of each argument, matched to args by index.
                positions.push_back(tok_.pos);
                args.push_back(parseOr());
                if (tok_.kind != Tok::Comma)
                    break;
                advance();
            }
        }
        expect(Tok::RParen, "')'", open);
        return finish(makeCall(name.text, std::move(args), positions, name.pos, blank_));
    }

    // Field names match without regard to case; a longer name (as a database container holds
    // it) matches the field its first ten characters name.
    NodePtr field(const Token& name) {
        std::optional<std::size_t> index = findField(name.text);
        // For example, an unmatched 12-character name is tried again as its first 10 characters.
        if (!index && name.text.size() > 10)
            index = findField(std::string_view(name.text).substr(0, 10));
        if (!index)
            fail("Unknown field " + name.text, name.pos);
        used_.insert(*index);
        return makeField(*index, fields_[*index], name.pos);
    }

    // Returns the first match. Entries whose type is '0' are never matched.
    std::optional<std::size_t> findField(std::string_view name) const {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].type != '0' && equalsIgnoreCase(fields_[i].name, name))
                return i;
        return std::nullopt;
    }

    std::string_view text_;
    Lexer lexer_;
    const std::vector<FieldDef>& fields_;
    const Ctx& blank_;
    // The lookahead token. Each parse method starts with its first token already here.
    Token tok_;
    int nesting_ = 0;
    std::set<std::size_t> used_;
};

} // namespace

// Each call builds a new Parser, so no state is kept between calls.
ParseResult parseExpression(std::string_view text, const std::vector<FieldDef>& fields,
                            const Ctx& blank) {
    return Parser(text, fields, blank).parse();
}

} // namespace xbase::exprdetail
