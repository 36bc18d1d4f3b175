/*
 * Turns a function call in an xBase expression into an evaluation node. makeCall finds the
 * function in a 52-row table by exact name or by a unique prefix of four letters or more, and
 * checks the argument count. build then picks a builder by result kind, which checks argument
 * kinds, works out the result width and creates one of six node classes. During evaluation each
 * node answers through the accessor for its kind (str, num, date, stamp, logic), and false means
 * the result is .NULL.. Text results are views into a buffer that the node reuses, so each view
 * holds only until that node is evaluated again.
 */
#include "xbase/expr_node.h"
#include "xbase/expr_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ctime>

namespace xbase::exprdetail {

namespace {

using exprtext::maxJulian;
using exprtext::maxStringLength;

// Every operation the function table can name. Several names can share one value (TRIM and RTRIM
// are both Fn::Trim), and build() sorts the values by result kind.
enum class Fn {
    Upper,
    Lower,
    Proper,
    Trim,
    LTrim,
    AllTrim,
    Substr,
    Left,
    Right,
    PadL,
    PadR,
    PadC,
    Space,
    Replicate,
    Str,
    Dtos,
    Dtoc,
    Chr,
    StrTran,
    Len,
    At,
    Atc,
    Rat,
    Val,
    Year,
    Month,
    Day,
    Dow,
    Int,
    Round,
    Abs,
    Mod,
    Asc,
    Ceiling,
    Floor,
    Sign,
    Sqrt,
    Recno,
    Ctod,
    Date,
    Ttod,
    Dtot,
    Empty,
    Deleted,
    IsNull,
    Between,
    InList,
    Iif,
    Nvl,
    Max,
    Min
};

// One table row: the upper-case name, the operation it runs and the inclusive bounds on the
// argument count that makeCall enforces.
struct FnSpec {
    std::string_view name;
    Fn fn;
    int minArgs;
    int maxArgs;
};

// Stands for "any number" in the table for INLIST, MAX and MIN. makeCall reports it as "any number
// of", but a call with more than 64 arguments is still rejected.
constexpr int many = 64;

// Names are stored in upper case because findFunction upper-cases the name from the call before
// comparing.
constexpr std::array<FnSpec, 52> functionTable{{
    {"UPPER", Fn::Upper, 1, 1},
    {"LOWER", Fn::Lower, 1, 1},
    {"PROPER", Fn::Proper, 1, 1},
    {"TRIM", Fn::Trim, 1, 1},
    {"RTRIM", Fn::Trim, 1, 1},
    {"LTRIM", Fn::LTrim, 1, 1},
    {"ALLTRIM", Fn::AllTrim, 1, 1},
    {"SUBSTR", Fn::Substr, 2, 3},
    {"LEFT", Fn::Left, 2, 2},
    {"RIGHT", Fn::Right, 2, 2},
    {"PADL", Fn::PadL, 2, 3},
    {"PADR", Fn::PadR, 2, 3},
    {"PADC", Fn::PadC, 2, 3},
    {"SPACE", Fn::Space, 1, 1},
    {"REPLICATE", Fn::Replicate, 2, 2},
    {"STR", Fn::Str, 1, 3},
    {"DTOS", Fn::Dtos, 1, 1},
    {"DTOC", Fn::Dtoc, 1, 2},
    {"CHR", Fn::Chr, 1, 1},
    {"STRTRAN", Fn::StrTran, 2, 3},
    {"LEN", Fn::Len, 1, 1},
    {"AT", Fn::At, 2, 3},
    {"ATC", Fn::Atc, 2, 3},
    {"RAT", Fn::Rat, 2, 3},
    {"VAL", Fn::Val, 1, 1},
    {"YEAR", Fn::Year, 1, 1},
    {"MONTH", Fn::Month, 1, 1},
    {"DAY", Fn::Day, 1, 1},
    {"DOW", Fn::Dow, 1, 1},
    {"INT", Fn::Int, 1, 1},
    {"ROUND", Fn::Round, 2, 2},
    {"ABS", Fn::Abs, 1, 1},
    {"MOD", Fn::Mod, 2, 2},
    {"ASC", Fn::Asc, 1, 1},
    {"CEILING", Fn::Ceiling, 1, 1},
    {"FLOOR", Fn::Floor, 1, 1},
    {"SIGN", Fn::Sign, 1, 1},
    {"SQRT", Fn::Sqrt, 1, 1},
    {"RECNO", Fn::Recno, 0, 1},
    {"CTOD", Fn::Ctod, 1, 1},
    {"DATE", Fn::Date, 0, 3},
    {"TTOD", Fn::Ttod, 1, 1},
    {"DTOT", Fn::Dtot, 1, 1},
    {"EMPTY", Fn::Empty, 1, 1},
    {"DELETED", Fn::Deleted, 0, 1},
    {"ISNULL", Fn::IsNull, 1, 1},
    {"BETWEEN", Fn::Between, 3, 3},
    {"INLIST", Fn::InList, 2, many},
    {"IIF", Fn::Iif, 3, 3},
    {"NVL", Fn::Nvl, 2, 2},
    {"MAX", Fn::Max, 2, many},
    {"MIN", Fn::Min, 2, many},
}};

// The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values.
std::string upperName(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Exact name, or four letters or more that begin exactly one function's name.
const FnSpec* findFunction(std::string_view rawName, std::size_t position) {
    // An exact match returns at once, even if an earlier row already matched as a prefix. A name
    // longer than a row's name never matches it, because substr then yields the whole row name.
    // Two prefix matches are ambiguous only if they map to different operations. "REPL" resolves
    // to REPLICATE, while a three-letter "SUB" is unknown.
    std::string name = upperName(rawName);
    const FnSpec* found = nullptr;
    for (const FnSpec& specEntry : functionTable) {
        if (specEntry.name == name)
            return &specEntry;
        if (name.size() >= 4 && specEntry.name.substr(0, name.size()) == name) {
            if (found && found->fn != specEntry.fn)
                fail("Function name " + std::string(rawName) + "() is ambiguous", position);
            found = &specEntry;
        }
    }
    if (!found)
        fail("Unknown function " + std::string(rawName) + "()", position);
    return found;
}

// ---- helpers for evaluation ----

bool isEmptyText(std::string_view s) {
    // Tab, CR and LF count as blank as well as space. An empty string is empty, because all_of
    // over an empty range is true.
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Strips spaces only, not tabs. The result is a view into the argument's own text, so nothing is
// copied.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Like trimRight but from the front; it also returns a view into the input.
std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// 1-based position of the occurrence-th match, from the left or the right; 0 when none.
double findOccurrence(std::string_view needle, std::string_view hay, std::size_t occurrence,
                      bool fromRight) {
    // An empty needle, a needle longer than the text and occurrence 0 all give 0 without
    // searching.
    if (needle.empty() || needle.size() > hay.size() || occurrence == 0)
        return 0;
    // Searching resumes one byte past the previous match, so overlapping matches count. For
    // AT("aa", "aaa", 2) the matches are at 0 and 1, giving 2. For "a" in "banana", the 2nd match
    // from the left is at 4 (indexes 1, 3), and from the right it is also at 4 (indexes 5, 3).
    std::size_t at = fromRight ? hay.rfind(needle) : hay.find(needle);
    for (std::size_t seen = 1; at != std::string_view::npos; ++seen) {
        if (seen == occurrence)
            return static_cast<double>(at + 1);
        // Stops here because at - 1 would wrap to npos, and rfind would then search the whole text
        // again and find the same matches a second time.
        if (fromRight && at == 0)
            break;
        at = fromRight ? hay.rfind(needle, at - 1) : hay.find(needle, at + 1);
    }
    return 0;
}

// Writes into a buffer the caller owns and resizes it in place, so ATC can keep reusing its member
// buffers from row to row.
void upperInto(std::string_view s, std::string& out) {
    out.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<char>(exprtext::upperByte(static_cast<unsigned char>(s[i])));
}

// A stamp divided by msPerDay gives its day number, and the fraction of a day is dropped. A zero
// or negative stamp (an empty DateTime) maps to day 0, the empty date.
std::int32_t dayOfStamp(Stamp t) {
    return t <= 0 ? 0 : static_cast<std::int32_t>(t / msPerDay);
}

// localtime_s and localtime_r fill a local tm instead of the shared static one that localtime
// uses. The Windows function takes its arguments in the opposite order.
std::int32_t systemToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
    return julianFromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The negated conjunction also rejects NaN, which fails every comparison. Fractions pass and are
// then truncated: 2024.7 becomes 2024.
std::int32_t checkedJulian(double year, double month, double day, std::size_t position) {
    if (!(year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31))
        fail("Invalid date", position);
    int y = static_cast<int>(year), m = static_cast<int>(month), d = static_cast<int>(day);
    // The round trip through a Julian day rejects any day the month lacks, such as day 31 of
    // April, because it does not come back unchanged.
    std::int32_t j = julianFromYmd(y, m, d);
    int y2, m2, d2;
    ymdFromJulian(j, y2, m2, d2);
    if (y2 != y || m2 != m || d2 != d)
        fail("Invalid date", position);
    return j;
}

// ---- function nodes ----

class FnNode : public Node {
public:
    // args_ owns the children, and adopt receives plain pointers to them along with the pure flag.
    // The builders clear pure only for RECNO(), DELETED() and DATE() without arguments, whose
    // results come from the row or the clock rather than from arguments.
    FnNode(Kind kind, Fn fn, std::vector<NodePtr> args, std::size_t position, bool pure = true)
        : Node(kind, position), fn_(fn), args_(std::move(args)) {
        std::vector<const Node*> children;
        for (const NodePtr& a : args_)
            children.push_back(a.get());
        adopt(*this, children, pure);
    }

protected:
    std::size_t argCount() const { return args_.size(); }
    // There is no bounds check, so callers must stay below argCount().
    const Node& arg(std::size_t i) const { return *args_[i]; }

    Fn fn_;
    std::vector<NodePtr> args_;
};

// Every function with a Character result.
class TextFn : public FnNode {
public:
    using FnNode::FnNode;

    // Only UPPER() exposes its argument here. LOWER(), PROPER() and all other text functions
    // report nullptr.
    const Node* upperArgument() const override {
        return fn_ == Fn::Upper ? args_[0].get() : nullptr;
    }

    // SPACE, CHR and STR start from a number, and DTOS and DTOC from a date. Every other text
    // function first reads argument 0 as text, and a .NULL. there makes the whole result .NULL.
    // before any later argument is evaluated.
    bool str(const Ctx& ctx, std::string_view& out) const override {
        if (fn_ == Fn::Space || fn_ == Fn::Chr || fn_ == Fn::Str)
            return numeric(ctx, out);
        if (fn_ == Fn::Dtos || fn_ == Fn::Dtoc)
            return dated(ctx, out);
        std::string_view s;
        if (!args_[0]->str(ctx, s))
            return false;
        switch (fn_) {
        case Fn::Upper:
        case Fn::Lower:
        case Fn::Proper:
            out = mapCase(s);
            return true;
        // The trimming cases return views into the argument's text rather than into buf_.
        case Fn::Trim:
            out = trimRight(s);
            return true;
        case Fn::LTrim:
            out = trimLeft(s);
            return true;
        case Fn::AllTrim:
            out = trimLeft(trimRight(s));
            return true;
        case Fn::Substr:
        case Fn::Left:
        case Fn::Right:
            return slice(ctx, s, out);
        case Fn::PadL:
        case Fn::PadR:
        case Fn::PadC:
            return pad(ctx, s, out);
        case Fn::Replicate:
            return replicate(ctx, s, out);
        case Fn::StrTran:
            return replace(ctx, s, out);
        default:
            return false;
        }
    }

private:
    // PROPER upper-cases the first byte and each byte after a space, and lower-cases every other
    // byte. For example, "mcDONALD o'neil" becomes "Mcdonald O'neil". Only a space starts a word,
    // not a tab or punctuation. Case is mapped byte by byte.
    std::string_view mapCase(std::string_view s) const {
        buf_.resize(s.size());
        bool wordStart = true;
        for (std::size_t i = 0; i < s.size(); ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            bool upper = fn_ == Fn::Upper || (fn_ == Fn::Proper && wordStart);
            buf_[i] = static_cast<char>(upper ? exprtext::upperByte(c) : exprtext::lowerByte(c));
            wordStart = c == ' ';
        }
        return buf_;
    }

    // LEFT and RIGHT cap the count at the text length. For SUBSTR, a start outside 1..length gives
    // an empty result rather than an error. SUBSTR("abcdef", 3, 2) gives "cd", and without a
    // length it gives "cdef". A length that runs past the end is cut off by substr.
    bool slice(const Ctx& ctx, std::string_view s, std::string_view& out) const {
        double a = 0;
        if (!args_[1]->num(ctx, a))
            return false;
        if (fn_ == Fn::Left) {
            out = s.substr(0, std::min(countArgument(a, s.size()), s.size()));
            return true;
        }
        if (fn_ == Fn::Right) {
            std::size_t n = std::min(countArgument(a, s.size()), s.size());
            out = s.substr(s.size() - n);
            return true;
        }
        std::size_t start = countArgument(a, s.size() + 1);
        if (start < 1 || start > s.size()) {
            out = {};
            return true;
        }
        std::size_t n = s.size();
        if (argCount() > 2) {
            double len = 0;
            if (!args_[2]->num(ctx, len))
                return false;
            n = countArgument(len, s.size());
        }
        out = s.substr(start - 1, n);
        return true;
    }

    // The fill character is the first byte of argument 3, or a space when that argument is absent
    // or empty. The width is checked against the string length limit before the buffer is built.
    bool pad(const Ctx& ctx, std::string_view s, std::string_view& out) const {
        double a = 0;
        if (!args_[1]->num(ctx, a))
            return false;
        char fill = ' ';
        if (argCount() > 2) {
            std::string_view f;
            if (!args_[2]->str(ctx, f))
                return false;
            if (!f.empty())
                fill = f.front();
        }
        std::size_t n = countArgument(a, maxStringLength);
        checkLength(n, position());
        // Text that is already at least the width is cut from the left end for all three
        // functions, so PADL("abcdef", 3) gives "abc".
        if (s.size() >= n) {
            out = s.substr(0, n);
            return true;
        }
        std::size_t extra = n - s.size();
        // PADC puts the smaller half of the padding first. PADC("ab", 5) has extra 3, before 1,
        // after 2, giving " ab  ".
        std::size_t before = fn_ == Fn::PadL ? extra : (fn_ == Fn::PadC ? extra / 2 : 0);
        buf_.assign(before, fill);
        buf_.append(s);
        buf_.append(extra - before, fill);
        out = buf_;
        return true;
    }

    bool replicate(const Ctx& ctx, std::string_view s, std::string_view& out) const {
        double a = 0;
        if (!args_[1]->num(ctx, a))
            return false;
        std::size_t n = countArgument(a, maxStringLength);
        // Dividing the limit avoids overflowing s.size() * n. When the product would pass the
        // limit, passing the limit plus one makes checkLength raise its usual length error. A
        // count of 0 gives an empty string.
        if (n > 0 && s.size() > maxStringLength / n)
            checkLength(maxStringLength + 1, position());
        buf_.clear();
        for (std::size_t i = 0; i < n; ++i)
            buf_.append(s);
        out = buf_;
        return true;
    }

    // Without a third argument the matches are deleted, because `with` stays empty. Matches are
    // replaced left to right without overlap, so STRTRAN("aaa", "aa", "b") gives "ba".
    bool replace(const Ctx& ctx, std::string_view s, std::string_view& out) const {
        std::string_view find, with;
        if (!args_[1]->str(ctx, find))
            return false;
        if (argCount() > 2 && !args_[2]->str(ctx, with))
            return false;
        // An empty search string returns the text unchanged. Otherwise find would match at the
        // same place forever.
        if (find.empty()) {
            out = s;
            return true;
        }
        buf_.clear();
        std::size_t from = 0;
        for (std::size_t at = s.find(find); at != std::string_view::npos; at = s.find(find, from)) {
            buf_.append(s.substr(from, at - from));
            buf_.append(with);
            // The length is checked after each replacement, so a result that keeps growing fails
            // as soon as it passes the limit.
            checkLength(buf_.size(), position());
            from = at + find.size();
        }
        buf_.append(s.substr(from));
        checkLength(buf_.size(), position());
        out = buf_;
        return true;
    }

    bool numeric(const Ctx& ctx, std::string_view& out) const {
        double n = 0;
        if (!args_[0]->num(ctx, n))
            return false;
        if (fn_ == Fn::Space) {
            std::size_t count = countArgument(n, maxStringLength);
            checkLength(count, position());
            buf_.assign(count, ' ');
        } else if (fn_ == Fn::Chr) {
            // The negated test also rejects NaN. A fraction is truncated, so CHR(65.7) gives byte
            // 65.
            if (!(n >= 0 && n < 256))
                fail("CHR() needs a code from 0 to 255", position());
            buf_.assign(1, static_cast<char>(static_cast<unsigned char>(n)));
        } else if (!formatNumber(ctx, n)) {
            return false;
        }
        out = buf_;
        return true;
    }

    // Length defaults to 10 and decimals to 0. The length must be 1 to 255, and NaN fails that
    // test. Decimals are clamped to 0..255, with NaN read as 0. A length of 255.9 passes and is
    // truncated to 255.
    bool formatNumber(const Ctx& ctx, double n) const {
        double length = 10, decimals = 0;
        if (argCount() > 1 && !args_[1]->num(ctx, length))
            return false;
        if (argCount() > 2 && !args_[2]->num(ctx, decimals))
            return false;
        if (!(length >= 1 && length < 256))
            fail("STR() needs a length from 1 to 255", position());
        decimals = std::isnan(decimals) ? 0 : std::clamp(decimals, 0.0, 255.0);
        buf_ = exprtext::formatStr(n, static_cast<int>(length), static_cast<int>(decimals));
        return true;
    }

    // A DateTime argument is reduced to its day first. DTOC with a second argument of exactly 1
    // gives the DTOS form, and any other value gives the DTOC form.
    bool dated(const Ctx& ctx, std::string_view& out) const {
        std::int32_t j = 0;
        if (args_[0]->kind() == Kind::DateTime) {
            Stamp t = 0;
            if (!args_[0]->stamp(ctx, t))
                return false;
            j = dayOfStamp(t);
        } else if (!args_[0]->date(ctx, j)) {
            return false;
        }
        bool dtos = fn_ == Fn::Dtos;
        if (!dtos && argCount() > 1) {
            double form = 0;
            if (!args_[1]->num(ctx, form))
                return false;
            dtos = form == 1;
        }
        buf_ = dtos ? dtosFromJulian(j) : exprtext::formatDtoc(j);
        out = buf_;
        return true;
    }

    // Holds the latest result of this node, and the views returned by str point into it. The next
    // evaluation of this node overwrites the buffer, so an Expr must not be evaluated on two
    // threads at once.
    mutable std::string buf_;
};

// Every function with a Numeric result.
class NumFn : public FnNode {
public:
    using FnNode::FnNode;

    bool num(const Ctx& ctx, double& out) const override {
        switch (fn_) {
        case Fn::Recno:
            // RECNO() has its arguments cleared by buildNumeric, so it reads only the current row.
            out = ctx.row->recordNumber();
            return true;
        case Fn::Len:
        case Fn::Val:
        case Fn::Asc:
            return fromText(ctx, out);
        case Fn::At:
        case Fn::Atc:
        case Fn::Rat:
            return search(ctx, out);
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
        case Fn::Dow:
            return datePart(ctx, out);
        default:
            return arithmetic(ctx, out);
        }
    }

private:
    // LEN counts bytes, including trailing blanks. ASC of an empty string is 0 rather than .NULL..
    bool fromText(const Ctx& ctx, double& out) const {
        std::string_view s;
        if (!args_[0]->str(ctx, s))
            return false;
        if (fn_ == Fn::Len)
            out = static_cast<double>(s.size());
        else if (fn_ == Fn::Val)
            out = exprtext::parseVal(s);
        else
            out = s.empty() ? 0 : static_cast<unsigned char>(s.front());
        return true;
    }

    // The occurrence defaults to 1. ATC upper-cases both strings into member buffers and then
    // searches as AT does. RAT counts matches from the right but still returns a position counted
    // from the left.
    bool search(const Ctx& ctx, double& out) const {
        std::string_view needle, hay;
        if (!args_[0]->str(ctx, needle) || !args_[1]->str(ctx, hay))
            return false;
        double occurrence = 1;
        if (argCount() > 2 && !args_[2]->num(ctx, occurrence))
            return false;
        if (fn_ == Fn::Atc) {
            upperInto(needle, needleBuf_);
            upperInto(hay, hayBuf_);
            needle = needleBuf_;
            hay = hayBuf_;
        }
        out = findOccurrence(needle, hay, countArgument(occurrence, hay.size()), fn_ == Fn::Rat);
        return true;
    }

    // These are kept between rows, so ATC stops allocating once the buffers are large enough.
    mutable std::string needleBuf_, hayBuf_;

    // An empty day (0 or less) or one beyond maxJulian gives 0 for YEAR, MONTH, DAY and DOW
    // instead of failing.
    bool datePart(const Ctx& ctx, double& out) const {
        std::int32_t j = 0;
        if (args_[0]->kind() == Kind::DateTime) {
            Stamp t = 0;
            if (!args_[0]->stamp(ctx, t))
                return false;
            j = dayOfStamp(t);
        } else if (!args_[0]->date(ctx, j)) {
            return false;
        }
        if (j <= 0 || j > maxJulian) {
            out = 0;
            return true;
        }
        int y, m, d;
        ymdFromJulian(j, y, m, d);
        switch (fn_) {
        case Fn::Year:
            out = y;
            break;
        case Fn::Month:
            out = m;
            break;
        case Fn::Day:
            out = d;
            break;
        default:
            // Day number 2451545 gives 2451546 % 7 + 1 = 7, a Saturday when 1 is Sunday.
            out = (j + 1) % 7 + 1;
            break; // 1 = Sunday
        }
        return true;
    }

    // One-argument functions leave b at 0 and never read it.
    bool arithmetic(const Ctx& ctx, double& out) const {
        double a = 0, b = 0;
        if (!args_[0]->num(ctx, a))
            return false;
        if (argCount() > 1 && !args_[1]->num(ctx, b))
            return false;
        switch (fn_) {
        case Fn::Int:
            out = std::trunc(a);
            break;
        case Fn::Round:
            out = exprtext::roundDecimal(
                a, static_cast<int>(std::isnan(b) ? 0.0 : std::clamp(b, -400.0, 400.0)));
            break;
        case Fn::Abs:
            out = std::fabs(a);
            break;
        case Fn::Mod: {
            if (b == 0)
                fail("Division by zero", position());
            double r = std::fmod(a, b);
            // The result takes the sign of the divisor. MOD(-7, 3): fmod gives -1, the signs
            // differ, so the result is 2. MOD(7, -3) gives -2.
            out = (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
            break;
        }
        case Fn::Ceiling:
            out = std::ceil(a);
            break;
        case Fn::Floor:
            out = std::floor(a);
            break;
        case Fn::Sign:
            out = a > 0 ? 1 : (a < 0 ? -1 : 0);
            break;
        case Fn::Sqrt:
            if (a < 0)
                fail("SQRT() of a negative number", position());
            out = std::sqrt(a);
            break;
        default:
            return false;
        }
        return true;
    }
};

// CTOD, TTOD and DATE return a Date. DTOT is built as a StampFn instead.
class DateFn : public FnNode {
public:
    using FnNode::FnNode;

    bool date(const Ctx& ctx, std::int32_t& out) const override {
        switch (fn_) {
        case Fn::Ctod: {
            std::string_view s;
            if (!args_[0]->str(ctx, s))
                return false;
            out = exprtext::parseCtod(s);
            return true;
        }
        case Fn::Ttod: {
            Stamp t = 0;
            if (!args_[0]->stamp(ctx, t))
                return false;
            out = dayOfStamp(t);
            return true;
        }
        default:
            return today(ctx, out);
        }
    }

private:
    // With three arguments this builds a date from year, month and day and validates it. With none
    // it asks the ExprOptions clock when one is set and non-empty, and otherwise the system's
    // local date.
    bool today(const Ctx& ctx, std::int32_t& out) const {
        if (argCount() == 3) {
            double y = 0, m = 0, d = 0;
            if (!args_[0]->num(ctx, y) || !args_[1]->num(ctx, m) || !args_[2]->num(ctx, d))
                return false;
            out = checkedJulian(y, m, d, position());
            return true;
        }
        out = (ctx.today && *ctx.today) ? (*ctx.today)() : systemToday();
        return true;
    }
};

// DTOT: midnight at the start of the day. An empty date maps to stamp 0, the empty DateTime.
class StampFn : public FnNode {
public:
    using FnNode::FnNode;

    bool stamp(const Ctx& ctx, Stamp& out) const override {
        std::int32_t j = 0;
        if (!args_[0]->date(ctx, j))
            return false;
        out = j <= 0 ? 0 : j * msPerDay;
        return true;
    }
};

class LogicFn : public FnNode {
public:
    using FnNode::FnNode;

    // The default case serves INLIST, the only other logical function that build sends here.
    bool logic(const Ctx& ctx, bool& out) const override {
        switch (fn_) {
        case Fn::Deleted:
            out = ctx.row->isDeleted();
            return true;
        case Fn::Empty:
            out = isEmpty(ctx);
            return true;
        case Fn::IsNull: {
            Scalar v;
            // ISNULL is true exactly when evaluating the argument reports .NULL..
            out = !evalScalar(*args_[0], ctx, v);
            return true;
        }
        case Fn::Between:
            return between(ctx, out);
        default:
            return inList(ctx, out);
        }
    }

private:
    // Blank-only text, numeric zero, a date or stamp of 0 or less, and a false logical count as
    // empty. The Null kind counts as not empty.
    bool isEmpty(const Ctx& ctx) const {
        Scalar v;
        if (!evalScalar(*args_[0], ctx, v))
            return false; // .NULL. is not empty
        switch (args_[0]->kind()) {
        case Kind::Character:
            return isEmptyText(v.s);
        case Kind::Numeric:
            return v.n == 0;
        case Kind::Date:
        case Kind::DateTime:
            return v.t <= 0;
        case Kind::Logical:
            return !v.l;
        case Kind::Null:
            break;
        }
        return false;
    }

    // Any .NULL. operand makes the result .NULL.. Both bounds are inclusive: BETWEEN(5, 1, 10)
    // gives a = 1 and b = -1, so it is true. A comparison result of 2 (as better() treats it, not
    // ordered) satisfies neither test, so the result is false.
    bool between(const Ctx& ctx, bool& out) const {
        Scalar v, lo, hi;
        if (!evalScalar(*args_[0], ctx, v) || !evalScalar(*args_[1], ctx, lo) ||
            !evalScalar(*args_[2], ctx, hi))
            return false;
        Kind k = args_[0]->kind();
        int a = compareScalar(k, v, lo), b = compareScalar(k, v, hi);
        out = (a == 0 || a == 1) && (b == 0 || b == -1);
        return true;
    }

    // Items are evaluated in order, and the first match ends the loop, so later items are never
    // evaluated. A match is true even if an earlier item was .NULL.. No match with a .NULL. item
    // gives .NULL., and no match otherwise gives false.
    bool inList(const Ctx& ctx, bool& out) const {
        Scalar v;
        if (!evalScalar(*args_[0], ctx, v))
            return false;
        bool sawNull = false;
        for (std::size_t i = 1; i < argCount(); ++i) {
            Scalar item;
            if (!evalScalar(*args_[i], ctx, item)) {
                sawNull = true;
                continue;
            }
            if (compareScalar(args_[0]->kind(), v, item) == 0) {
                out = true;
                return true;
            }
        }
        out = false;
        return !sawNull;
    }
};

// IIF(), NVL(), MAX() and MIN(): the kind of their arguments, whichever it is.
class ChoiceFn : public FnNode {
public:
    // The width is the widest of the arguments that can become the result. For IIF this skips the
    // condition, so IIF(c, f10, f20) reports 20.
    ChoiceFn(Kind kind, Fn fn, std::vector<NodePtr> args, std::size_t position)
        : FnNode(kind, fn, std::move(args), position) {
        std::size_t w = 0;
        for (std::size_t i = fn == Fn::Iif ? 1 : 0; i < argCount(); ++i)
            w = std::max(w, arg(i).width());
        setWidth(w);
    }

    // Each accessor runs choose and reads the Scalar member that matches the node's kind.
    bool str(const Ctx& ctx, std::string_view& out) const override {
        Scalar v;
        if (!choose(ctx, v))
            return false;
        out = v.s;
        return true;
    }
    bool num(const Ctx& ctx, double& out) const override {
        Scalar v;
        if (!choose(ctx, v))
            return false;
        out = v.n;
        return true;
    }
    bool date(const Ctx& ctx, std::int32_t& out) const override {
        Scalar v;
        if (!choose(ctx, v))
            return false;
        // Dates share the t member with stamps and are narrowed back to a day number here.
        out = static_cast<std::int32_t>(v.t);
        return true;
    }
    bool stamp(const Ctx& ctx, Stamp& out) const override {
        Scalar v;
        if (!choose(ctx, v))
            return false;
        out = v.t;
        return true;
    }
    bool logic(const Ctx& ctx, bool& out) const override {
        Scalar v;
        if (!choose(ctx, v))
            return false;
        out = v.l;
        return true;
    }

private:
    // For IIF only the chosen branch is evaluated, and a .NULL. condition takes the else branch.
    // NVL evaluates its second argument only when the first is .NULL., and gives .NULL. if both
    // are. For MAX and MIN, any .NULL. argument makes the whole result .NULL..
    bool choose(const Ctx& ctx, Scalar& out) const {
        if (fn_ == Fn::Iif) {
            bool c = false;
            bool known = args_[0]->logic(ctx, c);
            return evalScalar(*args_[known && c ? 1 : 2], ctx, out); // .NULL. takes the else
        }
        if (fn_ == Fn::Nvl)
            return evalScalar(*args_[0], ctx, out) || evalScalar(*args_[1], ctx, out);
        if (!evalScalar(*args_[0], ctx, out))
            return false;
        for (std::size_t i = 1; i < argCount(); ++i) {
            Scalar next;
            if (!evalScalar(*args_[i], ctx, next))
                return false;
            if (better(next, out))
                out = next;
        }
        return true;
    }

    // Text is compared by bytes, and only the sign of the result is used. Other kinds go through
    // compareScalar, whose 2 never replaces the current best. The test is strict, so a tie keeps
    // the earlier argument.
    bool better(const Scalar& candidate, const Scalar& best) const {
        int c = kind() == Kind::Character ? candidate.s.compare(best.s)
                                          : compareScalar(kind(), candidate, best);
        if (c == 2)
            return false;
        return fn_ == Fn::Max ? c > 0 : c < 0;
    }
};

// ---- building ----

struct Call {
    // Holds references to makeCall's locals, so a Call lives only while makeCall runs. Builders
    // move args into the node they create.
    const FnSpec& specEntry;
    std::vector<NodePtr>& args;
    const std::vector<std::size_t>& positions;
    std::size_t position;
    // The context of a blank record, used to evaluate the numeric arguments that set result
    // widths.
    const Ctx& blank;

    Kind kindOf(std::size_t i) const { return args[i]->kind(); }

    // Numbers the argument from 1 and reports the error at that argument's own position in the
    // text.
    [[noreturn]] void badArgument(std::size_t i, const std::string& wanted) const {
        fail("Argument " + std::to_string(i + 1) + " of " + std::string(specEntry.name) +
                 "() must be " + wanted + ", not " + kindName(kindOf(i)),
             positions[i]);
    }
    // Absent optional arguments pass, so the checks can name every index a function accepts.
    void expect(std::size_t i, Kind kind) const {
        if (i < args.size() && kindOf(i) != kind)
            badArgument(i, kindName(kind));
    }
    // There is no bounds check, because only argument 0 is checked, and every such function's
    // minimum argument count is 1.
    void expectDateLike(std::size_t i) const {
        if (kindOf(i) != Kind::Date && kindOf(i) != Kind::DateTime)
            badArgument(i, "Date or DateTime");
    }
    // Every argument after `from` must match its kind, and the error names that kind. IIF(c, 1,
    // "x") fails on argument 3: it must be Numeric, not Character.
    void expectSameKind(std::size_t from) const {
        for (std::size_t i = from + 1; i < args.size(); ++i)
            if (kindOf(i) != kindOf(from))
                badArgument(i, kindName(kindOf(from)));
    }
    // A numeric argument evaluated on a blank record, for widths.
    double blankNumber(std::size_t i, double fallback) const {
        // An argument that is not constant takes the value a blank record gives. A .NULL. or a
        // run-time ExprError falls back, so compiling never fails here. PADR(name, 20) gives 20,
        // and an absent argument gives the fallback.
        if (i >= args.size())
            return fallback;
        try {
            double v = 0;
            return args[i]->num(blank, v) ? v : fallback;
        } catch (const ExprError&) {
            return fallback;
        }
    }
    // Clamped to the string length limit, so widths stay below the limit.
    std::size_t blankCount(std::size_t i, double fallback) const {
        return std::min(countArgument(blankNumber(i, fallback), maxStringLength), maxStringLength);
    }
    // An absent argument counts as width 0, so STRTRAN without a replacement treats it as empty.
    std::size_t argWidth(std::size_t i) const { return i < args.size() ? args[i]->width() : 0; }
};

// This follows the logic of slice on a blank record. For a field of width 10, SUBSTR(f, 4) gives
// 7, SUBSTR(f, 4, 3) gives 3 and SUBSTR(f, 12) gives 0. LEFT(f, 20) gives 10.
std::size_t sliceWidth(const Call& c) {
    std::size_t w = c.argWidth(0);
    if (c.specEntry.fn != Fn::Substr)
        return std::min(w, c.blankCount(1, 0));
    std::size_t start = c.blankCount(1, 1);
    if (start < 1 || start > w)
        return 0;
    std::size_t available = w - (start - 1);
    return c.args.size() > 2 ? std::min(available, c.blankCount(2, 0)) : available;
}

// Worst case: at most w / find matches, each adding (with - find). For width 10, find 2 and with
// 5, that is 10 + 5 * 3 = 25. A shorter or equal replacement keeps w.
std::size_t replaceWidth(const Call& c) {
    std::size_t w = c.argWidth(0), find = c.argWidth(1), with = c.argWidth(2);
    if (find == 0 || with <= find)
        return w;
    return saturatingAdd(w, std::min(w / find, maxStringLength) * (with - find));
}

// PADL, PADR, PADC and SPACE give exactly their count. REPLICATE gives the width times the count,
// capped at the limit: width 3 times 4 is 12. STR defaults to 10 and is capped at 255. The default
// case keeps the argument's full width for case mapping and trimming.
std::size_t textWidth(const Call& c) {
    switch (c.specEntry.fn) {
    case Fn::Substr:
    case Fn::Left:
    case Fn::Right:
        return sliceWidth(c);
    case Fn::PadL:
    case Fn::PadR:
    case Fn::PadC:
        return c.blankCount(1, 0);
    case Fn::Space:
        return c.blankCount(0, 0);
    case Fn::Replicate: {
        std::size_t n = c.blankCount(1, 0), w = c.argWidth(0);
        return (n > 0 && w > maxStringLength / n) ? maxStringLength : w * n;
    }
    case Fn::Str:
        return std::min<std::size_t>(c.blankCount(1, 10), 255);
    case Fn::Dtos:
    case Fn::Dtoc:
        return 8;
    case Fn::Chr:
        return 1;
    case Fn::StrTran:
        return replaceWidth(c);
    default:
        return c.argWidth(0);
    }
}

// The default case covers case mapping, trimming, SUBSTR, LEFT, RIGHT and REPLICATE: argument 0 is
// Character, and arguments 1 and 2 are Numeric where present.
NodePtr buildText(const Call& c) {
    switch (c.specEntry.fn) {
    case Fn::Space:
    case Fn::Chr:
        c.expect(0, Kind::Numeric);
        break;
    case Fn::Str:
        c.expect(0, Kind::Numeric);
        c.expect(1, Kind::Numeric);
        c.expect(2, Kind::Numeric);
        break;
    case Fn::Dtos:
    case Fn::Dtoc:
        c.expectDateLike(0);
        c.expect(1, Kind::Numeric);
        break;
    case Fn::StrTran:
        for (std::size_t i = 0; i < c.args.size(); ++i)
            c.expect(i, Kind::Character);
        break;
    case Fn::PadL:
    case Fn::PadR:
    case Fn::PadC:
        c.expect(0, Kind::Character);
        c.expect(1, Kind::Numeric);
        c.expect(2, Kind::Character);
        break;
    default:
        c.expect(0, Kind::Character);
        c.expect(1, Kind::Numeric);
        c.expect(2, Kind::Numeric);
        break;
    }
    // The width must be computed here, because textWidth reads c.args, which the next statement
    // moves into the node.
    std::size_t width = textWidth(c);
    auto node =
        std::make_unique<TextFn>(Kind::Character, c.specEntry.fn, std::move(c.args), c.position);
    node->setWidth(width);
    return node;
}

// The default case covers INT, ROUND, ABS, MOD, CEILING, FLOOR, SIGN and SQRT, whose arguments are
// all Numeric.
NodePtr buildNumeric(const Call& c) {
    switch (c.specEntry.fn) {
    case Fn::Len:
    case Fn::Val:
    case Fn::Asc:
        c.expect(0, Kind::Character);
        break;
    case Fn::At:
    case Fn::Atc:
    case Fn::Rat:
        c.expect(0, Kind::Character);
        c.expect(1, Kind::Character);
        c.expect(2, Kind::Numeric);
        break;
    case Fn::Year:
    case Fn::Month:
    case Fn::Day:
    case Fn::Dow:
        c.expectDateLike(0);
        break;
    case Fn::Recno:
        break;
    default:
        for (std::size_t i = 0; i < c.args.size(); ++i)
            c.expect(i, Kind::Numeric);
        break;
    }
    // RECNO() depends on the row rather than on its arguments, so it is the one impure numeric
    // function.
    bool pure = c.specEntry.fn != Fn::Recno;
    if (!pure)
        c.args.clear(); // RECNO("alias"): one table only
    return std::make_unique<NumFn>(Kind::Numeric, c.specEntry.fn, std::move(c.args), c.position,
                                   pure);
}

// The table lets DATE() take up to 3 arguments, but the default case accepts only 0 or 3. DTOT
// yields a DateTime StampFn, and the others yield a Date DateFn.
NodePtr buildDate(const Call& c) {
    switch (c.specEntry.fn) {
    case Fn::Ctod:
        c.expect(0, Kind::Character);
        break;
    case Fn::Ttod:
        c.expect(0, Kind::DateTime);
        break;
    case Fn::Dtot:
        c.expect(0, Kind::Date);
        break;
    default:
        if (c.args.size() != 0 && c.args.size() != 3)
            fail("DATE() takes no arguments, or year, month and day", c.position);
        for (std::size_t i = 0; i < c.args.size(); ++i)
            c.expect(i, Kind::Numeric);
        break;
    }
    if (c.specEntry.fn == Fn::Dtot)
        return std::make_unique<StampFn>(Kind::DateTime, c.specEntry.fn, std::move(c.args),
                                         c.position);
    // DATE() with year, month and day no longer reads the clock, so only the version without
    // arguments is impure.
    bool pure = c.specEntry.fn != Fn::Date || c.args.size() == 3;
    return std::make_unique<DateFn>(Kind::Date, c.specEntry.fn, std::move(c.args), c.position,
                                    pure);
}

// BETWEEN rejects a Logical first argument, while INLIST accepts one. Both require every argument
// to share the first one's kind. EMPTY and ISNULL accept any kind.
NodePtr buildLogical(const Call& c) {
    Fn fn = c.specEntry.fn;
    if (fn == Fn::Between || fn == Fn::InList) {
        if (c.kindOf(0) == Kind::Logical && fn == Fn::Between)
            c.badArgument(0, "Character, Numeric, Date or DateTime");
        c.expectSameKind(0);
    }
    bool pure = fn != Fn::Deleted;
    if (!pure)
        c.args.clear(); // DELETED("alias"): one table only
    return std::make_unique<LogicFn>(Kind::Logical, fn, std::move(c.args), c.position, pure);
}

NodePtr buildChoice(const Call& c) {
    if (c.specEntry.fn == Fn::Iif) {
        c.expect(0, Kind::Logical);
        c.expectSameKind(1);
    } else {
        c.expectSameKind(0);
    }
    // After the same-kind check, the last argument has the kind of every possible result,
    // including IIF's else branch.
    Kind kind = c.kindOf(c.args.size() - 1);
    return std::make_unique<ChoiceFn>(kind, c.specEntry.fn, std::move(c.args), c.position);
}

// The default case catches every Character function: case mapping, trimming, slicing, padding,
// SPACE, REPLICATE, STR, DTOS, DTOC, CHR and STRTRAN.
NodePtr build(const Call& c) {
    switch (c.specEntry.fn) {
    case Fn::Len:
    case Fn::At:
    case Fn::Atc:
    case Fn::Rat:
    case Fn::Val:
    case Fn::Year:
    case Fn::Month:
    case Fn::Day:
    case Fn::Dow:
    case Fn::Int:
    case Fn::Round:
    case Fn::Abs:
    case Fn::Mod:
    case Fn::Asc:
    case Fn::Ceiling:
    case Fn::Floor:
    case Fn::Sign:
    case Fn::Sqrt:
    case Fn::Recno:
        return buildNumeric(c);
    case Fn::Ctod:
    case Fn::Date:
    case Fn::Ttod:
    case Fn::Dtot:
        return buildDate(c);
    case Fn::Empty:
    case Fn::Deleted:
    case Fn::IsNull:
    case Fn::Between:
    case Fn::InList:
        return buildLogical(c);
    case Fn::Iif:
    case Fn::Nvl:
    case Fn::Max:
    case Fn::Min:
        return buildChoice(c);
    default:
        return buildText(c);
    }
}

} // namespace

// argPositions lines up with args by index. Errors name the table's full name, so "REPL" with one
// argument is reported as "REPLICATE() takes 2 arguments, not 1". SUBSTR with one argument reads
// "takes 2 to 3 arguments". INLIST with one reads "takes 2 to any number of arguments". The
// singular is used only when the maximum is 1.
NodePtr makeCall(std::string_view name, std::vector<NodePtr> args,
                 const std::vector<std::size_t>& argPositions, std::size_t position,
                 const Ctx& blank) {
    const FnSpec& specEntry = *findFunction(name, position);
    int count = static_cast<int>(args.size());
    if (count < specEntry.minArgs || count > specEntry.maxArgs) {
        std::string range =
            specEntry.minArgs == specEntry.maxArgs
                ? std::to_string(specEntry.minArgs)
                : std::to_string(specEntry.minArgs) + " to " +
                      (specEntry.maxArgs == many ? std::string("any number of")
                                                 : std::to_string(specEntry.maxArgs));
        fail(std::string(specEntry.name) + "() takes " + range + " argument" +
                 (specEntry.maxArgs == 1 ? "" : "s") + ", not " + std::to_string(count),
             position);
    }
    // The Call refers to this function's args, which the builder moves into the new node before
    // build returns.
    return build(Call{specEntry, args, argPositions, position, blank});
}

} // namespace xbase::exprdetail
