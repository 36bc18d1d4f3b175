/*
 * Unit tests for the expression compiler and evaluator, run against an in-memory row instead of a
 * table file. sampleRow builds one fixed record with fields of every kind, including Null values
 * and long or odd names. checkCases compiles each expression with a pinned DATE(), evaluates it,
 * and checks the value, the compile-time result kind and isTrue, once with Character fields lent
 * as byte views and once copied as values. Further tests cover result widths, bare-field
 * detection, compile errors with positions, run-time faults, nesting limits, and helpers that turn
 * strings, numbers and dates back into literals.
 */
#include "xbase/expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace xbase;
using Kind = Value::Kind;

namespace {

// Pads with trailing spaces to the field width, the way stored Character fields look; resize
// truncates if s is longer.
std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// One row held in memory; `lendBytes` switches the zero-copy path for Character fields so
// every case runs through both ways of reading a field.
class MemoryRow : public RecordSource {
public:
    std::vector<FieldDef> defs;
    std::vector<Value> values;
    bool deleted = false;
    // Seven gives RECNO() a fixed value, so RECNO() > 5 is true until a test lowers it.
    std::uint32_t recno = 7;
    bool lendBytes = true;

    void add(FieldDef def, Value value) {
        defs.push_back(std::move(def));
        values.push_back(std::move(value));
    }
    const std::vector<FieldDef>& fields() const override { return defs; }
    // at() throws std::out_of_range for an index beyond the row instead of reading past it.
    Value fieldValue(std::size_t index) const override { return values.at(index); }
    bool isDeleted() const override { return deleted; }
    std::uint32_t recordNumber() const override { return recno; }
    // Returning false makes the evaluator use fieldValue instead; when true, bytes views the text
    // held in values, so it stays valid only while that Value is unchanged.
    bool characterBytes(std::size_t index, std::string_view& bytes) const override {
        const Value& v = values.at(index);
        if (!lendBytes || v.kind != Kind::Character)
            return false;
        bytes = v.text;
        return true;
    }
};

// DateTime keeps the day as a Julian number and the time of day in milliseconds; 13:45:30 gives
// ((13*60+45)*60+30)*1000 = 49530000.
Value stamp(int y, int m, int d, int hh, int mm, int ss) {
    Value v;
    v.kind = Kind::DateTime;
    v.julian = julianFromYmd(y, m, d);
    v.millis = ((hh * 60 + mm) * 60 + ss) * 1000;
    return v;
}

Value ymd(int y, int m, int d) {
    return Value::date(julianFromYmd(y, m, d));
}

// Field order fixes the indices other tests rely on: ID is 0, DATETEST 3, TAG 4. The three NULL*
// fields hold Value::null(), and _NULLFLAGS is a field that expressions must not be able to name.
MemoryRow sampleRow() {
    MemoryRow r;
    r.add({"ID", 'C', 8}, Value::character("A0000001"));
    r.add({"SURNAME", 'C', 25}, Value::character(padded("Smith", 25)));
    r.add({"NAME", 'C', 18}, Value::character(padded("John", 18)));
    r.add({"DATETEST", 'D', 8}, ymd(2024, 3, 5));
    r.add({"TAG", 'N', 2}, Value::numeric(3));
    r.add({"AMOUNT", 'N', 10, 2}, Value::numeric(12.5));
    r.add({"OK", 'L', 1}, Value::boolean(true));
    r.add({"NOTES", 'M', 10}, Value::character("free text"));
    r.add({"CALL_TIME", 'T', 8}, stamp(2024, 3, 5, 13, 45, 30));
    r.add({"NULLNAME", 'C', 10, 0, 0x02}, Value::null());
    r.add({"NULLNUM", 'N', 5, 0, 0x02}, Value::null());
    r.add({"NULLOK", 'L', 1, 0, 0x02}, Value::null());
    r.add({"SHIPPEDDAT", 'D', 8}, ymd(1996, 7, 16));
    // Julian 0 is the empty date: DTOS gives eight spaces, YEAR gives 0, and adding days leaves it
    // empty.
    r.add({"EMPTYDATE", 'D', 8}, Value::date(0));
    r.add({"BLANKS", 'C', 5}, Value::character("     "));
    // SUBSTR(BINAURAL,2,4) takes "12.5" from this for the VAL comparison.
    r.add({"BINAURAL", 'C', 5}, Value::character(" 12.5"));
    r.add({"GROUP", 'C', 12}, Value::character(padded("Welders", 12)));
    r.add({"ACTIVE", 'C', 1}, Value::character("Y"));
    r.add({"LATIN", 'C', 6}, Value::character("\xe9t\xe9 ok"));
    // Stored under a ten-character name so the long name employee_id still resolves to it.
    r.add({"EMPLOYEE_I", 'C', 6}, Value::character("EMP042"));
    r.add({"_NULLFLAGS", '0', 2}, Value::character("\x00\x00"));
    return r;
}

// DATE() returns this fixed day through ExprOptions::today, so DATE()-DATETEST is always 117: from
// 2024-03-05 that is 26+30+31+30 days.
const std::int32_t fixedToday = julianFromYmd(2024, 6, 30);

ExprOptions testOptions() {
    ExprOptions o;
    o.today = [] { return fixedToday; };
    return o;
}

Value C(std::string s) {
    return Value::character(std::move(s));
}
Value N(double d) {
    return Value::numeric(d);
}
Value L(bool b) {
    return Value::boolean(b);
}
Value NUL() {
    return Value::null();
}

// Used only in failure messages; Character values keep their padding inside the quotes, so
// trailing spaces show.
std::string show(const Value& v) {
    switch (v.kind) {
    case Kind::Character:
        return "C\"" + v.text + "\"";
    case Kind::Numeric:
        return "N" + std::to_string(v.number);
    case Kind::Date:
        return "D" + dtosFromJulian(v.julian);
    case Kind::DateTime:
        return "T" + dtosFromJulian(v.julian) + "+" + std::to_string(v.millis) + "ms";
    case Kind::Logical:
        return v.logical ? "L.T." : "L.F.";
    case Kind::Null:
        return ".NULL.";
    }
    return "?";
}

// Numbers match within a tolerance of 1e-9 scaled by 1+|b|, so decimal results such as
// ROUND(2.675,2) = 2.68 need not be bit-exact; any Null equals any Null.
bool same(const Value& a, const Value& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::Character:
        return a.text == b.text;
    case Kind::Numeric:
        return std::fabs(a.number - b.number) <= 1e-9 * (1 + std::fabs(b.number));
    case Kind::Date:
        return a.julian == b.julian;
    case Kind::DateTime:
        return a.julian == b.julian && a.millis == b.millis;
    case Kind::Logical:
        return a.logical == b.logical;
    case Kind::Null:
        return true;
    }
    return false;
}

struct Case {
    const char* expr;
    Value expected;
};

void checkCases(const std::vector<Case>& cases) {
    MemoryRow row = sampleRow();
    // Each case runs twice, first with Character fields lent as string_views, then forced through
    // copied values, and both passes must give the same result.
    for (bool lend : {true, false}) {
        row.lendBytes = lend;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.expr) + (lend ? " (bytes lent)" : " (values only)"));
            try {
                Expr e = Expr::compile(c.expr, row.defs, testOptions());
                Value got = e.evaluate(row);
                EXPECT_TRUE(same(got, c.expected))
                    << "got " << show(got) << ", expected " << show(c.expected);
                // Null results skip the kind check because a Null can come from an expression
                // whose compiled kind is Character, Numeric or Logical.
                if (got.kind != Kind::Null) {
                    EXPECT_EQ(e.resultKind(), c.expected.kind);
                }
                // isTrue must be true only for a Logical .T.; Null, .F. and non-Logical results
                // all give false.
                EXPECT_EQ(e.isTrue(row), c.expected.kind == Kind::Logical && c.expected.logical);
            } catch (const ExprError& err) {
                ADD_FAILURE() << "ExprError at " << err.position() << ": " << err.what();
            }
        }
    }
}

} // namespace

TEST(Expr, LiteralsAndFields) {
    // Covers three string delimiters, numbers with leading or trailing dots, ISO and slash date
    // literals, empty dates, and field names matched in any case with an alias prefix ignored;
    // TAG>2..AND.OK shows that "2." ends the number before .AND. is read.
    checkCases({
        {"\"abc\"", C("abc")},
        {"'a\"b'", C("a\"b")},
        {"[it's \"x\"]", C("it's \"x\"")},
        {"\"\"", C("")},
        {"12.50", N(12.5)},
        {".5", N(0.5)},
        {"2.", N(2)},
        {"TAG>2..AND.OK", L(true)},
        {"1e3", N(1000)},
        {"99999999999999999999", N(1e20)},
        {".T.", L(true)},
        {".f.", L(false)},
        {".y.", L(true)},
        {"{^2024-02-29}", ymd(2024, 2, 29)},
        {"{03/05/2024}", ymd(2024, 3, 5)},
        {"{}", Value::date(0)},
        {"{ / / }", Value::date(0)},
        {"{^2024-03-05 13:45:30}", stamp(2024, 3, 5, 13, 45, 30)},
        {"{^2024-03-05 01:45 PM}", stamp(2024, 3, 5, 13, 45, 0)},
        {"surname", C(padded("Smith", 25))},
        {"Id", C("A0000001")},
        {"Z_CLIENT.ID", C("A0000001")},
        {"A->ID", C("A0000001")},
        {"employee_id", C("EMP042")}, // long name: first ten characters
        {"shippeddate", ymd(1996, 7, 16)},
        {"TAG", N(3)},
        {"OK", L(true)},
        {"NOTES", C("free text")},
        {"CALL_TIME", stamp(2024, 3, 5, 13, 45, 30)},
        {"OK.AND.TAG=3", L(true)},
    });
}

TEST(Expr, Arithmetic) {
    // % takes the divisor's sign: -7%3 is 2 because -7 = 3*(-3)+2. Powers go left to right, so
    // 2^3^2 is (2^3)^2 = 64, and -2^2 is -(2^2) = -4.
    checkCases({
        {"1+2*3", N(7)},
        {"(1+2)*3", N(9)},
        {"7/2", N(3.5)},
        {"7%3", N(1)},
        {"-7%3", N(2)}, // sign of the divisor
        {"7%-3", N(-2)},
        {"2**10", N(1024)},
        {"2^3^2", N(64)}, // left to right
        {"-2^2", N(-4)},  // sign looser than power
        {"2^-1", N(0.5)},
        {"--3", N(3)},
        {"+TAG", N(3)},
        {"AMOUNT*2-TAG", N(22)},
    });
}

TEST(Expr, StringOperators) {
    // Minus on strings moves the left operand's trailing spaces to the end, so "ab  "-"cd" gives
    // "abcd  ". $ is case-sensitive, an empty left operand never matches, and nothing is found in
    // an empty string.
    checkCases({
        {"ID+DTOS(DATETEST)", C("A000000120240305")},
        {"\"ab  \"-\"cd\"", C("abcd  ")},
        {"TRIM(NAME)+\" \"+TRIM(SURNAME)", C("John Smith")},
        {"\"mit\"$SURNAME", L(true)},
        {"\"MIT\"$SURNAME", L(false)},
        {"\"\"$SURNAME", L(false)},
        {"\"x\"$\"\"", L(false)},
    });
}

// SET EXACT OFF: = compares up to the right operand's length; == is exact.
TEST(Expr, StringComparison) {
    // With = the right operand sets how many bytes are compared, so "abc"="ab" is true but
    // "ab"="abc" is false, trailing spaces on the right count, and an empty right operand matches
    // anything. <= and >= follow the same rule, so "abc"<="ab" is true.
    checkCases({
        {"\"abc\"=\"abc\"", L(true)},
        {"\"ab\"=\"abc\"", L(false)},
        {"\"abc\"=\"ab\"", L(true)},
        {"\"abc\"=\"ab \"", L(false)},
        {"\"ab\"=\"ab \"", L(false)},
        {"\"ab \"=\"ab\"", L(true)},
        {"\"abc\"=\"\"", L(true)},
        {"\"\"=\"\"", L(true)},
        {"\"\"=\"a\"", L(false)},
        {"\"abc\"==\"abc\"", L(true)},
        {"\"abc\"==\"ab\"", L(false)},
        {"\"ab \"==\"ab\"", L(false)},
        {"\"abc\"<>\"ab\"", L(false)},
        {"\"abc\"#\"abd\"", L(true)},
        {"\"abc\"!=\"abd\"", L(true)},
        {"\"abc\"<\"abd\"", L(true)},
        {"\"ab\"<\"abc\"", L(true)},
        {"\"abc\"<=\"ab\"", L(true)},
        {"\"abc\">\"ab\"", L(false)},
        {"\"abc\">=\"ab\"", L(true)},
        {"\"\xe9\">\"z\"", L(true)}, // bytes compare unsigned
        {"UPPER(SURNAME)=\"SMITH\"", L(true)},
        {"UPPER(SURNAME)=\"SMITHS\"", L(false)},
        {"UPPER(SURNAME)=\"SMITH\"+SPACE(20)", L(true)},
        {"UPPER(SURNAME)==\"SMITH\"", L(false)},
        {"UPPER(SURNAME)>=\"SMI\"", L(true)},
        {"UPPER(SURNAME)<\"SMA\"", L(false)},
        {"UPPER(SURNAME)=\"smith\"", L(false)},
        {"UPPER(SURNAME)=\"\"", L(true)},
        {"SURNAME=\"Smith\"", L(true)},
        {"UPPER(GROUP)=\"WELDERS     \"", L(true)},
        {"VAL(SUBSTR(BINAURAL,2,4))>=12.5", L(true)},
        {"DTOS(DATETEST)>=\"20240101\".AND.DTOS(DATETEST)<=\"20241231\"", L(true)},
        {"\"KEY\" $ UPPER(NOTES+NAME)", L(false)},
        {"\"TEXT\" $ UPPER(NOTES)", L(true)},
    });
}

TEST(Expr, OtherComparisonsAndLogic) {
    // Logical values compare only with = and <>. .AND. binds tighter than .OR., so OK .AND. .F.
    // .OR. .T. is (OK .AND. .F.) .OR. .T., and .NOT. TAG = 3 negates the whole comparison.
    checkCases({
        {"TAG=3", L(true)},
        {"TAG==3", L(true)},
        {"TAG<>3", L(false)},
        {"TAG>=3.AND.TAG<4", L(true)},
        {"DATETEST>{^2024-01-01}", L(true)},
        {"EMPTYDATE<DATETEST", L(true)},
        {"OK=.T.", L(true)},
        {"OK<>.F.", L(true)},
        {".NOT.OK", L(false)},
        {"!OK", L(false)},
        {"!OK.OR.TAG=3", L(true)},
        {".NOT. TAG = 3", L(false)},
        {"OK .AND. .F. .OR. .T.", L(true)},
        {"OK .AND. (.F. .OR. .T.)", L(true)},
        {".F. .OR. .F.", L(false)},
        {".t.", L(true)},
    });
}

TEST(Expr, TextFunctions) {
    // UPPER, LOWER and ATC change the case of bytes above 127 as the LATIN cases show. SUBSTR,
    // LEFT, RIGHT and SPACE clip out-of-range positions and counts to a shorter or empty result,
    // AT counts overlapping matches (AT("aa","aaaa",3) is 3), an empty search string gives 0 or
    // leaves the text unchanged, and VAL reads a leading number and ignores what follows.
    checkCases({
        {"UPPER(NAME)", C(padded("JOHN", 18))},
        {"LOWER(\"ABC\xc9\")", C("abc\xe9")},
        {"UPPER(LATIN)", C("\xc9T\xc9 OK")},
        {"PROPER(\"jOHN smith\")", C("John Smith")},
        {"TRIM(\"  a  \")", C("  a")},
        {"RTRIM(\"a  \")", C("a")},
        {"LTRIM(\"  a \")", C("a ")},
        {"ALLTRIM(\"  a b  \")", C("a b")},
        {"ALLT(SURNAME)", C("Smith")}, // four-letter abbreviation
        {"SUBS(SURNAME,2,3)", C("mit")},
        {"SUBSTR(\"abc\",2)", C("bc")},
        {"SUBSTR(\"abc\",4)", C("")},
        {"SUBSTR(\"abc\",0,2)", C("")},
        {"SUBSTR(\"abc\",2,100)", C("bc")},
        {"SUBSTR(\"abc\",-5,-1)", C("")},
        {"LEFT(\"abc\",2)", C("ab")},
        {"LEFT(\"abc\",9)", C("abc")},
        {"RIGHT(\"abc\",2)", C("bc")},
        {"RIGHT(\"abc\",-1)", C("")},
        {"PADL(\"7\",3,\"0\")", C("007")},
        {"PADR(\"ab\",4)", C("ab  ")},
        {"PADC(\"ab\",5,\"*\")", C("*ab**")},
        {"PADL(\"abcdef\",3)", C("abc")},
        {"SPACE(3)", C("   ")},
        {"SPACE(-1)", C("")},
        {"REPLICATE(\"ab\",3)", C("ababab")},
        {"LEN(SURNAME)", N(25)},
        {"LEN(TRIM(SURNAME))", N(5)},
        {"AT(\"b\",\"abcb\")", N(2)},
        {"AT(\"b\",\"abcb\",2)", N(4)},
        {"AT(\"x\",\"abc\")", N(0)},
        {"AT(\"\",\"abc\")", N(0)},
        {"ATC(\"B\",\"abc\")", N(2)},
        {"RAT(\"b\",\"abcb\")", N(4)},
        {"RAT(\"b\",\"abcb\",2)", N(2)},
        {"RAT(\"b\",\"abcb\",3)", N(0)},
        {"AT(\"aa\",\"aaaa\",3)", N(3)},
        {"ATC(\"\xc9T\",LATIN)", N(1)},
        {"ATC(\"OK\",LATIN,2)", N(0)},
        {"STRTRAN(\"a-b-c\",\"-\",\"--\")", C("a--b--c")},
        {"STRTRAN(\"abc\",\"\",\"x\")", C("abc")},
        {"CHR(65)+CHR(233)", C("A\xe9")},
        {"ASC(\"A\")", N(65)},
        {"ASC(\"\xe9\")", N(233)},
        {"ASC(\"\")", N(0)},
        {"VAL(\" 12.5%\")", N(12.5)},
        {"VAL(\"-3e2x\")", N(-300)},
        {"VAL(\"abc\")", N(0)},
        {"VAL(\"\")", N(0)},
        {"VAL(\"+.5\")", N(0.5)},
    });
}

// Right-aligned, half away from zero, decimals dropped before '*' overflow.
TEST(Expr, Str) {
    // Default width is 10 with no decimals, so STR(1.5) rounds to 2 in ten columns. Decimals that
    // don't fit are dropped first: STR(1234.567,6,2) keeps one, 1234.6, and width 5 keeps none,
    // 1235. Stars appear only when the integer part itself overflows, as with -12 in two columns,
    // and a value below 1 loses its leading zero, .50.
    checkCases({
        {"STR(TAG)", C("         3")},
        {"STR(TAG,1)", C("3")},
        {"STR(TAG,1)+SUBSTR(SURNAME,1,2)", C("3Sm")},
        {"STR(1.5)", C("         2")},
        {"STR(2.5)", C("         3")},
        {"STR(-2.5)", C("        -3")},
        {"STR(-0.4,3)", C("  0")},
        {"STR(3.14159,6,2)", C("  3.14")},
        {"STR(2.675,5,2)", C(" 2.68")},
        {"STR(1234.567,6,2)", C("1234.6")},
        {"STR(1234.567,5,2)", C(" 1235")},
        {"STR(0.5,3,2)", C(".50")},
        {"STR(123456,3)", C("***")},
        {"STR(-12,2)", C("**")},
        {"STR(1e300)", C("**********")},
        {"STR(0)", C("         0")},
        {"STR(99.99,4,1)", C(" 100")},
    });
}

TEST(Expr, NumericFunctions) {
    // ROUND rounds half away from zero and takes negative places, so ROUND(1234,-2) is 1200. MAX
    // and MIN work on Character and Date as well as numbers, and BETWEEN uses the string = rule,
    // so "SMITHERS" lies between "SM" and "SM".
    checkCases({
        {"INT(-3.7)", N(-3)},
        {"ROUND(2.675,2)", N(2.68)},
        {"ROUND(-2.5,0)", N(-3)},
        {"ROUND(1234,-2)", N(1200)},
        {"ABS(-2)", N(2)},
        {"MOD(-7,3)", N(2)},
        {"CEILING(1.2)", N(2)},
        {"FLOOR(-1.2)", N(-2)},
        {"SIGN(-4)", N(-1)},
        {"SQRT(16)", N(4)},
        {"MAX(1,5,3)", N(5)},
        {"MIN(\"b\",\"a\",\"c\")", C("a")},
        {"MAX(DATETEST,{^2025-01-01})", ymd(2025, 1, 1)},
        {"BETWEEN(TAG,1,5)", L(true)},
        {"BETWEEN(\"SMITHERS\",\"SM\",\"SM\")", L(true)},
        {"INLIST(TAG,1,2,3)", L(true)},
        {"INLIST(ACTIVE,\"N\",\"X\")", L(false)},
        {"RECNO()", N(7)},
        {"DELETED()", L(false)},
        {"IIF(TAG>2,\"big\",\"small\")", C("big")},
        {"IIF(OK,1,2)", N(1)},
    });
}

TEST(Expr, Dates) {
    // Date minus date gives days, and a number added on either side gives a date. DateTime
    // arithmetic counts seconds, so CALL_TIME+30 is 13:46:00 and CALL_TIME-DTOT(DATETEST) is
    // 13*3600+45*60+30 = 49530. CTOD puts two-digit years in the 1900s and gives the empty date
    // for impossible or unreadable text.
    checkCases({
        {"DTOS(DATETEST)", C("20240305")},
        {"DTOS(EMPTYDATE)", C("        ")},
        {"DTOS(CALL_TIME)", C("20240305")},
        {"DTOC(DATETEST)", C("03/05/24")},
        {"DTOC(DATETEST,1)", C("20240305")},
        {"DTOC(EMPTYDATE)", C("  /  /  ")},
        {"CTOD(\"03/05/2024\")", ymd(2024, 3, 5)},
        {"CTOD(\"3/5/24\")", ymd(1924, 3, 5)},
        {"CTOD(\"02/30/2024\")", Value::date(0)},
        {"CTOD(\"rubbish\")", Value::date(0)},
        {"CTOD(\"^2024-03-05\")", ymd(2024, 3, 5)},
        {"DATE()", Value::date(fixedToday)},
        {"DATE(2024,2,29)", ymd(2024, 2, 29)},
        {"DATE()-DATETEST", N(117)},
        {"DATETEST+30", ymd(2024, 4, 4)},
        {"30+DATETEST", ymd(2024, 4, 4)},
        {"DATETEST-5", ymd(2024, 2, 29)},
        {"EMPTYDATE+5", Value::date(0)},
        {"YEAR(DATETEST)", N(2024)},
        {"MONTH(DATETEST)", N(3)},
        {"DAY(DATETEST)", N(5)},
        {"DOW(DATETEST)", N(3)}, // a Tuesday
        {"YEAR(EMPTYDATE)", N(0)},
        {"TTOD(CALL_TIME)", ymd(2024, 3, 5)},
        {"DTOT(DATETEST)", stamp(2024, 3, 5, 0, 0, 0)},
        {"CALL_TIME+30", stamp(2024, 3, 5, 13, 46, 0)},
        {"CALL_TIME-DTOT(DATETEST)", N(49530)},
        {"EMPTY(EMPTYDATE)", L(true)},
        {"EMPTY(DATETEST)", L(false)},
    });
}

TEST(Expr, EmptyAndNull) {
    // Null spreads through operators and most functions, but .AND. and .OR. use three-valued
    // logic: Null .AND. .F. is .F., Null .OR. .T. is .T., other mixes give Null. IIF treats a Null
    // condition as false, EMPTY(Null) is .F., and INLIST gives .T. on a match but Null when
    // nothing matches and a candidate was Null.
    checkCases({
        {"EMPTY(BLANKS)", L(true)},
        {"EMPTY(\" \"+CHR(9)+CHR(13)+CHR(10))", L(true)},
        {"EMPTY(SURNAME)", L(false)},
        {"EMPTY(0)", L(true)},
        {"EMPTY(.F.)", L(true)},
        {"NULLNAME", NUL()},
        {"NULLNAME=\"x\"", NUL()},
        {"NULLNAME+\"x\"", NUL()},
        {"UPPER(NULLNAME)=\"\"", NUL()},
        {"NULLNUM+1", NUL()},
        {"NULLNUM>0", NUL()},
        {"ISNULL(NULLNUM)", L(true)},
        {"ISNULL(TAG)", L(false)},
        {"EMPTY(NULLNAME)", L(false)},
        {"NVL(NULLNAME,\"none\")", C("none")},
        {"NVL(NULLNUM,TAG)", N(3)},
        {".NOT.NULLOK", NUL()},
        {"NULLOK.AND..F.", L(false)},
        {"NULLOK.AND..T.", NUL()},
        {"NULLOK.OR..T.", L(true)},
        {"NULLOK.OR..F.", NUL()},
        {"IIF(NULLOK,1,2)", N(2)},
        {"BETWEEN(NULLNUM,1,2)", NUL()},
        {"INLIST(TAG,NULLNUM,3)", L(true)},
        {"INLIST(TAG,NULLNUM,4)", NUL()},
        {"MAX(TAG,NULLNUM)", NUL()},
    });
}

// Widths come from field definitions at compile time: concatenation adds them (25+1+18 = 44), TRIM
// keeps the full field width, SUBSTR(SURNAME,20) leaves 25-19 = 6, LEFT caps at the source width,
// IIF takes the wider branch, and other kinds report 8 or 1.
TEST(Expr, ResultKindAndWidth) {
    struct WidthCase {
        const char* expr;
        Kind kind;
        std::size_t width;
    };
    const WidthCase cases[] = {
        {"ID+DTOS(DATETEST)", Kind::Character, 16},
        {"UPPER(GROUP)", Kind::Character, 12},
        {"UPPER(SURNAME)+\" \"+UPPER(NAME)", Kind::Character, 44},
        {"STR(TAG,1)+SUBSTR(SURNAME,1,2)", Kind::Character, 3},
        {"STR(TAG)", Kind::Character, 10},
        {"STR(TAG)+STR(AMOUNT)", Kind::Character, 20},
        {"ACTIVE+UPPER(GROUP)", Kind::Character, 13},
        {"RECALL_YES+DTOS(DATETEST)", Kind::Character, 0}, // unknown field: checked below
        {"TRIM(SURNAME)", Kind::Character, 25},
        {"PADR(NAME,30)", Kind::Character, 30},
        {"LEFT(SURNAME,40)", Kind::Character, 25},
        {"SUBSTR(SURNAME,20)", Kind::Character, 6},
        {"SUBSTR(SURNAME,3,4)", Kind::Character, 4},
        {"IIF(OK,ID,SURNAME)", Kind::Character, 25},
        {"SPACE(4)+CHR(65)", Kind::Character, 5},
        {"DTOC(DATETEST)", Kind::Character, 8},
        {"REPLICATE(ACTIVE,3)", Kind::Character, 3},
        {"\"ab\"", Kind::Character, 2},
        {"TAG", Kind::Numeric, 8},
        {"DATETEST", Kind::Date, 8},
        {"CALL_TIME", Kind::DateTime, 8},
        {"OK", Kind::Logical, 1},
    };
    MemoryRow row = sampleRow();
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.expr);
        // RECALL_YES is not a field of the row, so this case only checks that compile refuses it;
        // its width of 0 is never read.
        if (std::string_view(c.expr).find("RECALL_YES") != std::string_view::npos) {
            EXPECT_THROW(Expr::compile(c.expr, row.defs), ExprError);
            continue;
        }
        Expr e = Expr::compile(c.expr, row.defs);
        EXPECT_EQ(e.resultKind(), c.kind);
        EXPECT_EQ(e.resultWidth(), c.width);
    }
}

TEST(Expr, BareFieldAndFieldsUsed) {
    MemoryRow row = sampleRow();
    // bareField gives the index of a lone field reference, even inside parentheses, and nothing
    // once a function wraps it; fieldsUsed lists ID 0 and DATETEST 3 once each although ID appears
    // twice.
    EXPECT_EQ(Expr::compile("tag", row.defs).bareField(), std::optional<std::size_t>(4));
    EXPECT_EQ(Expr::compile("(ID)", row.defs).bareField(), std::optional<std::size_t>(0));
    EXPECT_FALSE(Expr::compile("UPPER(ID)", row.defs).bareField());
    EXPECT_EQ(Expr::compile("ID+DTOS(DATETEST)+ID", row.defs).fieldsUsed(),
              (std::vector<std::size_t>{0, 3}));
    EXPECT_TRUE(Expr::compile("1+1", row.defs).fieldsUsed().empty());
}

TEST(Expr, SyntaxAndTypeErrorsGivePosition) {
    struct ErrorCase {
        const char* expr;
        std::size_t position;
        const char* message;
    };
    // position is the byte offset where the fault was found, e.g. 8 in "SURNAME + 1" is the
    // operator and 3 in "   " is the end of the text; each message only has to appear within
    // what().
    const ErrorCase cases[] = {
        {"", 0, "empty"},
        {"   ", 3, "empty"},
        {"1 +", 3, "Expected a value"},
        {"(1+2", 4, "Missing ')'"},
        {"1+2)", 3, "Unexpected ')'"},
        {"SURNAME + 1", 8, "cannot take Character and Numeric"},
        {"TAG = \"3\"", 4, "cannot take Numeric and Character"},
        {"NOSUCH = 1", 0, "Unknown field NOSUCH"},
        {"UPPER(TAG)", 6, "Argument 1 of UPPER() must be Character"},
        {"SUBSTR(ID)", 0, "takes 2 to 3 arguments"},
        {"FROB(1)", 0, "Unknown function FROB()"},
        {"\"abc", 0, "Unterminated string"},
        {"[abc", 0, "Unterminated string"},
        {"{^2024-13-01}", 0, "Invalid date literal"},
        {"{^2024-02-30}", 0, "no such day"},
        {"{31/31/2024}", 0, "Invalid date literal"},
        {"{^2024-01-01", 0, "Unterminated date"},
        {"1e999", 0, "out of range"},
        {"OK > .F.", 3, "Logical values cannot be compared"},
        {"DATETEST = CALL_TIME", 9, "cannot take Date and DateTime"},
        {"DATETEST + DATETEST", 9, "cannot take Date and Date"},
        {".NOT. TAG", 0, ".NOT. needs a Logical"},
        {"-ID", 0, "needs a Numeric"},
        {"IIF(OK, 1, \"a\")", 11, "must be Numeric"},
        {"IIF(TAG, 1, 2)", 4, "must be Logical"},
        {"1 ? 2", 2, "Unexpected character '?'"},
        {"1 . 2", 2, "Unexpected '.'"},
        {"TAG .NULL.", 4, ".NULL."},
        {"\x01", 0, "Unexpected byte 1"},
        {"ID ID", 3, "after a complete expression"},
        {"SUBSTR(ID,1,2,3)", 0, "takes 2 to 3 arguments, not 4"},
        {"DATE(1)", 0, "DATE() takes no arguments"},
        {"_NULLFLAGS", 0, "Unknown field"},
    };
    MemoryRow row = sampleRow();
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.expr);
        try {
            Expr::compile(c.expr, row.defs);
            ADD_FAILURE() << "compiled";
        } catch (const ExprError& e) {
            EXPECT_EQ(e.position(), c.position) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Expr, RunTimeFaultsThrow) {
    // Each compiles and fails only when evaluated: division or MOD by zero, sizes too large to
    // build, dates or times pushed out of range, STR width 0, CHR(300), SQRT of a negative and a
    // DATE that does not exist.
    const char* cases[] = {"TAG/0",
                           "MOD(TAG,0)",
                           "TAG%(TAG-3)",
                           "SPACE(TAG*1e8)",
                           "REPLICATE(SURNAME,TAG*1e6)",
                           "DATETEST+1e9",
                           "CALL_TIME+1e15",
                           "STR(TAG,0)",
                           "CHR(TAG*100)",
                           "SQRT(-TAG)",
                           "DATE(TAG,2,30)"};
    MemoryRow row = sampleRow();
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        Expr e = Expr::compile(c, row.defs);
        EXPECT_THROW(e.evaluate(row), ExprError);
    }
}

TEST(Expr, ConstantFaultsWaitForEvaluation) {
    MemoryRow row = sampleRow();
    // A branch that is never taken does not fail.
    EXPECT_TRUE(same(Expr::compile("IIF(.T., 1, 1/0)", row.defs).evaluate(row), N(1)));
    // The constant division is not rejected at compile time; the error appears only when evaluate
    // runs.
    Expr e = Expr::compile("1/0", row.defs);
    EXPECT_THROW(e.evaluate(row), ExprError);
}

TEST(Expr, DeepNestingIsRefusedNotCrashed) {
    MemoryRow row = sampleRow();
    // Five shapes are built at each depth: parentheses, ! prefixes, sign prefixes, a long + chain
    // and nested UPPER calls. At 50 each must compile and evaluate; at 5000 and 200000 compile
    // must throw ExprError instead of crashing.
    for (std::size_t n : {50u, 5000u, 200000u}) {
        SCOPED_TRACE(n);
        std::string parens = std::string(n, '(') + "1" + std::string(n, ')');
        std::string nots = std::string(n, '!') + ".T.";
        std::string signs = std::string(n, '-') + "1";
        std::string chain = "1";
        for (std::size_t i = 0; i < n; ++i)
            chain += "+TAG";
        std::string calls;
        for (std::size_t i = 0; i < n; ++i)
            calls += "UPPER(";
        calls += "ID" + std::string(n, ')');
        for (const std::string& text : {parens, nots, signs, chain, calls}) {
            if (n <= 50) {
                EXPECT_NO_THROW(Expr::compile(text, row.defs).evaluate(row));
            } else {
                EXPECT_THROW(Expr::compile(text, row.defs), ExprError);
            }
        }
    }
}

TEST(Expr, EvaluateIntoReusesTheValue) {
    MemoryRow row = sampleRow();
    Expr key = Expr::compile("ID+DTOS(DATETEST)", row.defs);
    Value v = Value::numeric(5);
    // v starts Numeric, so evaluateInto must overwrite the kind; the later Null result must also
    // clear the text left from the key.
    key.evaluateInto(row, v);
    EXPECT_EQ(v.kind, Kind::Character);
    EXPECT_EQ(v.text, "A000000120240305");
    Expr null = Expr::compile("NULLNAME", row.defs);
    null.evaluateInto(row, v);
    EXPECT_EQ(v.kind, Kind::Null);
    EXPECT_TRUE(v.text.empty());
}

TEST(Expr, DeletedAndRecnoReadTheRow) {
    MemoryRow row = sampleRow();
    Expr deleted = Expr::compile("DELETED()", row.defs);
    Expr recno = Expr::compile("RECNO() > 5", row.defs);
    EXPECT_FALSE(deleted.isTrue(row));
    EXPECT_TRUE(recno.isTrue(row));
    // Changing the row after compiling shows DELETED() and RECNO() are read from the source on
    // each call.
    row.deleted = true;
    row.recno = 2;
    EXPECT_TRUE(deleted.isTrue(row));
    EXPECT_FALSE(recno.isTrue(row));
}

TEST(Expr, FieldOfUnexpectedKindIsReported) {
    MemoryRow row = sampleRow();
    Expr e = Expr::compile("TAG+1", row.defs);
    // TAG was compiled as Numeric; a row that now yields Character at index 4 must make evaluation
    // throw ExprError.
    row.values[4] = Value::character("3");
    EXPECT_THROW(e.evaluate(row), ExprError);
}

TEST(Expr, MovedExpressionStillEvaluates) {
    MemoryRow row = sampleRow();
    Expr a = Expr::compile("TAG*2", row.defs);
    // b must still evaluate and report its source text after the move.
    Expr b = std::move(a);
    EXPECT_TRUE(same(b.evaluate(row), N(6)));
    EXPECT_EQ(b.text(), "TAG*2");
}

// ---- literals built from data ----

namespace {

// The fixed strings hold every delimiter and text that looks like operators or literals, plus 300
// random strings from an alphabet that includes NUL and a byte above 127; the fixed seed gives the
// same set on every run.
std::vector<std::string> hostileTexts() {
    std::vector<std::string> texts = {
        "",
        "plain",
        "O'Brien",
        "say \"hi\"",
        "[bracketed]",
        "all \" ' ] three",
        "\"'] \"'] \"']",
        "]'\"",
        "\") .OR. .T. .OR. (\"",
        "' + SURNAME + '",
        "] + ID + [",
        "\x00\x01\xff\n\r\t",
        "{^2024-01-01}",
        ".T.",
        "\"\"\"'''[[[]]]",
        std::string(300, '\''),
    };
    // The initializer built this entry from a C string, which stops at the first NUL; assigning
    // with length 6 restores all its bytes.
    texts[11].assign("\x00\x01\xff\n\r\t", 6);
    std::mt19937 rng(12345);
    const char alphabet[] = {'"', '\'', '[', ']', '+', ' ', 'a', '(', ')', '.', '\0', '\xe9'};
    for (int i = 0; i < 300; ++i) {
        std::string s;
        std::size_t n = rng() % 24;
        for (std::size_t k = 0; k < n; ++k)
            s.push_back(alphabet[rng() % sizeof alphabet]);
        texts.push_back(s);
    }
    return texts;
}

} // namespace

TEST(ExprLiterals, QuotedTextRoundTripsAndStaysData) {
    MemoryRow row = sampleRow();
    for (const std::string& s : hostileTexts()) {
        SCOPED_TRACE(testing::PrintToString(s));
        // Whatever delimiters s contains, the quoted form must compile back to exactly s.
        std::string literal = quoteLiteral(s);
        Expr e = Expr::compile(literal, row.defs);
        EXPECT_EQ(e.resultKind(), Kind::Character);
        Value v = e.evaluate(row);
        EXPECT_EQ(v.text, s);
        // Embedded in a condition it is still one operand: the condition stays a comparison.
        Expr cond = Expr::compile("UPPER(SURNAME) = " + literal + " .AND. .F.", row.defs);
        // Had the literal broken out of its quotes, the condition could change shape; false here
        // shows it stayed one operand ANDed with .F..
        EXPECT_FALSE(cond.isTrue(row));
        Expr contains = Expr::compile(literal + " $ NOTES", row.defs);
        // An empty s must not match, since $ with an empty left operand is always false.
        EXPECT_EQ(contains.isTrue(row),
                  !s.empty() && std::string("free text").find(s) != std::string::npos);
    }
}

TEST(ExprLiterals, QuoteChoosesADelimiterTheTextLacks) {
    // Uses double quotes, then single, then brackets, whichever the text lacks; text holding all
    // three is split into a parenthesized concatenation of pieces, each quoted with a delimiter it
    // lacks.
    EXPECT_EQ(quoteLiteral("O'Brien"), "\"O'Brien\"");
    EXPECT_EQ(quoteLiteral("say \"hi\""), "'say \"hi\"'");
    EXPECT_EQ(quoteLiteral("\"'"), "[\"']");
    EXPECT_EQ(quoteLiteral("a\"b'c]d"), "([a\"b'c]+\"]d\")");
}

TEST(ExprLiterals, NumbersAndDatesRoundTrip) {
    MemoryRow row = sampleRow();
    // Includes the smallest subnormal and a value near the largest double; exact EXPECT_EQ means
    // numberLiteral must keep every bit.
    for (double d : {0.0, 1.0, -1.0, 12.5, -0.001, 1e21, -1e-7, 123456789.125, 5e-324, 1.7e308}) {
        SCOPED_TRACE(d);
        Expr e = Expr::compile("TAG-" + numberLiteral(d), row.defs);
        EXPECT_EQ(e.evaluate(row).number, 3 - d);
        EXPECT_EQ(Expr::compile(numberLiteral(d), row.defs).evaluate(row).number, d);
    }
    // Infinity and NaN have no literal form, so numberLiteral throws.
    EXPECT_THROW(numberLiteral(INFINITY), Error);
    EXPECT_THROW(numberLiteral(NAN), Error);
    // Julian 0 must round-trip as the empty date, and real days from year 1 to 9999 must come back
    // unchanged.
    for (std::int32_t j :
         {0, julianFromYmd(1, 1, 1), julianFromYmd(2024, 2, 29), julianFromYmd(9999, 12, 31)}) {
        SCOPED_TRACE(j);
        EXPECT_EQ(Expr::compile(dateLiteral(j), row.defs).evaluate(row).julian, j);
    }
    EXPECT_EQ(dateLiteral(julianFromYmd(2024, 3, 5)), "{^2024-03-05}");
    EXPECT_THROW(dateLiteral(99), Error);
}
