/*
 * Shared helpers for the client and test browsers. They build a grid's model and column widths
 * from a column list, colour a grid from the scheme, and restore or store a window's place and
 * size in the workstation file. They also make the "Make reference" button with its three ear
 * actions and a scoped wait cursor. A browser binds and colours its grids while it is built,
 * places itself before showing and saves its geometry on closing.
 */
#include "gui/clients/browse_common.h"

#include "core/app/settings.h"
#include "core/data/table_model.h"
#include "gui/data/data_grid.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

namespace zentora::gui {

// The three out-parameters receive the menu's actions so the caller can connect them. The menu is
// parented to the button, so the menu and its actions are deleted with it.
QPushButton* ReferenceButton(QAction*& bothEars, QAction*& leftEar, QAction*& rightEar) {
    auto* button = new QPushButton(QStringLiteral("Make reference"));
    button->setObjectName(QStringLiteral("BtnReference"));
    button->setAutoDefault(false);
    button->setToolTip(
        QStringLiteral("Make this test the reference audiogram for threshold shifts"));
    auto* menu = new QMenu(button);
    const auto add = [menu](QAction*& action, const QString& text, const QString& name) {
        action = menu->addAction(text);
        action->setObjectName(name);
    };
    add(bothEars, QStringLiteral("&Both ears"), QStringLiteral("ActReferenceBoth"));
    add(leftEar, QStringLiteral("&Left ear"), QStringLiteral("ActReferenceLeft"));
    add(rightEar, QStringLiteral("&Right ear"), QStringLiteral("ActReferenceRight"));
    button->setMenu(menu);
    return button;
}

TableModel* BindBrowseGrid(DataGrid* grid, DataTable& table,
                           const std::vector<BrowseColumn>& columns, const QString& deletedField,
                           const Settings& settings) {
    std::vector<TableColumn> modelColumns;
    std::vector<int> widths;
    for (const auto& c : columns) {
        TableColumn column;
        column.field = c.field;
        column.title = QString::fromLatin1(c.title);
        if (c.date) {
            const QString field = c.field;
            // The field name is copied into the lambda because the column outlives this loop.
            // Settings is captured by reference, so it must outlive the model.
            column.value = [&settings, field](const DataTable& t) {
                return QVariant(ShortDateText(settings, t.date(field)));
            };
        }
        // A computed value given by the column replaces the date text, so value wins when both are
        // set.
        if (c.value)
            column.value = c.value;
        column.foreground = c.foreground;
        modelColumns.push_back(std::move(column));
        widths.push_back(c.width);
    }
    auto* model = new TableModel(table, std::move(modelColumns), grid);
    grid->setTableModel(model);
    grid->setColumnCharWidths(widths);
    // Digits are wider than the average letter, and a one-letter column is still as wide as
    // its title.
    const QFontMetrics cells = grid->fontMetrics();
    const QFontMetrics titles = grid->horizontalHeader()->fontMetrics();
    // The formatted text of a fixed sample date sets the least width of date columns. For
    // instance, if that text is 70 pixels wide in the cell font, the column is at least 82.
    const QString sampleDate = ShortDateText(settings, QDate(2000, 12, 28));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = static_cast<int>(i);
        int width = grid->columnWidth(c);
        if (columns[i].date)
            width = std::max(width, cells.horizontalAdvance(sampleDate) + 12);
        // Every column is at least its title plus 16 pixels, so "Sex", declared one character
        // wide, still shows its whole title.
        width =
            std::max(width, titles.horizontalAdvance(QString::fromLatin1(columns[i].title)) + 16);
        grid->setColumnWidth(c, width);
    }
    grid->cellDelegate().deletedColumn = grid->columnOf(deletedField);
    return model;
}

void ColourBrowseGrid(DataGrid* grid, const Settings& settings) {
    grid->setTitleColours(settings.SchemeAccentColour, settings.SchemeTextColour);
    grid->cellDelegate().palette.evenRow = settings.SchemeWindowColour;
    grid->cellDelegate().palette.orderBackground = settings.SchemeWindowColour;
}

void PlaceBrowseWindow(QWidget* window, const Settings& settings, const QString& key, QPoint caller,
                       bool callerWhenShort) {
    const bool hasFile = !settings.WorkstationIniPath.isEmpty();
    QSize size = hasFile ? LoadWindowSize(settings.WorkstationIniPath, key) : QSize();
    const bool stored = size.width() > 0 && size.height() > 0;
    if (!stored)
        size = QSize(kBrowseWidth, kBrowseHeight);
    window->resize(size.expandedTo(window->minimumSize()));
    QPoint at = hasFile ? LoadWindowPosition(settings.WorkstationIniPath, key) : QPoint();
    // A stored place of (0,0) counts as none, because QPoint::isNull is true there. With
    // callerWhenShort, a stored 790 by 560 window opens at the caller and a stored 800 by 600 one
    // at its stored place.
    if (!stored || at.isNull() || (callerWhenShort && size.height() <= kBrowseHeight))
        at = caller;
    window->move(at);
}

void SaveBrowseWindow(const QWidget* window, const Settings& settings, const QString& key) {
    if (settings.WorkstationIniPath.isEmpty())
        return;
    SaveWindowPosition(settings.WorkstationIniPath, key, window->pos());
    SaveWindowSize(settings.WorkstationIniPath, key, window->size());
}

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

// idle() pushes an arrow on Qt's override-cursor stack and busy() pops it, so the two must pair.
// An unpaired idle() would leave the destructor popping the arrow instead of the wait cursor.
void BusyCursor::idle() {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

void BusyCursor::busy() {
    QApplication::restoreOverrideCursor();
}

} // namespace zentora::gui
