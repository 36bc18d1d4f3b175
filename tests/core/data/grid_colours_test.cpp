/*
 * Checks GridCellColours against a table of cell states and the background and text colours
 * expected for each. The cases combine conditions so that each one shows which rule wins when
 * several apply.
 */
#include "core/data/grid_colours.h"

#include <gtest/gtest.h>

using namespace zentora;

TEST(GridCellColours, RulesInOrderOfPrecedence) {
    GridPalette palette;
    palette.evenRow = QColor(10, 20, 30);
    palette.orderBackground = QColor(10, 20, 30);
    const QColor ivory(255, 255, 240), red(255, 0, 0), navy(0, 0, 128), white(255, 255, 255);
    const QColor black(0, 0, 0), blue(0, 0, 255);
    struct Case {
        GridCellState cell;
        QColor background;
        QColor text;
    };
    // Reading the expectations: row 1 is ivory and row 2 takes the even-row colour. The first flag
    // gives red with white text. The second gives the order background. The third gives navy with
    // white text, winning over the other two. A text colour shows on plain or order backgrounds
    // but not on red.
    const Case cases[] = {
        {{1, false, false, false, {}}, ivory, black},
        {{2, false, false, false, {}}, palette.evenRow, black},
        {{3, true, false, false, {}}, red, white},
        {{1, false, true, false, {}}, palette.orderBackground, black},
        {{1, false, false, true, {}}, navy, white},
        {{4, true, true, true, {}}, navy, white},
        {{1, false, false, false, blue}, ivory, blue},
        {{1, false, true, false, blue}, palette.orderBackground, blue},
        {{1, true, false, false, blue}, red, white},
    };
    for (const auto& c : cases) {
        const CellColours got = GridCellColours(c.cell, palette);
        EXPECT_EQ(got.background, c.background) << c.cell.gridRow;
        EXPECT_EQ(got.text, c.text) << c.cell.gridRow;
    }
}
