/*
 * Holds the list of label types, the geometry that places labels on paper, and the conversions
 * from stored settings. LabelSheetFromSettings and LabelFontFromSettings turn raw setting texts
 * into a LabelSheet and a LabelFont, with fallbacks for blank or invalid values. The LabelSheet
 * methods compute rows from paperSizeMm each time, with nothing cached, then positions down the
 * columns and the blanks before a start cell. The address helpers read client rows and build the
 * fixed-size line arrays that labels and envelopes print.
 */
#include "core/reports/label_sheet.h"

#include "core/app/settings.h"
#include "core/audiometry/test_row.h"
#include "core/reports/report_common.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zentora {

// Types are listed in number order, so type n sits at index n - 1, which LabelTypeFor relies on.
const std::vector<LabelType>& LabelTypes() {
    static const std::vector<LabelType> types = {
        {1, QStringLiteral("1 - Unistat 37932 size=105 x 37 ,  2 across, 16 per sheet"),
         QStringLiteral("105.04"), QStringLiteral("35.98"), 2},
        {2, QStringLiteral("2 - Avery L7162   size=105 x 37,  2 across, 16 per sheet"),
         QStringLiteral("105.04"), QStringLiteral("35.98"), 2},
        {3, QStringLiteral("3 - Unistat 37933 size=70 x 36 ,  3 across, 24 per sheet"),
         QStringLiteral("69.85"), QStringLiteral("35.98"), 3},
        {4, QStringLiteral("4 - Avery L7180   size=70 x 36 ,  3 across, 24 per sheet"),
         QStringLiteral("69.85"), QStringLiteral("35.98"), 3},
        {5, QStringLiteral("5 - Custom label"), {}, {}, 0},
        {6, QStringLiteral("6 - Avery DL24  size=70 x 35 ,  3 across, 24 per sheet"),
         QStringLiteral("69.85"), QStringLiteral("34.98"), 3},
        {7, QStringLiteral("7 - Avery J8666 size=51 x 69 ,  2 across, 10 per sheet"),
         QStringLiteral("91"), QStringLiteral("51"), 2},
        {8, QStringLiteral("8 - Avery DL16  size=105 x 37,  2 across, 16 per sheet"), {}, {}, 0},
        {9, QStringLiteral("9 - Avery DL14   size=98 x 38,  2 accross, 14 per sheet "), {}, {}, 0},
        {10, QStringLiteral("10- Dymo Label Printer"), {}, {}, 0},
    };
    return types;
}

// Reads up to three leading digits after optional spaces. "10- ..." gives 10, while an entry with
// no leading digit, or one with a number outside the list, gives 0.
int LabelTypeNumber(const QString& entry) {
    int i = 0;
    while (i < entry.size() && entry[i].isSpace())
        ++i;
    int number = 0;
    int digits = 0;
    for (; i < entry.size() && entry[i].isDigit() && digits < 3; ++i, ++digits)
        number = number * 10 + entry[i].digitValue();
    return LabelTypeFor(number) ? number : 0;
}

const LabelType* LabelTypeFor(int number) {
    const auto& types = LabelTypes();
    return number >= 1 && number <= int(types.size()) ? &types[size_t(number - 1)] : nullptr;
}

// Example: 48 px is 48 * 25.4 / 96 = 12.7 mm.
double ReportPixelsToMm(int pixels) {
    return pixels * 25.4 / 96.0;
}

// Only the first letter counts, in upper case: S, M and L give steps 0, 2 and 3, and a blank or
// any other letter gives 1. A label name line is therefore 10, 11, 12 or 13 pt, and an envelope
// name line is one point larger.
static int fontSizeStep(const QString& fontSize) {
    switch (fontSize.trimmed().isEmpty() ? u'N' : fontSize.trimmed().front().toUpper().unicode()) {
    case u'S':
        return 0;
    case u'M':
        return 2;
    case u'L':
        return 3;
    default:
        return 1;
    }
}

double LabelNameFontPoints(const QString& fontSize) {
    return 10 + fontSizeStep(fontSize);
}

double EnvelopeNameFontPoints(const QString& fontSize) {
    return 11 + fontSizeStep(fontSize);
}

// Text that is not a number, is infinite or NaN, or is zero or negative reads as 0, which callers
// treat as missing.
double LabelSizeMm(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0;
}

QSizeF LabelSheet::paperSizeMm() const {
    switch (paper) {
    case PaperKind::Letter:
        return {215.9, 279.4};
    case PaperKind::Custom:
        return customPaperMm;
    case PaperKind::A4:
        break;
    }
    return {210, 297};
}

int LabelSheet::rowsPerColumn() const {
    // Example: A4 with no offset gives (297 + 1) / 35.98 = 8.28, so 8 rows. At least one row is
    // kept even when a label is taller than the room.
    const double room = paperSizeMm().height() - topOffsetMm + 1.0;
    return std::max(1, int(std::floor(room / heightMm)));
}

// Positions fill down a column. With 8 rows, position 10 is column 1, row 2, at x = widthMm and y
// = offset + 2 * heightMm. Taking the position modulo labelsPerSheet first makes later positions
// repeat the same layout.
QPointF LabelSheet::labelTopLeft(int position) const {
    const int rows = rowsPerColumn();
    const int column = (position % labelsPerSheet()) / rows;
    const int row = position % rows;
    return {column * widthMm, topOffsetMm + row * heightMm};
}

// Start cells are 1-based and clamped onto the sheet. With 8 rows, column 2 row 3 leaves 1 * 8 + 2
// = 10 blank positions.
int LabelSheet::blankLabelsBefore(int startColumn, int startRow) const {
    const int column = std::clamp(startColumn, 1, columns);
    const int row = std::clamp(startRow, 1, rowsPerColumn());
    return (column - 1) * rowsPerColumn() + (row - 1);
}

LabelSheet LabelSheetFromSettings(const Settings& settings) {
    LabelSheet sheet;
    sheet.type = settings.LabelType;
    const double width = LabelSizeMm(settings.LabelWidth);
    const double height = LabelSizeMm(settings.LabelHeight);
    sheet.widthMm = width > 0 ? width : LabelSizeMm(kDefaultLabelWidth);
    sheet.heightMm = height > 0 ? height : LabelSizeMm(kDefaultLabelHeight);
    // Columns fall back only below 1; no upper limit is applied here.
    sheet.columns = settings.LabelColumns >= 1 ? settings.LabelColumns : kDefaultLabelColumns;
    // A negative V Offset is raised to 0.
    sheet.topOffsetMm = std::max(0, settings.LabelVOffset);
    const bool letter =
        settings.PaperSize.trimmed().compare(QStringLiteral("Letter"), Qt::CaseInsensitive) == 0;
    sheet.paper = letter ? PaperKind::Letter : PaperKind::A4;
    // The custom type prints on paper exactly as wide as its columns of labels, with the length of
    // the chosen paper size.
    if (sheet.type == kCustomLabelType) {
        sheet.customPaperMm = QSizeF(sheet.widthMm * sheet.columns, letter ? 279.4 : 297.0);
        sheet.paper = PaperKind::Custom;
    }
    // The text offsets are stored in report pixels and converted to millimetres here.
    sheet.textTopMm = ReportPixelsToMm(settings.TopMargins.Label);
    sheet.textLeftMm = ReportPixelsToMm(settings.LeftMargins.Label);
    return sheet;
}

LabelFont LabelFontFromSettings(const Settings& settings, bool envelope) {
    LabelFont font;
    // A blank font setting keeps the LabelFont default family.
    if (!settings.LabelFont.trimmed().isEmpty())
        font.family = settings.LabelFont.trimmed();
    font.namePoints = envelope ? EnvelopeNameFontPoints(settings.LabelFontSize)
                               : LabelNameFontPoints(settings.LabelFontSize);
    // The name is bold only for a setting of Y, in any case, with spaces ignored.
    font.nameBold =
        settings.LabelBoldName.trimmed().compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0;
    return font;
}

// AddressLine with mode C decides the text of each position, asked for positions 0 to 4 in order.
std::array<QString, 5> SingleClientAddressLines(const AddressFields& client) {
    std::array<QString, 5> lines;
    for (int i = 0; i < 5; ++i)
        lines[size_t(i)] = AddressLine(i, QStringLiteral("C"), client);
    return lines;
}

AddressFields AddressFieldsFrom(const TestRow& client) {
    using namespace clientfield;
    return {client.text(NAME), client.text(SURNAME), client.text(STREET),
            client.text(CITY), client.text(STATE),   client.text(ZIP)};
}

ClientLabelAddress ClientLabelAddressFrom(const TestRow& client) {
    using namespace clientfield;
    return {client.text(TITLE),   client.text(NAME), client.text(SURNAME), client.text(STREET),
            client.text(STREET2), client.text(CITY), client.text(STATE),   client.text(ZIP)};
}

// The city line exists only when city, state or zip has text; otherwise it is empty and that line
// prints blank. Example: "Springfield", "IL", "62701" gives "Springfield ,  IL  62701".
static QString listCityLine(const ClientLabelAddress& c) {
    if (IsBlank(c.city) && IsBlank(c.state) && IsBlank(c.zip))
        return {};
    // The state and postcode fields are blank-padded; the gaps between the parts are fixed.
    return c.city.trimmed() + QStringLiteral(" ,  ") + c.state.trimmed() + QStringLiteral("  ") +
           c.zip.trimmed();
}

std::array<QString, 4> ClientListLabelLines(const ClientLabelAddress& c) {
    // Blank name parts are dropped, so no extra spaces appear between the title, the given name
    // and the surname.
    QStringList name;
    for (const QString* part : {&c.title, &c.name, &c.surname})
        if (!IsBlank(*part))
            name << part->trimmed();
    const QString city = listCityLine(c);
    // Without a second street the city line moves up to the third line and the fourth line stays
    // empty.
    if (IsBlank(c.street2))
        return {name.join(u' '), c.street.trimmed(), city, QString()};
    return {name.join(u' '), c.street.trimmed(), c.street2.trimmed(), city};
}

} // namespace zentora
