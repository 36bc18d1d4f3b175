/*
 * These tests check the table layer against a temporary CLIENT.DBF, once per file format (the
 * FoxPro 2 layout and the Visual FoxPro layout). They cover field round trips, memo block reuse,
 * navigation with deleted records and filters, index notifications and exclusive appends. Much of
 * the suite exercises pack: it is made to fail or be killed at each successive write, and each
 * stopped state must still open as a whole table with matching memos. The last tests cover shared
 * reads, bad table definitions and numbers too wide for their field.
 */
#include "tests/support/test_support.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/table_index.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using xbase::FieldDef;
using xbase::Table;

// Reads the whole file as raw bytes so tests can compare files byte for byte or index single
// header bytes.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Eight fields in fixed order, so tests use positions: 0 ID, 1 SURNAME, 2 DOB, 3 NBTEST, 4 AMOUNT,
// 5 OK, 6 NOTES memo, 7 PIC binary.
std::vector<FieldDef> clientFields() {
    return {{"ID", 'C', 8, 0},     {"SURNAME", 'C', 25, 0}, {"DOB", 'D', 8, 0},
            {"NBTEST", 'N', 5, 0}, {"AMOUNT", 'N', 10, 2},  {"OK", 'L', 1, 0},
            {"NOTES", 'M', 10, 0}, {"PIC", 'B', 10, 0}};
}

// The bool parameter picks the Visual FoxPro format when true; each test calls create() before
// opening the table.
class TableTest : public ::testing::TestWithParam<bool> {
protected:
    testsupport::TempDir dir;
    std::filesystem::path path = dir / "CLIENT.DBF";

    void create() {
        xbase::CreateOptions options;
        // In the Visual FoxPro case PIC becomes a 4-wide 'M' field flagged binary, replacing the
        // 'B' field of width 10.
        options.visualFoxPro = GetParam();
        auto fields = clientFields();
        if (options.visualFoxPro)
            fields[7] = {"PIC", 'M', 4, 0, xbase::kFieldBinary};
        xbase::createTable(path, fields, options);
    }

    // A read-only reader sees a whole table, old or packed, each row with its own memos.
    void expectEachRowHasItsOwnMemo(std::uint32_t rowsBeforePack, std::uint32_t rowsAfter = 0) {
        Table t(path, {.readOnly = true});
        const std::uint32_t rows = t.recordCount();
        // A pack of 40 rows with every third deleted leaves 27, so a caller passes both counts
        // when the table may be either.
        EXPECT_TRUE(rows == rowsBeforePack || rows == rowsAfter) << rows << " rows";
        for (t.goTop(); !t.eof(); t.skip()) {
            std::string id = t.text(0);
            // IDs are padded with spaces to the field width of 8, so they are trimmed before
            // building the expected memo text.
            id.erase(id.find_last_not_of(' ') + 1);
            ASSERT_EQ(t.memo(6), "notes of " + id) << "record " << t.recordNumber();
        }
    }

    // Fills every field and posts, then deletes only after the post, so the record is written
    // first and flagged afterwards.
    void appendClient(Table& t, const std::string& id, const std::string& surname,
                      bool deleted = false) {
        t.appendBlank();
        t.setText(0, id);
        t.setText(1, surname);
        t.setDate(2, xbase::julianFromDtos("19700131"));
        t.setNumber(3, 4);
        t.setNumber(4, -12.5);
        t.setLogical(5, true);
        t.setMemo(6, "notes of " + id);
        // Six bytes with an embedded NUL, built with an explicit length so the string is not cut
        // short at the NUL.
        t.setMemo(7, std::string("\x89PNG\0\x01", 6));
        t.post();
        if (deleted)
            t.deleteRecord();
    }
};

TEST_P(TableTest, WritesAndReadsEveryFieldTypeBack) {
    create();
    {
        Table t(path);
        appendClient(t, "A1", "Smith");
        t.appendBlank();
        t.post();
    }
    Table t(path, {.readOnly = true});
    // The header version byte must match the format chosen by the parameter.
    EXPECT_EQ(t.header().version, GetParam() ? 0x30 : 0xF5);
    ASSERT_EQ(t.recordCount(), 2u);
    t.goTop();
    EXPECT_EQ(t.text(0), "A1      ");
    // Fields can also be read by name, here in lower case, and character values come back padded
    // to width 25.
    EXPECT_EQ(t.value("surname").text, "Smith" + std::string(20, ' '));
    EXPECT_EQ(xbase::dtosFromJulian(t.date(2)), "19700131");
    EXPECT_EQ(t.number(3), 4);
    EXPECT_EQ(t.number(4), -12.5);
    EXPECT_TRUE(t.logical(5));
    EXPECT_EQ(t.memo(6), "notes of A1");
    EXPECT_EQ(t.memo(7), std::string("\x89PNG\0\x01", 6));
    t.skip();
    EXPECT_EQ(t.recordNumber(), 2u);
    // A blank appended record reads as blank in the date, number, logical and memo fields, and its
    // memo reads as empty.
    for (std::size_t i : {2, 3, 5, 6, 7})
        EXPECT_TRUE(t.isBlank(i)) << i;
    EXPECT_EQ(t.memo(6), "");
    t.skip();
    EXPECT_TRUE(t.eof());
}

TEST_P(TableTest, LongerMemoGetsNewBlocksAndOldContentStaysIntact) {
    create();
    Table t(path);
    appendClient(t, "A1", "Smith");
    appendClient(t, "A2", "Jones");
    t.go(1);
    const std::string before = readFile(t.memoPath());
    t.edit();
    t.setMemo(6, std::string(500, 'x'));
    t.post();
    const std::string after = readFile(t.memoPath());
    // Everything that was in the memo file is still there, byte for byte.
    EXPECT_EQ(after.substr(8, before.size() - 8), before.substr(8));
    EXPECT_EQ(t.memo(6), std::string(500, 'x'));
    t.go(2);
    EXPECT_EQ(t.memo(6), "notes of A2");
    t.go(1);
    t.edit();
    // Setting an empty memo makes the field blank again rather than pointing at an empty block.
    t.setMemo(6, "");
    t.post();
    EXPECT_TRUE(t.isBlank(6));
}

TEST_P(TableTest, NavigationHonoursDeletedSwitchAndFilter) {
    create();
    Table t(path);
    appendClient(t, "A1", "Smith");
    appendClient(t, "A2", "Jones", true);
    appendClient(t, "A3", "Smith");
    appendClient(t, "A4", "Brown", true);

    auto walk = [&t] {
        std::vector<std::uint32_t> seen;
        for (t.goTop(); !t.eof(); t.skip())
            seen.push_back(t.recordNumber());
        return seen;
    };
    // With deleted records shown, the walk visits all four records; hiding them leaves records 1
    // and 3.
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    t.setShowDeleted(false);
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{1, 3}));
    t.goBottom();
    EXPECT_EQ(t.recordNumber(), 3u);
    // Skipping back from the first visible record sets bof and leaves the position on record 1.
    t.skip(-1);
    EXPECT_EQ(t.recordNumber(), 1u);
    t.skip(-1);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recordNumber(), 1u);
    t.setShowDeleted(true);
    t.setFilter("surname = Jones", [](const xbase::RecordSource& r) {
        return r.fieldValue(1).text.rfind("Jones", 0) == 0;
    });
    EXPECT_EQ(walk(), (std::vector<std::uint32_t>{2}));
    // A filter that matches nothing makes goTop land at both eof and bof.
    t.setFilter("none", [](const xbase::RecordSource&) { return false; });
    t.goTop();
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    t.clearFilter();
    t.go(4);
    EXPECT_TRUE(t.isDeleted());
    t.recall();
    EXPECT_FALSE(t.isDeleted());
    // Only four records exist, so going to record 5 throws.
    EXPECT_THROW(t.go(5), xbase::Error);
}

TEST_P(TableTest, CancelDropsTheBufferAndPostNotifiesIndexes) {
    struct Recorder : xbase::IndexMaintainer {
        std::vector<std::string> events;
        void recordAppended(std::uint32_t r, std::string_view rec) override {
            // substr(1, 2) skips the leading deletion flag byte and keeps the first two bytes of
            // ID.
            events.push_back("append " + std::to_string(r) + " " + std::string(rec.substr(1, 2)));
        }
        void recordChanged(std::uint32_t r, std::string_view b, std::string_view a) override {
            // Reports the first byte of the record before and after the change, which is the
            // deletion flag.
            events.push_back("change " + std::to_string(r) + " " + b[0] + a[0]);
        }
        void rebuild() override { events.push_back("rebuild"); }
    };
    create();
    Table t(path, {.exclusive = true});
    auto rec = std::make_shared<Recorder>();
    t.attachIndex(rec);
    appendClient(t, "A1", "Smith", true);
    t.edit();
    t.setText(1, "Changed");
    t.cancel();
    EXPECT_EQ(t.text(1).substr(0, 5), "Smith");
    t.pack();
    // An exclusive append reaches indexes once, with the posted content.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"append 1 A1", "change 1  *", "rebuild"}));
    EXPECT_EQ(t.recordCount(), 0u);
}

TEST_P(TableTest, ExclusiveAppendsAreInTheFileAfterFlushAndClose) {
    create();
    {
        Table t(path, {.exclusive = true});
        appendClient(t, "A1", "Smith");
        t.appendBlank();
        t.setText(0, "A2");
        t.cancel(); // the blank record stays
        appendClient(t, "A3", "Jones");
        t.flush();
        // Byte 4 is the low byte of the header's record count, 3 after A1, the kept blank and A3;
        // flush must have written it.
        EXPECT_EQ(readFile(path)[4], 3);
        t.appendBlank(); // posted by close
        t.setText(0, "A4");
    }
    Table t(path);
    ASSERT_EQ(t.recordCount(), 4u);
    t.go(2);
    EXPECT_EQ(t.text(0), "        ");
    t.go(4);
    EXPECT_EQ(t.text(0), "A4      ");
    // The table still ends with the 0x1A end-of-file byte after the appends.
    EXPECT_EQ(readFile(path).back(), '\x1a');
}

TEST_P(TableTest, PackKeepsOrderContentAndMemosOfLiveRecords) {
    create();
    {
        Table t(path);
        for (int i = 1; i <= 6; ++i)
            appendClient(t, "A" + std::to_string(i), "Name" + std::to_string(i), i % 2 == 0);
    }
    const auto memoSize = std::filesystem::file_size(dir / "CLIENT.FPT");
    Table t(path, {.exclusive = true});
    t.pack();
    EXPECT_EQ(t.recordCount(), 3u);
    std::vector<std::string> ids, memos;
    for (t.goTop(); !t.eof(); t.skip()) {
        ids.push_back(t.text(0).substr(0, 2));
        memos.push_back(t.memo(6));
        EXPECT_EQ(t.memo(7), std::string("\x89PNG\0\x01", 6));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"A1", "A3", "A5"}));
    EXPECT_EQ(memos[2], "notes of A5");
    // Memos of deleted rows are dropped, so the memo file must shrink.
    EXPECT_LT(std::filesystem::file_size(dir / "CLIENT.FPT"), memoSize);
    EXPECT_FALSE(std::filesystem::exists(dir / "CLIENT.DBF.packnew"));
}

TEST_P(TableTest, PackInterruptedAtAnyStepLeavesTheOriginalIntact) {
    create();
    {
        Table t(path);
        for (int i = 1; i <= 40; ++i)
            appendClient(t, "A" + std::to_string(i), "Name", i % 3 == 0);
    }
    const std::string dbf = readFile(path);
    const std::string fpt = readFile(dir / "CLIENT.FPT");
    int step = 1;
    for (;; ++step) {
        Table t(path, {.exclusive = true});
        // Makes the step-th write fail; step grows until pack runs without a failure, so every
        // write pack does is tried once.
        xbase::os::failNthWriteForTesting(step);
        bool failed = false;
        try {
            t.pack();
        } catch (const xbase::Error&) {
            failed = true;
        }
        xbase::os::failNthWriteForTesting(0);
        if (!failed)
            break;
        // After a failed pack the open table must still count all 40 records and the files on disk
        // must equal the saved bytes.
        EXPECT_EQ(t.recordCount(), 40u) << "step " << step;
        t.close();
        expectEachRowHasItsOwnMemo(40);
        ASSERT_EQ(readFile(path), dbf) << "step " << step;
        ASSERT_EQ(readFile(dir / "CLIENT.FPT"), fpt) << "step " << step;
        // No temporary pack files may be left behind after a failure.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().string().find("pack"), std::string::npos) << e.path();
    }
    // At least four failing steps must have been tried, so the loop did more than succeed at once.
    EXPECT_GT(step, 4);
    Table t(path);
    // 40 records with every third deleted (13 of them) leave 27 after the pack.
    EXPECT_EQ(t.recordCount(), 27u);
}

TEST_P(TableTest, PackKilledAtEachStepLeavesReadersAWholeTable) {
    create();
    {
        Table t(path);
        for (int i = 1; i <= 40; ++i)
            appendClient(t, "A" + std::to_string(i), "Name", i % 3 == 0);
        xbase::TableIndex::create(t, {{"ID", "ID"}});
    }
    const auto memo = dir / "CLIENT.FPT";
    const auto cdx = dir / "CLIENT.CDX";
    const std::string dbf = readFile(path);
    const std::string fpt = readFile(memo);
    const std::string index = readFile(cdx);
    int step = 1;
    for (;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        // The pack runs in a child that is killed at its step-th write, so no cleanup code runs;
        // the parent then checks the files the kill left behind.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 1;
            try {
                Table t(path, {.exclusive = true});
                xbase::os::killAtNthWriteForTesting(step);
                t.pack();
                status = 0;
            } catch (...) {
            }
            ::_exit(status);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal exit means the kill step was past the last write of the pack, which ends the
        // loop.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            break; // the pack ran to its end
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        // Readers first: a read-only open never pairs one pack's table with the other's memo.
        expectEachRowHasItsOwnMemo(40, 27);
        {
            Table t(path, {.readOnly = true});
            auto tags = t.structuralIndex();
            // Gone, or true to the table: a pack never leaves an index of the old records.
            if (tags) {
                EXPECT_EQ(tags->checkTrees(), std::vector<std::string>{});
                EXPECT_EQ(tags->check().problems, std::vector<std::string>{});
            }
        }
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().string().find(".pack"), std::string::npos) << e.path();
        // The saved table, memo and index bytes are restored so the next step starts from the same
        // unpacked files.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << dbf;
        std::ofstream(memo, std::ios::binary | std::ios::trunc) << fpt;
        std::ofstream(cdx, std::ios::binary | std::ios::trunc) << index;
    }
    // More than five kill points must have been tried before the pack ran through.
    EXPECT_GT(step, 5);
    expectEachRowHasItsOwnMemo(27);
}

TEST_P(TableTest, OpeningFinishesAPackStoppedBetweenItsRenames) {
    create();
    {
        Table t(path);
        appendClient(t, "A1", "Smith");
        appendClient(t, "A2", "Jones", true);
    }
    const auto memo = dir / "CLIENT.FPT";
    const auto old = dir / "CLIENT.FPT.packold";
    const auto newTable = dir / "CLIENT.DBF.packnew";
    const std::string dbf = readFile(path);
    const std::string fpt = readFile(memo);
    auto write = [](const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    };
    const xbase::OpenOptions readOnly{.readOnly = true};
    // Stopped after the old memo moved aside; then after the new memo took its place. Both
    // are finished by whoever opens next, a reader too.
    for (const auto& options : {xbase::OpenOptions{}, readOnly}) {
        // Moving the memo to .packold imitates a pack stopped after the old memo was set aside;
        // the next open must move it back.
        std::filesystem::rename(memo, old);
        EXPECT_EQ(Table(path, options).memo(6), "notes of A1");
        // Imitates a stop after a new memo took the old one's place, with both .packnew files
        // still present; the open must restore the old memo and delete the new files.
        std::filesystem::rename(memo, old);
        write(memo, "new memo file");
        write(newTable, "new table");
        write(dir / "CLIENT.FPT.packnew", "new memo");
        EXPECT_EQ(Table(path, options).memo(6), "notes of A1");
        EXPECT_EQ(readFile(memo), fpt);
        EXPECT_FALSE(std::filesystem::exists(newTable));
        EXPECT_FALSE(std::filesystem::exists(dir / "CLIENT.FPT.packnew"));
        // Stopped after both renames: only the old memo is left over.
        write(old, "old memo file");
        EXPECT_EQ(Table(path, options).memo(6), "notes of A1");
        EXPECT_FALSE(std::filesystem::exists(old));
        EXPECT_EQ(readFile(path), dbf);
        // Stopped before any rename: the new files are only left over.
        write(newTable, "new table");
        write(dir / "CLIENT.FPT.packnew", "new memo");
        EXPECT_EQ(Table(path, options).memo(6), "notes of A1");
        EXPECT_FALSE(std::filesystem::exists(newTable));
        EXPECT_FALSE(std::filesystem::exists(dir / "CLIENT.FPT.packnew"));
    }
    // A reader that cannot put the old memo back refuses rather than mix the pair.
    std::filesystem::rename(memo, old);
    write(memo, "new memo file");
    write(newTable, "new table");
    // Failing the first write keeps the reader from restoring the old memo, so the open must throw
    // instead of pairing the table with the wrong memo.
    xbase::os::failNthWriteForTesting(1);
    try {
        Table t(path, readOnly);
        ADD_FAILURE() << "opened with the new memo file";
    } catch (const xbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("a pack of this table was interrupted"),
                  std::string::npos)
            << e.what();
    }
    xbase::os::failNthWriteForTesting(0);
    EXPECT_EQ(Table(path, readOnly).memo(6), "notes of A1");
}

TEST_P(TableTest, MemoNextFreePointerIsNeverFollowedPastTheFileEnd) {
    struct Case {
        const char* what;
        std::uint32_t pointer; // big-endian in the memo header
    };
    // The second case's pointer is computed below from the memo size; the test treats the pointer
    // as a count of 64-byte blocks.
    const Case cases[] = {{"far beyond the end", 0x7FFFFFFFu},
                          {"a little beyond the end", 0},
                          {"behind the end", 1},
                          {"zero", 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove(path);
        std::filesystem::remove(dir / "CLIENT.FPT");
        create();
        {
            Table t(path);
            appendClient(t, "A1", "Smith");
        }
        const auto memo = dir / "CLIENT.FPT";
        const auto size = std::filesystem::file_size(memo);
        std::uint32_t pointer = k.pointer;
        // Three blocks past the current end, e.g. a 512-byte memo gives 512/64 + 3 = 11.
        if (std::string(k.what) == "a little beyond the end")
            pointer = static_cast<std::uint32_t>(size / 64 + 3);
        {
            // Overwrites the first four bytes of the memo header with the pointer in big-endian
            // order.
            std::fstream f(memo, std::ios::in | std::ios::out | std::ios::binary);
            const char be[4] = {char(pointer >> 24), char(pointer >> 16), char(pointer >> 8),
                                char(pointer)};
            f.write(be, 4);
        }
        {
            Table t(path);
            appendClient(t, "A2", "Jones");
            t.go(1);
            EXPECT_EQ(t.memo(6), "notes of A1");
            t.go(2);
            EXPECT_EQ(t.memo(6), "notes of A2");
        }
        // The new memos went to the real end, and the header says so again.
        const std::string bytes = readFile(memo);
        // Two appended memos must add less than four blocks, so none was placed at a bogus far
        // pointer.
        EXPECT_LT(bytes.size(), size + 4 * 64);
        const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::uint64_t next = std::uint64_t(h[0]) << 24 | h[1] << 16 | h[2] << 8 | h[3];
        // The next-free pointer counted in 64-byte blocks must equal the file size again.
        EXPECT_EQ(next * 64, bytes.size());
    }
}

// Runs every parameterized test twice, named FoxPro2 for false and Vfp for true.
INSTANTIATE_TEST_SUITE_P(Formats, TableTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Vfp" : "FoxPro2"; });

// Scans read records in place from a view of the file: what another open of the table
// writes and appends shows at once, and the record being changed is the one on disk.
TEST_P(TableTest, ScanSeesWhatAnotherOpenWritesAndAppends) {
    create();
    Table writer(path);
    for (int i = 0; i < 50; ++i)
        appendClient(writer, "A" + std::to_string(i), "Smith");
    // A second, non-exclusive open of the same file, used to check that it sees the writer's
    // changes.
    Table reader(path);
    reader.goTop();
    EXPECT_EQ(reader.text(0), "A0      ");
    writer.go(2);
    writer.edit();
    writer.setText(1, "Changed");
    writer.post();
    reader.skip();
    // The reader's next record shows the writer's posted change without reopening.
    EXPECT_EQ(reader.text(1), "Changed" + std::string(18, ' '));
    // The reader edits the record it stands on; the writer then appends past the old end.
    reader.edit();
    reader.setText(0, "B1");
    // The edit buffer starts from the record as it is on disk, so it already holds the writer's
    // SURNAME.
    EXPECT_EQ(reader.text(1), "Changed" + std::string(18, ' '));
    reader.post();
    // Appends go far past the record count the reader had seen, and its scan must still reach all
    // 3000.
    for (int i = 50; i < 3000; ++i)
        appendClient(writer, "A" + std::to_string(i), "Jones");
    int seen = 0;
    std::string last;
    for (reader.goTop(); !reader.eof(); reader.skip()) {
        ++seen;
        last = reader.text(0);
    }
    EXPECT_EQ(seen, 3000);
    EXPECT_EQ(last, "A2999   ");
    writer.go(2);
    // The writer reads back the reader's posted ID along with its own SURNAME change.
    EXPECT_EQ(writer.text(0), "B1      ");
    EXPECT_EQ(writer.text(1), "Changed" + std::string(18, ' '));
}

TEST(TableCreate, RejectsBadDefinitionsAndExistingFiles) {
    testsupport::TempDir dir;
    // Each definition breaks one rule: no fields, a name starting with a digit, a name too long,
    // names that differ only by case, an unknown type, a numeric too wide, and 'I' without the
    // Visual FoxPro option.
    const std::vector<std::vector<FieldDef>> bad = {
        {},
        {{"1ABC", 'C', 5, 0}},
        {{"NAMETOOLONG1", 'C', 5, 0}},
        {{"A", 'C', 5, 0}, {"a", 'C', 5, 0}},
        {{"A", 'X', 5, 0}},
        {{"A", 'N', 30, 0}},
        {{"A", 'I', 4, 0}}, // Visual FoxPro only
    };
    for (const auto& fields : bad)
        EXPECT_THROW(xbase::createTable(dir / "T.DBF", fields), xbase::Error);
    // A rejected definition must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "T.DBF"));
    xbase::createTable(dir / "T.DBF", {{"A", 'C', 5, 0}});
    // Creating over an existing table throws.
    EXPECT_THROW(xbase::createTable(dir / "T.DBF", {{"A", 'C', 5, 0}}), xbase::Error);
}

TEST(TableCreate, NumberTooWideForItsFieldIsRefused) {
    testsupport::TempDir dir;
    xbase::createTable(dir / "T.DBF", {{"N", 'N', 3, 0}});
    Table t(dir / "T.DBF");
    t.appendBlank();
    // A 3-wide numeric holds 999, but 1000 needs four digits and is refused.
    EXPECT_NO_THROW(t.setNumber(0, 999));
    EXPECT_THROW(t.setNumber(0, 1000), xbase::Error);
    t.post();
}

} // namespace
