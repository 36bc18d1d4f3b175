#pragma once

#include "core/data/schema.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace zentora {

// The test table's field names under their older, shorter name.
namespace testfield = fields::test;

// One row of the test table, read and written field by field. The data module's test table
// implements it over the DBF file; MemoryTestRow holds a row without any file.
class TestRow {
public:
    virtual ~TestRow() = default;

    // Field contents as stored; character fields keep their blank padding.
    virtual QString text(const QString& field) const = 0;
    virtual double number(const QString& field) const = 0;
    // A null date for an empty date field.
    virtual QDate date(const QString& field) const = 0;

    // Writes need the row in insert or edit state.
    virtual bool isEditing() const = 0;
    virtual void setText(const QString& field, const QString& value) = 0;
    virtual void setNumber(const QString& field, double value) = 0;
    virtual void setDate(const QString& field, const QDate& value) = 0;
};

// A test row in memory, for tests and for the command line. Field names match without regard
// to case; a field never written reads as empty text, 0 and a null date.
class MemoryTestRow : public TestRow {
public:
    explicit MemoryTestRow(bool editing = true) : editing_(editing) {}

    QString text(const QString& field) const override;
    double number(const QString& field) const override;
    QDate date(const QString& field) const override;

    bool isEditing() const override { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    void setText(const QString& field, const QString& value) override;
    void setNumber(const QString& field, double value) override;
    void setDate(const QString& field, const QDate& value) override;

    bool has(const QString& field) const;

private:
    QVariant value(const QString& field) const;
    void store(const QString& field, const QVariant& value);

    QHash<QString, QVariant> values_;
    bool editing_;
};

// Thrown when a field is written while the row is neither being inserted nor edited.
class RowNotEditable : public std::logic_error {
public:
    explicit RowNotEditable(const QString& field);
};

} // namespace zentora
