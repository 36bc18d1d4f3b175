/*
 * Checks cross-process locking of a .DBF table by forking children that open the same file while
 * the parent holds record locks, a file lock or an exclusive open, and checks what concurrent
 * writers leave behind. Each child runs a lambda and reports through its exit code: 0 means every
 * expectation held, and other small numbers say which one failed. The fixture builds a fresh
 * three-row table before each test. Every child ends with _exit, so it never unwinds the fixture
 * it copied from the parent.
 */
#include "tests/support/test_support.h"
#include "xbase/error.h"
#include "xbase/table.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using xbase::Table;

// Runs `body` in a forked process and returns its exit status (100 for an exception).
pid_t startChild(const std::function<int()>& body) {
    // In the child, code stays 100 when body throws, so an exception gets its own failure code.
    // _exit ends the child without unwinding the stack it inherited, so the fixture's destructors
    // run only in the parent.
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

int waitChild(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that did not exit normally, for example one ended by a signal, yields -1, which no
    // test accepts as success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int inChild(const std::function<int()>& body) {
    return waitChild(startChild(body));
}

class LockTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path path = dir / "T.DBF";

    void SetUp() override {
        // Field index 2 is NAME, 10 characters wide, so a stored text comes back space-padded to
        // 10: "row2" reads as "row2      ". WHO and SEQ are used by the append test.
        xbase::createTable(path, {{"WHO", 'N', 3, 0}, {"SEQ", 'N', 6, 0}, {"NAME", 'C', 10, 0}});
        Table t(path);
        for (int i = 0; i < 3; ++i) {
            t.appendBlank();
            t.setText(2, "row" + std::to_string(i + 1));
            t.post();
        }
    }
};

TEST_F(LockTest, AnotherProcessIsRefusedAHeldRecordLockAtOnce) {
    Table t(path);
    t.go(2);
    ASSERT_TRUE(t.lockRecord());
    EXPECT_TRUE(t.isLockedByMe(2));
    EXPECT_FALSE(t.isLockedByMe(1));
    // Child codes: 1 if it took the lock the parent holds, 2 if edit on that record went through
    // instead of throwing, 3 if records 1 and 3 could not be locked. 0 means only record 2 was
    // refused.
    EXPECT_EQ(inChild([&] {
                  Table other(path);
                  if (other.lockRecord(2))
                      return 1;
                  other.go(2);
                  try {
                      other.edit();
                      return 2;
                  } catch (const xbase::Error&) {
                  }
                  return other.lockRecord(1) && other.lockRecord(3) ? 0 : 3;
              }),
              0);
    t.unlockAll();
    // Once the parent releases its locks, a fresh process gets record 2.
    EXPECT_EQ(inChild([&] { return Table(path).lockRecord(2) ? 0 : 1; }), 0);
}

TEST_F(LockTest, ExclusiveOpenAndSharedOpenExcludeEachOther) {
    {
        Table shared(path);
        // While this shared handle is open, the child's exclusive open must fail with a message
        // mentioning another user. 1 means it opened, 2 means it failed for another reason.
        EXPECT_EQ(inChild([&] {
                      try {
                          Table t(path, {.exclusive = true});
                          return 1;
                      } catch (const xbase::Error& e) {
                          return std::string(e.what()).find("another user") != std::string::npos
                                     ? 0
                                     : 2;
                      }
                  }),
                  0);
    }
    // The inner block has closed the shared handle, so this exclusive open is the only one, and
    // the child's shared open must throw.
    Table exclusive(path, {.exclusive = true});
    EXPECT_EQ(inChild([&] {
                  try {
                      Table t(path);
                      return 1;
                  } catch (const xbase::Error&) {
                      return 0;
                  }
              }),
              0);
}

TEST_F(LockTest, FileLockBlocksOtherRecordLocks) {
    Table t(path);
    t.go(1);
    ASSERT_TRUE(t.lockRecord());
    ASSERT_TRUE(t.lockFile());
    // Under the parent's file lock, another process is refused even a record the parent never
    // locked.
    EXPECT_EQ(inChild([&] { return Table(path).lockRecord(3) ? 1 : 0; }), 0);
    t.unlockFile();
    // Our own record lock survives the file lock coming and going.
    EXPECT_EQ(inChild([&] {
                  Table other(path);
                  return !other.lockRecord(1) && other.lockRecord(3) ? 0 : 1;
              }),
              0);
}

TEST_F(LockTest, ConcurrentAppendsFromTwoProcessesNeverCollide) {
    constexpr int kEach = 300;
    auto appender = [&](int who) {
        return [&, who] {
            Table t(path);
            for (int seq = 0; seq < kEach; ++seq) {
                t.appendBlank();
                t.setNumber(0, who);
                t.setNumber(1, seq);
                t.post();
            }
            return 0;
        };
    };
    // Both children append 300 rows each at the same time. Each row carries its writer in WHO and
    // its sequence number in SEQ.
    pid_t a = startChild(appender(1));
    pid_t b = startChild(appender(2));
    ASSERT_EQ(waitChild(a), 0);
    ASSERT_EQ(waitChild(b), 0);

    Table t(path, {.readOnly = true});
    // 3 setup rows plus 2 × 300 appended rows give 603.
    EXPECT_EQ(t.recordCount(), 3u + 2 * kEach);
    std::set<std::pair<int, int>> seen;
    // Starting at record 4 skips the setup rows. 600 distinct (WHO, SEQ) pairs means no append
    // overwrote another process's record.
    for (t.go(4); !t.eof(); t.skip())
        seen.insert({static_cast<int>(t.number(0)), static_cast<int>(t.number(1))});
    EXPECT_EQ(seen.size(), 2u * kEach);
}

TEST_F(LockTest, PostedChangesOfAnotherProcessShowAfterGoingToTheRecordAgain) {
    Table t(path);
    t.go(2);
    EXPECT_EQ(t.text(2), "row2      ");
    ASSERT_EQ(inChild([&] {
                  Table other(path);
                  other.go(2);
                  other.edit();
                  other.setText(2, "changed");
                  other.post();
                  other.appendBlank();
                  other.setText(2, "row4");
                  other.post();
                  return 0;
              }),
              0);
    // Going to the record again rereads it, so the child's posted edit shows, padded to 10
    // characters.
    t.go(2);
    EXPECT_EQ(t.text(2), "changed   ");
    // The record count is re-read before stepping past the end we knew.
    t.go(3);
    t.skip();
    ASSERT_FALSE(t.eof());
    EXPECT_EQ(t.text(2), "row4      ");
}

} // namespace
