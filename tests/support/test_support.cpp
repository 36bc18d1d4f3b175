#include "tests/support/test_support.h"

#include <atomic>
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
        path_ = base / ("zentora-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace testsupport
