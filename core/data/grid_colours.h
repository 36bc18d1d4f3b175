#pragma once

#include "core/data/named_colours.h"

#include <QColor>

namespace zentora {

// The colours every data grid paints a cell with: odd rows ivory, even rows the scheme's window
// colour, the selected row red with white text, the columns of the active order in the window
// colour, and the marked cell of a deleted row navy with white text.
struct GridPalette {
    QColor oddRow = colours::Ivory;
    QColor evenRow = colours::White; // the scheme's window colour
    QColor selectedBackground = colours::Red;
    QColor selectedText = colours::White;
    QColor orderBackground = colours::White; // the scheme's window colour
    QColor orderText = colours::Black;
    QColor deletedBackground = colours::Navy;
    QColor deletedText = colours::White;
    QColor text = colours::Black;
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
