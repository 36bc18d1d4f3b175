#pragma once

#include <QString>

#include <functional>

namespace zentora {

class Clock;
class Prompter;
class TDM;

// What an untag run did.
struct UntagResult {
    qint64 rows = 0;     // client rows walked
    qint64 untagged = 0; // rows that carried the tag and carry none now (tag 0: rows without one)
    qint64 locked = 0;   // rows with the tag left as they were: held by another workstation
    QString failure;     // a storage failure that ended the run early; empty when it ran through
};

// Called with a percentage: (row - 1) x 100 / rows on rows 1, 11, 21 ..., and 100 at the end.
using UntagProgress = std::function<void(int percent)>;

// Clears tag 1 value `tag` (1..9) from every client that carries it, one row at a time under
// its own lock, in record order (so rewriting TAG moves no row in the walk whatever order the
// table is in). A blank TAG counts as 0. Tag 0 ("No tag") counts the clients without a tag and
// writes nothing. A row held by another workstation is counted in `locked` and left. The client
// table's position, order, scope and filter are put back afterwards.
UntagResult UntagClients(TDM& dm, Prompter& prompter, const Clock& clock, int tag,
                         const UntagProgress& progress = {});

// "Number untagged: " and the count, and a line for rows that were held elsewhere.
QString UntagResultText(const UntagResult& result);

} // namespace zentora
