#pragma once

#include <QString>

namespace zentora {

class DataTable;

// Case rules of the client fields.
// Title, and the given name when `UpperNam` is on: first letter upper case, the rest as typed.
QString UpperFirstLetter(const QString& text);
// The given name: whole upper case unless `UpperNam` is on.
QString GivenNameCase(const QString& text, bool upperNam);

// "M" for the titles MR, MAST and REV, "F" for MRS, MISS and MS (any case, whole title);
// empty for any other title, which leaves the sex alone.
QString SexForTitle(const QString& title);
// The state a postcode implies by its first character ("2" NSW .. "7" TAS); empty otherwise.
QString StateForPostcode(const QString& postcode);

// The NAME tag key of a client: upper-case surname blank-padded to 25, a blank, upper-case
// given name blank-padded to 18.
QString ClientNameKey(const QString& surname, const QString& givenName);
// The save-time duplicate key: the first 37 characters of the name key (surname, blank and
// the first 11 characters of the given name).
QString ClientDuplicateKey(const QString& surname, const QString& givenName);
// Seeks a name key on the NAME tag of a client cursor over the whole file (a limit set by
// FollowTypedSurname is lifted); true when a client begins with it.
bool SeekClientName(DataTable& clients, const QString& key);
// Limits a client cursor (NAME tag) to the names at or after the typed surname, so a list on it
// starts at the nearest name; past the last name the list keeps the last one. A blank text lifts
// the limit. The cursor stands on the first name of the list. False when nothing changed.
bool FollowTypedSurname(DataTable& clients, const QString& typed);

} // namespace zentora
