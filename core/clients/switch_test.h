#pragma once

#include "core/data/record_action.h"

#include <QDate>
#include <QString>

namespace zentora {

class Clock;
class DataTable;
class Prompter;
class TDM;

// Moving a test that was stored under the wrong client to the right one. The switch window's
// upper pair (the wrong client and its tests) works on the data module's shared tables, the
// lower pair (the receiving client) on private cursors of the same files; the action takes the
// cursors it is given, so both pairs are whatever the window stands on.

// "This record is locked by another process," / "try again later !".
QString SwitchLockedMessage();
// A receiving client without an identifier would leave the moved test belonging to no one.
QString BlankReceivingIdMessage();

// The confirmation: "Move test performed on <date>", then "From: " and "To    : " with the two
// clients' given names and surnames.
QString MoveTestQuestion(const QString& testDate, const QString& fromName,
                         const QString& fromSurname, const QString& toName,
                         const QString& toSurname);

// What the move needs: the test table standing on the test to move, the client it is listed
// under, and the receiving client's table standing on that client.
struct MoveTestRequest {
    DataTable* tests = nullptr;       // on the test to move
    DataTable* fromClients = nullptr; // on the client the test is listed under
    DataTable* toClients = nullptr;   // on the receiving client
    QString testDateText;             // as the window shows it, for the question
};

// Asks for confirmation, then locks the test row and the receiving client's row, reads both as
// stored now, rewrites the test's ID with the receiving client's, posts and releases both
// locks. Only ID changes. Refused: "No Test to move" when no test is selected (or the test no
// longer belongs to the upper client), the locked message when either row is held elsewhere,
// BlankReceivingIdMessage() for a receiving client without identifier, nothing when the user
// answered No. Failed (the test left where it was, no lock kept) when the post fails.
ActionOutcome MoveTestToClient(TDM& dm, Prompter& prompter, const Clock& clock,
                               const MoveTestRequest& request);

// Before the switch window shows a test read-only: locks the test row and checks that it
// belongs to `clientId`. Done leaves the row locked until EndRecordEdit; refused with "No Test
// to Edit" (lock released) or the locked message.
ActionOutcome HoldTestForViewing(DataTable& tests, const QString& clientId);

} // namespace zentora
