#pragma once

#include "core/data/data_table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QVariant>

#include <functional>
#include <vector>

namespace zentora {

// One column of a grid over a table object.
struct TableColumn {
    enum class Kind { Text, Check, Picture };
    QString field; // stored or calculated field; may be empty when `value` computes the cell
    QString title;
    Kind kind = Kind::Text;
    // Display text of the cell; default: the field's text, trimmed on the right.
    std::function<QVariant(const DataTable&)> value;
    // Check columns: ticked when this says so; default: the field holds "Y".
    std::function<bool(const DataTable&)> checked;
    // Picture columns: the picture (QPixmap/QIcon/QImage) for the row.
    std::function<QVariant(const DataTable&)> picture;
    // Per-cell background colour; invalid for none.
    std::function<QColor(const DataTable&)> background;
    // Per-cell text colour (OwnForegroundRole, and ForegroundRole on live rows); invalid for none.
    std::function<QColor(const DataTable&)> foreground;
};

// A read-only grid model over a table object's active tag, scope and filter. Without a filter
// the rows are counted on the index and a row is found by its position there, so a grid over
// 1 000 000 tests opens, jumps to its end or to a searched row at the same cost wherever the
// row lies. Under a filter only a walk can tell which rows pass: the model holds a window of
// walked rows, found lazily in chunks as a view asks for them; a record far beyond the window
// starts a new window around it, and rows before a window's first row come in when the view
// reaches its top (fetchHead); showFirst and showLast put the window at either end. Walked rows
// are numbered (vertical header) only while the window begins at the first row, so a number is
// always the row's place under the filter. The model resets whenever the table reports a change.
// Reading a row moves the table's cursor there and back; while the table is editing, rows not
// yet read show nothing until the post. Deleted-marked rows are painted blue.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(DataTable& table, std::vector<TableColumn> columns,
                        QObject* parent = nullptr);

    static constexpr int RecnoRole = Qt::UserRole + 1;
    static constexpr int DeletedRole = Qt::UserRole + 2;
    // The column's own text colour, whether the row is deleted or not.
    static constexpr int OwnForegroundRole = Qt::UserRole + 3;
    static constexpr int kChunk = 200;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    DataTable& table() const { return table_; }
    const std::vector<TableColumn>& columns() const { return columns_; }
    // Whether rows are counted on the index (else they are walked in chunks).
    bool countsRows() const { return counted_; }
    quint32 recnoAt(int row) const;
    // The row of a record (fetching on until it is found when rows are walked); -1 when it is
    // not in the view.
    int rowOf(quint32 recno);
    // Makes the row's record the table's current record.
    void makeCurrent(int row);
    // A window that does not begin at the first row: the rows before it, a chunk at a time.
    bool canFetchHead() const;
    // Inserts up to a chunk of rows before the first one; how many came.
    int fetchHead();
    // Rows walked on from a window's last row before a window is started around the record.
    static constexpr int kWalkBudget = 5 * kChunk;
    // Walked rows per fetch (kChunk); the walk budget is five of them. Smaller for tests.
    void setChunkSize(int rows);
    // Walked rows: a window that begins at the first row / ends at the last one. Nothing
    // changes when rows are counted (every row is reachable anyway).
    void showFirst();
    void showLast();
    // The row of a record among the rows held now, without walking; -1 when not held.
    int heldRowOf(quint32 recno) const;

public slots:
    // Forgets every row and cell (another workstation may have changed the file).
    void refresh();

private:
    struct Row {
        bool deleted = false;
        std::vector<QVariant> display;
        std::vector<Qt::CheckState> check;
        std::vector<QVariant> picture;
        std::vector<QColor> background;
        std::vector<QColor> foreground;
    };
    const Row* row(int r) const;
    Row readCurrent() const;
    void countRows();
    int walkTo(quint32 recno);
    void startWindowAt(quint32 recno);

    DataTable& table_;
    std::vector<TableColumn> columns_;
    // Counted rows: how many, and the record of each row read so far.
    bool counted_ = false;
    int count_ = 0;
    mutable QHash<int, quint32> rowRecnos_;
    // Walked rows: the records found so far, in order.
    std::vector<quint32> recnos_;
    bool complete_ = false;
    bool headComplete_ = true;
    bool fetching_ = false;
    int chunk_ = kChunk;
    mutable QHash<quint32, Row> cache_;
};

} // namespace zentora
