#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QAction;
class QPushButton;
class QWidget;

namespace zentora {
class DataTable;
class TableModel;
struct Settings;
} // namespace zentora

namespace zentora::gui {

class DataGrid;

// What the two browsers share beyond the data entry window's pieces: their grid columns,
// colours, geometry and the busy cursor around another window.

struct BrowseColumn {
    QString field;
    int width; // characters
    const char* title;
    bool date = false; // shown in the short date format
    // A cell computed from the row instead of the field's text, and its text colour.
    std::function<QVariant(const DataTable&)> value = {};
    std::function<QColor(const DataTable&)> foreground = {};
};

// Binds a grid to a model over the table with these columns; the cell of `deletedField` turns
// navy on a deleted row. The model is parented to the grid.
TableModel* BindBrowseGrid(DataGrid* grid, DataTable& table,
                           const std::vector<BrowseColumn>& columns, const QString& deletedField,
                           const Settings& settings);
// The scheme's title colours and even-row colour.
void ColourBrowseGrid(DataGrid* grid, const Settings& settings);

// The browser's stored place and size under `key` of the workstation file (the least size
// when none). With `callerWhenShort` a stored height of the least height or less places it at
// the opener's corner instead; a window with no stored place opens there too.
void PlaceBrowseWindow(QWidget* window, const Settings& settings, const QString& key, QPoint caller,
                       bool callerWhenShort);
void SaveBrowseWindow(const QWidget* window, const Settings& settings, const QString& key);

// "Make reference" with its menu "Both ears", "Left ear", "Right ear" (the data entry window's
// test page and the test browser).
QPushButton* ReferenceButton(QAction*& bothEars, QAction*& leftEar, QAction*& rightEar);

// The browsers open at 790 by 560 and no smaller.
inline constexpr int kBrowseWidth = 790;
inline constexpr int kBrowseHeight = 560;

// The busy cursor from here to the end of the scope; idle() gives the normal one to a window
// or question opened meanwhile.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    static void idle();
    static void busy();
};

} // namespace zentora::gui
