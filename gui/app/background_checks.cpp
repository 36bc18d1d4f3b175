/*
 * Finds index damage and missing threshold shift results on a worker thread, then reports them on
 * the object's own thread. start() runs walk() on a low-priority QThread. walk() fills damage_,
 * coverage_ and coverageError_. The thread's finished signal is queued to report(), which logs and
 * warns, evaluates missing shifts with a progress dialog and emits done(). cancelled_ is the only
 * flag both threads use while the walk runs: the destructor sets it, and the walk checks it
 * between steps.
 */
#include "gui/app/background_checks.h"

#include "core/app/clock.h"
#include "core/app/session_log.h"
#include "core/data/data_folder.h"

#include <QMainWindow>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>

namespace zentora::gui {

namespace {

// Thrown from the coverage progress callback to abandon CheckShiftCoverage part-way; walk()
// catches it and drops it.
struct Cancelled {};

} // namespace

BackgroundChecks::BackgroundChecks(const QString& folder, Prompter& prompter, QWidget* window)
    : folder_(folder), prompter_(prompter), window_(window) {}

BackgroundChecks::~BackgroundChecks() {
    // Set before waiting so the walk's callbacks stop at their next check and the wait ends soon.
    cancelled_ = true;
    if (thread_)
        thread_->wait();
}

bool BackgroundChecks::running() const {
    // False before the first start() and after the walk has finished.
    return thread_ && thread_->isRunning();
}

void BackgroundChecks::start() {
    // A start() while a walk runs is ignored; a later one replaces the finished thread object.
    if (running())
        return;
    thread_.reset(QThread::create([this] { walk(); }));
    // Queued, so report() runs on this object's thread once the walk thread ends, not on the walk
    // thread.
    connect(thread_.get(), &QThread::finished, this, &BackgroundChecks::report,
            Qt::QueuedConnection);
    thread_->start(QThread::LowPriority);
}

// On the walk's thread: its own cursors only.
void BackgroundChecks::walk() {
    // Cleared first so nothing from an earlier run is left over.
    damage_.clear();
    coverage_ = {};
    coverageError_.clear();
    damage_ = DamagedIndexTrees(folder_, [this] { return cancelled_.load(); });
    // A cancel during the tree walk skips the coverage check.
    if (cancelled_)
        return;
    try {
        // The progress counts are ignored: the callback serves only as a point to cancel.
        coverage_ = CheckShiftCoverage(folder_, [this](qint64, qint64) {
            if (cancelled_)
                throw Cancelled{};
        });
    } catch (const Cancelled&) {
    } catch (const DataError& e) {
        // coverage_ keeps its reset value, so no evaluation follows; the message is only logged.
        coverageError_ = e.message();
    }
}

void BackgroundChecks::report() {
    // After a cancel nothing is reported and done() is not emitted.
    if (cancelled_)
        return;
    if (!damage_.isEmpty()) {
        for (const QString& line : damage_)
            WriteSessionLog(QStringLiteral("Index damaged: ") + line);
        prompter_.warn(QStringLiteral("An index file is damaged:\n") + damage_.join(u'\n') +
                       QStringLiteral("\n\nRebuild the indexes (Utility, Reindex Files) when all "
                                      "workstations have left the program."));
    }
    if (!coverageError_.isEmpty())
        WriteSessionLog(QStringLiteral("Threshold shift results not checked: ") + coverageError_);
    // Evaluation runs on this thread and blocks it until done.
    if (coverage_.testsLacking > 0)
        evaluateMissingShifts();
    emit done();
}

void BackgroundChecks::evaluateMissingShifts() {
    const QString found = ShiftCoverageText(coverage_);
    WriteSessionLog(found);
    QProgressDialog progress(QStringLiteral("Evaluating threshold shifts..."), QString(), 0, 100,
                             window_);
    progress.setWindowTitle(QStringLiteral("Threshold Shifts"));
    // The empty cancel text gives no cancel button, and an evaluation under 500 ms shows no
    // dialog. For example, done 30 of total 120 gives 3000 / 120 = 25 percent, while a total of 0
    // gives 0.
    progress.setMinimumDuration(500);
    QString outcome;
    try {
        EvaluateMissingShifts(folder_, today(), [&progress](qint64 done, qint64 total) {
            progress.setValue(total > 0 ? int(done * 100 / total) : 0);
        });
        outcome = found + QStringLiteral(" They have been evaluated.");
    } catch (const DataError& e) {
        outcome = found + QStringLiteral(" They could not be evaluated now:\n") + e.message();
        // Only a failure is shown as a warning; either outcome goes to the status bar when the
        // window is a main window.
        prompter_.warn(outcome);
    }
    progress.reset();
    if (auto* main = qobject_cast<QMainWindow*>(window_.data()))
        main->statusBar()->showMessage(outcome);
}

} // namespace zentora::gui
