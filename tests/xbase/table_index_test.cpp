/*
 * Tests that a table's structural index keeps every tag in step with its records through appends,
 * edits, deletes, packs, reopens and concurrent writers, and that seeks, scopes and filters walk
 * tags correctly. expectTagsMatchRecords is the oracle: it evaluates each tag's expression over
 * all records, sorts the (key, record) pairs, and compares them with the tag's entries and with a
 * walk in tag order. Other tests fail or kill each successive write of an index build, or patch
 * table and index bytes. They then check what opens, what damage is reported and which changes
 * wait for a rebuild.
 */
#include "xbase/cdx_key.h"
#include "xbase/expr.h"
#include "xbase/os_file.h"
#include "xbase/table_index.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;

namespace {

// The table layouts and tags the system keeps (fields a tag or a test touches, plus a few).
struct Layout {
    const char* file;
    std::vector<FieldDef> fields;
    // Tags as name and expression, in the position order they are handed to TableIndex::create.
    std::vector<TagDefinition> tags;
};

// Built on first call and shared by every test. Tests pick a layout by position: [0] is
// Z_CLIENT.DBF, [1] Z_TEST.DBF and [2] Z_GROUP.DBF.
const std::vector<Layout>& layouts() {
    static const std::vector<Layout> all = {
        {"Z_CLIENT.DBF",
         {{"ID", 'C', 8, 0},
          {"SURNAME", 'C', 25, 0},
          {"NAME", 'C', 18, 0},
          {"DOB", 'D', 8, 0},
          {"REFNO", 'C', 20, 0},
          {"STATUS", 'C', 1, 0},
          {"TYPE", 'C', 1, 0},
          {"RECAL_DATE", 'D', 8, 0},
          {"RECALL_YES", 'C', 1, 0},
          {"GROUP", 'C', 12, 0},
          {"TAG", 'N', 2, 0},
          {"NBTEST", 'N', 4, 0}},
         {{"NAME", "UPPER(SURNAME)+\" \"+UPPER(NAME)"},
          {"ID", "ID"},
          {"REFNO", "UPPER(REFNO)"},
          {"MTAG", "STR(TAG,1)+SUBSTR(SURNAME,1,2)"},
          {"STATUS", "UPPER(STATUS+SURNAME)"},
          {"GROUP", "UPPER(GROUP)"},
          {"TYPE", "TYPE+UPPER(SURNAME+NAME)"},
          {"RECALL", "RECALL_YES+DTOS(RECAL_DATE)"}}},
        {"Z_TEST.DBF",
         {{"ID", 'C', 8, 0},
          {"DATETEST", 'D', 8, 0},
          {"TESTTYPE", 'C', 1, 0},
          {"GROUP", 'C', 12, 0},
          {"ABNORMAL", 'C', 1, 0},
          {"AIR", 'C', 66, 0}},
         {{"ID", "ID+DTOS(DATETEST)"},
          {"DATE", "DTOS(DATETEST)"},
          {"ABNORMAL", "ABNORMAL"},
          {"GROUP", "UPPER(GROUP)"}}},
        {"Z_GROUP.DBF",
         {{"GROUP", 'C', 12, 0}, {"COMMENT", 'C', 40, 0}, {"ACTIVE", 'C', 1, 0}},
         {{"GROUP", "ACTIVE+UPPER(GROUP)"}}},
        {"Z_TESTER.DBF",
         {{"NAME", 'C', 25, 0}, {"TITLE", 'C', 20, 0}, {"ACTIVE", 'C', 1, 0}},
         {{"NAME", "ACTIVE+UPPER(NAME)"}}},
        {"Z_COMMNT.DBF",
         {{"TITLE", 'C', 30, 0}, {"TEST", 'C', 4, 0}, {"CATEGORY", 'C', 8, 0}},
         {{"TEST", "UPPER(TEST+TITLE)"}}},
        {"Z_MAKE.DBF",
         {{"MAKE", 'C', 15, 0}, {"SERIAL", 'C', 10, 0}, {"ACTIVE", 'C', 1, 0}},
         {{"MAKE", "ACTIVE+UPPER(MAKE)"}}},
        {"Z_RECALL.DBF",
         {{"REASON", 'C', 25, 0}, {"ACTIVE", 'C', 1, 0}},
         {{"REASON", "ACTIVE+UPPER(REASON)"}}},
        {"Z_SITE.DBF",
         {{"SITE", 'C', 20, 0}, {"SITE_ID", 'C', 20, 0}, {"ACTIVE", 'C', 1, 0}},
         {{"SITE", "ACTIVE+UPPER(SITE)"}}},
    };
    return all;
}

// Random field content with few distinct values, so equal keys and shared prefixes abound.
void fillRandom(Table& t, std::mt19937& rng) {
    // Words differ only in case, share prefixes, or are empty, so UPPER() keys collide and blank
    // fields occur.
    static const char* words[] = {"smith", "Smith", "O'Brien", "nguyen", "Ng",  "",
                                  "LEE",   "lee a", "Y",       "N",      "Zed", "abel"};
    for (std::size_t i = 0; i < t.fieldCount(); ++i) {
        const FieldDef& f = t.fields()[i];
        switch (f.type) {
        case 'C':
            // One-character fields take one of six characters, so flag tags such as ABNORMAL hold
            // many equal keys.
            if (f.length == 1)
                t.setText(i, std::string(1, "YNMF12"[rng() % 6]));
            else
                t.setText(i, std::string(words[rng() % std::size(words)]) +
                                 (rng() % 2 ? std::to_string(rng() % 30) : std::string()));
            break;
        case 'N':
            t.setNumber(i, static_cast<double>(rng() % 10));
            break;
        case 'D':
            // About one date in five is set to 0. The rest fall within 40 consecutive day numbers,
            // so DTOS keys repeat.
            t.setDate(i, rng() % 5 == 0 ? 0 : 2459000 + static_cast<std::int32_t>(rng() % 40));
            break;
        default:
            break;
        }
    }
}

// Every tag, walked in order, equals a sort of the keys evaluated from the records.
void expectTagsMatchRecords(Table& t, TableIndex& index) {
    // The index's own consistency check must report nothing before the comparison starts.
    EXPECT_EQ(index.check().problems, std::vector<std::string>{});
    for (std::size_t p = 0; p < index.tagCount(); ++p) {
        CdxTag& tag = index.tag(p);
        Expr key = Expr::compile(tag.expression(), t.fields());
        std::vector<std::pair<std::string, std::uint32_t>> expected;
        // With no active tag the walk runs in record order. Showing deleted records includes them,
        // because the comparison expects tags to hold entries for deleted records too.
        index.setActiveTag(std::nullopt);
        t.setShowDeleted(true);
        for (t.goTop(); !t.eof(); t.skip())
            expected.emplace_back(cdxkey::character(key.evaluate(t).text, tag.keyLength()),
                                  t.recordNumber());
        // Sorting the pairs orders equal keys by record number, which is the order the tag must
        // hold them in.
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<std::string, std::uint32_t>> walked;
        for (const auto& e : tag.entries())
            walked.emplace_back(e.key, e.recno);
        EXPECT_EQ(walked, expected) << tag.name();
        // The table in tag order visits the same records.
        index.setActiveTag(p);
        std::vector<std::uint32_t> visited;
        // Deleted records still appear here because setShowDeleted(true) is still in force.
        for (t.goTop(); !t.eof(); t.skip())
            visited.push_back(t.recordNumber());
        ASSERT_EQ(visited.size(), expected.size()) << tag.name();
        for (std::size_t i = 0; i < visited.size(); ++i)
            EXPECT_EQ(visited[i], expected[i].second) << tag.name();
    }
}

class TableIndexTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // Creates the layout's empty table in the temporary directory and returns its path. The caller
    // opens it and builds any index.
    std::filesystem::path make(const Layout& layout) {
        auto path = dir / layout.file;
        createTable(path, layout.fields);
        return path;
    }
};

TEST_F(TableIndexTest, EveryTagFollowsAppendsKeyChangesDeletesAndPacks) {
    // A fixed seed makes every run produce the same records and edits.
    std::mt19937 rng(2024);
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.file);
        auto path = make(layout);
        {
            Table t(path, {.exclusive = true});
            auto index = TableIndex::create(t, layout.tags);
            ASSERT_EQ(index->tagCount(), layout.tags.size());
            // Each round appends 150 random rows and then picks a record 120 times. One time in
            // four the pick is deleted; otherwise all its fields are rewritten. The round then
            // checks, packs and checks again.
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 150; ++i) {
                    t.appendBlank();
                    fillRandom(t, rng);
                    t.post();
                }
                std::uint32_t count = t.recordCount();
                for (int i = 0; i < 120; ++i) {
                    // count includes records already deleted, so a pick may land on one of them.
                    t.go(1 + rng() % count);
                    if (rng() % 4 == 0) {
                        t.deleteRecord();
                        continue;
                    }
                    t.edit();
                    std::size_t field = rng() % t.fieldCount();
                    fillRandom(t, rng);
                    (void)field;
                    t.post();
                }
                expectTagsMatchRecords(t, *index);
                // Pack removes the deleted records and renumbers the rest, so every tag must
                // follow the new record numbers.
                t.pack();
                expectTagsMatchRecords(t, *index);
            }
        }
        // Reopened shared: the structural index comes back with the table.
        Table t(path);
        auto index = t.structuralIndex();
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->tagCount(), layout.tags.size());
        EXPECT_EQ(index->tag(0).name(), layout.tags[0].name);
        expectTagsMatchRecords(t, *index);
    }
}

TEST_F(TableIndexTest, SeeksScopesFiltersAndEqualKeys) {
    // Tag ID here is ID+DTOS(DATETEST). Field 4 is ABNORMAL.
    const Layout& tests = layouts()[1];
    auto path = make(tests);
    Table t(path);
    auto index = TableIndex::create(t, tests.tags);
    struct Row {
        const char* id;
        const char* date;
        const char* abnormal;
    };
    const Row rows[] = {{"00000002", "20240301", "Y"},
                        {"00000001", "20240105", "N"},
                        {"00000002", "20240301", "Y"},
                        {"00000001", "20230105", "Y"},
                        {"00000003", "20240210", "N"}};
    for (const Row& r : rows) {
        t.appendBlank();
        t.setText(0, r.id);
        t.setDate(1, julianFromDtos(r.date));
        t.setText(4, r.abnormal);
        t.post();
    }
    // "id" selects the tag created as ID, so tag names are matched here without regard to case.
    index->setActiveTag("id");
    std::vector<std::uint32_t> order;
    for (t.goTop(); !t.eof(); t.skip())
        order.push_back(t.recordNumber());
    // Keys are: rec1 and rec3 0000000220240301, rec2 0000000120240105, rec4 0000000120230105, rec5
    // 0000000320240210. Sorted, that gives 4, 2, then 1 and 3 (tied, so ordered by record number),
    // then 5.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 2, 1, 3, 5})) << "equal keys by record";

    // An exact seek on a key prefix lands on the first match, record 1 of the tied pair.
    EXPECT_TRUE(t.seek("00000002"));
    EXPECT_EQ(t.recordNumber(), 1u);
    // A failed seek that is not soft leaves the table at end of file.
    EXPECT_FALSE(t.seek("00000009"));
    EXPECT_TRUE(t.eof());
    // A soft seek returns false but stops on the next higher key, 0000000220240301, whose first
    // record is 1.
    EXPECT_FALSE(t.seek("00000001Z", true)) << "soft: lands on the next key";
    EXPECT_EQ(t.recordNumber(), 1u);
    // The last test of a client: the last entry with its prefix.
    index->setScope(std::string("00000001"), std::string("00000001"));
    EXPECT_EQ(index->countInScope(), 2u);
    t.goBottom();
    EXPECT_EQ(t.recordNumber(), 2u);
    index->clearScope();

    // Position 2 is the ABNORMAL tag. Rows 1, 3 and 4 carry Y.
    index->setActiveTag(2); // ABNORMAL
    index->setScope(std::string("Y"), std::string("Y"));
    EXPECT_EQ(index->countInScope(), 3u);
    t.go(1);
    // Deleting record 1 and hiding deleted records leaves 3 and 4 in the Y scope.
    t.deleteRecord();
    t.setShowDeleted(false);
    order.clear();
    for (t.goTop(); !t.eof(); t.skip())
        order.push_back(t.recordNumber());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 4}));
    t.setFilter("ID = \"00000002\"");
    order.clear();
    // Of records 3 and 4 only 3 has ID 00000002, so the backward walk meets it alone. The size
    // guard stops a walk that would otherwise not end.
    for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) {
        order.push_back(t.recordNumber());
        if (order.size() > 5)
            break;
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3}));
    t.clearFilter();
    t.setShowDeleted(true);

    // A changed key field moves the key.
    index->clearScope();
    // clearScope runs first so the DATE walk is not bounded by the Y scope.
    index->setActiveTag("DATE");
    t.go(5);
    t.edit();
    // Record 5 moves from 20240210 to 20220101, earlier than every other date, so it becomes the
    // DATE tag's top. Record order still starts at 1.
    t.setDate(1, julianFromDtos("20220101"));
    t.post();
    t.goTop();
    EXPECT_EQ(t.recordNumber(), 5u);
    index->setActiveTag(std::nullopt);
    t.goTop();
    EXPECT_EQ(t.recordNumber(), 1u);
}

// The last test of a client is the entry just before its ID with the highest date: only the
// record landed on is read, deleted ones are stepped over backwards, and the scope bounds it.
TEST_F(TableIndexTest, SeekBeforeStandsOnTheLastVisibleEntryBeforeTheKey) {
    const Layout& tests = layouts()[1];
    auto path = make(tests);
    Table t(path);
    auto index = TableIndex::create(t, tests.tags);
    // These become records 1 to 6. Record 4 is client 00000002's newest test and 6 is the only one
    // of 00000005. Both are deleted below, so the visible ID order is 1, 2, 3, 5.
    const std::pair<const char*, const char*> rows[] = {
        {"00000001", "20230105"}, {"00000001", "20240105"}, {"00000002", "20240301"},
        {"00000002", "20240401"}, {"00000003", "20240210"}, {"00000005", "20200101"}};
    for (const auto& [id, date] : rows) {
        t.appendBlank();
        t.setText(0, id);
        t.setDate(1, julianFromDtos(date));
        t.post();
    }
    for (std::uint32_t deleted : {4u, 6u}) {
        t.go(deleted);
        t.deleteRecord();
    }
    t.setShowDeleted(false);
    index->setActiveTag("ID");

    struct Case {
        const char* top; // scope on the ID, none when null
        const char* bottom;
        const char* key;
        std::uint32_t recno; // 0: none, at the end
    };
    // A key of ID plus 99999999 sorts after every date of that client. For example,
    // 0000000299999999 passes the deleted record 4 and stands on 3. Within scope
    // 00000002..00000003 only 3 and 5 are visible, so key 00000002 finds nothing before it.
    const Case cases[] = {
        {nullptr, nullptr, "0000000199999999", 2},
        {nullptr, nullptr, "0000000299999999", 3}, // its newest test is deleted
        {nullptr, nullptr, "0000000399999999", 5},
        {nullptr, nullptr, "0000000499999999", 5}, // no tests: the previous client's
        {nullptr, nullptr, "0000000099999999", 0},
        {nullptr, nullptr, "0000000999999999", 5}, // past every key, the last one deleted
        {nullptr, nullptr, "00000002", 2},         // a prefix goes before all of it
        {nullptr, nullptr, "0000000120240105", 1}, // an equal key is not before
        {"00000002", "00000003", "0000000299999999", 3},
        {"00000002", "00000003", "00000002", 0},
        {"00000002", "00000003", "0000000999999999", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.top ? " in scope" : ""));
        if (c.top)
            index->setScope(std::string(c.top), std::string(c.bottom));
        else
            index->clearScope();
        t.goTop();
        // seekBefore returns whether it found an entry. When it did not, the table stands at end
        // of file.
        EXPECT_EQ(t.seekBefore(c.key), c.recno != 0);
        EXPECT_EQ(t.eof(), c.recno == 0);
        if (c.recno == 0)
            continue;
        EXPECT_EQ(t.recordNumber(), c.recno);
        // The walk goes on from there in order.
        const std::vector<std::uint32_t> order =
            c.top ? std::vector<std::uint32_t>{3, 5} : std::vector<std::uint32_t>{1, 2, 3, 5};
        const auto at = std::find(order.begin(), order.end(), c.recno);
        ASSERT_NE(at, order.end());
        t.skip(1);
        if (at + 1 == order.end())
            EXPECT_TRUE(t.eof());
        else
            EXPECT_EQ(t.recordNumber(), *(at + 1));
    }
    index->setActiveTag(std::nullopt);
    EXPECT_THROW(t.seekBefore("00000001"), Error) << "record order has no keys";
}

TEST_F(TableIndexTest, CreateTagOnExistingDataReportsProgress) {
    // The index starts with only Z_CLIENT's NAME tag, at position 0.
    const Layout& clients = layouts()[0];
    auto path = make(clients);
    Table t(path, {.exclusive = true});
    auto index = TableIndex::create(t, {clients.tags[0]});
    for (int i = 0; i < 500; ++i) {
        t.appendBlank();
        t.setText(0, std::to_string(1000 + i));
        t.setText(1, i % 2 ? "smith" : "Jones");
        t.post();
    }
    std::size_t last = 0;
    // The callback reports records done out of total. Its last call must report all 500, and the
    // new ID tag takes position 1, after NAME.
    CdxTag& tag = index->createTag({"ID", "ID"}, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 500u);
        last = done;
    });
    EXPECT_EQ(last, 500u);
    EXPECT_EQ(tag.entries().size(), 500u);
    EXPECT_EQ(index->tagPosition("ID"), 1);
    // Replacing the first tag keeps the others' order numbers usable.
    index->createTag({"NAME", "UPPER(NAME)+UPPER(SURNAME)"});
    EXPECT_EQ(index->tag(1).name(), "NAME");
    expectTagsMatchRecords(t, *index);
    // An expression naming an unknown field makes createTag throw ExprError.
    EXPECT_THROW(index->createTag({"BAD", "NOSUCHFIELD"}), ExprError);
}

// A full disk at any write of an index build (the new file, its tags, the table's header
// flag, the rename into place) leaves the records and the index in use as they were, and no
// half-built file behind.
TEST_F(TableIndexTest, IndexBuildFailingAtAnyWriteLeavesTheOldIndexInUse) {
    const Layout& tests = layouts()[1];
    const auto path = make(tests);
    const auto cdx = dir / "Z_TEST.CDX";
    std::mt19937 rng(3);
    {
        Table t(path, {.exclusive = true});
        // 800 random records are written before any index exists.
        for (int i = 0; i < 800; ++i) {
            t.appendBlank();
            fillRandom(t, rng);
            t.post();
        }
    }
    // The first pass starts with no index; the second starts with an index holding only the DATE
    // tag.
    for (bool hadIndex : {false, true}) {
        if (hadIndex) {
            Table t(path, {.exclusive = true});
            TableIndex::create(t, {tests.tags[1]});
        }
        bool finished = false;
        // Step n makes the n-th write fail. Steps grow until a build finishes before its failing
        // write, so every write of the build fails once. The bound of 200 only stops a build that
        // never finishes.
        for (int step = 1; step < 200 && !finished; ++step) {
            {
                Table t(path, {.exclusive = true});
                os::failNthWriteForTesting(step);
                try {
                    TableIndex::create(t, tests.tags);
                    finished = true;
                } catch (const Error&) {
                }
                // The injection is cleared inside the block, before the table closes, so the
                // checks below open and read normally.
                os::failNthWriteForTesting(0);
            }
            // A failure must leave no .new or .new.tmp file behind.
            EXPECT_FALSE(std::filesystem::exists(dir / "Z_TEST.CDX.new")) << step;
            EXPECT_FALSE(std::filesystem::exists(dir / "Z_TEST.CDX.new.tmp")) << step;
            Table t(path, {.exclusive = true});
            EXPECT_EQ(t.recordCount(), 800u) << step;
            auto index = t.structuralIndex();
            // After a failure, what opens depends on what was there before: the old one-tag index
            // with no problems, or no .CDX at all.
            if (finished) {
                ASSERT_TRUE(index);
                EXPECT_EQ(index->tagCount(), tests.tags.size());
                expectTagsMatchRecords(t, *index);
            } else if (hadIndex) {
                ASSERT_TRUE(index) << step;
                EXPECT_EQ(index->tagCount(), 1u) << step;
                EXPECT_EQ(index->check().problems, std::vector<std::string>{}) << step;
            } else {
                EXPECT_FALSE(std::filesystem::exists(cdx)) << step;
            }
        }
        EXPECT_TRUE(finished);
        std::filesystem::remove(cdx);
    }
}

// Reads the whole file into a byte string, used to snapshot a table or index and put it back
// later.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites the file with exactly the given bytes, truncating what was there.
void putFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each tag as NAME=EXPRESSION, in position order.
std::vector<std::string> tagList(TableIndex& index) {
    std::vector<std::string> out;
    for (const auto& def : index.definitions())
        out.push_back(def.name + "=" + def.expression);
    return out;
}

// INDEX ON into an index in use: a full disk at any write leaves the tags as they were, for
// this process and for the next one to open the table.
TEST_F(TableIndexTest, TagBuildFailingAtAnyWriteLeavesTheTagsAsTheyWere) {
    const Layout& tests = layouts()[1];
    const auto path = make(tests);
    const auto cdx = dir / "Z_TEST.CDX";
    std::mt19937 rng(5);
    {
        Table t(path, {.exclusive = true});
        for (int i = 0; i < 800; ++i) {
            t.appendBlank();
            fillRandom(t, rng);
            t.post();
        }
        // The starting index holds the ID and DATE tags.
        TableIndex::create(t, {tests.tags[0], tests.tags[1]});
    }
    // Snapshots of both files, restored before every attempt so that each failing write meets the
    // same starting state.
    const std::string dbf = fileBytes(path);
    const std::string index = fileBytes(cdx);
    const std::vector<std::string> before = {"ID=ID+DTOS(DATETEST)", "DATE=DTOS(DATETEST)"};
    struct Case {
        const char* what;
        TagDefinition def;
        bool exclusive;
        std::vector<std::string> after;
    };
    // after is the tag list once createTag succeeds. A new tag goes at the end, and a replaced tag
    // leaves its place and goes at the end.
    const Case cases[] = {
        {"a new tag", tests.tags[3], true, {before[0], before[1], "GROUP=UPPER(GROUP)"}},
        {"a new tag, table shared",
         tests.tags[2],
         false,
         {before[0], before[1], "ABNORMAL=ABNORMAL"}},
        {"a tag replaced", {"ID", "ID"}, true, {before[1], "ID=ID"}},
        {"a tag replaced, table shared",
         {"DATE", "DTOS(DATETEST)+ID"},
         false,
         {before[0], "DATE=DTOS(DATETEST)+ID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool finished = false;
        int step = 1;
        for (; step < 200 && !finished; ++step) {
            SCOPED_TRACE("write " + std::to_string(step) + " fails");
            putFileBytes(path, dbf);
            putFileBytes(cdx, index);
            {
                Table t(path, {.exclusive = c.exclusive});
                auto tags = t.structuralIndex();
                ASSERT_TRUE(tags);
                os::failNthWriteForTesting(step);
                try {
                    tags->createTag(c.def);
                    finished = true;
                } catch (const Error&) {
                }
                os::failNthWriteForTesting(0);
                // A failed createTag must leave this open handle with the old list, not only the
                // files on disk.
                EXPECT_EQ(tagList(*tags), finished ? c.after : before);
                expectTagsMatchRecords(t, *tags);
                // Still kept in step with the records.
                t.appendBlank();
                fillRandom(t, rng);
                t.post();
                expectTagsMatchRecords(t, *tags);
            }
            // A second, shared open reads the files afresh and must see the same list with sound
            // trees.
            Table t(path);
            auto tags = t.structuralIndex();
            ASSERT_TRUE(tags);
            EXPECT_EQ(tagList(*tags), finished ? c.after : before);
            EXPECT_EQ(tags->checkTrees(), std::vector<std::string>{});
            expectTagsMatchRecords(t, *tags);
        }
        EXPECT_TRUE(finished);
        // step is incremented once more after the successful attempt. So step > 4 means steps 1 to
        // 3 each hit a write of the build.
        EXPECT_GT(step, 4);
    }
}

// A process killed at any write of an index build (the whole file, or INDEX ON into the file
// in use) leaves a table that opens and reads, with the old index (or none) or the finished
// one: never a half-written index in place.
// The header notes the index's change counter and the record count at each change: an index
// that does not belong to the table shows at open, without walking a tree.
TEST_F(TableIndexTest, AnIndexThatDoesNotBelongToItsTableIsFoundAtOpen) {
    const Layout& groups = layouts()[2];
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& dbf, const std::filesystem::path& cdx,
                           const std::string& olderIndex)>
            apply;
        const char* damage; // part of the message; nullptr: none
    };
    // older is the index as it stood after 10 of the 20 appends.
    const Case cases[] = {
        {"an older copy of the index put back",
         [](const auto&, const auto& cdx, const std::string& older) { putFileBytes(cdx, older); },
         "older than its table"},
        {"a record appended by a program that does not keep the index",
         [](const auto& dbf, const auto&, const std::string&) {
             std::string bytes = fileBytes(dbf);
             // Bytes 10 and 11 of the table header hold the record length, little-endian. One
             // blank record of that length goes in before the end-of-file mark.
             const std::size_t length =
                 static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
             bytes.pop_back(); // the end-of-file mark
             bytes += std::string(length, ' ') + '\x1A';
             putFileBytes(dbf, bytes);
             // Offset 4 holds the record count. It is now 21, while the index was kept for 20.
             testsupport::patchLe32(dbf, 4, 21);
         },
         "made for 20 records, the table has 21"},
        {"a writer stopped between the index and the stamp",
         [](const auto& dbf, const auto&, const std::string&) {
             std::string bytes = fileBytes(dbf);
             std::uint32_t counter = 0;
             // Reads the little-endian 32-bit counter at offset 16 and writes it back one lower.
             // The test expects no damage reported for this case.
             for (int i = 3; i >= 0; --i)
                 counter = counter << 8 | static_cast<unsigned char>(bytes[16 + std::size_t(i)]);
             testsupport::patchLe32(dbf, 16, counter - 1);
         },
         nullptr},
        {"a table another program wrote the header of",
         [](const auto& dbf, const auto& cdx, const std::string& older) {
             // A zero counter together with the older index put back is also expected to open with
             // no damage reported.
             testsupport::patchLe32(dbf, 16, 0);
             putFileBytes(cdx, older);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new table of 20 records, G0 to G19, and removes both files at
        // the end.
        const auto path = make(groups);
        const auto cdx = dir / "Z_GROUP.CDX";
        std::string older;
        {
            Table t(path);
            TableIndex::create(t, groups.tags);
            for (int i = 0; i < 20; ++i) {
                t.appendBlank();
                t.setText(0, "G" + std::to_string(i));
                t.post();
                if (i == 9)
                    older = fileBytes(cdx);
            }
        }
        {
            Table t(path);
            // Before any tampering, the table and its index open with no damage.
            EXPECT_EQ(t.structuralIndex()->damage(), "");
        }
        c.apply(path, cdx, older);
        {
            Table t(path);
            const std::string damage = t.structuralIndex()->damage();
            if (c.damage) {
                // The message must say what is wrong and name the index file.
                EXPECT_NE(damage.find(c.damage), std::string::npos) << damage;
                EXPECT_NE(damage.find("Z_GROUP.CDX"), std::string::npos) << damage;
            } else {
                EXPECT_EQ(damage, "");
            }
        }
        // A rebuild makes them one again.
        {
            Table t(path, {.exclusive = true});
            TableIndex::create(t, groups.tags);
        }
        Table t(path);
        ASSERT_EQ(t.structuralIndex()->damage(), "");
        expectTagsMatchRecords(t, *t.structuralIndex());
        // The table is closed before its files are removed, so the next case creates them afresh.
        t.close();
        std::filesystem::remove(path);
        std::filesystem::remove(cdx);
    }
}

TEST_F(TableIndexTest, IndexCreationKilledAtAnyWriteLeavesTheOldIndexOrTheNewOne) {
    const Layout& tests = layouts()[1];
    const auto path = make(tests);
    const auto cdx = dir / "Z_TEST.CDX";
    std::mt19937 rng(9);
    {
        Table t(path, {.exclusive = true});
        for (int i = 0; i < 800; ++i) {
            t.appendBlank();
            fillRandom(t, rng);
            t.post();
        }
    }
    // bareDbf is the table before any index. indexedDbf and index are the pair after an ID and
    // DATE index was built. Each attempt restores one or the other according to hadIndex.
    const std::string bareDbf = fileBytes(path);
    {
        Table t(path, {.exclusive = true});
        TableIndex::create(t, {tests.tags[0], tests.tags[1]});
    }
    const std::string indexedDbf = fileBytes(path);
    const std::string index = fileBytes(cdx);
    const std::vector<std::string> old = {"ID=ID+DTOS(DATETEST)", "DATE=DTOS(DATETEST)"};
    // whole is the tag list after a full build of all four Z_TEST tags.
    const std::vector<std::string> whole = {old[0], old[1], "ABNORMAL=ABNORMAL",
                                            "GROUP=UPPER(GROUP)"};
    enum class Op { Create, AddTag };
    struct Case {
        const char* what;
        bool hadIndex;
        Op op;
        TagDefinition def; // for INDEX ON
        bool exclusive;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"whole index, none before", false, Op::Create, {}, true, whole},
        {"whole index over an old one", true, Op::Create, {}, true, whole},
        {"INDEX ON, a new tag",
         true,
         Op::AddTag,
         tests.tags[2],
         true,
         {old[0], old[1], "ABNORMAL=ABNORMAL"}},
        {"INDEX ON, a tag replaced, table shared",
         true,
         Op::AddTag,
         {"ID", "ID"},
         false,
         {old[1], "ID=ID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool finished = false;
        int step = 1;
        // Step n kills the child at its n-th write, and steps go up until an attempt completes.
        // The bound of 300 stops a build that never does.
        for (; step < 300 && !finished; ++step) {
            SCOPED_TRACE("killed at write " + std::to_string(step));
            putFileBytes(path, c.hadIndex ? indexedDbf : bareDbf);
            if (c.hadIndex)
                putFileBytes(cdx, index);
            else
                std::filesystem::remove(cdx);
            // The kill happens in a forked child so the test process survives it. The child exits
            // with 0 only when the operation returned.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int status = 1;
                try {
                    Table t(path, {.exclusive = c.exclusive});
                    // Armed only once the table is open, so the steps count the build's writes.
                    os::killAtNthWriteForTesting(step);
                    if (c.op == Op::Create)
                        TableIndex::create(t, tests.tags);
                    else
                        t.structuralIndex()->createTag(c.def);
                    status = 0;
                } catch (...) {
                }
                ::_exit(status);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // A normal exit must be success and ends the loop. Otherwise the child must have died
            // of SIGKILL from the injected kill.
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
                finished = true;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_EQ(WTERMSIG(status), SIGKILL);
            }
            Table t(path);
            EXPECT_EQ(t.recordCount(), 800u);
            auto tags = t.structuralIndex();
            // No index at all is accepted only when there was none before and the build did not
            // finish. In that case no .CDX file may exist.
            if (!tags) {
                EXPECT_FALSE(c.hadIndex || finished);
                EXPECT_FALSE(std::filesystem::exists(cdx));
                continue;
            }
            EXPECT_EQ(tags->damage(), "");
            const std::vector<std::string> list = tagList(*tags);
            // An unfinished attempt over an existing index may leave the old tag list. In every
            // other case the list must be the finished one.
            const bool asBefore = c.hadIndex && !finished && list == old;
            if (!asBefore) {
                EXPECT_EQ(list, c.after);
            }
            EXPECT_EQ(tags->checkTrees(), std::vector<std::string>{});
            expectTagsMatchRecords(t, *tags);
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(step, 4);
    }
}

TEST_F(TableIndexTest, DamageIsReportedAndTheTableStillWorksInRecordOrder) {
    const Layout& groups = layouts()[2];
    auto path = make(groups);
    {
        Table t(path);
        // BAD is an ordinary tag on GROUP; only ODD, added below, is expected to be reported.
        auto index = TableIndex::create(t, {{"GROUP", "ACTIVE+UPPER(GROUP)"}, {"BAD", "GROUP"}});
        for (int i = 0; i < 3; ++i) {
            t.appendBlank();
            t.setText(0, "G" + std::to_string(i));
            t.post();
        }
        // Another program's tag on a field this table lacks.
        CdxKeyList keys(4);
        // Writes an ODD tag with expression NOSUCH and an empty key list straight into the index
        // file, without going through TableIndex.
        index->tag(0).file().createTag({"ODD", "NOSUCH", "", 4}, keys);
    }
    Table t(path);
    auto index = t.structuralIndex();
    ASSERT_NE(index, nullptr);
    auto problems = index->check().problems;
    ASSERT_EQ(problems.size(), 1u);
    // The problem text names the index file's path and the tag.
    EXPECT_NE(problems[0].find("index damaged: " + (dir / "Z_GROUP.CDX").string() + ", tag ODD"),
              std::string::npos)
        << problems[0];
    // The unreadable tag cannot be made active, yet record order and the GROUP tag still walk all
    // three rows.
    EXPECT_THROW(index->setActiveTag("ODD"), Error);
    std::uint32_t seen = 0;
    for (t.goTop(); !t.eof(); t.skip())
        ++seen;
    EXPECT_EQ(seen, 3u);
    index->setActiveTag("GROUP");
    t.goBottom();
    EXPECT_EQ(t.recordNumber(), 3u);
    // A tag nothing can maintain would fall behind the table: changes wait for a rebuild.
    try {
        // An append is refused while ODD is in the index, and the message names the tag. The
        // record count stays at 3.
        t.appendBlank();
        ADD_FAILURE() << "append allowed";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("the index needs rebuilding first"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("tag ODD"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.recordCount(), 3u);
}

// A tag file whose first tag's leaf chain is damaged in one of the ways a walk must notice.
struct ChainDamage {
    const char* what;
    std::function<void(const std::filesystem::path& cdx, const std::vector<std::uint32_t>& leaves)>
        damage;
};

// Each lambda patches offset 8 of a leaf node, which the case names call its right pointer. leaves
// are the first tag's leaf offsets, with leaves[1] to the left of leaves[2].
const ChainDamage kChainDamage[] = {
    {"right pointer at itself",
     [](const auto& cdx, const auto& leaves) {
         // A leaf pointing at itself would make a walk loop forever.
         testsupport::patchLe32(cdx, leaves[1] + 8, leaves[1]);
     }},
    {"right pointer back to the left neighbour",
     [](const auto& cdx, const auto& leaves) {
         // Leaf 2 pointing back to leaf 1 makes a two-leaf cycle.
         testsupport::patchLe32(cdx, leaves[2] + 8, leaves[1]);
     }},
    {"chain ends early",
     [](const auto& cdx, const auto& leaves) {
         // An end marker at leaf 2 hides every later leaf, so a walk would stop short.
         testsupport::patchLe32(cdx, leaves[2] + 8, 0xFFFFFFFFu);
     }},
};

class DamagedIndexTest : public TableIndexTest {
protected:
    // 600 rows, enough that the GROUP tag spans more than four leaves, as the tests assert.
    static constexpr std::uint32_t kRows = 600;
    std::filesystem::path path;
    std::filesystem::path cdx;

    // The group table with enough rows for a chain of many leaves.
    void build() {
        // Keys are Y plus G100001 to G100600: all distinct, and ascending in record order. The key
        // length 13 used below is ACTIVE (1) plus GROUP (12).
        path = make(layouts()[2]);
        cdx = dir / "Z_GROUP.CDX";
        Table t(path, {.exclusive = true});
        TableIndex::create(t, {{"GROUP", "ACTIVE+UPPER(GROUP)"}});
        for (std::uint32_t i = 1; i <= kRows; ++i) {
            t.appendBlank();
            t.setText(0, "G" + std::to_string(100000 + i));
            t.setText(2, "Y");
            t.post();
        }
    }

    // Walks in tag order; a walk that has not ended after twice the rows never would.
    static std::size_t walk(Table& t) {
        // Throwing once the count passes 1200 turns an endless walk over a cyclic chain into a
        // test failure.
        std::size_t rows = 0;
        for (t.goTop(); !t.eof(); t.skip())
            if (++rows > 2 * kRows)
                throw std::runtime_error("the walk does not end");
        return rows;
    }
};

TEST_F(DamagedIndexTest, AWalkReportsTheDamageAndChangesWaitForARebuild) {
    for (const auto& k : kChainDamage) {
        SCOPED_TRACE(k.what);
        build();
        const auto leaves = testsupport::cdxFirstTagLeaves(cdx, 13);
        ASSERT_GT(leaves.size(), 4u);
        k.damage(cdx, leaves);
        {
            Table t(path);
            auto index = t.structuralIndex();
            ASSERT_TRUE(index->damage().empty()) << "the damage lies deeper than opening sees";
            index->setActiveTag("GROUP");
            // The first walk meets the damage and throws CdxDamaged. After that the tag is
            // refused, every edit, append and delete fails, and the record count stays at 600.
            EXPECT_THROW(walk(t), CdxDamaged);
            // From now on the tag is refused, and so is every change to the table.
            EXPECT_THROW(walk(t), Error);
            t.go(1);
            try {
                t.edit();
                ADD_FAILURE() << "edit allowed";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("cannot edit, the index needs rebuilding"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_THROW(t.appendBlank(), Error);
            EXPECT_THROW(t.deleteRecord(), Error);
            EXPECT_EQ(t.recordCount(), kRows);
        }
        // The start-up check finds it without walking the table.
        {
            // A read-only open's checkTrees reports exactly one damaged tree.
            Table t(path, {.readOnly = true});
            EXPECT_EQ(t.structuralIndex()->checkTrees().size(), 1u);
        }
        // With the table to itself, a change rebuilds the known damage first.
        Table t(path, {.exclusive = true});
        auto index = t.structuralIndex();
        ASSERT_FALSE(index->checkTrees().empty());
        t.appendBlank();
        t.setText(0, "G0");
        t.setText(2, "Y");
        t.post();
        EXPECT_EQ(index->checkTrees(), std::vector<std::string>{});
        EXPECT_EQ(index->check().problems, std::vector<std::string>{});
        index->setActiveTag("GROUP");
        EXPECT_EQ(walk(t), kRows + 1);
        t.close();
        std::filesystem::remove(path);
        std::filesystem::remove(cdx);
    }
}

TEST_F(DamagedIndexTest, EntriesForRecordsTheTableLacksAreDamage) {
    build();
    {
        Table t(path, {.exclusive = true});
        // Rewrites the GROUP tag with correct keys, except that record 300's entry points to
        // record 607 (kRows + 7), beyond the 600 records.
        CdxKeyList keys(13);
        for (std::uint32_t r = 1; r <= kRows; ++r)
            keys.add("YG" + std::to_string(100000 + r), r == 300 ? kRows + 7 : r);
        t.structuralIndex()->tag(0).file().createTag({"GROUP", "ACTIVE+UPPER(GROUP)", "", 13},
                                                     keys);
    }
    Table t(path);
    auto index = t.structuralIndex();
    index->setActiveTag("GROUP");
    try {
        // The walk must throw on reaching that entry instead of skipping it, and the message gives
        // 607 and 600.
        walk(t);
        ADD_FAILURE() << "the walk skipped the entry";
    } catch (const CdxDamaged& e) {
        EXPECT_NE(std::string(e.what()).find("entry for record 607 of a table of 600 records"),
                  std::string::npos)
            << e.what();
    }
    Table again(path, {.readOnly = true});
    EXPECT_EQ(again.structuralIndex()->checkTrees().size(), 1u);
}

TEST_F(DamagedIndexTest, DamageMetWhileSavingIsReportedOrMended) {
    // Runs once shared and once exclusive, each time on a freshly built table.
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        build();
        // Every leaf's right pointer leads outside the file: an insert that splits one meets it.
        for (std::uint32_t leaf : testsupport::cdxFirstTagLeaves(cdx, 13))
            testsupport::patchLe32(cdx, leaf + 8, 0x7FFFFE00u);
        Table t(path, {.exclusive = exclusive});
        auto index = t.structuralIndex();
        std::string failure;
        // Up to 200 appends, stopping at the first error, so that some insert splits a leaf and
        // follows a patched pointer.
        for (int i = 0; i < 200 && failure.empty(); ++i) {
            try {
                t.appendBlank();
                t.setText(0, "G0" + std::to_string(i));
                t.setText(2, "Y");
                t.post();
            } catch (const Error& e) {
                failure = e.what();
            }
        }
        // Exclusive: every append succeeds and the check is clean afterwards. Shared: the record
        // is saved but the index cannot follow, and later appends are refused.
        if (exclusive) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(index->check().problems, std::vector<std::string>{});
        } else {
            EXPECT_NE(failure.find("was saved, but the index could not follow it"),
                      std::string::npos)
                << failure;
            EXPECT_THROW(t.appendBlank(), Error);
        }
        t.close();
        std::filesystem::remove(path);
        std::filesystem::remove(cdx);
    }
}

TEST_F(TableIndexTest, TwoProcessesAppendAndBothSeeOneOrder) {
    const Layout& tests = layouts()[1];
    auto path = make(tests);
    {
        Table t(path);
        TableIndex::create(t, tests.tags);
    }
    // Each writer opens its own shared handle and appends 200 rows: IDs are its prefix plus 0 to
    // 16, and dates fall among 23 days, so keys repeat across both writers.
    auto appendSome = [&](const char* prefix) {
        Table t(path);
        auto index = t.structuralIndex();
        for (int i = 0; i < 200; ++i) {
            t.appendBlank();
            t.setText(0, prefix + std::to_string(i % 17));
            t.setDate(1, 2459000 + i % 23);
            t.post();
        }
    };
    // The child writes B rows while the parent writes A rows at the same time. _exit keeps the
    // child from running the parent's teardown.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            appendSome("B");
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    appendSome("A");
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Table t(path);
    auto index = t.structuralIndex();
    // 200 rows from each process, and every tag must hold both writers' entries in one consistent
    // order.
    EXPECT_EQ(t.recordCount(), 400u);
    expectTagsMatchRecords(t, *index);
}

// ------------------------------------------------------------------------------------------
// Tables and indexes written by other programs

std::vector<std::filesystem::path> fixtureTables() {
    // Collects every .dbf or .DBF under the fixtures' xbase directory, sorted so runs visit them
    // in the same order.
    std::vector<std::filesystem::path> out;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(testsupport::fixturesDir() / "xbase")) {
        std::string ext = e.path().extension().string();
        if (ext == ".dbf" || ext == ".DBF")
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TableIndexFixtures, EveryStructuralIndexChecksAndSeeksFindWhatAScanFinds) {
    ZENTORA_REQUIRE_FIXTURES();
    std::size_t indexes = 0;
    for (const auto& path : fixtureTables()) {
        SCOPED_TRACE(path.string());
        Table t(path, {.readOnly = true});
        auto index = t.structuralIndex();
        // Tables without a structural index are skipped. The number that have one is checked at
        // the end.
        if (!index)
            continue;
        ++indexes;
        EXPECT_TRUE(index->damage().empty()) << index->damage();
        EXPECT_EQ(index->checkTrees(), std::vector<std::string>{});
        auto report = index->check();
        EXPECT_EQ(report.problems, std::vector<std::string>{});
        // The only note allowed is the one about the unsupported PINYIN collation.
        for (const std::string& note : report.notes)
            EXPECT_NE(note.find("PINYIN collation is not supported"), std::string::npos) << note;
        for (std::size_t p = 0; p < index->tagCount(); ++p) {
            CdxTag& tag = index->tag(p);
            SCOPED_TRACE(tag.name());
            if (!tag.seekable())
                continue;
            // adoptLayout makes the key maker build keys the way this tag stores them, so scanned
            // keys match its entries.
            KeyMaker maker(t.fields(), tag.expression(), tag.forExpression());
            maker.adoptLayout(tag);
            index->setActiveTag(std::nullopt);
            std::map<std::string, std::uint32_t> firstByKey;
            std::vector<std::string> keys;
            for (t.goTop(); !t.eof(); t.skip()) {
                std::string key = maker.key(t);
                // emplace keeps the first record number seen for a key, and the scan runs in
                // record order. So each seek must land on the lowest-numbered scanned record with
                // that key.
                firstByKey.emplace(key, t.recordNumber());
                keys.push_back(key);
            }
            index->setActiveTag(p);
            for (const auto& [key, recno] : firstByKey) {
                ASSERT_TRUE(t.seek(key));
                EXPECT_EQ(t.recordNumber(), recno);
            }
        }
    }
    // Nine of the fixture tables are expected to have a structural index.
    EXPECT_EQ(indexes, 9u);
}

} // namespace
