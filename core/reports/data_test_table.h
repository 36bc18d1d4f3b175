#pragma once

#include "core/data/data_table.h"
#include "core/reports/report_tables.h"

namespace zentora {

// The data module's test table as the reports walk it. The window keeps the table limited to
// one client's tests (the ID tag scope); the reports may narrow or widen that and put it back.
class DataTestTable : public ReportTestTable {
public:
    DataTestTable(DataTable& table, QString clientId)
        : table_(table), clientId_(std::move(clientId)) {}

    const TestRow& current() const override { return table_; }
    QString memo(const QString& field) const override { return table_.memo(field); }
    bool isEmpty() const override { return table_.isEmpty(); }
    quint32 recNo() const override { return table_.eof() ? 0 : table_.recNo(); }
    void goTo(quint32 recno) override;
    void first() override { table_.first(); }
    void last() override { table_.last(); }
    void next() override { table_.next(); }
    bool eof() const override { return table_.eof(); }
    bool isDeleted() const override { return table_.isDeleted(); }
    void setShowDeleted(bool show) override;
    bool showDeleted() const override { return table_.showDeleted(); }
    void limitToClient(const QString& clientId) override;
    std::function<void()> remember() override;

private:
    DataTable& table_;
    QString clientId_;
};

} // namespace zentora
