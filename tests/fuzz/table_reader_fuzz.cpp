// Feeds arbitrary bytes to the table reader as a DBF file and, after a 0xFF 0xFE 0xFD split
// mark, a memo file; reads every field of every record. Only xbase::Error may come out.
#include "xbase/error.h"
#include "xbase/table.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Truncates any earlier content; the temporary stream closes at the end of the statement, so the
// file is complete before Table opens it.
void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One folder per process, named by pid, so parallel fuzz jobs never share F.DBF; it is created on
// the first call only.
std::filesystem::path workDir() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("zentora-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find("\xFF\xFE\xFD");
    const auto dbf = workDir() / "F.DBF";
    const auto fpt = workDir() / "F.FPT";
    writeFile(dbf, input.substr(0, split));
    // Without the mark, the whole input is the DBF, and a memo file left by an earlier input is
    // removed so it cannot be read with this one.
    if (split != std::string_view::npos)
        writeFile(fpt, input.substr(split + 3));
    else
        std::filesystem::remove(fpt);
    try {
        xbase::Table t(dbf, {.readOnly = true});
        std::size_t seen = 0;
        // The 10000 cap bounds the time spent when a header claims a huge record count.
        for (t.goTop(); !t.eof() && seen < 10000; t.skip(), ++seen) {
            for (std::size_t i = 0; i < t.fieldCount(); ++i) {
                try {
                    (void)t.fieldValue(i);
                    (void)t.isBlank(i);
                } catch (const xbase::Error&) {
                }
            }
        }
        // Walks back no more records than were visited going forward.
        for (t.goBottom(); !t.bof() && !t.eof() && seen > 0; t.skip(-1), --seen) {
        }
    } catch (const xbase::Error&) {
    }
    return 0;
}
