/*
 * Holds stateless text helpers over Qt strings: trimming, padding and aligning, number conversion,
 * date keys, and address and practice-heading blocks built line by line. The line builders collect
 * every non-blank line into a list and return the requested one, or empty text past the end. Only
 * the date helpers read today() from the process clock.
 */
#include "core/data/text_ops.h"

#include "core/app/clock.h"
#include "core/app/settings.h"

#include <QStringList>

namespace zentora {

QString TrimText(const QString& text) {
    return text.trimmed();
}

bool IsBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

QString IfElseText(bool condition, const QString& ifTrue, const QString& ifFalse) {
    return condition ? ifTrue : ifFalse;
}

double TextToNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

QString NumberText(double value, int width, int decimals) {
    // rightJustified does not truncate, so 123.45 with 2 decimals at width 3 stays "123.45".
    return QString::number(value, 'f', decimals).rightJustified(width, u' ');
}

QString ZeroPad(long long value, int width) {
    if (value < 0)
        return u'-' + QString::number(-value).rightJustified(width - 1, u'0');
    return QString::number(value).rightJustified(width, u'0');
}

QString RightAlign(const QString& text, int width) {
    if (text.size() >= width)
        return text.right(width);
    return text.rightJustified(width, u' ');
}

QString Blanks(int count) {
    return QString(std::max(count, 0), u' ');
}

QString RightChars(const QString& text, int count) {
    return text.right(std::max(count, 0));
}

QString TodayText() {
    const QDate d = today();
    // No padding, so single-digit days and months stay one digit.
    return QStringLiteral("%1-%2-%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QString DateKey(const QString& dateText) {
    const QString t = dateText.trimmed();
    QStringList parts;
    QString current;
    for (QChar ch : t) {
        if (ch == u'/' || ch == u'-' || ch == u'.') {
            parts << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    parts << current;
    // Exactly three parts are required; "1/2" or "1/2/3/4" give an empty key.
    if (parts.size() != 3)
        return {};
    bool okDay = false, okMonth = false, okYear = false;
    const int day = parts[0].toInt(&okDay);
    const int month = parts[1].toInt(&okMonth);
    int year = parts[2].toInt(&okYear);
    // Only two- or four-digit years pass; years of 1, 3 or more than 4 digits are refused.
    if (!okDay || !okMonth || !okYear || parts[2].size() == 1 || parts[2].size() == 3 ||
        parts[2].size() > 4)
        return {};
    if (parts[2].size() == 2)
        year += today().year() / 100 * 100;
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'));
}

QString AddressLine(int line, const QString& mode, const AddressFields& client) {
    if (mode != u"C")
        return {};
    QStringList lines;
    lines << client.name.trimmed() + u' ' + client.surname.trimmed();
    if (!IsBlank(client.street))
        lines << client.street.trimmed();
    if (!IsBlank(client.city)) {
        QStringList cityLine;
        // STATE and ZIP appear only on a line opened by a non-blank CITY.
        for (const auto& part : {client.city, client.state, client.zip})
            if (!IsBlank(part))
                cityLine << part.trimmed();
        lines << cityLine.join(u' ');
    }
    return line >= 0 && line < lines.size() ? lines[line] : QString();
}

QString PracticeHeadingLine(int line, const Settings& s) {
    QStringList lines;
    const QString name = s.Licencee.trimmed();
    lines << (s.NameUpper ? name.toUpper() : name);
    auto add = [&lines](const QString& prefix, const QString& value) {
        if (!IsBlank(value))
            lines << prefix + value.trimmed();
    };
    add({}, s.Street1);
    add({}, s.Street2);
    add({}, s.City);
    add(QStringLiteral("Tel: "), s.Tel);
    add(QStringLiteral("Fax: "), s.Fax);
    add(QStringLiteral("ABN: "), s.ABN);
    return line >= 0 && line < lines.size() ? lines[line] : QString();
}

QString DoubleFirstAmpersand(const QString& text) {
    QString out = text;
    const auto at = out.indexOf(u'&');
    // Only the first ampersand is doubled: "A & B & C" gives "A && B & C".
    if (at >= 0)
        out.insert(at, u'&');
    return out;
}

} // namespace zentora
