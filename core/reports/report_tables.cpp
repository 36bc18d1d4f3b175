/*
 * Keeps test rows in memory behind a cursor. at_ indexes entries_, and entries_.size() stands for
 * past the end. The visible rows are those passing the deleted and client filters, ordered by test
 * date, and each navigation call rebuilds that order. remember returns a closure that restores
 * cursor and filters, and SnapshotRow copies the current row out.
 */
#include "core/reports/report_tables.h"

#include <algorithm>
#include <stdexcept>

namespace zentora {

MemoryTestTable::MemoryTestTable(std::vector<Entry> entries) : entries_(std::move(entries)) {
    first();
}

bool MemoryTestTable::visible(std::size_t index) const {
    const Entry& e = entries_[index];
    if (e.deleted && !showDeleted_)
        return false;
    // An empty client id shows every client; otherwise the trimmed ID must equal the id trimmed in
    // limitToClient.
    return clientId_.isEmpty() || e.row.text(testfield::ID).trimmed() == clientId_;
}

std::vector<std::size_t> MemoryTestTable::order() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (visible(i))
            out.push_back(i);
    // The sort is stable, so equal dates keep entry order: if entries 0 and 2 share a date later
    // than entry 1, the order is 1, 0, 2.
    std::stable_sort(out.begin(), out.end(), [this](std::size_t a, std::size_t b) {
        return entries_[a].row.date(testfield::DATETEST) <
               entries_[b].row.date(testfield::DATETEST);
    });
    return out;
}

const TestRow& MemoryTestTable::current() const {
    if (at_ >= entries_.size())
        throw std::out_of_range("The test table has no current row.");
    return entries_[at_].row;
}

bool MemoryTestTable::isEmpty() const {
    return order().empty();
}

quint32 MemoryTestTable::recNo() const {
    if (at_ >= entries_.size())
        return 0;
    // A record number of 0 means none is stored, so the 1-based position is used instead; past the
    // end gives 0.
    return entries_[at_].recno ? entries_[at_].recno : quint32(at_ + 1);
}

void MemoryTestTable::goTo(quint32 recno) {
    // Ignores the filters, so it may land on a hidden row. The last matching entry wins, and no
    // match leaves the cursor past the end.
    at_ = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if ((entries_[i].recno ? entries_[i].recno : quint32(i + 1)) == recno)
            at_ = i;
}

void MemoryTestTable::first() {
    const auto o = order();
    at_ = o.empty() ? entries_.size() : o.front();
}

void MemoryTestTable::last() {
    const auto o = order();
    at_ = o.empty() ? entries_.size() : o.back();
}

void MemoryTestTable::next() {
    const auto o = order();
    auto it = std::find(o.begin(), o.end(), at_);
    // A cursor on a row outside the visible order, or past the end, moves past the end.
    at_ = (it == o.end() || std::next(it) == o.end()) ? entries_.size() : *std::next(it);
}

bool MemoryTestTable::eof() const {
    return at_ >= entries_.size();
}

bool MemoryTestTable::isDeleted() const {
    return at_ < entries_.size() && entries_[at_].deleted;
}

void MemoryTestTable::setShowDeleted(bool show) {
    showDeleted_ = show;
}

void MemoryTestTable::limitToClient(const QString& clientId) {
    clientId_ = clientId.trimmed();
}

std::function<void()> MemoryTestTable::remember() {
    // The captured values are copies, but `this` is captured, so the table must outlive the
    // closure.
    return [this, at = at_, show = showDeleted_, id = clientId_] {
        at_ = at;
        showDeleted_ = show;
        clientId_ = id;
    };
}

MemoryTestRow SnapshotRow(const ReportTestTable& tests) {
    using namespace testfield;
    // Only these text fields, the test date and MEMO, read through memo(), are copied; the copy is
    // left out of editing.
    static const QString textFields[] = {
        ID,         TESTTYPE, TESTER,   TITLE,    APPRO_NO,   REFEREE,   GROUP,    SITE,
        AGE,        FREEF,    AIRHL,    AIR,      BONE,       AMASK,     BMASK,    MAKE1,
        CAL1,       SN1,      VISUAL_L, VISUAL_R, AIRNORM_L,  AIRNORM_R, ABNORMAL, PER_LEFT,
        PER_RIGHT,  BINAURAL, FAHLL,    FAHLR,    HISTCHANGE, DIZZINESS, RINGING,  COLDS,
        DISCHARGES, MUMPS,    OTHER1,   OTHER2,   OTHER3};
    const TestRow& row = tests.current();
    MemoryTestRow copy;
    for (const QString& field : textFields)
        copy.setText(field, row.text(field));
    copy.setDate(DATETEST, row.date(DATETEST));
    copy.setText(MEMO, tests.memo(MEMO));
    copy.setEditing(false);
    return copy;
}

} // namespace zentora
