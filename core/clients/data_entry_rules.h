#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zentora {

struct Settings;

// The orders of the client grid, as the order choice lists them.
enum class ClientOrder { Name, Status, Type, Group, Recall, Id };

struct ClientOrderEntry {
    ClientOrder order;
    QString choice;       // item of the order choice
    QString tag;          // client index tag
    QString searchLabel;  // caption of the Surname search label
    bool nameFieldShown;  // the Name search field takes part in the key
    QStringList columns;  // fields whose column title selects the order
    QStringList coloured; // fields painted as the active order's column
};

const std::vector<ClientOrderEntry>& ClientOrders();
// The entry of an order choice item; none for the empty item or an unknown text.
const ClientOrderEntry* ClientOrderByChoice(const QString& choice);
const ClientOrderEntry& ClientOrderEntryOf(ClientOrder order);
// The order a click on the title of a column selects; none for the other columns.
const ClientOrderEntry* ClientOrderForColumn(const QString& field);

// Width of SURNAME: a name key is the surname padded to it, a blank and the given name.
inline constexpr int kSurnameWidth = 25;
// Longest text of the two search fields.
inline constexpr int kSearchFieldLength = 18;

// Key for typing in the Surname field: the trimmed text in upper case; none when it is empty.
std::optional<QString> SurnameSearchKey(const QString& surname);
// Key for typing in the Name field: the surname padded to 25, a blank and the trimmed name, in
// upper case; none when the surname field is empty (the window only beeps then).
std::optional<QString> NameSearchKey(const QString& surname, const QString& name);
// Key of the Search button: the name key when the Name field holds text, else the surname key.
std::optional<QString> SearchButtonKey(const QString& surname, const QString& name);

// Given name, a blank and surname, each trimmed, at most 32 characters.
QString ClientDisplayName(const QString& name, const QString& surname);

// The two scope keys that list one client's tests on the test table's ID tag; a blank
// identifier gets a key no test has.
struct TestScope {
    QString top;
    QString bottom;
};
TestScope TestScopeFor(const QString& clientId);

// Changing a test of another day than today needs the master password.
bool TestEditNeedsMasterPassword(const QDate& testDate, const QDate& today);

// "Male" for SEX "M", nothing for a blank one, "Female" for anything else.
QString SexWord(const QString& sex);

// TAG as stored (numeric text); 0 for a blank or unreadable value.
int TagNumber(const QString& stored);

// Text colour of the client type cell by TYPE; invalid for a type without one.
QColor ClientTypeTextColour(const QString& type);

// The normal/abnormal text of one ear on the Interpretation page.
struct EarVerdictText {
    QString text;
    QColor background;
};
EarVerdictText EarVerdict(const QString& airNorm);
// The normal picture shows only for "N".
bool EarIsNormal(const QString& airNorm);

// The line a test deletion adds to "SAP.txt": "D","SURNAME","NAME" (inner quotes doubled).
QString SapDeletionLine(const QString& surname, const QString& name);
// "SAP.txt" in MD Path when that names an existing folder, else in the data folder.
QString SapFilePath(const Settings& settings);
// Appends the line (created when missing). The message to show when the file cannot be opened
// or created; empty when the line was written.
QString AppendSapLine(const QString& path, const QString& line);

} // namespace zentora
