#pragma once

#include "core/clients/client_record.h"
#include "core/data/record_action.h"

#include <QString>

namespace zentora {

class DataTable;
class Prompter;
class TDM;
struct Settings;

// The client window's modes are the entry modes of every record window.
using ClientEntryMode = EntryMode;
inline ClientEntryMode ClientEntryModeFrom(const QString& letter) {
    return EntryModeFromLetter(letter);
}

// The fields a question may send the user back to.
enum class ClientFocus { None, Surname, Sex, DateOfBirth, Status, Type };

// The texts the client window asks and shows.
QString DuplicateNameQuestion(const QString& surname, const QString& givenName);
QString EmptySurnameQuestion();
QString EmptySexQuestion();
QString EmptyDateOfBirthQuestion();
QString EmptyStatusQuestion();
QString EmptyTypeQuestion();
QString NameChangedQuestion();
QString AreYouSureQuestion();

// What to do after the user left the given name in add mode.
enum class GivenNameOutcome {
    Unique,    // no client of that name
    AddAnyway, // one exists; the user goes on
    Abandon,   // one exists; the window closes on the existing client
};
// Looks the full name key up in `clients` (a second cursor on the client file) and asks.
GivenNameOutcome ReviewGivenName(const QString& surname, const QString& givenName,
                                 DataTable& clients, Prompter& prompter);

struct SaveReview {
    enum class Outcome {
        Save,         // go on and post
        BackToField,  // the user returns to `focus`; nothing is saved
        Abandon,      // discard the insertion or change and close
        ShowExisting, // discard the insertion and close on the client of `existingKey`
    };
    Outcome outcome = Outcome::Save;
    ClientFocus focus = ClientFocus::None;
    // Change mode: the user declined the new name; the remembered one goes back.
    bool restoreNames = false;
    QString existingKey;
};

struct RememberedNames {
    QString surname;
    QString givenName;
};

// The questions before a save, in their order. Changes nothing.
SaveReview ReviewClientSave(ClientEntryMode mode, const ClientRecord& record,
                            const RememberedNames& remembered, const Settings& s,
                            DataTable& clients, Prompter& prompter);

// Cancel in add mode asks first; true when the window may close.
bool ConfirmClientCancel(ClientEntryMode mode, Prompter& prompter);

struct StoredClient {
    quint32 recno = 0;
    QString id;
    bool counterWritten = true;
};
// Posts the record: add mode allocates the identifier and appends a row; change mode writes
// the changed fields over the current row (it must be ours to lock). Releases the row's locks
// afterwards. Throws DataError; nothing is appended then.
StoredClient StoreClient(TDM& dm, ClientEntryMode mode, ClientRecord& record);

} // namespace zentora
