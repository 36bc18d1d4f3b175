/*
 * Picks a grid cell's colours in order of precedence: the deleted mark, then selection, then the
 * alternating row colour (row 1 odd). The order column overrides that, and a column's own text
 * colour comes last.
 */
#include "core/data/grid_colours.h"

namespace zentora {

CellColours GridCellColours(const GridCellState& cell, const GridPalette& palette) {
    if (cell.deletedCell)
        return {palette.deletedBackground, palette.deletedText};
    if (cell.selected)
        return {palette.selectedBackground, palette.selectedText};
    CellColours c{cell.gridRow % 2 != 0 ? palette.oddRow : palette.evenRow, palette.text};
    if (cell.inOrderColumn)
        c = {palette.orderBackground, palette.orderText};
    if (cell.ownText.isValid())
        c.text = cell.ownText;
    return c;
}

} // namespace zentora
