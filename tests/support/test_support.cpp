/*
 * Gives tests the fixture folder, a private scratch folder, and raw reads and writes of index
 * bytes, so a test can damage pages that the index classes must then report.
 */
#include "tests/support/test_support.h"

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>

namespace testsupport {

std::filesystem::path fixturesDir() {
    std::filesystem::path dir(ZENTORA_FIXTURES_DIR);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return {};
    return std::filesystem::canonical(dir, ec);
}

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // create_directory returns false when the name is taken, so the loop draws another name.
        // The static counter keeps names apart within one process, and the random number keeps
        // them apart across processes.
        path_ = base / ("zentora-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint32_t> cdxFirstTagLeaves(const std::filesystem::path& cdx,
                                             std::size_t keyLength) {
    std::ifstream in(cdx, std::ios::binary);
    // Child pointers are read big-endian and the other offsets little-endian, so each read names
    // its byte order.
    auto read32 = [&](std::uint64_t at, bool bigEndian) {
        unsigned char b[4] = {};
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(b), 4);
        if (bigEndian)
            return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                   std::uint32_t(b[2]) << 8 | b[3];
        return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 |
               b[0];
    };
    // The first tag's header follows the file header and the tag list's root leaf.
    std::uint32_t node = read32(1024 + 512, false);
    // Descends from the root through first children until it reaches a node whose type byte has
    // bit 2 set. The 32-level limit bounds the descent on a damaged file.
    for (int depth = 0; depth < 32; ++depth) {
        in.seekg(node);
        if (in.get() & 2)
            break;
        node = read32(node + 12 + keyLength + 4, true); // first child, after key and recno
    }
    std::vector<std::uint32_t> chain;
    // Follows right pointers at +8 until the 0xFFFFFFFF end mark. The 100000 cap stops the walk on
    // a chain that loops back on itself.
    for (; node != 0xFFFFFFFFu && chain.size() < 100000; node = read32(node + 8, false))
        chain.push_back(node);
    return chain;
}

void patchLe32(const std::filesystem::path& file, std::uint64_t offset, std::uint32_t value) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes, 4);
}

} // namespace testsupport
