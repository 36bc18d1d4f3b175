#pragma once

#include "core/data/schema.h"

#include <QString>

#include <sys/types.h>

namespace testsupport {

// Another workstation: a forked process that opens a table of the data folder and holds a lock
// on one record (or, with kWholeFile, the whole file; with kExclusiveOpen, the table opened
// exclusively as a pass over the register holds it) until this object goes away.
class ForeignLock {
public:
    static constexpr quint32 kWholeFile = 0;
    static constexpr quint32 kExclusiveOpen = 0xFFFFFFFF;

    ForeignLock(const QString& folder, zentora::TableId table, quint32 recno);
    ~ForeignLock();
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    // False when the other process could not take the lock.
    bool locked() const { return locked_; }

private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool locked_ = false;
};

} // namespace testsupport
