/*
 * Keeps a test row's fields in a hash keyed by the upper-cased field name, so reads and writes
 * match whatever case the caller uses. Every setter goes through store, which throws
 * RowNotEditable unless the row is in editing state. Dates are held as QDate values but read back
 * as yyyyMMdd text, and date() also accepts yyyyMMdd or ISO text.
 */
#include "core/audiometry/test_row.h"

namespace zentora {

RowNotEditable::RowNotEditable(const QString& field)
    : std::logic_error("test row is not in insert or edit state; cannot write field " +
                       field.toStdString()) {}

QVariant MemoryTestRow::value(const QString& field) const {
    return values_.value(field.toUpper());
}

void MemoryTestRow::store(const QString& field, const QVariant& value) {
    // The check comes before the insert, so a refused write leaves the stored value unchanged.
    if (!editing_)
        throw RowNotEditable(field);
    values_.insert(field.toUpper(), value);
}

bool MemoryTestRow::has(const QString& field) const {
    return values_.contains(field.toUpper());
}

QString MemoryTestRow::text(const QString& field) const {
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    return v.toString();
}

double MemoryTestRow::number(const QString& field) const {
    return value(field).toDouble();
}

QDate MemoryTestRow::date(const QString& field) const {
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    const QString text = v.toString().trimmed();
    QDate parsed = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    // Text that fits neither format, empty text included, yields a null QDate.
    if (!parsed.isValid())
        parsed = QDate::fromString(text, Qt::ISODate);
    return parsed;
}

void MemoryTestRow::setText(const QString& field, const QString& value) {
    store(field, value);
}

void MemoryTestRow::setNumber(const QString& field, double value) {
    store(field, value);
}

void MemoryTestRow::setDate(const QString& field, const QDate& value) {
    store(field, value);
}

} // namespace zentora
