#include "core/clients/client_rules.h"

#include "core/data/data_table.h"

namespace zentora {

namespace {

const QString kNameTag = QStringLiteral("NAME");

void UseNameTag(DataTable& clients) {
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
    if (t == QLatin1String("MR") || t == QLatin1String("MAST") || t == QLatin1String("REV"))
        return QStringLiteral("M");
    if (t == QLatin1String("MRS") || t == QLatin1String("MISS") || t == QLatin1String("MS"))
        return QStringLiteral("F");
    return {};
}

QString StateForPostcode(const QString& postcode) {
    if (postcode.isEmpty())
        return {};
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
    return surname.toUpper().leftJustified(25, u' ', true) + u' ' +
           givenName.toUpper().leftJustified(18, u' ', true);
}

QString ClientDuplicateKey(const QString& surname, const QString& givenName) {
    return ClientNameKey(surname, givenName).left(37);
}

bool SeekClientName(DataTable& clients, const QString& key) {
    UseNameTag(clients);
    return clients.seek(key);
}

bool FollowTypedSurname(DataTable& clients, const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return false;
    UseNameTag(clients);
    clients.seek(text.toUpper(), true);
    if (clients.eof())
        clients.last();
    return true;
}

} // namespace zentora
