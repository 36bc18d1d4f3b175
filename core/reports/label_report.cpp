/*
 * Lays out address labels and envelopes as ReportDocument forms. The label reports turn the
 * settings into a LabelSheet and a LabelFont and build faces: one QStringList per sheet position,
 * with an empty list for a blank position. They pass these to LabelSheetReport, which adds one
 * page-high detail band per sheet. detailRecord and the band's draw callback share an int through
 * a shared_ptr: detailRecord stores the index it is called with, and the band reads that index to
 * choose its sheet's faces. drawAddressBlock places each block line by line.
 */
#include "core/reports/label_report.h"

#include "core/app/settings.h"

#include <algorithm>
#include <memory>

namespace zentora {

// The line pitch is 1.2 times the font size, converted from points to millimetres. Example: 10 pt
// gives 10 * 25.4 / 72 * 1.2, about 4.23 mm.
double AddressLineHeightMm(double points) {
    return points * 25.4 / 72.0 * 1.2;
}

namespace {

QFont lineFont(const ReportCanvas& canvas, const LabelFont& font, int line) {
    return line == 0 ? canvas.font(font.family, font.namePoints, font.nameBold)
                     : canvas.font(font.family, kAddressFontPoints);
}

double lineHeight(const LabelFont& font, int line) {
    return AddressLineHeightMm(line == 0 ? font.namePoints : kAddressFontPoints);
}

// Lines from the top left of the block; a line that would run past `bottomMm` is left out so
// that it cannot print on the label below.
void drawAddressBlock(ReportCanvas& canvas, const LabelFont& font, const QStringList& lines,
                      QPointF topLeft, double widthMm, double bottomMm) {
    double y = topLeft.y();
    for (int i = 0; i < lines.size(); ++i) {
        const double height = lineHeight(font, i);
        // The 1e-6 tolerance lets a line that ends exactly at the bottom still print despite
        // rounding in the summed heights.
        if (y + height > bottomMm + 1e-6)
            break;
        // The width is at least 1 mm, so a text offset as wide as the label still gives a positive
        // rectangle.
        canvas.text(QRectF(topLeft.x(), y, std::max(1.0, widthMm), height), lines[i],
                    lineFont(canvas, font, i), Qt::AlignLeft | Qt::AlignTop);
        y += height;
    }
}

PageSettings sheetPage(const LabelSheet& sheet, const LabelFont& font, int tray) {
    PageSettings page;
    page.paper = sheet.paper;
    page.customSizeMm = sheet.customPaperMm;
    // Zero page margins, so label positions measured from the paper's corner are used as they are.
    page.topMm = page.leftMm = page.rightMm = page.bottomMm = 0;
    page.fontFamily = font.family;
    // The tray is clamped into the list of tray names: a negative index becomes the first tray and
    // one past the end becomes the last.
    page.tray = std::clamp(tray, 0, int(PaperTrayNames().size()) - 1);
    return page;
}

// Copies every entry, empty ones included, so each line keeps its position and its height in the
// block.
QStringList toList(const auto& lines) {
    QStringList list;
    for (const QString& line : lines)
        list << line;
    return list;
}

int settingsTray(const Settings& settings) {
    return std::clamp(settings.PrinterBin, 0, int(PaperTrayNames().size()) - 1);
}

} // namespace

ReportDocument LabelSheetReport(const LabelSheet& sheet, const LabelFont& font,
                                const LabelFaces& faces, int tray) {
    ReportDocument document;
    ReportForm& form = document.add(QStringLiteral("Labels"));
    form.page = sheetPage(sheet, font, tray);
    const int perSheet = sheet.labelsPerSheet();
    // Ceiling division: 17 faces on a 16-label sheet give (17 + 15) / 16 = 2 sheets. No faces give
    // 0 sheets, so detailRecord returns false for index 0.
    const int sheets = int((faces.size() + size_t(perSheet) - 1) / size_t(perSheet));
    auto current = std::make_shared<int>(0);
    form.detailRecord = [current, sheets](int index) {
        *current = index;
        return index < sheets;
    };
    // One band per sheet, as tall as the paper, so the engine starts each sheet on a new page
    // and every label is placed from the paper's corner.
    form.addBand(BandKind::Detail, sheet.paperSizeMm().height(),
                 [current, sheet, font, faces, perSheet](ReportCanvas& canvas) {
                     // Index of this sheet's first face; the loop also stops at the end of faces,
                     // so the last sheet's unused positions stay empty.
                     const size_t first = size_t(*current) * size_t(perSheet);
                     for (int p = 0; p < perSheet && first + size_t(p) < faces.size(); ++p) {
                         const QStringList& lines = faces[first + size_t(p)];
                         if (lines.isEmpty())
                             continue;
                         // The text is as wide as the label less its left text offset, and it may
                         // run down only to the bottom edge of its own label.
                         const QPointF label = sheet.labelTopLeft(p);
                         const QPointF text = label + QPointF(sheet.textLeftMm, sheet.textTopMm);
                         drawAddressBlock(canvas, font, lines, text,
                                          sheet.widthMm - sheet.textLeftMm,
                                          label.y() + sheet.heightMm);
                     }
                 });
    return document;
}

ReportDocument SingleClientLabelReport(const Settings& settings, const AddressFields& client,
                                       const LabelRun& run) {
    const LabelSheet sheet = LabelSheetFromSettings(settings);
    // Blank faces fill the positions before the chosen start, so the first copy lands on that
    // column and row. A count below 1 still prints one copy, and copies past the sheet continue on
    // the next page.
    LabelFaces faces(size_t(sheet.blankLabelsBefore(run.startColumn, run.startRow)));
    const QStringList address = toList(SingleClientAddressLines(client));
    for (int i = 0; i < std::max(1, run.count); ++i)
        faces.push_back(address);
    return LabelSheetReport(sheet, LabelFontFromSettings(settings, false), faces,
                            settingsTray(settings));
}

ReportDocument ClientListLabelReport(const Settings& settings,
                                     const std::vector<ClientLabelAddress>& clients) {
    LabelFaces faces;
    faces.reserve(clients.size());
    // Each client takes a position even when every line is empty, because the list always has four
    // entries.
    for (const ClientLabelAddress& client : clients)
        faces.push_back(toList(ClientListLabelLines(client)));
    return LabelSheetReport(LabelSheetFromSettings(settings),
                            LabelFontFromSettings(settings, false), faces, settingsTray(settings));
}

ReportDocument EnvelopeReport(const Settings& settings, const AddressFields& client,
                              const EnvelopeMargins& margins) {
    const LabelFont font = LabelFontFromSettings(settings, true);
    ReportDocument document;
    ReportForm& form = document.add(QStringLiteral("Envelope"));
    // The paper is Letter only when the PaperSize setting reads Letter, ignoring case and
    // surrounding spaces; anything else is A4.
    const bool letter =
        settings.PaperSize.trimmed().compare(QStringLiteral("Letter"), Qt::CaseInsensitive) == 0;
    form.page.paper = letter ? PaperKind::Letter : PaperKind::A4;
    form.page.orientation = QPageLayout::Landscape;
    // The envelope margins become the page's top and left margins, with negatives raised to 0, so
    // the block draws from the origin.
    form.page.topMm = std::max(0, margins.topMm);
    form.page.leftMm = std::max(0, margins.leftMm);
    form.page.rightMm = form.page.bottomMm = 0;
    form.page.fontFamily = font.family;
    form.page.tray = settingsTray(settings);
    const QStringList lines = toList(SingleClientAddressLines(client));
    // The band is exactly as tall as all the lines, and that height is passed as the bottom, so
    // every line fits.
    double height = 0;
    for (int i = 0; i < lines.size(); ++i)
        height += lineHeight(font, i);
    form.addBand(BandKind::Detail, height, [font, lines, height](ReportCanvas& canvas) {
        drawAddressBlock(canvas, font, lines, QPointF(0, 0), canvas.width(), height);
    });
    return document;
}

} // namespace zentora
