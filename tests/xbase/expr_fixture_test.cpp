/*
 * Runs the expression compiler against real tables loaded from the fixture directory. Each key
 * case opens a table read-only, compiles a tag key expression against its field list, checks the
 * compiled kind, width and whether it is a bare field, then walks every record with goTop, eof and
 * skip, evaluating into one reused Value. A second test compiles a filter and counts the matching
 * rows, comparing that count against the same condition computed from raw field reads. Both tests
 * call ZENTORA_REQUIRE_FIXTURES before any table is opened.
 */
#include "tests/support/test_support.h"
#include "xbase/expr.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace {

using xbase::Expr;
using xbase::Table;
using Kind = xbase::Value::Kind;

// Tag key expressions as the index files beside these tables hold them, written with the long
// field names of their database containers.
struct KeyCase {
    // Path relative to the xbase fixture directory; fixture() prefixes it.
    const char* file;
    const char* expression;
    Kind kind;
    std::size_t width; // Character keys
    // True when the expression is a single field reference, so bareField() must return an index.
    bool bareField;
};

// Non-Character keys still carry a width of 8, which resultWidth() must report, e.g. orderdate as
// Date and employeeid as Numeric.
const KeyCase kKeys[] = {
    {"vfpx-samples/northwind/orders.dbf", "customerid", Kind::Character, 5, true},
    {"vfpx-samples/northwind/orders.dbf", "orderdate", Kind::Date, 8, true},
    {"vfpx-samples/northwind/orders.dbf", "shippeddate", Kind::Date, 8, true},
    {"vfpx-samples/northwind/orders.dbf", "employeeid", Kind::Numeric, 8, true},
    {"vfpx-samples/northwind/orderdetails.dbf", "STR(orderid)+STR(productid)", Kind::Character, 20,
     false},
    {"vfpx-samples/northwind/employees.dbf", "UPPER(lastname)", Kind::Character, 20, false},
    {"vfpx-samples/northwind/employees.dbf", "UPPER(postalcode)", Kind::Character, 10, false},
    {"vfpx-samples/northwind/categories.dbf", "UPPER(categoryname)", Kind::Character, 15, false},
    {"vfpx-samples/tastrade/orders.dbf", "customer_id+order_id", Kind::Character, 12, false},
    {"vfpx-samples/tastrade/orders.dbf", "order_number", Kind::Character, 6, true},
    {"vfpx-samples/tastrade/orders.dbf", "employee_id", Kind::Character, 6, true},
    {"vfpx-samples/sedona/dvds.dbf", "genreid", Kind::Numeric, 8, true},
    {"vfpx-samples/coverage/SavedCovLog.dbf", "first", Kind::Numeric, 8, true},
    {"infused-dbf/calls.dbf", "contact_id", Kind::Numeric, 8, true},
    {"go-dbase/expense reports.dbf", "datesubmitted", Kind::DateTime, 8, true},
    {"go-dbase/expense reports.dbf", "expensereportid", Kind::Numeric, 8, true},
};

std::filesystem::path fixture(const std::string& name) {
    return testsupport::fixturesDir() / "xbase" / name;
}

TEST(ExprFixtures, RealKeyExpressionsCompileAndEvaluateOnEveryRecord) {
    ZENTORA_REQUIRE_FIXTURES();
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(std::string(k.file) + ": " + k.expression);
        // Opened read-only, so walking every record for each key case cannot change the fixture.
        Table t(fixture(k.file), {.readOnly = true});
        Expr e = Expr::compile(k.expression, t.fields());
        EXPECT_EQ(e.resultKind(), k.kind);
        EXPECT_EQ(e.resultWidth(), k.width);
        EXPECT_EQ(e.bareField().has_value(), k.bareField);
        xbase::Value v;
        for (t.goTop(); !t.eof(); t.skip()) {
            // The same v is reused across records; ASSERT ends the whole test at the first record
            // that throws, with its record number in the message.
            ASSERT_NO_THROW(e.evaluateInto(t, v)) << "record " << t.recordNumber();
            // Character results must be exactly the key width on every record, e.g. 20 for
            // STR(orderid)+STR(productid); other results may be the key's kind or Null from a
            // nullable field.
            if (v.kind == Kind::Character)
                EXPECT_EQ(v.text.size(), k.width) << "record " << t.recordNumber();
            else
                EXPECT_TRUE(v.kind == k.kind || v.kind == Kind::Null);
        }
    }
}

// A filter over real rows agrees with reading the fields by hand.
TEST(ExprFixtures, FilterAgreesWithFieldsReadDirectly) {
    ZENTORA_REQUIRE_FIXTURES();
    Table t(fixture("vfpx-samples/northwind/orders.dbf"), {.readOnly = true});
    Expr filter = Expr::compile("UPPER(shipcountry) = \"GERMANY\" .AND. YEAR(orderdate) = 1997 "
                                ".AND. freight > 50",
                                t.fields());
    int byExpr = 0, byHand = 0;
    // The stored ten-character name SHIPCOUNTR is what the long name shipcountry in the filter
    // resolves to.
    const std::size_t country = t.requireField("SHIPCOUNTR");
    const std::size_t ordered = t.requireField("ORDERDATE");
    const std::size_t freight = t.requireField("FREIGHT");
    for (t.goTop(); !t.eof(); t.skip()) {
        // isTrue gives false for a Null or .F. result, so this adds 1 or 0.
        byExpr += filter.isTrue(t);
        int y = 0, m = 0, d = 0;
        // An empty date, Null or 0, leaves y at 0, so such rows never count as 1997.
        if (!t.isNull(ordered) && t.date(ordered) > 0)
            xbase::ymdFromJulian(t.date(ordered), y, m, d);
        // A prefix match on the stored text mirrors = comparing only up to the right operand's
        // length.
        byHand += !t.isNull(country) && t.text(country).rfind("Germany", 0) == 0 && y == 1997 &&
                  !t.isNull(freight) && t.number(freight) > 50;
    }
    // Ensures the agreement below is not met trivially by both counts being zero.
    EXPECT_GT(byHand, 0);
    EXPECT_EQ(byExpr, byHand);
}

} // namespace
