/*
 * Reads a whole stream as one JSON object and checks single values, turning every fault into an
 * InputError whose message names the key or the parse offset.
 */
#include "cli/json_input.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <istream>
#include <iterator>
#include <string>

namespace zentoractl {

QJsonObject readJsonObject(std::istream& in) {
    // Reads to the end of the stream, so the whole of the input must be one document.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        throw InputError(QStringLiteral("the input is not valid JSON (%1 at offset %2)")
                             .arg(error.errorString())
                             .arg(error.offset));
    if (!document.isObject())
        throw InputError(QStringLiteral("the input must be one JSON object"));
    return document.object();
}

QString textValue(const QString& key, const QJsonValue& value) {
    if (!value.isString())
        throw InputError(QStringLiteral("\"%1\" must be a text").arg(key));
    return value.toString();
}

QString fieldText(const QString& key, const QJsonValue& value, int width) {
    const QString text = textValue(key, value);
    // The width counts QString units: with a width of 3, "abcd" is refused and "abc" passes.
    if (text.size() > width)
        throw InputError(QStringLiteral("\"%1\" holds at most %2 characters").arg(key).arg(width));
    return text;
}

} // namespace zentoractl
