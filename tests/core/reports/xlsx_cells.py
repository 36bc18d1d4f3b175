# Prints the first sheet of a workbook as JSON: its name, frozen cell, column widths, and each
# row's cells as [kind, value] with kind "s" text, "n" number, "d" date (ISO) or "" empty.
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = []
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        if cell.value is None:
            cells.append(["", ""])
        elif cell.is_date:
            cells.append(["d", cell.value.date().isoformat(), cell.number_format])
        elif isinstance(cell.value, (int, float)):
            cells.append(["n", cell.value, cell.number_format])
        else:
            cells.append(["s", cell.value, bool(cell.font and cell.font.b)])
    rows.append(cells)
widths = {k: v.width for k, v in sheet.column_dimensions.items()}
print(json.dumps({"sheet": sheet.title, "freeze": sheet.freeze_panes, "widths": widths,
                  "rows": rows}))
