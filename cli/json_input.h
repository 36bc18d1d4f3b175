#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <iosfwd>

namespace zentoractl {

// A fault in the JSON a command reads, with the message the user is shown.
class InputError {
public:
    explicit InputError(QString message) : message(std::move(message)) {}
    QString message;
};

// The whole of `in` as one JSON object. Throws InputError.
QJsonObject readJsonObject(std::istream& in);

// A text value. Throws InputError naming the key.
QString textValue(const QString& key, const QJsonValue& value);
// A text for a stored field of `width` characters. Throws InputError naming the key.
QString fieldText(const QString& key, const QJsonValue& value, int width);

} // namespace zentoractl
