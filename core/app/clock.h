#pragma once

#include <QDate>
#include <QDateTime>

namespace zentora {

// Where "now" comes from. Many rules depend on whether a test is dated today, so tests replace
// the process clock with a fixed one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime moment) : moment_(std::move(moment)) {}
    explicit FixedClock(QDate day) : moment_(day.startOfDay()) {}
    void set(QDateTime moment) { moment_ = std::move(moment); }
    QDateTime now() const override { return moment_; }

private:
    QDateTime moment_;
};

// The process clock: the system clock unless replaced; nullptr restores the system clock.
const Clock& appClock();
void setAppClock(const Clock* clock);

// Shorthands on the process clock.
QDate today();
QDateTime now();

// Installs a clock for one scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) { setAppClock(&clock); }
    ~ScopedClock() { setAppClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace zentora
