// Arbitrary bytes as expression text: compiling and evaluating never crash, and text made into
// a literal by quoteLiteral() always reads back as itself.

#include "xbase/expr.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace xbase;

namespace {

// A single fixed record with one field per kind the evaluator handles. It includes a memo holding
// a NUL byte, a datetime at the last millisecond of 9999-12-31, a -1e300 value in a 12.4 numeric,
// a zero date, and four fields whose definition carries 0x02 as fifth member and whose value is
// Value::null().
class FuzzRow : public RecordSource {
public:
    FuzzRow() {
        add({"ID", 'C', 8}, Value::character("A0000001"));
        add({"SURNAME", 'C', 25}, Value::character("Smith                    "));
        add({"DATETEST", 'D', 8}, Value::date(julianFromYmd(2024, 3, 5)));
        add({"TAG", 'N', 2}, Value::numeric(3));
        add({"AMOUNT", 'N', 12, 4}, Value::numeric(-1e300));
        add({"OK", 'L', 1}, Value::boolean(true));
        // The explicit length 9 keeps the embedded NUL; built from the bare literal, the string
        // would stop at it.
        add({"NOTES", 'M', 10}, Value::character(std::string("memo\0text", 9)));
        Value t;
        t.kind = Value::Kind::DateTime;
        t.julian = julianFromYmd(9999, 12, 31);
        // 24 × 3600 × 1000 = 86,400,000 milliseconds per day, so 86,399,999 is the day's last
        // millisecond.
        t.millis = 86'399'999;
        add({"STAMP", 'T', 8}, t);
        add({"NULLNAME", 'C', 10, 0, 0x02}, Value::null());
        add({"NULLNUM", 'N', 5, 0, 0x02}, Value::null());
        add({"NULLDATE", 'D', 8, 0, 0x02}, Value::null());
        add({"NULLOK", 'L', 1, 0, 0x02}, Value::null());
        add({"EMPTYDATE", 'D', 8}, Value::date(0));
    }
    const std::vector<FieldDef>& fields() const override { return defs_; }
    Value fieldValue(std::size_t index) const override { return values_.at(index); }
    bool isDeleted() const override { return false; }
    std::uint32_t recordNumber() const override { return 1; }
    // Lends a view into values_, which stays valid as long as the row does. It returns false when
    // lend is cleared or the field is not Character, so compileAndEvaluate can run each expression
    // with and without lent bytes.
    bool characterBytes(std::size_t index, std::string_view& bytes) const override {
        const Value& v = values_.at(index);
        if (!lend || v.kind != Value::Kind::Character)
            return false;
        bytes = v.text;
        return true;
    }
    // The row is static in LLVMFuzzerTestOneInput, so this flag carries over between inputs;
    // roundTrip never sets it and runs with whatever value was left.
    bool lend = true;

private:
    void add(FieldDef d, Value v) {
        defs_.push_back(std::move(d));
        values_.push_back(std::move(v));
    }
    std::vector<FieldDef> defs_;
    std::vector<Value> values_;
};

void compileAndEvaluate(const std::string& text, FuzzRow& row) {
    ExprOptions options;
    // A fixed "today" makes date results depend only on the input, not on the day of the run.
    options.today = [] { return julianFromYmd(2024, 6, 30); };
    try {
        Expr e = Expr::compile(text, row.fields(), options);
        (void)e.resultWidth();
        for (bool lend : {true, false}) {
            row.lend = lend;
            try {
                Value v = e.evaluate(row);
                // A result must be Null or of the kind the compiler announced; evaluation errors
                // are caught per pass, but a kind mismatch aborts.
                if (v.kind != Value::Kind::Null && v.kind != e.resultKind())
                    std::abort();
                (void)e.isTrue(row);
            } catch (const ExprError&) {
            }
        }
    } catch (const ExprError& err) {
        // A compile error may point one past the last character (position == size), never further.
        if (err.position() > text.size())
            std::abort();
    }
}

// No ExprError is caught here, so a quoted literal that fails to compile or evaluate ends the run
// as a crash. The second expression uses ".OR. .F." so its truth equals the comparison with ID's
// value "A0000001".
void roundTrip(const std::string& text, FuzzRow& row) {
    Expr e = Expr::compile(quoteLiteral(text), row.fields());
    Value v = e.evaluate(row);
    if (v.kind != Value::Kind::Character || v.text != text)
        std::abort();
    Expr c = Expr::compile(quoteLiteral(text) + " == ID .OR. .F.", row.fields());
    if (c.isTrue(row) != (text == "A0000001"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once and shared by every input.
    static FuzzRow row;
    if (size == 0)
        return 0;
    // The first byte picks the mode and is not part of the text. 32 of the 256 byte values (0x00,
    // 0x08, …) go to roundTrip; the rest go to compileAndEvaluate.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 8 == 0)
        roundTrip(text, row);
    else
        compileAndEvaluate(text, row);
    return 0;
}
