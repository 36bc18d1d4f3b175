#pragma once

#include "core/reports/label_sheet.h"
#include "core/reports/report_engine.h"

#include <QStringList>

#include <vector>

namespace zentora {

struct Settings;

// Where the single-client labels start on a partly used sheet and how many print.
struct LabelRun {
    int startColumn = 1;
    int startRow = 1;
    int count = 1;
};

// The text of each label position in sheet order; an empty list is a blank label. The first
// line is the name line.
using LabelFaces = std::vector<QStringList>;

// Labels on sheets: one page per sheet, every label at its millimetre position, the text
// shifted by the Label margins, the name line in the name size (bold when asked), the other
// lines at 10 pt. The page is the sheet's paper (custom-sized for the custom type) with the
// settings' tray.
ReportDocument LabelSheetReport(const LabelSheet& sheet, const LabelFont& font,
                                const LabelFaces& faces, int tray);

// `count` copies of the client's address after the blank positions before the start.
ReportDocument SingleClientLabelReport(const Settings& settings, const AddressFields& client,
                                       const LabelRun& run);

// One label per client, in the order given, from the first position of the sheet. The client
// list's Labels output calls this with the clients that pass its row test.
ReportDocument ClientListLabelReport(const Settings& settings,
                                     const std::vector<ClientLabelAddress>& clients);

// An envelope: a landscape page of the settings' paper with the address block at the envelope
// margins (millimetres from the top left).
struct EnvelopeMargins {
    int topMm = 150;
    int leftMm = 70;
};
ReportDocument EnvelopeReport(const Settings& settings, const AddressFields& client,
                              const EnvelopeMargins& margins);

// Height of an address line in millimetres at a font size.
double AddressLineHeightMm(double points);

} // namespace zentora
