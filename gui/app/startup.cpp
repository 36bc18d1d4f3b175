/*
 * Drives the program's start from one call to start, which runs each step in turn and stops at the
 * first failure through fail. The object owns the splash, data module, single-instance guard, main
 * window and background checks, and publishes the data module in the global DM while it lives.
 * Recovery and the settings files come before any table is touched, and the guard runs after the
 * data module and the first window registrations. The splash is closed before the entry password
 * is asked.
 */
#include "gui/app/startup.h"

#include "core/app/passwords.h"
#include "core/app/session_log.h"
#include "core/app/startup.h"
#include "core/audiometry/loss_tables.h"
#include "core/data/backup.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "core/richtext/session_spell_checker.h"
#include "gui/app/background_checks.h"
#include "gui/app/main_window.h"
#include "gui/app/preferences_window.h"
#include "gui/app/single_instance.h"
#include "gui/app/splash_window.h"
#include "gui/audiometry/shift_rules_window.h"
#include "gui/clients/client_browse_window.h"
#include "gui/clients/data_entry_window.h"
#include "gui/clients/lookup_window.h"
#include "gui/clients/switch_window.h"
#include "gui/clients/test_browse_window.h"
#include "gui/clients/untag_window.h"
#include "gui/data/backup_window.h"
#include "gui/data/form_helpers.h"
#include "gui/data/reindex_window.h"
#include "gui/reports/label_windows.h"
#include "gui/reports/list_windows.h"
#include "gui/transfer/transfer_windows.h"

#include <QApplication>
#include <QTimer>

namespace zentora::gui {

namespace {
constexpr int kBackgroundChecksDelayMs = 1000;
}

ZentoraStartup::ZentoraStartup(Settings& settings, Prompter& prompter)
    : settings_(settings), prompter_(prompter) {}

ZentoraStartup::~ZentoraStartup() {
    // Teardown runs opposite to creation: the checks and the main window, which was built on the
    // data module, go before it. DM is cleared only while it still points at this data module.
    checks_.reset();
    main_.reset();
    if (DM == dm_.get())
        DM = nullptr;
    dm_.reset();
    CloseSessionLog();
}

// An empty message shows nothing here. Every path through fail sets exit code 1, while finding
// another running copy leaves it at 0.
bool ZentoraStartup::fail(const QString& message) {
    splash_.reset();
    if (!message.isEmpty())
        prompter_.error(message);
    exitCode_ = 1;
    return false;
}

bool ZentoraStartup::start(const QString& dataFolder) {
    QApplication::setApplicationName(QStringLiteral("Zentora"));
    splash_ = std::make_unique<TFrmSplash>();
    splash_->show();
    QApplication::processEvents();

    {
        // What a crash cut off (a restore, an install of shift results) is put right before
        // anything reads a settings file or creates or opens a table.
        WaitCursor wait;
        bool blocked = false;
        // A blocking result ends the start with its text as the message. A non-empty result that
        // does not block is only shown as a warning, and the start goes on.
        const QString recovered = RecoverDataFolder(dataFolder, &blocked);
        if (blocked)
            return fail(recovered);
        if (!recovered.isEmpty())
            prompter_.warn(recovered);
        QString error;
        if (!PrepareSettings(settings_, dataFolder, &error))
            return fail(error);
    }
    setSessionSpellDictionary(settings_.SpellDictionary);
    splash_->showDataPath(settings_.DataFolder);
    QApplication::processEvents();
    if (settings_.SessionLog && !OpenSessionLog())
        return fail(QStringLiteral("\nSession Log Error.\n"));
    PrepareLossTables();

    {
        QString error;
        if (!EnsureDataTables(settings_.DataFolder, &error))
            return fail(error);
    }
    dm_ = std::make_unique<TDM>(settings_, prompter_);
    DM = dm_.get();
    RegisterDataEntryWindow(settings_, prompter_);
    RegisterListWindows(settings_, prompter_);
    RegisterClientBrowseWindow(settings_, prompter_);
    RegisterTestBrowseWindow(settings_, prompter_);
    RegisterLookupWindows(settings_, prompter_);
    RegisterSwitchWindow(settings_, prompter_);
    RegisterUntagWindows(settings_, prompter_);
    RegisterLabelWindows(settings_, prompter_);

    guard_ = std::make_unique<SingleInstanceGuard>(settings_.DataFolder);
    // The other copy has already been asked to come forward, so returning false with exit code 0
    // ends this one.
    if (!guard_->claim()) {
        anotherCopy_ = true;
        splash_.reset();
        return false;
    }

    RegisterTransferWindows();
    RegisterBackupWindows(settings_, prompter_);
    RegisterPreferencesWindow(settings_, prompter_);
    RegisterShiftRulesWindow(DM, settings_, prompter_);
    main_ = std::make_unique<TFrmMain>(settings_, *dm_, prompter_);
    QObject::connect(guard_.get(), &SingleInstanceGuard::activationRequested, main_.get(),
                     &TFrmMain::bringForward);
    {
        WaitCursor wait;
        CheckIndex(settings_, *dm_, prompter_, nullptr);
        if (!dm_->mOpenDbf())
            return fail(QString());
    }
    // The splash stays on top of other windows, so it is removed before the password prompt can
    // appear.
    splash_.reset();
    if (!CheckPassword(AccessLevel::Entry, settings_, prompter_))
        return fail(QString());
    main_->show();
    // The first screens paint before the walk competes with them for the disk.
    checks_ = std::make_unique<BackgroundChecks>(settings_.DataFolder, prompter_, main_.get());
    // The checks start one second after the main window is shown, from the event loop rather than
    // inside start.
    QTimer::singleShot(kBackgroundChecksDelayMs, checks_.get(), &BackgroundChecks::start);
    return true;
}

} // namespace zentora::gui
