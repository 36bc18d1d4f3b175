/*
 * Opens each checked-in xbase fixture read-only through Table and compares what it reads with
 * figures fixed in the tests: record and deleted counts, memo tallies, particular field values,
 * null flags and the structural index path. Each test walks records with goTop, eof and skip, or
 * jumps with go. The expected numbers live in tables beside the loops, so adding a fixture means
 * adding a row with its measured counts.
 */
#include "tests/support/test_support.h"
#include "xbase/error.h"
#include "xbase/table.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using xbase::Table;

// Expected recordCount and the number of deleted-flagged records, both counted over the whole
// file.
struct FixtureTable {
    const char* file;
    std::uint32_t records;
    std::uint32_t deleted;
};

// Counts measured on these files by independent readers (see the fixture folder's README).
const FixtureTable kFixtures[] = {
    {"vfpx-samples/northwind/orders.dbf", 830, 0},
    {"vfpx-samples/northwind/orderdetails.dbf", 2155, 0},
    {"vfpx-samples/northwind/employees.dbf", 9, 0},
    {"vfpx-samples/northwind/categories.dbf", 9, 1},
    {"vfpx-samples/tastrade/orders.dbf", 1079, 0},
    {"vfpx-samples/sedona/dvds.dbf", 6, 0},
    {"vfpx-samples/coverage/SavedCovLog.dbf", 274, 0},
    {"infused-dbf/calls.dbf", 16, 0},
    {"go-dbase/expense reports.dbf", 3, 0},
    {"go-dbase/TEST.DBF", 3, 1},
};

// Resolves a name under the xbase subfolder of the shared fixture directory; names may hold
// subfolders and spaces.
std::filesystem::path fixture(const std::string& name) {
    return testsupport::fixturesDir() / "xbase" / name;
}

TEST(XbaseFixtures, EveryTableOpensAndEveryFieldOfEveryRecordReads) {
    ZENTORA_REQUIRE_FIXTURES();
    for (const auto& fx : kFixtures) {
        // One test covers every table, so the trace labels a failure with the file it came from.
        SCOPED_TRACE(fx.file);
        Table t(fixture(fx.file), {.readOnly = true});
        EXPECT_EQ(t.recordCount(), fx.records);
        std::uint32_t seen = 0, deleted = 0;
        // The walk counts records on its own instead of trusting recordCount; seen must equal
        // recordCount while deleted can be nonzero (1 for categories.dbf), so deleted records must
        // be visited here.
        for (t.goTop(); !t.eof(); t.skip()) {
            ++seen;
            // isDeleted adds as 0 or 1.
            deleted += t.isDeleted();
            // Each field is checked separately, so one bad field neither hides the others nor ends
            // the scan; the field name goes to the failure message.
            for (std::size_t i = 0; i < t.fieldCount(); ++i)
                EXPECT_NO_THROW(t.fieldValue(i)) << t.fields()[i].name;
        }
        EXPECT_EQ(seen, fx.records);
        EXPECT_EQ(deleted, fx.deleted);
    }
}

// Non-empty memo count and byte total over live records, as two other readers agree.
TEST(XbaseFixtures, MemoContentMatchesOtherReaders) {
    ZENTORA_REQUIRE_FIXTURES();
    struct MemoCase {
        const char* file;
        const char* field;
        int nonEmpty;
        std::size_t bytes;
    };
    const MemoCase cases[] = {
        {"vfpx-samples/northwind/employees.dbf", "PHOTO", 9, 2286},
        {"vfpx-samples/northwind/employees.dbf", "NOTES", 9, 2255},
        {"vfpx-samples/northwind/categories.dbf", "DESCRIPTIO", 8, 233},
        {"vfpx-samples/northwind/categories.dbf", "PICTURE", 8, 85968},
        {"vfpx-samples/tastrade/orders.dbf", "NOTES", 0, 0},
        {"vfpx-samples/sedona/dvds.dbf", "FEATURES", 6, 166},
        {"infused-dbf/calls.dbf", "NOTES", 16, 627},
        {"go-dbase/expense reports.dbf", "EXPENSERP2", 3, 91},
        {"go-dbase/TEST.DBF", "DESC", 2, 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field);
        Table t(fixture(c.file), {.readOnly = true});
        // Only live records count: categories.dbf has 9 records with 1 deleted, so 8 memos are
        // expected there.
        t.setShowDeleted(false);
        // requireField turns the name into an index once, outside the record loop.
        const std::size_t field = t.requireField(c.field);
        int nonEmpty = 0;
        std::size_t bytes = 0;
        for (t.goTop(); !t.eof(); t.skip()) {
            std::string m = t.memo(field);
            // An empty memo adds nothing to either tally, so tastrade NOTES expects 0 and 0.
            nonEmpty += !m.empty();
            bytes += m.size();
        }
        EXPECT_EQ(nonEmpty, c.nonEmpty);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(XbaseFixtures, NullFlagsAndVaryingLengthFieldsReadTheirTrueValues) {
    ZENTORA_REQUIRE_FIXTURES();
    Table t(fixture("go-dbase/TEST.DBF"), {.readOnly = true});
    // go takes record numbers from 1, as go(1) to go(3) on this 3-record file shows.
    t.go(1);
    EXPECT_EQ(t.value("VAR_NIL").text, "Test value with variable length");
    EXPECT_EQ(t.value("VAR").text, "");
    EXPECT_EQ(t.value("VARBIN_NIL").text, "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa");
    EXPECT_EQ(t.value("PRODUCTID").number, 1);
    EXPECT_DOUBLE_EQ(t.value("PRICE").number, 12.3456);
    t.go(2);
    EXPECT_EQ(t.value("VARBIN_NIL").text, "\xaa\xbb\xcc");
    t.go(3);
    EXPECT_EQ(t.value("VAR").text, "Test");
    // Record 3 is the one deleted record counted for TEST.DBF in kFixtures.
    EXPECT_TRUE(t.isDeleted());

    Table orders(fixture("vfpx-samples/northwind/orders.dbf"), {.readOnly = true});
    orders.go(1);
    // The null flag is checked by index and through value's kind; SHIPCITY must not be null, so a
    // reader flagging every field as null fails.
    EXPECT_TRUE(orders.isNull(orders.requireField("SHIPREGION")));
    EXPECT_EQ(orders.value("SHIPREGION").kind, xbase::Value::Kind::Null);
    EXPECT_FALSE(orders.isNull(orders.requireField("SHIPCITY")));
}

TEST(XbaseFixtures, StructuralIndexIsLocatedBesideTheTable) {
    ZENTORA_REQUIRE_FIXTURES();
    Table with(fixture("infused-dbf/calls.dbf"), {.readOnly = true});
    // Only the file name is compared, and its upper-case extension differs from the table's.
    EXPECT_EQ(with.structuralIndexPath().filename(), "calls.CDX");
    Table without(fixture("go-dbase/TEST.DBF"), {.readOnly = true});
    // A table without an index gives an empty path, not an error.
    EXPECT_TRUE(without.structuralIndexPath().empty());
}

} // namespace
