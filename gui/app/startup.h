#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"

#include <QString>

#include <memory>

namespace zentora {
class TDM;
}

namespace zentora::gui {

class BackgroundChecks;
class TFrmMain;
class TFrmSplash;
class SingleInstanceGuard;

// The program's start, step by step: splash, settings files, session log, loss tables, tables
// of a fresh folder, data module, single-instance guard, missing indexes, tables, entry
// password, main window.
class ZentoraStartup {
public:
    ZentoraStartup(Settings& settings, Prompter& prompter);
    ~ZentoraStartup();

    // False when the program has to end: a step failed (its message has been shown) or another
    // copy runs (and has been brought forward).
    bool start(const QString& dataFolder);
    int exitCode() const { return exitCode_; }
    bool anotherCopyRunning() const { return anotherCopy_; }

    TFrmMain* mainWindow() const { return main_.get(); }
    TDM* dataModule() const { return dm_.get(); }
    // The index tree walk and the shift results check, started a moment after the window
    // shows.
    BackgroundChecks* backgroundChecks() const { return checks_.get(); }

private:
    bool fail(const QString& message);

    Settings& settings_;
    Prompter& prompter_;
    std::unique_ptr<TFrmSplash> splash_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<SingleInstanceGuard> guard_;
    std::unique_ptr<TFrmMain> main_;
    std::unique_ptr<BackgroundChecks> checks_;
    int exitCode_ = 0;
    bool anotherCopy_ = false;
};

} // namespace zentora::gui
