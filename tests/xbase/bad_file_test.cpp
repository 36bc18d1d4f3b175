/*
 * Damages a freshly written table in one way per case, then checks that opening it and reading the
 * memo throws xbase::Error naming both the fault and the file. It also checks that the table bytes
 * on disk stay exactly as the case left them. Each case creates a table with NAME C 5, NOTES M 10
 * and one record in its own temp folder, edits the raw bytes or removes the memo file, and writes
 * the bytes back.
 */
#include "tests/support/test_support.h"
#include "xbase/error.h"
#include "xbase/table.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct Damage {
    const char* name;
    std::function<void(std::string& dbf, const std::filesystem::path& dir)> apply;
    const char* message; // part of the error text
    bool onRead;         // the damage shows when the memo is read, not at open
    bool visualFoxPro = false;
};

void putLe32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

void putLe16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// The table below has two descriptors: the list ends at byte 96 and its end mark follows.
constexpr std::size_t kFieldListEnd = 32 + 2 * 32;

TEST(XbaseBadFiles, DamageIsReportedWithTheFileNameAndNothingIsWritten) {
    // Bytes 8–9 hold the header length and 10–11 the record length. A record takes 16 bytes: 1
    // delete flag, plus NAME's 5, plus NOTES' 10. A record length of 3 is too short and 17 leaves
    // a byte no field covers. In Visual FoxPro tables, descriptor byte 12 holds the field's place
    // in the record. NAME sits at 1 and NOTES at 1 + 5 = 6, which the two Visual FoxPro cases
    // move.
    const Damage damages[] = {
        {"truncated", [](std::string& b, auto&) { b.resize(20); }, "truncated header", false},
        {"header length past end", [](std::string& b, auto&) { b[8] = '\xff', b[9] = '\x7f'; },
         "inconsistent header", false},
        {"record count past end", [](std::string& b, auto&) { putLe32(b, 4, 1000); },
         "record count 1000 is past the end of the file", false},
        {"unknown field type", [](std::string& b, auto&) { b[32 + 11] = 'X'; },
         "unknown field type 0x58 'X'", false},
        {"unknown version", [](std::string& b, auto&) { b[0] = '\x99'; },
         "unknown version byte 0x99", false},
        {"fields longer than records", [](std::string& b, auto&) { b[10] = 3, b[11] = 0; },
         "inconsistent header", false},
        {"header length cut to the end of the field list",
         [](std::string& b, auto&) { putLe16(b, 8, kFieldListEnd); },
         "field list has no end mark before byte 96", false},
        {"end mark overwritten", [](std::string& b, auto&) { b[kFieldListEnd] = ' '; },
         "field list has no end mark", false},
        {"header length inside the last descriptor",
         [](std::string& b, auto&) { putLe16(b, 8, kFieldListEnd - 8); },
         "field list has no end mark", false},
        {"records longer than their fields", [](std::string& b, auto&) { b[10] = 17; },
         "fields take 16 bytes with the delete flag, records are 17", false},
        {"Visual FoxPro field overlapping the one before",
         [](std::string& b, auto&) { putLe32(b, 32 + 32 + 12, 3); },
         "field 2 (NOTES) starts at byte 3 of the record instead of 6", false, true},
        {"Visual FoxPro field past its place",
         [](std::string& b, auto&) { putLe32(b, 32 + 12, 2); },
         "field 1 (NAME) starts at byte 2 of the record instead of 1", false, true},
        {"missing memo file",
         [](std::string&, const std::filesystem::path& dir) {
             std::filesystem::remove(dir / "T.FPT");
         },
         "memo file T.FPT is missing", false},
        {"memo pointer past end",
         [](std::string& b, auto&) {
             // Records start at the header length. Skipping the delete flag and NAME's 5 bytes
             // reaches NOTES, whose 10-byte block number is overwritten with one far past the memo
             // file.
             const std::size_t rec = static_cast<unsigned char>(b[8]) | b[9] << 8;
             b.replace(rec + 1 + 5, 10, "     99999");
         },
         "memo block 99999 is past the end of the memo file", true},
    };
    // A fresh folder per case keeps one case's damage away from the next.
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        testsupport::TempDir dir;
        const auto path = dir / "T.DBF";
        xbase::CreateOptions options;
        options.visualFoxPro = d.visualFoxPro;
        xbase::createTable(path, {{"NAME", 'C', 5, 0}, {"NOTES", 'M', 10, 0}}, options);
        {
            // The block closes the table before its bytes are read back.
            xbase::Table t(path);
            t.appendBlank();
            t.setText(0, "abc");
            t.setMemo(1, "memo");
            t.post();
        }
        std::string bytes = readFile(path);
        d.apply(bytes, dir.path());
        writeFile(path, bytes);
        try {
            xbase::Table t(path);
            // Reading the first record's memo reaches damage that opening alone does not show,
            // such as the memo block past the end.
            t.goTop();
            t.memo(1);
            ADD_FAILURE() << "no error";
        } catch (const xbase::Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(d.message), std::string::npos) << what;
            // "T." matches both T.DBF and T.FPT, whichever file the error names.
            EXPECT_NE(what.find("T."), std::string::npos) << what;
        }
        // The file still holds the damaged bytes, so nothing was written while the open failed.
        EXPECT_EQ(readFile(path), bytes);
    }
}

} // namespace
