// A Qt event loop for GoogleTest binaries that use timers and socket notifiers but draw
// nothing: created after the test list is known, so listing needs no platform.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEventLoopEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "zentora-test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEventLoopEnvironment);

} // namespace
