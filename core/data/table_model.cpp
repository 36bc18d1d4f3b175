/*
 * Presents a DataTable's records as rows of a read-only Qt table model in one of two modes, chosen
 * by countRows. With counted positions, a row maps to a record through goToPosition, and each
 * answer is memoised in rowRecnos_. Otherwise the model holds recnos_, a window of walked record
 * numbers: fetchMore and walkTo grow it at its tail, fetchHead grows it at its head, and
 * showFirst, showLast and startWindowAt replace it. Cells are read by readCurrent into Row entries
 * cached by record number and served through row() and data(). Every read that moves the cursor
 * holds a CursorKeeper, and fetching_ blocks nested fetches while insert or reset signals run.
 */
#include "core/data/table_model.h"

#include <algorithm>
#include <limits>

namespace zentora {

namespace {

// Puts the table back where it was after the model read elsewhere.
class CursorKeeper {
public:
    // Takes the current record number, or 0 when the cursor is past the end, so the destructor can
    // tell a record position from an end-of-table position.
    explicit CursorKeeper(DataTable& table)
        : table_(table), recno_(table.eof() ? 0 : table.recNo()) {}
    // Runs on every exit of the enclosing read, thrown or not; with recno_ 0 it goes to the last
    // row and steps one on to land at end of table again, taking no step when last() already
    // leaves eof set.
    ~CursorKeeper() {
        try {
            if (recno_ != 0) {
                table_.goTo(recno_);
            } else {
                table_.last();
                if (!table_.eof())
                    table_.next();
            }
        } catch (const DataError&) {
            // The record went away meanwhile; the cursor stays where reading left it.
        }
    }
    // Copying would make two keepers restore the same cursor.
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;

private:
    DataTable& table_;
    quint32 recno_;
};

// Returned for ForegroundRole on deleted-marked rows in place of the column's own colour;
// OwnForegroundRole bypasses it.
const QColor kDeletedColour(0, 0, 255);

} // namespace

// The changed connection resets the model on every table change; countRows runs here so the mode
// is known before any view asks for rows.
TableModel::TableModel(DataTable& table, std::vector<TableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)) {
    connect(&table_, &DataTable::changed, this, &TableModel::refresh);
    countRows();
}

// counted_ becomes true only when the table is open, reports positions counted and countedRows
// succeeds; every other case walks. The row memo is dropped along with the old count.
void TableModel::countRows() {
    counted_ = false;
    count_ = 0;
    rowRecnos_.clear();
    if (!table_.isOpen() || !table_.positionsCounted())
        return;
    try {
        const qint64 rows = table_.countedRows();
        // Model rows are int, so a larger count is clamped: 3 000 000 000 rows show as 2 147 483
        // 647.
        count_ = static_cast<int>(std::min<qint64>(rows, std::numeric_limits<int>::max()));
        counted_ = true;
    } catch (const DataError&) {
        // A damaged index: the walk below stops at the damage; the table has said so.
    }
}

void TableModel::refresh() {
    // Whoever hears the reset may ask for rows; they come after it.
    fetching_ = true;
    beginResetModel();
    recnos_.clear();
    // Unlike showFirst, refresh also drops the cell cache, because record contents can differ
    // after a change.
    cache_.clear();
    complete_ = false;
    // An empty window begins at the first row, so the head counts as complete until a window
    // starts elsewhere.
    headComplete_ = true;
    countRows();
    endResetModel();
    fetching_ = false;
}

void TableModel::setChunkSize(int rows) {
    // At least 2, so startWindowAt's chunk_ / 2 rows before the record is never 0: setChunkSize(1)
    // gives a chunk of 2 and one row before.
    chunk_ = std::max(rows, 2);
}

void TableModel::showFirst() {
    // Counted rows already reach every position. Only the walked window is emptied, cached cells
    // are kept, and fetchMore then starts from first() because recnos_ is empty.
    if (counted_)
        return;
    fetching_ = true;
    beginResetModel();
    recnos_.clear();
    complete_ = false;
    headComplete_ = true;
    endResetModel();
    fetching_ = false;
    fetchMore({});
}

// The last chunk of passing rows, walked back from the end.
void TableModel::showLast() {
    // Skipped while editing, since last() would move the cursor off the edited record.
    if (counted_ || !table_.isOpen() || table_.isEditing())
        return;
    std::vector<quint32> found;
    bool atTop = false;
    try {
        // The keeper is declared after the hold, so it restores the cursor before the index read
        // hold is released.
        const auto hold = table_.holdIndexRead();
        CursorKeeper keep(table_);
        table_.last();
        for (; !table_.bof() && !table_.eof() && static_cast<int>(found.size()) < chunk_;
             table_.prior())
            found.push_back(table_.recNo());
        // Running off the top means every passing row fits in one chunk, so the window also begins
        // at the first row: with chunk 200 and 150 passing rows the loop stops on bof and the rows
        // get numbers.
        atTop = table_.bof() || table_.eof();
    } catch (const DataError&) {
        return;
    }
    fetching_ = true;
    beginResetModel();
    // The rows were collected last-first, so they are stored reversed.
    recnos_.assign(found.rbegin(), found.rend());
    headComplete_ = atTop;
    complete_ = true;
    endResetModel();
    fetching_ = false;
}

// A linear scan of the held window only; it never walks and never moves the cursor.
int TableModel::heldRowOf(quint32 recno) const {
    if (counted_ || recno == 0)
        return -1;
    for (std::size_t i = 0; i < recnos_.size(); ++i)
        if (recnos_[i] == recno)
            return static_cast<int>(i);
    return -1;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return counted_ ? count_ : static_cast<int>(recnos_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

bool TableModel::canFetchMore(const QModelIndex& parent) const {
    // Fetching is refused while editing because the walk moves the cursor.
    return !counted_ && !parent.isValid() && !complete_ && !fetching_ && table_.isOpen() &&
           !table_.isEditing();
}

void TableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<quint32> found;
    try {
        const auto hold = table_.holdIndexRead();
        CursorKeeper keep(table_);
        // An empty window walks from the first row; otherwise the walk resumes on the row after
        // the last held record.
        if (recnos_.empty()) {
            table_.first();
        } else {
            table_.goTo(recnos_.back());
            table_.next();
        }
        while (!table_.eof() && static_cast<int>(found.size()) < chunk_) {
            found.push_back(table_.recNo());
            // Cells are read during the walk while the cache holds under 4 * kChunk (800) rows, so
            // rows painted right after the fetch need no second cursor trip.
            if (cache_.size() < 4 * kChunk)
                cache_.insert(table_.recNo(), readCurrent());
            table_.next();
        }
        // complete_ is set only when the walk reached eof; a walk stopped by chunk_ leaves more to
        // fetch.
        complete_ = table_.eof();
    } catch (const DataError&) {
        // A damaged index stops the rows here; the table has said so (indexDamaged).
        complete_ = true;
    }
    if (found.empty())
        return;
    // Views and testers ask again while rows go in; one fetch at a time.
    fetching_ = true;
    const int first = static_cast<int>(recnos_.size());
    // Rows go after the held ones: with 200 held and 150 found, rows 200 to 349 are inserted.
    beginInsertRows({}, first, first + static_cast<int>(found.size()) - 1);
    recnos_.insert(recnos_.end(), found.begin(), found.end());
    endInsertRows();
    fetching_ = false;
}

quint32 TableModel::recnoAt(int row) const {
    // Walked mode answers only from the window; a row outside it gives 0, the no-record value
    // every caller checks.
    if (!counted_)
        return row >= 0 && row < static_cast<int>(recnos_.size())
                   ? recnos_[static_cast<std::size_t>(row)]
                   : 0;
    if (row < 0 || row >= count_)
        return 0;
    if (auto it = rowRecnos_.constFind(row); it != rowRecnos_.cend())
        return it.value();
    // Moving the cursor would post an edit in progress.
    if (table_.isEditing())
        return 0;
    quint32 recno = 0;
    try {
        CursorKeeper keep(table_);
        // goToPosition reports false for a position it cannot reach; recno stays 0 and nothing is
        // memoised.
        if (table_.goToPosition(row)) {
            recno = table_.recNo();
            // Past 8 * kChunk (1600) entries the cache is dropped whole rather than trimmed;
            // rowRecnos_ below is capped the same way.
            if (cache_.size() > 8 * kChunk)
                cache_.clear();
            if (!cache_.contains(recno))
                cache_.insert(recno, readCurrent());
        }
    } catch (const DataError&) {
        return 0;
    }
    if (recno == 0)
        return 0;
    if (rowRecnos_.size() > 8 * kChunk)
        rowRecnos_.clear();
    rowRecnos_.insert(row, recno);
    return recno;
}

int TableModel::rowOf(quint32 recno) {
    if (!counted_)
        return walkTo(recno);
    if (recno == 0)
        return -1;
    std::optional<qint64> at;
    try {
        // While editing, only the record under the cursor can be placed, since moving would post
        // the edit.
        if (table_.isEditing()) {
            if (table_.recNo() != recno)
                return -1;
            at = table_.position();
        } else {
            CursorKeeper keep(table_);
            table_.goTo(recno);
            at = table_.position();
        }
    } catch (const DataError&) {
        return -1;
    }
    // No position, or one at or past the counted rows, means the record is not shown.
    if (!at || *at >= count_)
        return -1;
    const int row = static_cast<int>(*at);
    rowRecnos_.insert(row, recno);
    return row;
}

// Walked rows: on from the window's last row until the record turns up, within a budget;
// beyond it a new window starts around the record.
int TableModel::walkTo(quint32 recno) {
    // A record already held returns at once, before the open, editing and fetching checks.
    for (std::size_t i = 0; i < recnos_.size(); ++i)
        if (recnos_[i] == recno)
            return static_cast<int>(i);
    if (recno == 0 || !table_.isOpen() || table_.isEditing() || fetching_)
        return -1;
    std::vector<quint32> found;
    bool hit = false;
    bool past = false;
    // With the window already complete no walk runs, so hit and past stay false and a record not
    // held goes straight to startWindowAt.
    if (!complete_) {
        try {
            const auto hold = table_.holdIndexRead();
            CursorKeeper keep(table_);
            if (recnos_.empty()) {
                table_.first();
            } else {
                table_.goTo(recnos_.back());
                table_.next();
            }
            // The budget is 5 * chunk_ (kWalkBudget at the default chunk); a hit stops the walk on
            // the record, so it is the last found row.
            while (!table_.eof() && !hit && static_cast<int>(found.size()) < 5 * chunk_) {
                const quint32 at = table_.recNo();
                found.push_back(at);
                hit = at == recno;
                table_.next();
            }
            past = table_.eof();
        } catch (const DataError&) {
            past = true;
        }
    }
    // Budget spent without reaching the record or the end: the walked rows are dropped and a new
    // window replaces the old one.
    if (!hit && !past) {
        startWindowAt(recno);
        for (std::size_t i = 0; i < recnos_.size(); ++i)
            if (recnos_[i] == recno)
                return static_cast<int>(i);
        return -1;
    }
    complete_ = complete_ || past;
    if (found.empty())
        return -1;
    fetching_ = true;
    const int first = static_cast<int>(recnos_.size());
    beginInsertRows({}, first, first + static_cast<int>(found.size()) - 1);
    recnos_.insert(recnos_.end(), found.begin(), found.end());
    endInsertRows();
    fetching_ = false;
    // With 300 held and the record found as the 600th walked row, rows 300 to 899 go in and 899 is
    // returned.
    return hit ? static_cast<int>(recnos_.size()) - 1 : -1;
}

// A new window: half a chunk of rows before the record and a chunk from it on. A record the
// filter leaves out gets no window of its own.
void TableModel::startWindowAt(quint32 recno) {
    std::vector<quint32> before;
    std::vector<quint32> from;
    bool atTop = false;
    bool atEnd = false;
    try {
        const auto hold = table_.holdIndexRead();
        CursorKeeper keep(table_);
        table_.goTo(recno);
        // goTo ignores the filter: step on and back to land on a passing row.
        table_.prior();
        // Nothing passes before the record, so first() gives the first passing row and the window
        // begins at the top.
        if (table_.bof() || table_.eof()) {
            atTop = true;
            table_.first();
        } else {
            table_.next();
        }
        // Landing on another record means the filter leaves this one out, and the window stays as
        // it was.
        if (table_.eof() || table_.recNo() != recno)
            return;
        for (; !table_.eof() && static_cast<int>(from.size()) < chunk_; table_.next())
            from.push_back(table_.recNo());
        atEnd = table_.eof();
        if (!atTop) {
            table_.goTo(recno);
            table_.prior();
            // With chunk 200 this takes up to 100 rows before the record and 200 from it; the
            // record's row is then before.size().
            for (; !table_.bof() && !table_.eof() && static_cast<int>(before.size()) < chunk_ / 2;
                 table_.prior())
                before.push_back(table_.recNo());
            atTop = table_.bof() || table_.eof();
        }
    } catch (const DataError&) {
        return;
    }
    fetching_ = true;
    beginResetModel();
    // before was collected backwards, so it is reversed ahead of from.
    recnos_.assign(before.rbegin(), before.rend());
    recnos_.insert(recnos_.end(), from.begin(), from.end());
    headComplete_ = atTop;
    complete_ = atEnd;
    endResetModel();
    fetching_ = false;
}

bool TableModel::canFetchHead() const {
    return !counted_ && !headComplete_ && !fetching_ && !recnos_.empty() && table_.isOpen() &&
           !table_.isEditing();
}

int TableModel::fetchHead() {
    if (!canFetchHead())
        return 0;
    std::vector<quint32> found;
    try {
        const auto hold = table_.holdIndexRead();
        CursorKeeper keep(table_);
        table_.goTo(recnos_.front());
        table_.prior();
        for (; !table_.bof() && !table_.eof() && static_cast<int>(found.size()) < chunk_;
             table_.prior())
            found.push_back(table_.recNo());
        // Reaching bof or eof means the first passing row is now held, so the vertical header
        // starts numbering rows.
        headComplete_ = table_.bof() || table_.eof();
    } catch (const DataError&) {
        headComplete_ = true;
    }
    if (found.empty())
        return 0;
    fetching_ = true;
    beginInsertRows({}, 0, static_cast<int>(found.size()) - 1);
    // Reversed into the front so the window keeps walk order; the return tells the caller how many
    // rows now sit above the old first row.
    recnos_.insert(recnos_.begin(), found.rbegin(), found.rend());
    endInsertRows();
    fetching_ = false;
    return static_cast<int>(found.size());
}

void TableModel::makeCurrent(int row) {
    // An unresolved or out-of-range row gives recno 0 and leaves the cursor where it is.
    if (const quint32 recno = recnoAt(row))
        table_.goTo(recno);
}

TableModel::Row TableModel::readCurrent() const {
    Row r;
    r.deleted = table_.isDeleted();
    // Each column appends exactly one entry to every vector, so a vector index is the column
    // number data() uses.
    for (const auto& c : columns_) {
        QVariant display;
        Qt::CheckState check = Qt::Unchecked;
        QVariant picture;
        QColor background;
        switch (c.kind) {
        case TableColumn::Kind::Text:
            if (c.value)
                display = c.value(table_);
            else if (!c.field.isEmpty())
                display = table_.text(c.field).trimmed();
            break;
        case TableColumn::Kind::Check: {
            const bool ticked =
                c.checked ? c.checked(table_) : table_.text(c.field).trimmed().toUpper() == u"Y";
            check = ticked ? Qt::Checked : Qt::Unchecked;
            break;
        }
        case TableColumn::Kind::Picture:
            if (c.picture)
                picture = c.picture(table_);
            break;
        }
        if (c.background)
            background = c.background(table_);
        r.foreground.push_back(c.foreground ? c.foreground(table_) : QColor());
        r.display.push_back(display);
        r.check.push_back(check);
        r.picture.push_back(picture);
        r.background.push_back(background);
    }
    return r;
}

const TableModel::Row* TableModel::row(int r) const {
    const quint32 recno = recnoAt(r);
    if (recno == 0)
        return nullptr;
    auto it = cache_.find(recno);
    if (it != cache_.end())
        return &it.value();
    // While editing, only the record under the cursor can be read without moving it; other rows
    // give nullptr and show empty cells.
    if (table_.isEditing() && table_.recNo() != recno)
        return nullptr;
    if (cache_.size() > 8 * kChunk)
        cache_.clear();
    Row read;
    if (!table_.isEditing()) {
        CursorKeeper keep(table_);
        table_.goTo(recno);
        read = readCurrent();
    } else {
        read = readCurrent();
    }
    // The read row is stored under its record number and a pointer to the stored copy returned.
    return &cache_.insert(recno, std::move(read)).value();
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= static_cast<int>(columns_.size()))
        return {};
    // Answered from recnoAt alone, without reading any cells.
    if (role == RecnoRole)
        return recnoAt(index.row());
    const Row* r = nullptr;
    try {
        // A DataError while reading shows as an empty cell instead of leaving data().
        r = row(index.row());
    } catch (const DataError&) {
        return {};
    }
    if (!r)
        return {};
    const auto c = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r->display[c];
    case Qt::CheckStateRole:
        if (columns_[c].kind == TableColumn::Kind::Check)
            return r->check[c];
        return {};
    case Qt::DecorationRole:
        return r->picture[c];
    case Qt::ForegroundRole:
        if (r->deleted)
            return kDeletedColour;
        if (r->foreground[c].isValid())
            return r->foreground[c];
        return {};
    case OwnForegroundRole:
        if (r->foreground[c].isValid())
            return r->foreground[c];
        return {};
    case Qt::BackgroundRole:
        if (r->background[c].isValid())
            return r->background[c];
        return {};
    case DeletedRole:
        return r->deleted;
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A row's number is its place among the rows; a window that does not begin at the first
    // row cannot tell it.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return counted_ || headComplete_ ? QVariant(section + 1) : QVariant(QString());
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto& c = columns_[static_cast<std::size_t>(section)];
    // A column without a title is headed by its field name.
    return c.title.isEmpty() ? c.field : c.title;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Check columns add the user-checkable flag, so views draw a tick box from CheckStateRole.
    if (columns_[static_cast<std::size_t>(index.column())].kind == TableColumn::Kind::Check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace zentora
