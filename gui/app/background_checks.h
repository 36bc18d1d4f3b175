#pragma once

#include "core/app/prompter.h"
#include "core/audiometry/shift_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;
class QWidget;

namespace zentora::gui {

// What start-up leaves for later, so that it costs the same on any size of register: every
// index tree walked and the stored threshold shift results compared with the tests, on a
// thread of its own once the main window shows. Back on the window's thread damage is
// reported and missing shift results are evaluated, with progress.
class BackgroundChecks : public QObject {
    Q_OBJECT
public:
    BackgroundChecks(const QString& folder, Prompter& prompter, QWidget* window);
    // Stops the walk between steps and waits for it.
    ~BackgroundChecks() override;

    void start();
    bool running() const;

    // What the last run found (valid once done() was emitted).
    const QStringList& indexDamage() const { return damage_; }
    const ShiftCoverage& shiftCoverage() const { return coverage_; }

signals:
    void done();

private:
    void walk();
    void report();
    void evaluateMissingShifts();

    QString folder_;
    Prompter& prompter_;
    QPointer<QWidget> window_;
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<QThread> thread_;
    QStringList damage_;
    ShiftCoverage coverage_;
    QString coverageError_;
};

} // namespace zentora::gui
