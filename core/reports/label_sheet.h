#pragma once

#include "core/data/text_ops.h"
#include "core/reports/report_engine.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <vector>

namespace zentora {

struct Settings;
class TestRow;

// One entry of the "Label Type" list and the sheet geometry saving stores for it. Types without
// a geometry of their own (the custom label and the sheets users measure themselves: 8, 9, 10)
// take Width, Height and Columns from the custom panel.
struct LabelType {
    int number = 0;
    QString entry; // as the list shows it
    QString width; // millimetres, as the settings hold it; empty for the custom types
    QString height;
    int columns = 0;
    bool customGeometry() const { return width.isEmpty(); }
};
const std::vector<LabelType>& LabelTypes();
// The type of a list entry: the number it starts with (1 to 10); 0 when there is none.
int LabelTypeNumber(const QString& entry);
// nullptr for a number outside 1..10.
const LabelType* LabelTypeFor(int number);
inline constexpr int kCustomLabelType = 5;

// The sheet of the custom label type when the panel leaves a box empty.
inline const QString kDefaultLabelWidth = QStringLiteral("69.85");
inline const QString kDefaultLabelHeight = QStringLiteral("35.98");
inline constexpr int kDefaultLabelColumns = 3;

// A label or envelope text offset kept in report pixels (96 per inch) as millimetres.
double ReportPixelsToMm(int pixels);

// "S- Small", "N- Normal", "M- Medium", "L- Large": the name line's size on a label and on an
// envelope. Anything else reads as Normal.
double LabelNameFontPoints(const QString& fontSize);
double EnvelopeNameFontPoints(const QString& fontSize);
// The other address lines.
inline constexpr double kAddressFontPoints = 10;

// Where labels go on a sheet, all in millimetres. Labels fill down the first column, then down
// the next; a sheet holds `rowsPerColumn()` rows.
struct LabelSheet {
    int type = 3;
    double widthMm = 69.85;
    double heightMm = 35.98;
    int columns = 3;
    double topOffsetMm = 0; // V Offset: blank strip above the first row
    PaperKind paper = PaperKind::A4;
    QSizeF customPaperMm; // type 5: Width x Columns wide, the paper's length long
    double textTopMm = 0; // Label margins: text offset inside each label
    double textLeftMm = 0;

    QSizeF paperSizeMm() const;
    // The rows that lie on the paper below the offset (a label may overhang the foot by 1 mm,
    // what measuring a sheet by hand leaves out).
    int rowsPerColumn() const;
    int labelsPerSheet() const { return rowsPerColumn() * columns; }
    // Top left of the label at `position` (0-based, down the columns) of its sheet.
    QPointF labelTopLeft(int position) const;
    // Sheet positions left empty before the first label of a partly used sheet.
    int blankLabelsBefore(int startColumn, int startRow) const;
};

// The sheet of the settings: type, Width, Height, Columns, V Offset, the paper size and the
// Label margins. A width or height that is not a positive number, or columns below 1, fall back
// to the default sheet rather than divide the page by nothing.
LabelSheet LabelSheetFromSettings(const Settings& settings);

// Text of a label width or height, and the number it stands for (0 when it is none).
double LabelSizeMm(const QString& text);

// The font of labels and envelopes.
struct LabelFont {
    QString family = QStringLiteral("Arial");
    double namePoints = 11;
    bool nameBold = false;
};
LabelFont LabelFontFromSettings(const Settings& settings, bool envelope);

// The five line positions of a single-client label and the envelope: the current client's
// address block (AddressLine mode "C") packed from the top.
std::array<QString, 5> SingleClientAddressLines(const AddressFields& client);

// What a client-list label prints of each client.
struct ClientLabelAddress {
    QString title, name, surname, street, street2, city, state, zip;
};
ClientLabelAddress ClientLabelAddressFrom(const TestRow& client);
AddressFields AddressFieldsFrom(const TestRow& client);
// Title, given name and surname; street; street2 or the city line; the city line or empty.
std::array<QString, 4> ClientListLabelLines(const ClientLabelAddress& client);

} // namespace zentora
