/*
 * Applies the case and default rules of the client fields, and builds and seeks the NAME tag keys
 * used to find clients. Both SeekClientName and FollowTypedSurname switch the cursor to the NAME
 * tag first. FollowTypedSurname sets a scope that runs from the nearest name to the end of the
 * index, and SeekClientName lifts any scope before its own seek so it searches the whole file.
 */
#include "core/clients/client_rules.h"

#include "core/data/data_table.h"

namespace zentora {

namespace {

const QString& kNameTag = tags::client::NAME;

void UseNameTag(DataTable& clients) {
    // The tag is compared without regard to case, and it is set only when different, to avoid a
    // needless tag switch.
    if (clients.activeTag().compare(kNameTag, Qt::CaseInsensitive) != 0)
        clients.setActiveTag(kNameTag);
}

} // namespace

QString UpperFirstLetter(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString GivenNameCase(const QString& text, bool upperNam) {
    return upperNam ? UpperFirstLetter(text) : text.toUpper();
}

QString SexForTitle(const QString& title) {
    const QString t = title.toUpper();
    // The whole upper-cased title is compared, so "Mr" gives M but "Mr." gives an empty result.
    if (t == QLatin1String("MR") || t == QLatin1String("MAST") || t == QLatin1String("REV"))
        return QStringLiteral("M");
    if (t == QLatin1String("MRS") || t == QLatin1String("MISS") || t == QLatin1String("MS"))
        return QStringLiteral("F");
    return {};
}

QString StateForPostcode(const QString& postcode) {
    if (postcode.isEmpty())
        return {};
    // Only the first character counts: "3000" gives VIC, while "0800" or a leading blank gives an
    // empty result.
    switch (postcode.at(0).unicode()) {
    case u'2':
        return QStringLiteral("NSW");
    case u'3':
        return QStringLiteral("VIC");
    case u'4':
        return QStringLiteral("QLD");
    case u'5':
        return QStringLiteral("SA");
    case u'6':
        return QStringLiteral("WA");
    case u'7':
        return QStringLiteral("TAS");
    default:
        return {};
    }
}

QString ClientNameKey(const QString& surname, const QString& givenName) {
    // leftJustified with truncation pads or cuts each part to exactly 25 and 18, so every key is
    // 44 characters long. For example, Smith and Jo give SMITH, 20 blanks, a blank, JO and 16
    // blanks.
    return surname.toUpper().leftJustified(25, u' ', true) + u' ' +
           givenName.toUpper().leftJustified(18, u' ', true);
}

QString ClientDuplicateKey(const QString& surname, const QString& givenName) {
    return ClientNameKey(surname, givenName).left(37);
}

bool SeekClientName(DataTable& clients, const QString& key) {
    UseNameTag(clients);
    if (clients.hasScope())
        clients.clearScope();
    return clients.seek(key);
}

bool FollowTypedSurname(DataTable& clients, const QString& typed) {
    const QString text = typed.trimmed().toUpper();
    UseNameTag(clients);
    // Blank text lifts an existing scope and returns true; with no scope in place there is nothing
    // to change, so it returns false.
    if (text.isEmpty()) {
        if (!clients.hasScope())
            return false;
        clients.clearScope();
        return true;
    }
    // Every key sorts at or before a run of the highest character.
    const QString end(1, QChar(0xFF));
    // The scope is cleared first so the soft seek sees the whole index and stands on the nearest
    // key at or after the text.
    if (clients.hasScope())
        clients.clearScope();
    clients.seek(text, true);
    QString top = text;
    // Past the last key, the scope starts at the last client's own key, so the list keeps that one
    // client instead of showing none.
    if (clients.eof()) {
        clients.last();
        // Still past the end after last() means the table is empty; the scope has already been
        // lifted, so that counts as a change.
        if (clients.eof())
            return true;
        top = ClientNameKey(clients.text(fields::client::SURNAME),
                            clients.text(fields::client::NAME));
    }
    clients.setScope(top, end);
    clients.first();
    return true;
}

} // namespace zentora
