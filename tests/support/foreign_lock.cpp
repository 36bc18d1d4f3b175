/*
 * Forks a child process that opens the table, takes the requested lock and sends one byte, 'y' or
 * 'n', through the ready pipe. The child then blocks on the release pipe. The constructor waits
 * for that byte, and the destructor writes to the release pipe and reaps the child, so the lock is
 * held for as long as the object lives.
 */
#include "tests/support/foreign_lock.h"

#include "core/data/data_table.h"

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ForeignLock::ForeignLock(const QString& folder, zentora::TableId table, quint32 recno) {
    if (pipe(ready_) != 0 || pipe(release_) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // The table object stays open (and locked) until the parent says so.
        zentora::DataTable t(table, QStringLiteral("other"));
        char answer = 'n';
        try {
            t.setFolder(folder);
            if (recno == kExclusiveOpen)
                t.setAccess(zentora::DataTable::Access::Exclusive);
            t.open();
            if (recno == kExclusiveOpen) {
                answer = 'y';
            } else if (recno == kWholeFile) {
                answer = t.lockFile() ? 'y' : 'n';
            } else {
                t.goTo(recno);
                answer = t.lockRecord() ? 'y' : 'n';
            }
        } catch (...) {
        }
        (void)!write(ready_[1], &answer, 1);
        char c;
        (void)!read(release_[0], &c, 1);
        // _exit ends the child without running the exit handlers or static destructors it copied
        // from the parent.
        _exit(0);
    }
    char answer = 'n';
    // Any result other than one 'y' byte leaves locked_ false, including end of file when the
    // child died.
    locked_ = read(ready_[0], &answer, 1) == 1 && answer == 'y';
}

ForeignLock::~ForeignLock() {
    if (pid_ > 0) {
        (void)!write(release_[1], "x", 1);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
        if (fd >= 0)
            close(fd);
}

} // namespace testsupport
