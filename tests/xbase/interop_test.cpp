/*
 * Checks that tables move both ways between Table and the interop.py script. One test writes kRows
 * with Table's setters and runs the script in check mode on the file. The other has the script
 * write the same rows and reads them back here field by field. Both directions share kRows, so the
 * rows must stay in step with the script. The suite runs once per Format, and a test is skipped
 * when the interpreter is absent.
 */
#include "tests/support/test_support.h"
#include "xbase/table.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using xbase::FieldDef;
using xbase::Table;

// The rows interop.py knows too: NAME (cp1252 bytes), AGE, BIRTH, OK, NOTES, deleted.
struct Row {
    // Raw single-byte cp1252 text, so "\xe9" is one byte.
    const char* name;
    const char* age; // "" = blank
    const char* birth;
    int ok; // -1 = blank
    std::string notes;
    bool deleted;
    // Built with an explicit length so embedded zero bytes are kept; a plain char pointer would
    // stop at the first zero.
    std::string picture;
};

// Three rows: one full, one all blank, and one deleted with a 300-byte memo and an all-zero binary
// memo.
const Row kRows[] = {
    {"Jos\xe9", "25.5", "19700131", 1, "memo \xe9\nline2", false, std::string("\x89PNG\0\x01", 6)},
    {"Bob", "", "", -1, "", false, ""},
    {"Del", "1", "", 0, std::string(300, 'x'), true, std::string(100, '\0')},
};

const char* const kPython = "/usr/bin/python3";

// Returns std::system's status; the tests require 0 from the script.
int runInterop(const std::string& args) {
    const std::string script = std::string(ZENTORA_SOURCE_DIR) + "/tests/xbase/interop.py";
    return std::system((std::string(kPython) + " " + script + " " + args).c_str());
}

// Single quotes keep paths with spaces as one shell argument.
std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

struct Format {
    bool vfp;
    bool picture; // a binary memo field (FoxPro 2.x B)
};

class InteropTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kPython))
            GTEST_SKIP() << "Debian's python3 is not installed";
    }
    // A fresh temporary directory per test, so both tests may write there without clashing.
    testsupport::TempDir dir;
};

TEST_P(InteropTest, TablesWeWriteReadTheSameInDbfreadAndDbf) {
    const bool vfp = GetParam().vfp;
    const bool picture = GetParam().picture;
    const auto path = dir / "ours.dbf";
    std::vector<FieldDef> fields = {{"NAME", 'C', 25, 0},
                                    {"AGE", 'N', 5, 1},
                                    {"BIRTH", 'D', 8, 0},
                                    {"OK", 'L', 1, 0},
                                    {"NOTES", 'M', 10, 0}};
    // PIC sits at index 5 only when picture is set, so setMemo(5) below needs the same guard.
    if (picture)
        fields.push_back({"PIC", 'B', 10, 0});
    xbase::createTable(path, fields, {.visualFoxPro = vfp});
    {
        // Scoped so the table is closed before the script reads the file.
        Table t(path);
        for (const auto& r : kRows) {
            // Fields whose setter is skipped stay blank from appendBlank, as for Bob's AGE, BIRTH
            // and OK.
            t.appendBlank();
            t.setText(0, r.name);
            if (*r.age)
                t.setNumber(1, std::stod(r.age));
            if (*r.birth)
                t.setDate(2, xbase::julianFromDtos(r.birth));
            if (r.ok >= 0)
                t.setLogical(3, r.ok == 1);
            t.setMemo(4, r.notes);
            if (picture)
                t.setMemo(5, r.picture);
            t.post();
            // Called after post, so it flags the record just written.
            if (r.deleted)
                t.deleteRecord();
        }
    }
    EXPECT_EQ(runInterop("check " + quoted(path) + (picture ? " --binary-memo" : "")), 0);
}

TEST_P(InteropTest, TablesDbfWritesReadTheSameHere) {
    const auto path = dir / "theirs.dbf";
    // ASSERT so a failed write stops before the file is opened.
    ASSERT_EQ(runInterop("write " + quoted(path) + (GetParam().vfp ? " --vfp" : "")), 0);
    Table t(path, {.readOnly = true});
    ASSERT_EQ(t.recordCount(), 3u);
    std::size_t k = 0;
    for (t.goTop(); !t.eof(); t.skip(), ++k) {
        const Row& r = kRows[k];
        SCOPED_TRACE(r.name);
        // Character fields read back padded to width 25, e.g. "Bob" followed by 22 spaces.
        EXPECT_EQ(t.text(0), (r.name + std::string(25, ' ')).substr(0, 25));
        EXPECT_EQ(t.isBlank(1), !*r.age);
        if (*r.age) {
            EXPECT_EQ(t.number(1), std::stod(r.age));
        }
        EXPECT_EQ(t.date(2), xbase::julianFromDtos(r.birth));
        EXPECT_EQ(t.isBlank(3), r.ok < 0);
        if (r.ok >= 0) {
            EXPECT_EQ(t.logical(3), r.ok == 1);
        }
        EXPECT_EQ(t.memo(4), r.notes);
        // The deleted third row is still visited, so its flag is checked.
        EXPECT_EQ(t.isDeleted(), r.deleted);
    }
}

// Three combinations: FoxPro 2 with and without a binary memo, and Visual FoxPro without one.
INSTANTIATE_TEST_SUITE_P(Formats, InteropTest,
                         ::testing::Values(Format{false, false}, Format{false, true},
                                           Format{true, false}),
                         [](const auto& info) {
                             // Yields the names FoxPro2, FoxPro2BinaryMemo and Vfp.
                             return std::string(info.param.vfp ? "Vfp" : "FoxPro2") +
                                    (info.param.picture ? "BinaryMemo" : "");
                         });

} // namespace
