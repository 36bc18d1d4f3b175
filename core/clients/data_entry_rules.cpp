/*
 * Holds the fixed rules of the client window. It covers the table of grid orders and its lookups
 * by choice text, enum value or column title. It builds the search keys from the Surname and Name
 * fields. It gives the display texts and colours for sex, client type and ear results. It also
 * writes the deletion line for SAP.txt, finds where that file lives and appends to it. The
 * functions share no state apart from the order table, which is built once on first use.
 */
#include "core/clients/data_entry_rules.h"

#include "core/app/settings.h"
#include "core/data/code_page.h"
#include "core/data/named_colours.h"
#include "core/data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentora {

// The table is a function-local static, so it is built on the first call and shared afterwards.
// Every lookup below returns the first matching entry, so the order of the rows matters.
const std::vector<ClientOrderEntry>& ClientOrders() {
    namespace f = fields::client;
    namespace t = tags::client;
    // Converts the Latin-1 literals to QString.
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    static const std::vector<ClientOrderEntry> orders = {
        {ClientOrder::Name,
         s("Name"),
         t::NAME,
         s("Surname"),
         true,
         {f::SURNAME, f::NAME},
         {f::SURNAME, f::NAME}},
        {ClientOrder::Status, s("Status"), t::STATUS, s("Status"), false, {f::STATUS}, {f::STATUS}},
        {ClientOrder::Type,
         s("Type"),
         t::TYPE,
         s("Type"),
         false,
         {f::clienttype},
         {f::TYPE, f::clienttype}},
        {ClientOrder::Group, s("Group"), t::GROUP, s("Group"), false, {f::GROUP}, {f::GROUP}},
        {ClientOrder::Recall,
         s("Recall"),
         t::RECALL,
         s("Recall"),
         false,
         {f::RECALL_YES},
         {f::RECALL_YES}},
        {ClientOrder::Id, s("ID"), t::ID, s("ID"), false, {}, {f::ID}},
    };
    return orders;
}

const ClientOrderEntry* ClientOrderByChoice(const QString& choice) {
    for (const auto& entry : ClientOrders())
        if (entry.choice == choice)
            return &entry;
    return nullptr;
}

// An order value with no entry falls back to the first row, the Name order.
const ClientOrderEntry& ClientOrderEntryOf(ClientOrder order) {
    for (const auto& entry : ClientOrders())
        if (entry.order == order)
            return entry;
    return ClientOrders().front();
}

// The match ignores case. The columns list can be narrower than the coloured list: the Type
// order's columns hold only clienttype, so a click on the TYPE title selects no order. The Id
// order has no columns, so no click selects it.
const ClientOrderEntry* ClientOrderForColumn(const QString& field) {
    for (const auto& entry : ClientOrders())
        if (entry.columns.contains(field, Qt::CaseInsensitive))
            return &entry;
    return nullptr;
}

std::optional<QString> SurnameSearchKey(const QString& surname) {
    const QString key = surname.trimmed().toUpper();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

// The surname is padded but not trimmed. For example, "Lee" and " Ann " give "LEE" plus 22 blanks,
// one more blank, then "ANN". A surname longer than 25 characters is cut to 25 first.
std::optional<QString> NameSearchKey(const QString& surname, const QString& name) {
    if (surname.trimmed().isEmpty())
        return std::nullopt;
    // Like the NAME tag: the surname as the field holds it (padded), a blank, the given name.
    const QString padded = surname.left(kSurnameWidth).leftJustified(kSurnameWidth, u' ');
    return (padded + u' ' + name.trimmed()).toUpper();
}

std::optional<QString> SearchButtonKey(const QString& surname, const QString& name) {
    if (!name.trimmed().isEmpty())
        return NameSearchKey(surname, name);
    return SurnameSearchKey(surname);
}

// The cut to 32 happens after joining, so a long name loses the end of the surname first.
QString ClientDisplayName(const QString& name, const QString& surname) {
    return (name.trimmed() + u' ' + surname.trimmed()).left(32);
}

TestScope TestScopeFor(const QString& clientId) {
    if (clientId.trimmed().isEmpty())
        return {QStringLiteral("ZZZZZZZZ"), QStringLiteral("ZZZZZZZZ")};
    // The identifier is cut or padded to exactly 8 characters. Top and bottom are the same key, so
    // the scope covers one identifier only.
    const QString key = clientId.left(8).leftJustified(8, u' ');
    return {key, key};
}

// Any date other than today needs the password, including a date later than today.
bool TestEditNeedsMasterPassword(const QDate& testDate, const QDate& today) {
    return testDate != today;
}

QString SexWord(const QString& sex) {
    // A client whose sex was never entered is not shown as female.
    if (sex.trimmed().isEmpty())
        return QString();
    return sex.trimmed() == u"M" ? QStringLiteral("Male") : QStringLiteral("Female");
}

// The text is read as a number and truncated toward zero, so "12.7" gives 12 and "-3.5" gives -3.
// Text that is not a number gives 0.
int TagNumber(const QString& stored) {
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    return ok ? static_cast<int>(value) : 0;
}

// Only a single character from '1' to '9' has a colour. The index is the digit minus '1', so "1"
// gives Black and "3" gives Green. "0", "10" and blank all give an invalid QColor.
QColor ClientTypeTextColour(const QString& type) {
    static constexpr QColor byType[] = {
        colours::Black,  colours::Blue, colours::Green,   colours::Lime, colours::Teal,
        colours::Maroon, colours::Aqua, colours::Fuchsia, colours::Gray,
    };
    const QString t = type.trimmed();
    if (t.size() != 1 || t[0] < u'1' || t[0] > u'9')
        return {};
    return byType[t[0].unicode() - u'1'];
}

// The match is exact and untrimmed, so anything other than "A" or "N" gets empty text on white.
EarVerdictText EarVerdict(const QString& airNorm) {
    if (airNorm == u"A")
        return {QStringLiteral(" Abnormal"), colours::Red};
    if (airNorm == u"N")
        return {QStringLiteral(" Normal"), colours::Blue};
    return {QString(), colours::White};
}

bool EarIsNormal(const QString& airNorm) {
    return airNorm == u"N";
}

namespace {
// The text is trimmed, each inner quote is doubled, and the result is wrapped in quotes: `Bo"b`
// becomes `"Bo""b"`.
QString quoted(const QString& text) {
    QString inner = text.trimmed();
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}
} // namespace

QString SapDeletionLine(const QString& surname, const QString& name) {
    return quoted(QStringLiteral("D")) + u',' + quoted(surname) + u',' + quoted(name);
}

QString SapFilePath(const Settings& settings) {
    const QString folder = LocalFolder(settings.MDPath, settings.DataFolder);
    // The folder from LocalFolder is used only when it is non-empty and is an existing directory.
    const QString base =
        !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : settings.DataFolder;
    return QDir(base).filePath(QStringLiteral("SAP.txt"));
}

QString AppendSapLine(const QString& path, const QString& line) {
    QFile file(path);
    // Existence is checked before opening so that the message can say "opening" or "creating".
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return (existed ? QStringLiteral("Error opening ") : QStringLiteral("Error creating ")) +
               QDir::toNativeSeparators(path);
    // The practice program reads the file as Windows text.
    const std::string text = toWindows1252(line) + "\r\n";
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // A short write returns a message. The empty string means success.
    if (file.write(bytes) != bytes.size())
        return QStringLiteral("Error opening ") + QDir::toNativeSeparators(path);
    return {};
}

} // namespace zentora
