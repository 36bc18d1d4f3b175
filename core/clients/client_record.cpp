/*
 * Holds one client row in three maps keyed by upper-case field name (text, date and number
 * values), plus the set of fields changed since the record was built. fromRow fills the maps from
 * a table row without marking anything changed. The setters mark a field only when its new value
 * differs from the held one. writeTo walks the client table's field list and copies just the
 * changed fields. NewClientRecord starts from an empty record, so every default it sets counts as
 * changed and is written into the new row.
 */
#include "core/clients/client_record.h"

#include "core/app/settings.h"
#include "core/data/data_table.h"
#include "core/data/schema.h"

namespace zentora {

namespace {

const TableSpec& ClientSpec() {
    return TableSpecFor(TableId::Client);
}

// Drops only trailing spaces: "SMITH   " becomes "SMITH", while leading spaces and other
// whitespace stay.
QString WithoutTrailingBlanks(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

} // namespace

int ClientFieldLength(const QString& field) {
    return CharacterFieldLength(TableId::Client, field);
}

QString ClientRecord::text(const QString& field) const {
    // Keys are upper-cased, so "surname" and "SURNAME" name the same entry. A field not held gives
    // an empty string.
    return texts_.value(field.toUpper());
}

void ClientRecord::setText(const QString& field, const QString& value) {
    const QString key = field.toUpper();
    const int length = ClientFieldLength(key);
    // The value is cut to the field's width first and then stripped, so it matches what fromRow
    // would read back. For example, with width 3, "AB C" becomes "AB " and then "AB". A length of
    // 0 means the value is kept whole.
    const QString v = WithoutTrailingBlanks(length > 0 ? value.left(length) : value);
    // Setting a value equal to the one held leaves changed_ alone, so re-setting what was read
    // writes nothing back. A field not yet held counts as changed, even when it is set to empty.
    if (texts_.contains(key) && texts_.value(key) == v)
        return;
    texts_.insert(key, v);
    changed_.insert(key);
}

QDate ClientRecord::date(const QString& field) const {
    return dates_.value(field.toUpper());
}

void ClientRecord::setDate(const QString& field, const QDate& value) {
    const QString key = field.toUpper();
    // Every invalid date is stored as the null QDate, so any two invalid values compare equal.
    const QDate v = value.isValid() ? value : QDate();
    if (dates_.contains(key) && dates_.value(key) == v)
        return;
    dates_.insert(key, v);
    changed_.insert(key);
}

double ClientRecord::number(const QString& field) const {
    return numbers_.value(field.toUpper());
}

void ClientRecord::setNumber(const QString& field, double value) {
    const QString key = field.toUpper();
    if (numbers_.contains(key) && numbers_.value(key) == value)
        return;
    numbers_.insert(key, value);
    changed_.insert(key);
}

ClientRecord ClientRecord::fromRow(const DataTable& row) {
    ClientRecord r;
    for (const auto& f : ClientSpec().fields) {
        switch (f.kind) {
        case FieldKind::Character:
            // Nothing is added to changed_ here. Memo fields are not read, so writeTo skips them.
            r.texts_.insert(f.name, WithoutTrailingBlanks(row.text(f.name)));
            break;
        case FieldKind::Date:
            r.dates_.insert(f.name, row.date(f.name));
            break;
        case FieldKind::Memo:
        case FieldKind::BinaryMemo:
            break;
        // Every kind other than character, date and memo is read as a number.
        default:
            r.numbers_.insert(f.name, row.number(f.name));
            break;
        }
    }
    return r;
}

void ClientRecord::writeTo(DataTable& row) const {
    for (const auto& f : ClientSpec().fields) {
        if (!changed_.contains(f.name))
            continue;
        if (texts_.contains(f.name))
            row.setText(f.name, texts_.value(f.name));
        else if (dates_.contains(f.name))
            row.setDate(f.name, dates_.value(f.name));
        else if (numbers_.contains(f.name))
            row.setNumber(f.name, numbers_.value(f.name));
    }
}

ClientRecord NewClientRecord(const Settings& s, const QDate& today) {
    ClientRecord r;
    r.setDate(fields::client::ENTERED, today);
    using namespace fields::client;
    for (const QString& flag :
         {EXPLOSIVES, HOBBIES, POWERTOOLS, TROUBLE, ANTIBIOTIC, REFERRED, RECALL_YES, OTHER1,
          OTHER2, OTHER3, OTHER4, OTHER5, OTHER6, OTHER7, SPARE1, SPARE2, SPARE3, SPARE4})
        r.setText(flag, QStringLiteral("N"));
    // TAG 0 and an empty MARK mean untagged; because the record starts empty, both are marked
    // changed.
    r.setNumber(fields::client::TAG, 0);
    r.setText(fields::client::MARK, QString());
    r.setNumber(fields::client::PERS, 0);
    // A blank default site or work group leaves that field unset, and so unwritten. Type and
    // status are set even when their defaults are empty.
    if (!s.DefSite.trimmed().isEmpty())
        r.setText(fields::client::SITE, s.DefSite);
    if (!s.DefaultWorkGroup.trimmed().isEmpty())
        r.setText(fields::client::GROUP, s.DefaultWorkGroup);
    r.setText(fields::client::TYPE, s.DefaultType);
    r.setText(fields::client::STATUS, s.DefaultStatus);
    return r;
}

} // namespace zentora
