#pragma once

#include "core/data/data_table.h"
#include "core/reports/list_selection.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zentora {

class TDM;

// The index read locks of a list's two tables, held over a run of rows so each seek and step
// does not take and drop them again. After a short while the walk lets go, steps aside for a
// moment so a writer waiting on another workstation gets its turn (a reader taking the locks
// straight back would keep it out), and takes them again; changes made meanwhile show from then
// on.
class ListReadHold {
public:
    ListReadHold(DataTable& first, DataTable& second) : first_(first), second_(second) {}
    // Called before each row: takes the locks, or takes them again when held long enough.
    void renew();
    void release();

private:
    static constexpr std::chrono::milliseconds kHoldFor{25};
    static constexpr std::chrono::microseconds kStepAside{250};
    DataTable& first_;
    DataTable& second_;
    std::shared_ptr<void> firstHold_;
    std::shared_ptr<void> secondHold_;
    bool held_ = false;
    std::chrono::steady_clock::time_point since_;
};

// Walks the client table as a client list selects: in the selection's order and range, each
// client that passes the row test current on the client table and, when it has tests, its most
// recent test current on the test table.
class ClientListWalk {
public:
    enum class Purpose {
        Report,  // list reports: terminated and deceased clients are left out unless chosen
        Mailing, // labels, mail merge and export: every client that passes
    };
    // Puts the client table in the selection's order and range and the test table on its ID
    // order; deleted rows are skipped. Throws DataError when a condition does not compile.
    ClientListWalk(TDM& dm, const ListSelection& selection, Purpose purpose,
                   bool lookUpLastTest = true);

    // Rows in the table's current range (before the conditions).
    qint64 countInRange() const;
    // Back before the first row.
    void restart();
    // The next client that passes; false at the end. The tables' index read locks stay held
    // between calls until the end, a restart or the walk's end of life: a caller that waits
    // mid-walk (on a user, on the event loop) or changes these tables through another open
    // calls pause() first.
    bool next();
    // Drops the read locks; the next row takes them again.
    void pause() { hold_.release(); }
    // Client rows examined and taken since the last restart.
    qint64 scanned() const { return scanned_; }
    qint64 taken() const { return taken_; }
    // The current client has a test, and the test table stands on the most recent one.
    bool hasLastTest() const { return hasTest_; }

    DataTable& clients() { return clients_; }
    DataTable& tests() { return tests_; }
    const ListSelection& selection() const { return selection_; }

private:
    bool passes();
    bool findLastTest();

    DataTable& clients_;
    DataTable& tests_;
    ListSelection selection_;
    Purpose purpose_;
    bool lookUpTest_;
    std::vector<RowCondition> clientConditions_;
    std::vector<RowCondition> testConditions_;
    StoredField idField_;
    StoredField statusField_;
    StoredField testIdField_;
    std::string lastTestKey_;
    ListReadHold hold_;
    bool started_ = false;
    bool hasTest_ = false;
    qint64 scanned_ = 0;
    qint64 taken_ = 0;
};

// Walks the test table as the test list selects: in test-date order within the selection's
// date range, each test that passes current on the test table and its client on the client
// table. Tests whose client cannot be found are skipped.
class TestListWalk {
public:
    enum class Purpose {
        Report, // tests of terminated and deceased clients left out unless chosen
        Export, // every test that passes
    };
    TestListWalk(TDM& dm, const ListSelection& selection, Purpose purpose);

    qint64 countInRange() const;
    void restart();
    // As ClientListWalk::next(), read locks included.
    bool next();
    void pause() { hold_.release(); }
    qint64 scanned() const { return scanned_; }
    qint64 taken() const { return taken_; }

    DataTable& clients() { return clients_; }
    DataTable& tests() { return tests_; }
    const ListSelection& selection() const { return selection_; }

private:
    bool passes();
    bool findClient();
    bool keywordFound() const;

    DataTable& clients_;
    DataTable& tests_;
    ListSelection selection_;
    Purpose purpose_;
    std::vector<RowCondition> clientConditions_;
    std::vector<RowCondition> testConditions_;
    StoredField testIdField_;
    StoredField clientIdField_;
    StoredField statusField_;
    std::string lastClientId_;
    bool lastClientFound_ = false;
    ListReadHold hold_;
    bool started_ = false;
    qint64 scanned_ = 0;
    qint64 taken_ = 0;
};

// The plain text of a test's interpretation (rich text read as text), upper-cased.
QString InterpretationPlainTextUpper(const QString& memo);

} // namespace zentora
