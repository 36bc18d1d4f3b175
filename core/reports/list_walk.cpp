/*
 * Walks the client or the test table row by row for the list reports. next() stops at each row
 * that passes the selection and returns false once the table is done. The constructor compiles the
 * conditions once against each table. The walk keeps cursors on both tables: the client walk seeks
 * each client's last test, and the test walk seeks each test's client. A ListReadHold keeps read
 * holds on both tables' indexes, lets them go and takes them again at set intervals. The
 * constructor calls restart(), which resets the walk and drops the holds before a new pass.
 */
#include "core/reports/list_walk.h"

#include "core/data/code_page.h"
#include "core/data/data_module.h"
#include "core/richtext/memo_text.h"
#include "core/richtext/rtf_reader.h"

#include <QTextDocument>

#include <thread>

namespace zentora {

namespace {

// One compiled condition per text, in the same order, compiled against the given table's fields.
std::vector<RowCondition> compileAll(const DataTable& table, const QStringList& conditions) {
    std::vector<RowCondition> compiled;
    for (const QString& text : conditions)
        compiled.push_back(table.compileCondition(text));
    return compiled;
}

// An empty list holds.
bool allHold(const std::vector<RowCondition>& conditions) {
    for (const auto& c : conditions)
        if (!c.holds())
            return false;
    return true;
}

QString bytesText(std::string_view bytes) {
    return fromWindows1252(bytes);
}

} // namespace

QString InterpretationPlainTextUpper(const QString& memo) {
    // Plain memos are only upper-cased. RTF memos are read into a document first, so searches run
    // on the visible text.
    if (!isRtfText(memo))
        return memo.toUpper();
    QTextDocument document;
    readRtfText(memo, &document);
    return document.toPlainText().toUpper();
}

// --- read locks

void ListReadHold::renew() {
    auto now = std::chrono::steady_clock::now();
    // A hold younger than kHoldFor is kept. An older one is released, and the walk sleeps
    // kStepAside before taking it again, which leaves a gap between the holds.
    if (held_) {
        if (now - since_ < kHoldFor)
            return;
        release();
        std::this_thread::sleep_for(kStepAside);
        now = std::chrono::steady_clock::now();
    }
    // The first table's hold is taken before the second one's. release() drops them in reverse
    // order.
    firstHold_ = first_.holdIndexRead();
    secondHold_ = second_.holdIndexRead();
    held_ = true;
    since_ = now;
}

void ListReadHold::release() {
    secondHold_.reset();
    firstHold_.reset();
    held_ = false;
}

// --- clients

ClientListWalk::ClientListWalk(TDM& dm, const ListSelection& selection, Purpose purpose,
                               bool lookUpLastTest)
    : clients_(dm.TableClient), tests_(dm.TableTest), selection_(selection), purpose_(purpose),
      lookUpTest_(lookUpLastTest || selection.testRequired || !selection.testConditions.isEmpty()),
      hold_(clients_, tests_) {
    clients_.setShowDeleted(false);
    tests_.setShowDeleted(false);
    // The client table is walked in the selection's tag, limited to the single key clientScope
    // when that is set.
    clients_.setActiveTag(selection_.clientTag);
    if (selection_.clientScope.isEmpty())
        clients_.clearScope();
    else
        clients_.setScope(selection_.clientScope, selection_.clientScope);
    // Tests are found by ID, so any scope left on the test table is cleared.
    tests_.setActiveTag(QStringLiteral("ID"));
    if (tests_.hasScope())
        tests_.clearScope();
    clientConditions_ = compileAll(clients_, selection_.clientConditions);
    testConditions_ = compileAll(tests_, selection_.testConditions);
    idField_ = clients_.storedField(QStringLiteral("ID"));
    statusField_ = clients_.storedField(QStringLiteral("STATUS"));
    testIdField_ = tests_.storedField(QStringLiteral("ID"));
    restart();
}

qint64 ClientListWalk::countInRange() const {
    return clients_.countInScope();
}

void ClientListWalk::restart() {
    hold_.release();
    started_ = false;
    hasTest_ = false;
    scanned_ = 0;
    taken_ = 0;
}

bool ClientListWalk::next() {
    hold_.renew();
    // The first call moves to the first row. Later calls step past the row returned last, unless
    // the table is already at its end.
    if (!started_) {
        clients_.first();
        started_ = true;
    } else if (!clients_.eof()) {
        clients_.next();
    }
    for (; !clients_.eof(); clients_.next()) {
        hold_.renew();
        ++scanned_;
        if (passes()) {
            ++taken_;
            return true;
        }
    }
    // A finished walk clears the test flag and holds no index.
    hasTest_ = false;
    hold_.release();
    return false;
}

bool ClientListWalk::passes() {
    if (!allHold(clientConditions_))
        return false;
    // hasTest_ stays false unless a test lookup was asked for or is needed by the selection.
    hasTest_ = lookUpTest_ && findLastTest();
    if (hasTest_) {
        if (!allHold(testConditions_))
            return false;
    } else if (selection_.testRequired) {
        return false;
    }
    // Only the Report purpose drops terminated and deceased clients.
    if (purpose_ == Purpose::Report) {
        const auto status = clients_.storedBytes(statusField_);
        if (ExcludedByStatus(bytesText(status), selection_.chosenStatus))
            return false;
    }
    return true;
}

// The client's tests are contiguous in the ID order and by date within it: the last one is just
// before the first key past every date.
bool ClientListWalk::findLastTest() {
    const std::string_view id = clients_.storedBytes(idField_);
    // For example, ID bytes "0042" give the key "004299999999". seekBefore lands on the key just
    // below it, which is the client's latest test only if that row's ID matches.
    lastTestKey_.assign(id);
    lastTestKey_.append("99999999");
    return tests_.seekBefore(lastTestKey_) && tests_.storedBytes(testIdField_) == id;
}

// --- tests

TestListWalk::TestListWalk(TDM& dm, const ListSelection& selection, Purpose purpose)
    : clients_(dm.TableClient), tests_(dm.TableTest), selection_(selection), purpose_(purpose),
      hold_(clients_, tests_) {
    clients_.setShowDeleted(false);
    tests_.setShowDeleted(false);
    clients_.setActiveTag(QStringLiteral("ID"));
    if (clients_.hasScope())
        clients_.clearScope();
    // Tests are walked in DATE order, limited to the DTOS range when one is set.
    tests_.setActiveTag(QStringLiteral("DATE"));
    if (selection_.testScopeFrom.isEmpty())
        tests_.clearScope();
    else
        tests_.setScope(selection_.testScopeFrom, selection_.testScopeTo);
    clientConditions_ = compileAll(clients_, selection_.clientConditions);
    testConditions_ = compileAll(tests_, selection_.testConditions);
    testIdField_ = tests_.storedField(QStringLiteral("ID"));
    clientIdField_ = clients_.storedField(QStringLiteral("ID"));
    statusField_ = clients_.storedField(QStringLiteral("STATUS"));
    restart();
}

qint64 TestListWalk::countInRange() const {
    return tests_.countInScope();
}

void TestListWalk::restart() {
    hold_.release();
    started_ = false;
    scanned_ = 0;
    taken_ = 0;
    lastClientId_.clear();
    lastClientFound_ = false;
}

bool TestListWalk::next() {
    hold_.renew();
    if (!started_) {
        tests_.first();
        started_ = true;
    } else if (!tests_.eof()) {
        tests_.next();
    }
    for (; !tests_.eof(); tests_.next()) {
        hold_.renew();
        ++scanned_;
        if (passes()) {
            ++taken_;
            return true;
        }
    }
    hold_.release();
    return false;
}

bool TestListWalk::findClient() {
    const std::string_view id = tests_.storedBytes(testIdField_);
    // Consecutive tests of the same client reuse the last lookup while the client cursor still
    // sits on that ID.
    if (!lastClientId_.empty() && id == lastClientId_ && !clients_.eof() &&
        clients_.storedBytes(clientIdField_) == id)
        return lastClientFound_;
    lastClientId_.assign(id);
    lastClientFound_ = clients_.seek(bytesText(id)) && !clients_.eof() &&
                       clients_.storedBytes(clientIdField_) == id;
    return lastClientFound_;
}

bool TestListWalk::keywordFound() const {
    if (selection_.keyword.isEmpty())
        return true;
    return InterpretationPlainTextUpper(tests_.memo(QStringLiteral("MEMO")))
        .contains(selection_.keyword);
}

bool TestListWalk::passes() {
    if (!findClient())
        return false;
    // The test conditions are checked first, then the client conditions, and the memo keyword
    // last.
    if (!allHold(testConditions_) || !allHold(clientConditions_) || !keywordFound())
        return false;
    if (purpose_ == Purpose::Report &&
        ExcludedByStatus(bytesText(clients_.storedBytes(statusField_)), selection_.chosenStatus))
        return false;
    return true;
}

} // namespace zentora
