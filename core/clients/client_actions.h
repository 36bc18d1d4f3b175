#pragma once

#include "core/data/record_action.h"

#include <QString>

namespace zentora {

class Clock;
class DataTable;
class Prompter;
class TDM;
struct Settings;

// The record actions of the data entry window on the current client (TableClient) and its
// selected test (TableTest). Each shows its questions through the prompter and returns what
// the window shows; none leaves a lock behind unless it says so.

// ---- tags

// Tag 1 (TAG, 0 untagged, 1..9) and tag 2 (MARK, "A".."M" or empty) of a client.
struct ClientTags {
    int tag = 0;
    QString mark;
    bool operator==(const ClientTags&) const = default;
};
ClientTags CurrentClientTags(const DataTable& clients);

// Opening the tag panel puts the current client row in edit state, which locks it, until
// WriteClientTags or AbandonClientTags. Refused with `lockedMessage` when another workstation
// holds it, or without a message when there is no client.
ActionOutcome StartClientTagging(TDM& dm, Prompter& prompter, const Clock& clock,
                                 const QString& lockedMessage = LockedByAnotherUserMessage());
// Closing the panel stores both tags, posts the row and releases its lock. A failure leaves
// the row as it was.
ActionOutcome WriteClientTags(TDM& dm, Prompter& prompter, const Clock& clock,
                              const ClientTags& tags);
// Releases the row without writing (nothing to do when tagging was not started).
void AbandonClientTags(TDM& dm);

// ---- identifiers

// "Error in Client Record, " / "Please re-enter Client as new Employee entry".
QString ClientRecordErrorMessage();

// A client whose ID is blank gets one before its first test. The row is locked first, so a
// refused lock uses up no counter number; the identifier is then allocated (unique, see
// AllocateClientId) and posted. Refused with ClientRecordErrorMessage() when the row is held
// elsewhere; failed with the reason when allocating or posting fails (the row unchanged).
ActionOutcome GiveClientIdentifier(TDM& dm, Prompter& prompter, const Clock& clock);

// ---- closing

// What the data entry window and the client browser keep when they close: the tags of a tag
// panel left open, as they stand; the client row to come back to and the workstation settings.
// The test table loses its limit to the client. A storage failure is shown as an error.
void KeepClientWindowState(TDM& dm, Prompter& prompter, const Clock& clock, Settings& settings,
                           bool tagPanelOpen);

// ---- following the selection and searching

// Stores the client's identifier as CurrentClientId, limits the test table (on its ID tag) to
// that client's tests and goes to the client's last test.
void LimitTestsToClient(TDM& dm, Settings& settings, const QString& clientId);

// A search key typed or asked for on the client table's active tag: stands on the first
// client whose key begins with it (or the next key; the last client past the end). When none
// begins with it the table goes back where it stood (the first client when it stood on none)
// and the answer is false ("Not Found").
bool SeekClientKey(DataTable& clients, const QString& key);

// ---- edit

// Whether the test table shows a test of the current client.
bool TestInView(const DataTable& tests);

// Edit on the Client page: locks the current client row for the client window; release it
// with EndRecordEdit when the window closes.
ActionOutcome StartClientEdit(TDM& dm, Prompter& prompter, const Clock& clock);

// Edit on the Test page: a test dated today may be changed at once, one of any other day needs
// the master password; the row is then locked and must belong to `clientId`. Done leaves the
// test row locked for the test window; release it with EndRecordEdit.
ActionOutcome StartTestEdit(TDM& dm, Prompter& prompter, const Clock& clock, Settings& settings,
                            const QString& clientId);
void EndRecordEdit(DataTable& table);

// ---- delete

// Del / Undel on the Client page; the client's tests are not touched.
ActionOutcome DeleteClient(TDM& dm, Prompter& prompter, const Clock& clock);
// Del / Undel on the Test page. When a test was deleted (not undeleted) and the SAP setting is
// on, a "D" line for the current client goes to "SAP.txt"; failed with "Error opening ..." or
// "Error creating ..." when that file cannot be written (the deletion stays).
ActionOutcome DeleteTest(TDM& dm, Prompter& prompter, const Clock& clock, const Settings& settings);

} // namespace zentora
