/*
 * Shows a TableModel in a single-selection, read-only table view whose delegate paints its own
 * colours for the current row, the order columns and deleted records. When the model does not
 * count its rows, the grid moves through the table itself. Scrolling to the top fetches earlier
 * rows, and dragging the thumb to an end or pressing Ctrl+Home or Ctrl+End jumps to the first or
 * last record. A row the user picks becomes the table's current record through makeCurrent,
 * followed by recordChanged. Code that moves the grid to follow the table sets syncing_, so the
 * move is not sent back to the table.
 */
#include "gui/data/data_grid.h"

#include "core/data/schema.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

namespace zentora::gui {

void DataGridDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The deleted flag, the model's own foreground and the current row are combined into one
    // GridCellState, and GridCellColours turns it into the painted colours.
    const bool deleted = index.data(TableModel::DeletedRole).toBool();
    GridCellState cell;
    // Grid rows are numbered from 1 here. "Selected" means the delegate's currentRow, not the
    // view's selection model.
    cell.gridRow = index.row() + 1;
    cell.selected = index.row() == currentRow;
    cell.inOrderColumn = orderColumns.count(index.column()) > 0;
    cell.deletedCell = deleted && index.column() == deletedColumn;
    cell.ownText = index.data(TableModel::OwnForegroundRole).value<QColor>();
    // When there is no deleted column, a deleted row that is not current takes the model's
    // ordinary foreground as its text colour.
    if (deleted && deletedColumn < 0 && !cell.selected)
        cell.ownText = index.data(Qt::ForegroundRole).value<QColor>();
    const CellColours colours = GridCellColours(cell, palette);
    // Our own colours stand for the selection; the style's highlight would hide them.
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    option->backgroundBrush = colours.background;
    option->palette.setColor(QPalette::Text, colours.text);
    option->palette.setColor(QPalette::WindowText, colours.text);
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), delegate_(new DataGridDelegate(this)) {
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 4 pixels, so fetching rows never changes
    // their height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumWidth(12);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // Scroll bar movement drives both fetching earlier rows and the jumps to either end.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::scrolled);
}

void DataGrid::scrolled(int value) {
    // A model that counts its rows needs no fetching or jumping, so scrolling is left to the view.
    if (!model_ || model_->countsRows())
        return;
    QScrollBar* bar = verticalScrollBar();
    // The thumb dragged to an end means that end of the rows, not of the rows held.
    if (bar->isSliderDown() && value == bar->minimum() && model_->canFetchHead()) {
        model_->showFirst();
        markHeldRecord();
        return;
    }
    if (bar->isSliderDown() && value == bar->maximum() && model_->canFetchMore({})) {
        model_->showLast();
        markHeldRecord();
        // After showLast the bar is pushed back to its new maximum, so the view rests on the last
        // rows.
        bar->setValue(bar->maximum());
        return;
    }
    // Scrolled up to the top of the rows held: the rows before them come in.
    if (value != bar->minimum() || !model_->canFetchHead())
        return;
    // The top visible row is noted before fetching. If 50 rows are added in front of row 0, the
    // same record is now row 50, and scrolling there stops the view from jumping.
    const QModelIndex top = indexAt(QPoint(0, 0));
    const int added = model_->fetchHead();
    if (added > 0 && top.isValid())
        scrollTo(model_->index(top.row() + added, top.column()), PositionAtTop);
}

void DataGrid::markHeldRecord() {
    const DataTable& table = model_->table();
    // The row is -1 when the table is closed or at eof or bof, and then no row is marked.
    const int row =
        table.isOpen() && !table.eof() && !table.bof() ? model_->heldRowOf(table.recNo()) : -1;
    // syncing_ keeps this setCurrentIndex from moving the table's record again in currentChanged.
    syncing_ = true;
    if (row >= 0)
        setCurrentIndex(model_->index(row, 0));
    syncing_ = false;
    delegate_->currentRow = row;
    viewport()->update();
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const bool toAnEnd =
        (action == MoveHome || action == MoveEnd) && (modifiers & Qt::ControlModifier);
    // Only Ctrl+Home and Ctrl+End are handled here, and only for models that do not count their
    // rows.
    if (!toAnEnd || !model_ || model_->countsRows())
        return QTableView::moveCursor(action, modifiers);
    // The current column is kept, or column 0 is used when there is no current index.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (action == MoveHome) {
        if (model_->canFetchHead())
            model_->showFirst();
        return model_->index(0, column);
    }
    if (model_->canFetchMore({}))
        model_->showLast();
    return model_->index(model_->rowCount() - 1, column);
}

void DataGrid::setTableModel(TableModel* model) {
    model_ = model;
    setModel(model);
    // A screen reader names the grid by its table unless the window names it itself.
    if (model && accessibleName().isEmpty())
        setAccessibleName(TableSpecFor(model->table().id()).caption);
}

void DataGrid::setColumnCharWidths(const std::vector<int>& widths) {
    const int charWidth = fontMetrics().averageCharWidth();
    for (std::size_t i = 0; i < widths.size(); ++i)
        setColumnWidth(static_cast<int>(i), widths[i] * charWidth + 10);
}

void DataGrid::setTitleColours(const QColor& background, const QColor& text) {
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: %2; "
                       "border: 1px solid gray; padding: 2px; }")
            .arg(background.name(), text.name()));
}

void DataGrid::setOrderColumns(const std::set<int>& columns) {
    delegate_->orderColumns = columns;
    viewport()->update();
}

int DataGrid::columnOf(const QString& field) const {
    // The match ignores case, and the result is -1 with no model or no matching field.
    if (!model_)
        return -1;
    const auto& columns = model_->columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int DataGrid::fullWidth() const {
    // The width adds the row header, the frame on both sides, a vertical scroll bar and 2 pixels
    // to the sum of the column widths.
    int width = verticalHeader()->sizeHint().width() + 2 * frameWidth() +
                style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    if (model_)
        for (int c = 0; c < model_->columnCount(); ++c)
            width += columnWidth(c);
    return width;
}

void DataGrid::showCurrentRecord() {
    if (!model_)
        return;
    DataTable& table = model_->table();
    int row = -1;
    if (table.isOpen() && !table.eof() && !table.bof())
        row = model_->rowOf(table.recNo());
    syncing_ = true;
    // When the record is not among the model's rows, the current index and selection are cleared
    // instead of leaving an old row marked.
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        const QModelIndex index =
            model_->index(row, currentIndex().isValid() ? currentIndex().column() : 0);
        setCurrentIndex(index);
        scrollTo(index);
    }
    syncing_ = false;
    delegate_->currentRow = row;
    viewport()->update();
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A move that stays on the same row, such as a column change, does not touch the table or emit
    // anything.
    if (current.row() == previous.row() && current.isValid() == previous.isValid())
        return;
    delegate_->currentRow = current.isValid() ? current.row() : -1;
    viewport()->update();
    // Moves made while syncing, or to no row, update the painting only and do not change the
    // table's record.
    if (syncing_ || !model_ || !current.isValid())
        return;
    model_->makeCurrent(current.row());
    emit recordChanged();
}

} // namespace zentora::gui
