#pragma once

#include <QGuiApplication>

#include <memory>

namespace zentoractl {

// The reports paint text, so they need a GUI application; without a display it runs offscreen.
class HeadlessApp {
public:
    HeadlessApp() {
        if (QGuiApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[11] = "zentoractl";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

} // namespace zentoractl
