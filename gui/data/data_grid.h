#pragma once

#include "core/data/grid_colours.h"
#include "core/data/table_model.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <set>

namespace zentora::gui {

// Paints the cells of a data grid by the shared colour rules; check-box and picture columns
// are drawn by the standard delegate with those colours.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataGridDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    GridPalette palette;
    std::set<int> orderColumns;
    // The column whose cell turns navy on a deleted row; -1 paints the whole row's text blue.
    int deletedColumn = -1;
    // The row painted as selected (the view's current row).
    int currentRow = -1;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A read-only grid over a table object: one row per record in the table's order, the current
// row following the table's cursor and the cursor following the user. Under a filter the
// scroll bar's thumb dragged to either end, and Ctrl+Home / Ctrl+End, reach that end of the
// rows; scrolling up to the top of the rows held brings in the ones before them.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setTableModel(TableModel* model);
    TableModel* tableModel() const { return model_; }
    DataGridDelegate& cellDelegate() { return *delegate_; }

    // Column widths in characters of the grid's font.
    void setColumnCharWidths(const std::vector<int>& widths);
    // Colours of the title row.
    void setTitleColours(const QColor& background, const QColor& text);
    // Columns painted as the active order's.
    void setOrderColumns(const std::set<int>& columns);
    // The column index of a field; -1 when the grid does not show it.
    int columnOf(const QString& field) const;
    // The width that shows every column without a horizontal scroll bar.
    int fullWidth() const;

    // Selects the row of the table's current record (fetching rows until it is found).
    void showCurrentRecord();

signals:
    // The selected row changed and the table stands on its record.
    void recordChanged();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Ctrl+Home and Ctrl+End reach the first and last rows also under a filter.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void scrolled(int value);
    // After the window of walked rows moved: the current record's row, if it is held.
    void markHeldRecord();

    TableModel* model_ = nullptr;
    DataGridDelegate* delegate_;
    bool syncing_ = false;
};

} // namespace zentora::gui
