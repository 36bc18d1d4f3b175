#pragma once

#include <QColor>

namespace zentora {

// The colours every data grid paints a cell with: odd rows ivory, even rows the scheme's window
// colour, the selected row red with white text, the columns of the active order in the window
// colour, and the marked cell of a deleted row navy with white text.
struct GridPalette {
    QColor oddRow = QColor(0xFF, 0xFF, 0xF0); // $F0FFFF
    QColor evenRow = Qt::white;               // the scheme's window colour
    QColor selectedBackground = QColor(0xFF, 0, 0);
    QColor selectedText = Qt::white;
    QColor orderBackground = Qt::white; // the scheme's window colour
    QColor orderText = Qt::black;
    QColor deletedBackground = QColor(0, 0, 0x80);
    QColor deletedText = Qt::white;
    QColor text = Qt::black;
};

struct GridCellState {
    int gridRow = 1; // the first data row is 1
    bool selected = false;
    bool inOrderColumn = false;
    bool deletedCell = false; // the cell that shows the row's deleted mark
    QColor ownText;           // the column's own text colour (invalid: none)
};

struct CellColours {
    QColor background;
    QColor text;
};

CellColours GridCellColours(const GridCellState& cell, const GridPalette& palette);

} // namespace zentora
