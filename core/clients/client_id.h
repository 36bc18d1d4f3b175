#pragma once

#include <QString>

namespace zentora {

class DataTable;
class TDM;

// Client identifiers: the first three letters of the upper-case surname (blank-padded) and a
// running number of five digits, e.g. SMITH with 42 gives "SMI00042". The running number lives
// in the ID field of the system table's first record.

// The identifier for a surname and a running number (only the last five digits are used).
QString ClientIdCandidate(const QString& surname, long long number);

struct ClientIdAllocation {
    QString id;
    long long number = 0;
    // False when the counter record and its fallback were both locked by another workstation:
    // the identifier is still unique among the posted clients, the counter just did not move.
    bool counterWritten = false;
};

// Gives a new identifier for a client of this surname: the counter plus one (past 99000 it
// starts at 1 again), moved on while the client file already holds the candidate, then written
// back under a record lock (first counter record, else the next one). `clientCursor` is a
// cursor on the client file used for the probe; its tag and position are put back afterwards.
// Throws DataError when the tables cannot be read or no number is free for the prefix.
ClientIdAllocation AllocateClientId(DataTable& systemTable, DataTable& clientCursor,
                                    const QString& surname);
// The same on the data module's TableSystem and TableFind.
ClientIdAllocation AllocateClientId(TDM& dm, const QString& surname);

} // namespace zentora
