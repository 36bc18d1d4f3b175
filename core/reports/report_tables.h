#pragma once

#include "core/audiometry/test_row.h"

#include <QString>

#include <functional>
#include <vector>

namespace zentora {

// The test table as the reports walk it: the current client's tests in date order. The data
// module's test table object stands behind it in the program; MemoryTestTable in tests and
// for files read by the command line.
class ReportTestTable {
public:
    virtual ~ReportTestTable() = default;

    virtual const TestRow& current() const = 0;
    // A memo field of the current row (the row interface reads character fields only).
    virtual QString memo(const QString& field) const = 0;
    virtual bool isEmpty() const = 0;
    virtual quint32 recNo() const = 0;
    virtual void goTo(quint32 recno) = 0;
    virtual void first() = 0;
    virtual void last() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual bool isDeleted() const = 0;
    virtual void setShowDeleted(bool show) = 0;
    virtual bool showDeleted() const = 0;
    // Keeps only the tests of one client (the report card's start).
    virtual void limitToClient(const QString& clientId) = 0;
    // Data-aware controls stop following the table while a report walks it.
    virtual void disableControls() {}
    virtual void enableControls() {}
    // A closure that puts the table back where it is now (record, scope, deleted switch).
    virtual std::function<void()> remember() = 0;
};

// Test rows in memory, in date order; record numbers are positions in the file order given.
class MemoryTestTable : public ReportTestTable {
public:
    struct Entry {
        MemoryTestRow row;
        bool deleted = false;
        quint32 recno = 0; // 0: the position in the list, from 1
    };
    explicit MemoryTestTable(std::vector<Entry> entries);

    const TestRow& current() const override;
    QString memo(const QString& field) const override { return current().text(field); }
    bool isEmpty() const override;
    quint32 recNo() const override;
    void goTo(quint32 recno) override;
    void first() override;
    void last() override;
    void next() override;
    bool eof() const override;
    bool isDeleted() const override;
    void setShowDeleted(bool show) override;
    bool showDeleted() const override { return showDeleted_; }
    void limitToClient(const QString& clientId) override;
    std::function<void()> remember() override;

    // Changes seen by tests: controls frozen now, and the number of freezes.
    bool controlsDisabled() const { return disabled_; }
    void disableControls() override { disabled_ = true; }
    void enableControls() override { disabled_ = false; }

private:
    bool visible(std::size_t index) const;
    std::vector<std::size_t> order() const; // visible entries by date
    std::vector<Entry> entries_;
    std::size_t at_ = 0; // entries_.size() is past the end
    bool showDeleted_ = true;
    QString clientId_;
    bool disabled_ = false;
};

// A copy of the current test row, memo included, that stays put while the table moves.
MemoryTestRow SnapshotRow(const ReportTestTable& tests);

} // namespace zentora
