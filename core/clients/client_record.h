#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

namespace zentora {

class DataTable;
struct Settings;

// The values of one client row while a window edits them: character fields as text without
// trailing blanks, dates, numbers. Only the fields changed since the record was read are
// written back, so a save never overwrites what the window does not show.
class ClientRecord {
public:
    QString text(const QString& field) const;
    // Cut to the field's width.
    void setText(const QString& field, const QString& value);
    QDate date(const QString& field) const;
    void setDate(const QString& field, const QDate& value);
    double number(const QString& field) const;
    void setNumber(const QString& field, double value);

    bool isChanged(const QString& field) const { return changed_.contains(field.toUpper()); }
    bool isChanged() const { return !changed_.isEmpty(); }

    // Every field of the table's current row.
    static ClientRecord fromRow(const DataTable& row);
    // Writes the changed fields into a row that is being edited or appended.
    void writeTo(DataTable& row) const;

private:
    QHash<QString, QString> texts_;
    QHash<QString, QDate> dates_;
    QHash<QString, double> numbers_;
    QSet<QString> changed_;
};

// The width of a character field of the client table; 0 for other fields.
int ClientFieldLength(const QString& field);

// A new client: entered today, every answer "N", untagged, and the practice's default site,
// work group, type and status.
ClientRecord NewClientRecord(const Settings& s, const QDate& today);

} // namespace zentora
