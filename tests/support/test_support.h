#pragma once

#include <filesystem>
#include <string>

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

} // namespace testsupport

// Skips the current GoogleTest test when the shared fixtures are not beside the clone.
#define ZENTORA_REQUIRE_FIXTURES()                                                                 \
    do {                                                                                           \
        if (testsupport::fixturesDir().empty())                                                    \
            GTEST_SKIP() << "shared fixtures folder not present";                                  \
    } while (0)
