/*
 * Runs the checks before a client is saved, asking the user through a Prompter, and then writes
 * the client row. ReviewClientSave only asks questions and reads the client table. It returns a
 * SaveReview that the window acts on. StoreClient is the step that posts: add mode allocates an
 * identifier and appends a row, and change mode edits the current row. Both modes release the
 * row's locks when they finish. On a DataError both modes cancel, unlock and rethrow.
 */
#include "core/clients/client_save.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_id.h"
#include "core/clients/client_rules.h"
#include "core/data/data_module.h"

namespace zentora {

namespace {

// Only the Yes button counts as yes; any other result from the prompter, including a closed
// prompt, reads as no.
bool AskYesNo(Prompter& prompter, const QString& text, PromptIcon icon) {
    Prompt p;
    p.text = text;
    p.icon = icon;
    p.buttons = PromptButton::Yes | PromptButton::No;
    return prompter.ask(p) == PromptButton::Yes;
}

// The other members keep their defaults, so restoreNames stays false and existingKey stays empty.
SaveReview BackTo(ClientFocus focus) {
    SaveReview r;
    r.outcome = SaveReview::Outcome::BackToField;
    r.focus = focus;
    return r;
}

} // namespace

// The given name comes first and each part is trimmed, although the parameters take the surname
// first.
QString DuplicateNameQuestion(const QString& surname, const QString& givenName) {
    return givenName.trimmed() + u' ' + surname.trimmed() + u' ' +
           QStringLiteral(" already exists\n\nDo you want to add anyway ? ");
}

QString EmptySurnameQuestion() {
    return QStringLiteral("Surname is empty, do you wish to cancel?");
}

QString EmptySexQuestion() {
    return QStringLiteral("Sex is empty,\nit is used for % Loss\n\n Enter now ?");
}

QString EmptyDateOfBirthQuestion() {
    return QStringLiteral(
        "Date of Birth is empty,\nit is used to calculate the age for % Loss\n\n Enter now ?");
}

QString EmptyStatusQuestion() {
    return QStringLiteral(" Client Status is empty\n Enter now ?");
}

QString EmptyTypeQuestion() {
    return QStringLiteral(" Client Type is empty\n Enter now ?");
}

QString NameChangedQuestion() {
    return QStringLiteral("This Client name has changed\nDo you really want to change it ?\n\n");
}

QString AreYouSureQuestion() {
    return QStringLiteral("Are you sure ?");
}

// No question is asked when the name key is not found. When it is found, Yes gives AddAnyway and
// any other answer gives Abandon.
GivenNameOutcome ReviewGivenName(const QString& surname, const QString& givenName,
                                 DataTable& clients, Prompter& prompter) {
    if (!SeekClientName(clients, ClientNameKey(surname, givenName)))
        return GivenNameOutcome::Unique;
    return AskYesNo(prompter, DuplicateNameQuestion(surname, givenName), PromptIcon::Warning)
               ? GivenNameOutcome::AddAnyway
               : GivenNameOutcome::Abandon;
}

SaveReview ReviewClientSave(ClientEntryMode mode, const ClientRecord& record,
                            const RememberedNames& remembered, const Settings& s,
                            DataTable& clients, Prompter& prompter) {
    // These are kept untrimmed because the change-mode comparison below checks them exactly
    // against the remembered names.
    const QString surname = record.text(fields::client::SURNAME);
    const QString givenName = record.text(fields::client::NAME);

    // The surname is checked first, so later checks never run with a blank surname. Yes to the
    // cancel question abandons the save, and No sends the user back to the field.
    if (surname.trimmed().isEmpty()) {
        if (AskYesNo(prompter, EmptySurnameQuestion(), PromptIcon::Warning)) {
            SaveReview r;
            r.outcome = SaveReview::Outcome::Abandon;
            return r;
        }
        return BackTo(ClientFocus::Surname);
    }
    // For sex, date of birth, status and type, Yes means "enter now" and goes back to the field.
    // No moves on to the next check, so these fields can be saved empty.
    if (record.text(fields::client::SEX).trimmed().isEmpty() &&
        AskYesNo(prompter, EmptySexQuestion(), PromptIcon::Error))
        return BackTo(ClientFocus::Sex);
    if (!record.date(fields::client::DOB).isValid() &&
        AskYesNo(prompter, EmptyDateOfBirthQuestion(), PromptIcon::Error))
        return BackTo(ClientFocus::DateOfBirth);
    // Status and type are only questioned when the settings make them compulsory.
    if (s.StatusCompulsory && record.text(fields::client::STATUS).trimmed().isEmpty() &&
        AskYesNo(prompter, EmptyStatusQuestion(), PromptIcon::Error))
        return BackTo(ClientFocus::Status);
    if (s.TypeCompulsory && record.text(fields::client::TYPE).trimmed().isEmpty() &&
        AskYesNo(prompter, EmptyTypeQuestion(), PromptIcon::Error))
        return BackTo(ClientFocus::Type);

    // The outcome starts as Save, so every path that asks nothing more saves the record.
    SaveReview review;
    // Add mode looks up the duplicate key. Yes to "add anyway" keeps Save, and No returns
    // ShowExisting with that key so the window can close on the existing client.
    if (mode == ClientEntryMode::Add) {
        const QString key = ClientDuplicateKey(surname, givenName);
        if (SeekClientName(clients, key) &&
            !AskYesNo(prompter, DuplicateNameQuestion(surname, givenName), PromptIcon::Warning)) {
            review.outcome = SaveReview::Outcome::ShowExisting;
            review.existingKey = key;
        }
        return review;
    }
    // If either name differs from the remembered one, two questions follow. The second is asked
    // only after a Yes to the first, because `||` stops early. restoreNames is true after any No.
    // The outcome stays Save in every case.
    if (mode == ClientEntryMode::Change &&
        (surname != remembered.surname || givenName != remembered.givenName)) {
        review.restoreNames = !AskYesNo(prompter, NameChangedQuestion(), PromptIcon::Warning) ||
                              !AskYesNo(prompter, AreYouSureQuestion() + QStringLiteral("\n\n"),
                                        PromptIcon::Question);
    }
    return review;
}

// Only add mode asks before cancelling; every other mode may close straight away.
bool ConfirmClientCancel(ClientEntryMode mode, Prompter& prompter) {
    if (mode != ClientEntryMode::Add)
        return true;
    prompter.beep();
    return AskYesNo(prompter, AreYouSureQuestion(), PromptIcon::Question);
}

StoredClient StoreClient(TDM& dm, ClientEntryMode mode, ClientRecord& record) {
    DataTable& clients = dm.TableClient;
    StoredClient stored;
    if (mode == ClientEntryMode::Add) {
        // The identifier is written into the caller's record before the append, so the returned id
        // and the posted row match.
        const auto allocation = AllocateClientId(dm, record.text(fields::client::SURNAME));
        record.setText(fields::client::ID, allocation.id);
        stored.counterWritten = allocation.counterWritten;
        clients.append();
        try {
            record.writeTo(clients);
            clients.post();
        } catch (const DataError&) {
            // A shared append is on disk already: leave no blank client behind.
            clients.cancel();
            clients.deleteRecord();
            clients.unlockAll();
            throw;
        }
    } else {
        clients.edit();
        try {
            record.writeTo(clients);
            clients.post();
        } catch (const DataError&) {
            // A failed change only cancels the edit, so the stored row keeps its previous values.
            clients.cancel();
            clients.unlockAll();
            throw;
        }
    }
    // The locks are released only after a successful post. recNo is then read from the cursor,
    // which still sits on the posted row.
    clients.unlockAll();
    stored.recno = clients.recNo();
    stored.id = record.text(fields::client::ID);
    return stored;
}

} // namespace zentora
