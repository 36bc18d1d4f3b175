/*
 * Reads a typed date in the field order of a short-date format. FieldOrder takes the order from
 * the format. ReadDateText splits the text on runs of non-digits, or hands text made only of
 * digits to SplitDigits. It then checks each part's width, maps a two-digit year into the century
 * window and leaves range checking to QDate.
 */
#include "core/clients/date_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace zentora {

namespace {

// "dmy", "mdy" or "ymd" from the order of the format's fields.
QString FieldOrder(const QString& format) {
    // Each of d, m and y is counted once, at its first place, so "yyyy.MM.dd" gives "ymd". A
    // format that lacks one of the three falls back to "dmy".
    QString order;
    for (const QChar c : format) {
        const QChar f = c.toLower();
        if ((f == u'd' || f == u'm' || f == u'y') && !order.contains(f))
            order += f;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

// Digits typed without separators: two each for day and month, two or four for the year.
QStringList SplitDigits(const QString& digits, const QString& order) {
    // Six digits mean a two-digit year and eight mean a four-digit year. "01032025" in "dmy" order
    // splits into "01", "03" and "2025". Any other length gives an empty list, which the caller
    // rejects.
    if (digits.size() != 6 && digits.size() != 8)
        return {};
    const qsizetype yearSize = digits.size() - 4;
    QStringList parts;
    qsizetype at = 0;
    for (const QChar field : order) {
        const qsizetype size = field == u'y' ? yearSize : 2;
        parts << digits.mid(at, size);
        at += size;
    }
    return parts;
}

} // namespace

QDate ReadDateText(const QString& text, const QString& shortFormat, int centuryStart) {
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    const QString order = FieldOrder(shortFormat);
    QStringList parts = text.trimmed().split(separators, Qt::SkipEmptyParts);
    // This holds only when the trimmed text is one run of digits; an empty text gives no parts and
    // is rejected below.
    if (parts.size() == 1 && parts.front().size() == text.trimmed().size())
        parts = SplitDigits(parts.front(), order);
    if (parts.size() != 3)
        return {};
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        const bool isYear = order[i] == u'y';
        // Day and month may have one or two digits, and the year must have exactly two or four.
        if (part.size() > (isYear ? 4 : 2) || (isYear && part.size() != 2 && part.size() != 4))
            return {};
        const int value = part.toInt();
        if (order[i] == u'd')
            day = value;
        else if (order[i] == u'm')
            month = value;
        else if (part.size() == 2)
            year = centuryStart + ((value - centuryStart % 100) % 100 + 100) % 100;
        else
            year = value;
    }
    // QDate is invalid for impossible values such as day 31 of month 2, so those return an invalid
    // date too.
    return QDate(year, month, day);
}

} // namespace zentora
