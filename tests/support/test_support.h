#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The shared fixture folder (real files written by other programs), or empty when absent.
std::filesystem::path fixturesDir();

// A fresh empty folder under the system temp folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Damaging index files on purpose. The leaves of a compound index's first tag in chain order
// (root's first child down to the leftmost leaf, then right pointers), and a little-endian
// 32-bit write at an offset, as a node's left (+4) and right (+8) pointers are stored.
std::vector<std::uint32_t> cdxFirstTagLeaves(const std::filesystem::path& cdx,
                                             std::size_t keyLength);
void patchLe32(const std::filesystem::path& file, std::uint64_t offset, std::uint32_t value);

} // namespace testsupport

// Skips the current GoogleTest test when the shared fixtures are not beside the clone.
#define ZENTORA_REQUIRE_FIXTURES()                                                                 \
    do {                                                                                           \
        if (testsupport::fixturesDir().empty())                                                    \
            GTEST_SKIP() << "shared fixtures folder not present";                                  \
    } while (0)
