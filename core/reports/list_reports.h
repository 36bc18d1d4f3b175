#pragma once

#include "core/reports/list_selection.h"
#include "core/reports/report_engine.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace zentora {

class ClientListWalk;
class TDM;
class TestListWalk;
struct Settings;

// One column of a list report: its caption (and the caption of the columns it is grouped
// under), its share of the width, and how a row's value is read.
struct ListColumn {
    QString caption;
    QString groupCaption; // spans the neighbouring columns with the same group caption
    double width = 10;    // relative; the columns share the page's width
    std::function<QString()> text;
    std::function<bool()> ticked; // a check-box column when set
    Qt::Alignment align = Qt::AlignLeft;
};

// A banded list: page header with the title and the column captions, a title band with the
// print date, the selection and a note, one detail row per record with grid lines, a summary of
// lines, and a footer with the credit line and the page number.
struct ListReportShape {
    QString formName;
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QString printedText;   // "Printed:  " + date
    QString selectionText; // "Selection: " + description
    QString noteText;      // "Not including ..." (empty: none)
    bool noteInSummary = false;
    std::vector<ListColumn> columns;
    // Positions row `index`; false past the last one (index 0 starts again).
    std::function<bool(int index)> rows;
    // A rich text printed under each row (the paragraph text report).
    std::function<QString()> richTextUnderRow;
    // Summary lines, read when the summary prints (after the rows).
    std::function<QStringList()> summary;
    bool footerPrintedDate = false; // the print date in the footer instead of the title band
    QString footerRight;            // credit line, or the program name
    double fontPoints = 8;
    // The Report font instead of the List font (the paragraph lists).
    bool reportFont = false;
};

// The page every list takes: the List margins and font, the tray, A4 or Letter.
PageSettings ListPageSettings(const Settings& settings, QPageLayout::Orientation orientation);
void BuildListReport(ReportDocument& document, const ListReportShape& shape,
                     const Settings& settings);

// The five client list formats.
enum class ClientListFormat { Audio, Personal, Recall, Referral, ShortPersonal };
QString ClientListTitle(ClientListFormat format);
// File stem of the PDF file ("Audio_List "), followed by the date text and ".pdf".
QString ClientListFileStem(ClientListFormat format);

// The status legend: "Status: " and code=name entries; the short format's two lines.
QString StatusLegend(const Settings& settings);
QStringList ShortStatusLegend(const Settings& settings);
// "Client Type: 1=" name 1 and so on to 9.
QString TypeLegend(const Settings& settings);

// The client list report of a format over the walk (which must be a Report walk).
void BuildClientListReport(ReportDocument& document, ClientListFormat format, ClientListWalk& walk,
                           const Settings& settings, const QDate& printDate);
// The test list report.
void BuildTestListReport(ReportDocument& document, TestListWalk& walk, const Settings& settings,
                         const QDateTime& printed);
// The group list over the group table in its index order.
void BuildGroupListReport(ReportDocument& document, TDM& dm, const GroupSelection& selection,
                          const Settings& settings, const QDate& printDate);
// The paragraph lists: titles only, or with each paragraph's text.
void BuildParagraphListReport(ReportDocument& document, TDM& dm,
                              const ParagraphSelection& selection, bool withText,
                              const Settings& settings, const QDate& printDate);

} // namespace zentora
