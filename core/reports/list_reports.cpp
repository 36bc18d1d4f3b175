/*
 * Builds the printed list reports (client, test, group and paragraph lists) as forms of a
 * ReportDocument. Each Build*Report fills a ListReportShape with three things: column definitions
 * whose closures read the data tables' current row, a row function that advances a walk or a
 * filtered table, and a summary function. BuildListReport then turns that shape into page-header,
 * title, detail, summary and page-footer bands. Cells read the tables only when a band is painted,
 * so they show whatever row the row function last moved to. The closures keep references to the
 * walk, its tables and the settings, so these must outlive every layout of the document.
 */
#include "core/reports/list_reports.h"

#include "core/app/settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/clients/client_codes.h"
#include "core/data/data_module.h"
#include "core/reports/list_walk.h"
#include "core/reports/report_common.h"
#include "core/richtext/memo_text.h"
#include "core/richtext/rtf_reader.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace zentora {

namespace {

// Height in millimetres of one caption, title or summary line, and the step between such lines;
// kRowMm below is the height of one detail row.
constexpr double kLineMm = 4.6;
constexpr double kRowMm = 4.8;

// Drops trailing whitespace only; leading spaces are kept, so values that begin with a space keep
// their alignment. An all-space value becomes empty, which cellText then skips.
QString rightTrimmed(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Column edges in millimetres across the content width.
std::vector<double> columnEdges(const std::vector<ListColumn>& columns, double width) {
    // Widths are relative: each column gets its share of the total. Example: widths 7 and 14 over
    // 180 mm give a total of 21 and edges 0, 60, 180. The result has one more entry than there are
    // columns, and when every width is zero all edges stay at 0.
    double total = 0;
    for (const auto& c : columns)
        total += c.width;
    std::vector<double> edges{0};
    for (const auto& c : columns)
        edges.push_back(edges.back() + (total > 0 ? c.width * width / total : 0));
    return edges;
}

// True when any column has a group caption; the caption area then takes two lines, with the group
// line above the column captions.
bool hasGroups(const std::vector<ListColumn>& columns) {
    return std::any_of(columns.begin(), columns.end(),
                       [](const ListColumn& c) { return !c.groupCaption.isEmpty(); });
}

// Draws one cell's text inside a 0.6 mm inset on each side, vertically centred, and cuts it with a
// trailing ellipsis when it is too wide. The inner width goes through xPx because QFontMetricsF
// measures in device pixels, not millimetres. Empty text draws nothing.
void cellText(ReportCanvas& c, const QRectF& rect, const QString& text, const QFont& font,
              Qt::Alignment align) {
    if (text.isEmpty())
        return;
    const QRectF inner = rect.adjusted(0.6, 0, -0.6, 0);
    const double widthPx = c.xPx(inner.width());
    const QFontMetricsF metrics(font, c.painter().device());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, widthPx);
    c.text(inner, shown, font, int(align) | Qt::AlignVCenter);
}

// Draws the bold column captions, one line lower when groups exist. Each group caption is drawn
// once over the run of adjacent columns that share it, with an underline. A rule across the full
// width closes the caption area.
void drawCaptions(ReportCanvas& c, const ListReportShape& shape, double top, double points) {
    const auto edges = columnEdges(shape.columns, c.width());
    const QFont font = c.font(points, true);
    const bool groups = hasGroups(shape.columns);
    const double captionTop = groups ? top + kLineMm : top;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const auto& col = shape.columns[i];
        const QRectF rect(edges[i], captionTop, edges[i + 1] - edges[i], kLineMm);
        // Check-box columns get a centred caption to match the box that drawRow centres in their
        // cells.
        cellText(c, rect, col.caption, font,
                 col.ticked ? Qt::AlignHCenter : Qt::Alignment(col.align));
        // Only the first column of a run draws the group caption; the same caption on a later,
        // non-adjacent column starts a run of its own.
        if (col.groupCaption.isEmpty() ||
            (i > 0 && shape.columns[i - 1].groupCaption == col.groupCaption))
            continue;
        // Scans forward to one past the run's last column. Example: group captions A, A, B give
        // end 2 for i 0, so the span covers edges[0] to edges[2].
        std::size_t end = i + 1;
        while (end < shape.columns.size() && shape.columns[end].groupCaption == col.groupCaption)
            ++end;
        const QRectF span(edges[i], top, edges[end] - edges[i], kLineMm);
        cellText(c, span, col.groupCaption, font, Qt::AlignHCenter);
        // The underline is inset 1 mm at each end so the lines of neighbouring groups do not
        // touch, and it sits 0.3 mm above the span's bottom.
        c.line(span.left() + 1, span.bottom() - 0.3, span.right() - 1, span.bottom() - 0.3, 0.1);
    }
    c.line(0, captionTop + kLineMm + 0.4, c.width(), captionTop + kLineMm + 0.4, 0.2);
}

// Paints the current row: a 2.6 mm check box centred in each ticked column, the text closure's
// result in the others, and a hairline under the row. A column with neither closure stays blank.
void drawRow(ReportCanvas& c, const ListReportShape& shape, double points) {
    const auto edges = columnEdges(shape.columns, c.width());
    const QFont font = c.font(points);
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const auto& col = shape.columns[i];
        const QRectF rect(edges[i], 0, edges[i + 1] - edges[i], kRowMm);
        if (col.ticked) {
            const double box = 2.6;
            c.checkBox(QRectF(rect.center().x() - box / 2, rect.center().y() - box / 2, box, box),
                       col.ticked());
        } else if (col.text) {
            cellText(c, rect, col.text(), font, col.align);
        }
    }
    c.line(0, kRowMm, c.width(), kRowMm, 0.05);
}

QString dateOf(const Settings& s, const DataTable& table, const QString& field) {
    return ShortDateText(s, table.date(field));
}

// Every text cell goes through rightTrimmed, so trailing spaces never take room before elision.
QString textOf(const DataTable& table, const QString& field) {
    return rightTrimmed(table.text(field));
}

bool tickedOf(const DataTable& table, const QString& field) {
    return FieldTicked(table, field);
}

// Air slots of the list columns: 0.5, 1, 1.5, 2, 3, 4, 6 and 8 kHz of one ear.
constexpr int kListFrequencies[8] = {F500, F1000, F1500, F2000, F3000, F4000, F6000, F8000};
// Captions of the eight columns, in the same order as kListFrequencies.
const char16_t* const kFrequencyCaptions[8] = {u".5", u"1", u"1.5", u"2", u"3", u"4", u"6", u"8"};

// Adds eight narrow right-aligned columns under one group caption, one for each list frequency of
// the given ear. Each cell calls set() for the row's thresholds and shows nothing when it returns
// null.
void addEarColumns(std::vector<ListColumn>& columns, const QString& group, Ear ear,
                   std::function<const ThresholdSet*()> set) {
    for (int i = 0; i < 8; ++i) {
        const int frequency = kListFrequencies[i];
        columns.push_back({QString::fromUtf16(kFrequencyCaptions[i]),
                           group,
                           4.2,
                           [set, ear, frequency]() -> QString {
                               // ear and frequency are copied into each closure, so every column
                               // keeps its own slot, while set is the one function shared by all
                               // columns of both ears.
                               const ThresholdSet* s = set();
                               return s ? s->airAt(ear, frequency) : QString();
                           },
                           {},
                           Qt::AlignRight});
    }
}

// The percentage loss columns and the thresholds of both ears.
void addAudioColumns(std::vector<ListColumn>& columns,
                     const std::function<std::function<QString()>(const char*)>& testText,
                     const std::function<const ThresholdSet*()>& set) {
    for (const char* field : {"PER_LEFT", "PER_RIGHT", "BINAURAL"}) {
        // The caption is chosen by the fifth character: PER_LEFT gives L, PER_RIGHT gives R, and
        // BINAURAL gives U, which falls through to Binaural.
        const char* caption = field[4] == 'L' ? "Left" : field[4] == 'R' ? "Right" : "Binaural";
        columns.push_back({QString::fromLatin1(caption),
                           QStringLiteral(" % Loss "),
                           7,
                           testText(field),
                           {},
                           Qt::AlignRight});
    }
    // The left ear's columns come before the right ear's, so the audio block is three loss columns
    // followed by sixteen threshold columns.
    addEarColumns(columns, QStringLiteral("Left Ear"), Ear::Left, set);
    addEarColumns(columns, QStringLiteral("Righ Ear"), Ear::Right, set);
}

// The thresholds of the test row, decoded once a row; none while `present` says there is no
// test.
std::function<const ThresholdSet*()> rowThresholds(const DataTable& test,
                                                   std::function<bool()> present) {
    // The state lives in shared pointers, so every copy of the returned function held by the
    // threshold columns shares one decoded set and one cache key. DecodeTest runs only when the
    // test table's record number differs from the one last decoded, so the sixteen threshold cells
    // of a row cost one decode. The test table is held by reference and must outlive the function.
    auto set = std::make_shared<ThresholdSet>();
    auto decodedFor = std::make_shared<quint32>(0);
    return [set, decodedFor, &test, present = std::move(present)]() -> const ThresholdSet* {
        // Checked before the cache, so a row without a test gets empty threshold cells even when
        // the test table still sits on an earlier row.
        if (!present())
            return nullptr;
        if (*decodedFor != test.recNo()) {
            DecodeTest(test, *set);
            *decodedFor = test.recNo();
        }
        return set.get();
    };
}

// The detail rows of a walk: index 0 starts it again, so a preview can lay the report out twice.
template <typename Walk> std::function<bool(int)> walkRows(Walk& walk) {
    // The walk is captured by reference and must outlive the report; any index other than 0 just
    // advances it.
    return [&walk](int index) {
        if (index == 0)
            walk.restart();
        return walk.next();
    };
}

// The credit line as printed: our painter shows an ampersand as it is, so the doubling that
// ReportCreditLine applies for label captions is not wanted here.
QString creditLine(const Settings& s) {
    return QStringLiteral("Zentora Audio for ") + s.Licencee.trimmed();
}

} // namespace

// Starts from the report page settings and overrides what lists set for themselves. Top and left
// margins come from the list settings, clamped to 0–100 mm. The right margin is 10 mm or the left
// margin, whichever is smaller: left 25 gives 10, left 6 gives 6. The font is the list font, or
// Arial when it is blank, with the caller's orientation and a single copy.
PageSettings ListPageSettings(const Settings& settings, QPageLayout::Orientation orientation) {
    PageSettings page = ReportPageSettings(settings);
    page.topMm = std::clamp(settings.TopMargins.List, 0, 100);
    page.leftMm = std::clamp(settings.LeftMargins.List, 0, 100);
    page.rightMm = std::min(10.0, page.leftMm);
    page.fontFamily = settings.ListFont.trimmed().isEmpty() ? QStringLiteral("Arial")
                                                            : settings.ListFont.trimmed();
    page.orientation = orientation;
    page.copies = 1;
    return page;
}

void BuildListReport(ReportDocument& document, const ListReportShape& shape,
                     const Settings& settings) {
    // Turns a shape into the bands of a new form. The shape is copied into a shared pointer so the
    // band closures keep it alive after the caller's shape is gone.
    ReportForm& form = document.add(shape.formName);
    PageSettings page = ListPageSettings(settings, shape.orientation);
    if (shape.reportFont)
        page.fontFamily = ReportPageSettings(settings).fontFamily;
    form.page = page;
    // Whenever beforePrint runs, the closure sets the form's page back to these settings.
    form.beforePrint = [page](ReportForm& f) { f.page = page; };
    const auto shared = std::make_shared<ListReportShape>(shape);
    const double points = shape.fontPoints;
    // One caption line, or two with group captions, plus 1.5 mm for the rule: 6.1 mm without
    // groups and 10.7 mm with them. The page header adds 8 mm for the title, giving 14.1 or 18.7
    // mm.
    const double captionHeight = (hasGroups(shape.columns) ? 2 : 1) * kLineMm + 1.5;

    form.addBand(BandKind::PageHeader, 8 + captionHeight, [shared, points](ReportCanvas& c) {
        c.text(QRectF(0, 0, c.width(), 7), shared->title, c.font(12, true),
               Qt::AlignHCenter | Qt::AlignVCenter);
        drawCaptions(c, *shared, 8, points);
    });

    // The printed date goes in the title band unless the footer shows it, and the not-included
    // note goes here unless the summary carries it.
    QStringList titleLines;
    if (!shape.footerPrintedDate)
        titleLines << shape.printedText;
    titleLines << shape.selectionText;
    if (!shape.noteText.isEmpty() && !shape.noteInSummary)
        titleLines << shape.noteText;
    // The height is 4.6 mm per line plus 2; for example, three lines give 15.8 mm.
    form.addBand(BandKind::Title, titleLines.size() * kLineMm + 2,
                 [titleLines, points](ReportCanvas& c) {
                     for (int i = 0; i < titleLines.size(); ++i)
                         c.text(QRectF(0, i * kLineMm, c.width(), kLineMm), titleLines[i],
                                c.font(points + 1));
                 });

    // The row function is the form's record source as it is; it is replaced below when a rich-text
    // memo goes under each row.
    form.detailRecord = shape.rows;
    Band& detail = form.addBand(BandKind::Detail, kRowMm,
                                [shared, points](ReportCanvas& c) { drawRow(c, *shared, points); });
    if (shape.richTextUnderRow) {
        // One QTextDocument is shared by the band and the wrapped row function, and each accepted
        // row loads its memo into it, so the band holds the current row's text. Its font is the
        // report font at 10 points, or Arial when that setting is blank, whatever the list font
        // is.
        auto text = std::make_shared<QTextDocument>();
        QFont font(settings.ReportFont.trimmed().isEmpty() ? QStringLiteral("Arial")
                                                           : settings.ReportFont.trimmed());
        font.setPointSizeF(10);
        text->setDefaultFont(font);
        detail.richText = text;
        const auto rows = shape.rows;
        const auto richText = shape.richTextUnderRow;
        form.detailRecord = [rows, richText, text](int index) {
            // A refused row loads nothing, so the document keeps the text of the last accepted
            // row.
            if (!rows(index))
                return false;
            loadMemoText(richText(), text.get());
            return true;
        };
    }

    // summary is called here only to count its lines; the values are read again at paint time.
    // Counts such as Number printed can therefore change before painting without changing the
    // band's height.
    const int summaryLines = shape.summary ? int(shape.summary().size()) : 0;
    const bool noteHere = !shape.noteText.isEmpty() && shape.noteInSummary;
    // Example: four summary lines plus the note give 5 × 4.6 + 3 = 26 mm.
    const double summaryHeight = (summaryLines + (noteHere ? 1 : 0)) * kLineMm + 3;
    const QString note = noteHere ? shape.noteText : QString();
    form.addBand(BandKind::Summary, summaryHeight, [shared, note, points](ReportCanvas& c) {
        // The note comes first, above the summary lines, and each line is elided to the full
        // content width.
        QStringList lines = shared->summary ? shared->summary() : QStringList();
        if (!note.isEmpty())
            lines.prepend(note);
        const QFont font = c.font(points + 1);
        const QFontMetricsF metrics(font, c.painter().device());
        for (int i = 0; i < lines.size(); ++i) {
            const QString shown = metrics.elidedText(lines[i], Qt::ElideRight, c.xPx(c.width()));
            c.text(QRectF(0, 2 + i * kLineMm, c.width(), kLineMm), shown, font);
        }
    });

    const QString printed = shape.footerPrintedDate ? shape.printedText : QString();
    const QString right = shape.footerRight;
    // The page number sits at the left in 40 mm. When the footer carries the printed date, it is
    // centred in 80 mm. The credit line is right-aligned in the last 120 mm.
    form.addBand(BandKind::PageFooter, 8, [printed, right](ReportCanvas& c) {
        c.line(0, 1, c.width(), 1, 0.2);
        const QFont font = c.font(8);
        c.text(QRectF(0, 2, 40, 5), QStringLiteral("Page  ") + QString::number(c.pageNumber()),
               font);
        if (!printed.isEmpty())
            c.text(QRectF(c.width() / 2 - 40, 2, 80, 5), printed, font, Qt::AlignHCenter);
        c.text(QRectF(c.width() - 120, 2, 120, 5), right, font, Qt::AlignRight);
    });
}

// --- client list

namespace {

// Title and file stem of one client list format; the views point at string literals, so they stay
// valid after return.
struct ClientListNames {
    QStringView title;
    QStringView fileStem;
};

// The referral list's file has a stem of its own so that it does not replace the recall list's.
ClientListNames clientListNames(ClientListFormat format) {
    switch (format) {
    case ClientListFormat::Audio:
        return {u"Client List  -Audiometry data-", u"Audio_List "};
    case ClientListFormat::Personal:
        return {u"Client List  -Personal data-", u"Personal_List "};
    case ClientListFormat::Recall:
        return {u"Client List  -Recall data-", u"Recall_List "};
    case ClientListFormat::Referral:
        return {u"Client List  -Referral data-", u"Referral_List "};
    case ClientListFormat::ShortPersonal:
        return {u"Client List  -Short Personal data-", u"Short_List "};
    }
    // A value not listed above gives an empty title and stem.
    return {};
}

} // namespace

QString ClientListTitle(ClientListFormat format) {
    return clientListNames(format).title.toString();
}

QString ClientListFileStem(ClientListFormat format) {
    return clientListNames(format).fileStem.toString();
}

namespace {

// One legend entry of the form code=name, with the name taken from the settings' status names at
// the code's index.
QString legendEntry(const Settings& s, const ClientStatusCode& code) {
    return code.code + u'=' + s.StatusNames[static_cast<std::size_t>(code.nameIndex)];
}

} // namespace

// Every status code on one line, comma-joined, in the order ClientStatusCodes returns them.
QString StatusLegend(const Settings& s) {
    QStringList entries;
    for (const auto& code : ClientStatusCodes())
        entries << legendEntry(s, code);
    return QStringLiteral("Status: ") + entries.join(QStringLiteral(", "));
}

// Two lines for the short list. Codes whose name index is below 4 follow the Status prefix on the
// first line; the rest go on the second line with no prefix.
QStringList ShortStatusLegend(const Settings& s) {
    QStringList first, second;
    for (const auto& code : ClientStatusCodes())
        (code.nameIndex < 4 ? first : second) << legendEntry(s, code);
    return {QStringLiteral("Status:  ") + first.join(QStringLiteral(",  ")),
            second.join(QStringLiteral(",  "))};
}

// Nine client types numbered 1 to 9 from TypeNames 0 to 8, separated by two spaces.
QString TypeLegend(const Settings& s) {
    QString text = QStringLiteral("Client Type: 1=") + s.TypeNames[0];
    for (int i = 1; i < 9; ++i)
        text += QStringLiteral("  %1=").arg(i + 1) + s.TypeNames[static_cast<std::size_t>(i)];
    return text;
}

// Fills a shape for one client list format from the walk's client and test tables and hands it to
// BuildListReport. The field helpers return closures that read the table's current row when a cell
// is painted, holding references to the tables, the settings and the walk.
void BuildClientListReport(ReportDocument& document, ClientListFormat format, ClientListWalk& walk,
                           const Settings& settings, const QDate& printDate) {
    const DataTable& client = walk.clients();
    const DataTable& test = walk.tests();
    const Settings& s = settings;
    ClientListWalk* w = &walk;
    auto clientText = [&client](const char* field) {
        const QString name = QString::fromLatin1(field);
        return [&client, name] { return textOf(client, name); };
    };
    // Test fields read empty unless the walk has a last test for the client, so a client without
    // tests never shows the test table's current row.
    auto testText = [&test, w](const char* field) {
        const QString name = QString::fromLatin1(field);
        return [&test, w, name] { return w->hasLastTest() ? textOf(test, name) : QString(); };
    };
    auto clientDate = [&client, &s](const char* field) {
        const QString name = QString::fromLatin1(field);
        return [&client, &s, name] { return dateOf(s, client, name); };
    };
    auto lastTestDate = [&test, &s, w] {
        return w->hasLastTest() ? dateOf(s, test, QStringLiteral("DATETEST")) : QString();
    };
    // Ticked only when there is a last test and its right-trimmed ABNORMAL field is exactly Y.
    auto abnormal = [&test, w] {
        return w->hasLastTest() && textOf(test, QStringLiteral("ABNORMAL")) == u"Y";
    };
    // State and zip share one column; trimming means a missing state or zip leaves no stray space.
    auto stateZip = [&client] {
        return (textOf(client, QStringLiteral("STATE")) + u' ' +
                textOf(client, QStringLiteral("ZIP")))
            .trimmed();
    };
    // Builders for a text column and a check-box column, both left-aligned and without a group
    // caption.
    auto col = [](const char* caption, double width, std::function<QString()> text) {
        return ListColumn{
            QString::fromLatin1(caption), {}, width, std::move(text), {}, Qt::AlignLeft};
    };
    auto tick = [](const char* caption, double width, std::function<bool()> ticked) {
        return ListColumn{
            QString::fromLatin1(caption), {}, width, {}, std::move(ticked), Qt::AlignLeft};
    };

    ListReportShape shape;
    // Each format appends its own letter to this base form name.
    shape.formName = QStringLiteral("TFrmClQlst");
    shape.title = ClientListTitle(format);
    shape.printedText = QStringLiteral("Printed:  ") + ShortDateText(s, printDate);
    shape.selectionText = QStringLiteral("Selection: ") + walk.selection().description;
    shape.noteText = NotIncludingText(walk.selection().chosenStatus);
    shape.footerRight = creditLine(s);
    shape.rows = walkRows(walk);
    // The audio and short lists leave the type legend out of the summary.
    bool typeLegend = true;
    auto& c = shape.columns;
    switch (format) {
    case ClientListFormat::Audio: {
        shape.formName += u'A';
        typeLegend = false;
        c = {col("Title", 7, clientText("TITLE")),
             col("Name", 14, clientText("NAME")),
             col("Surname", 18, clientText("SURNAME")),
             col("Status", 6, clientText("STATUS")),
             col("Age", 5, testText("AGE")),
             col("Sex", 4, clientText("SEX")),
             col("Last test", 13, lastTestDate),
             tick("Abnormal", 9, abnormal)};
        // Thresholds exist only when the walk has a last test, the same guard that testText
        // applies to the loss columns.
        addAudioColumns(c, testText, rowThresholds(test, [w] { return w->hasLastTest(); }));
        c.push_back(col("Telephone", 14, clientText("TELH")));
        c.push_back(col("Mobile", 14, clientText("MOB")));
        break;
    }
    case ClientListFormat::Personal:
        shape.formName += u'P';
        c = {col("Title", 6, clientText("TITLE")),
             col("Name", 13, clientText("NAME")),
             col("Surname", 16, clientText("SURNAME")),
             tick("Abnormal", 8, abnormal),
             col("Age", 5, testText("AGE")),
             col("Sex", 4, clientText("SEX")),
             col("Status", 6, clientText("STATUS")),
             col("Type", 5, clientText("TYPE")),
             col("Address", 26, clientText("STREET")),
             col("Suburb", 16, clientText("CITY")),
             col("State", 12, stateZip),
             col("Group", 12, clientText("GROUP")),
             col("Telephone", 13, clientText("TELH"))};
        break;
    case ClientListFormat::Recall:
        shape.formName += u'R';
        c = {col("Title", 6, clientText("TITLE")),
             col("Name", 13, clientText("NAME")),
             col("Surname", 16, clientText("SURNAME")),
             tick("Abnormal", 8, abnormal),
             col("Type", 5, clientText("TYPE")),
             col("Age", 5, testText("AGE")),
             col("Sex", 4, clientText("SEX")),
             col("Status", 6, clientText("STATUS")),
             col("Street", 24, clientText("STREET")),
             col("Suburb", 15, clientText("CITY")),
             col("State", 12, stateZip),
             tick("Recall ", 7,
                  [&client] { return tickedOf(client, QStringLiteral("RECALL_YES")); }),
             col("Reason", 17, clientText("RECALL_WHY")),
             col("Recall date", 12, clientDate("RECAL_DATE"))};
        break;
    case ClientListFormat::Referral:
        shape.formName += u'C';
        c = {col("Title", 6, clientText("TITLE")),
             col("Name", 13, clientText("NAME")),
             col("Surname", 16, clientText("SURNAME")),
             col("Age", 5, testText("AGE")),
             col("Sex", 4, clientText("SEX")),
             col("Status", 6, clientText("STATUS")),
             col("Code", 14, clientText("CODE")),
             col("Status", 6, clientText("STATUS")),
             col("Type", 5, clientText("TYPE")),
             col("Phone", 13, clientText("TELH")),
             col("Mobile", 13, clientText("MOB")),
             col("Referal type", 16, clientText("REFTYPE")),
             col("Referral No", 16, clientText("REFNO"))};
        break;
    case ClientListFormat::ShortPersonal:
        shape.formName += u'S';
        // The short list is portrait, puts the note in the summary and prints the date in the
        // footer instead of the title band.
        shape.orientation = QPageLayout::Portrait;
        shape.noteInSummary = true;
        shape.footerPrintedDate = true;
        typeLegend = false;
        // Work number: the reference (employee) number; the recall date is when a test is due.
        c = {col("Name", 36,
                 [&client] {
                     return textOf(client, QStringLiteral("SURNAME")) + QStringLiteral(", ") +
                            textOf(client, QStringLiteral("NAME"));
                 }),
             col("Work No", 16, clientText("REFNO")), col("Status", 7, clientText("STATUS")),
             col("Last test", 14, lastTestDate), col("Re-test due", 14, clientDate("RECAL_DATE"))};
        break;
    }
    const bool shortFormat = format == ClientListFormat::ShortPersonal;
    // Number printed and Total Scanned are read from the walk at paint time. The line count, which
    // depends only on the format, is what BuildListReport uses to size the band.
    shape.summary = [w, &s, typeLegend, shortFormat] {
        QStringList lines{QStringLiteral("Number printed: ") + QString::number(w->taken()),
                          QStringLiteral("Total Scanned: ") + QString::number(w->scanned())};
        if (shortFormat)
            lines << ShortStatusLegend(s);
        else
            lines << StatusLegend(s);
        if (typeLegend)
            lines << TypeLegend(s);
        return lines;
    };
    BuildListReport(document, shape, settings);
}

// --- test list

void BuildTestListReport(ReportDocument& document, TestListWalk& walk, const Settings& settings,
                         const QDateTime& printed) {
    // Lists one row per test with client fields beside it. Test fields have no last-test guard
    // because every row is a test, and the thresholds are always present.
    const DataTable& client = walk.clients();
    const DataTable& test = walk.tests();
    const Settings& s = settings;
    TestListWalk* w = &walk;
    auto clientText = [&client](const char* field) {
        const QString name = QString::fromLatin1(field);
        return [&client, name] { return textOf(client, name); };
    };
    auto testText = [&test](const char* field) {
        const QString name = QString::fromLatin1(field);
        return [&test, name] { return textOf(test, name); };
    };

    ListReportShape shape;
    shape.formName = QStringLiteral("TFrmTeQlst");
    shape.title = QStringLiteral("List Tests");
    shape.printedText = QStringLiteral("Printed:  ") + ShortDateText(s, printed.date()) + u' ' +
                        printed.time().toString(QStringLiteral("HH:mm"));
    shape.selectionText = QStringLiteral("Selection: ") + walk.selection().description;
    shape.footerRight = creditLine(s);
    shape.rows = walkRows(walk);
    auto& c = shape.columns;
    c = {{QStringLiteral("Test date"),
          {},
          13,
          [&test, &s] { return dateOf(s, test, QStringLiteral("DATETEST")); }},
         {QStringLiteral("Name"), {}, 34, [&client] { return ClientNameLine(client); }},
         {QStringLiteral("Sex"), {}, 4, clientText("SEX")},
         {QStringLiteral("Status"), {}, 6, clientText("STATUS")},
         {QStringLiteral("Type"), {}, 5, clientText("TYPE")},
         {QStringLiteral("Normal"), {}, 7, [&test] {
              // ABNORMAL Y shows No; any other value, blank included, shows Yes.
              return textOf(test, QStringLiteral("ABNORMAL")) == u"Y" ? QStringLiteral("No")
                                                                      : QStringLiteral("Yes");
          }}};
    addAudioColumns(c, testText, rowThresholds(test, [] { return true; }));
    c.push_back({QStringLiteral("Group"), {}, 13, clientText("GROUP")});
    c.push_back({QStringLiteral("Age"), {}, 5, testText("AGE")});
    // The History group caption sits over this one check-box column alone.
    c.push_back({QStringLiteral("Change"), QStringLiteral("History"), 7, {}, [&test] {
                     return FieldTicked(test, QStringLiteral("HISTCHANGE"));
                 }});
    shape.summary = [w, &s] {
        return QStringList{QStringLiteral("Number printed: ") + QString::number(w->taken()),
                           QStringLiteral("Total Scanned: ") + QString::number(w->scanned()),
                           StatusLegend(s), TypeLegend(s)};
    };
    BuildListReport(document, shape, settings);
}

// --- group and paragraph lists

namespace {

// Rows of a table in its first tag's order for which every condition holds.
struct TableRows {
    // Held by reference; at moves this table's cursor, so cells that read the table see the
    // accepted row.
    DataTable& table;
    std::vector<RowCondition> conditions;
    // Rows accepted since the last restart, read by the summary.
    qint64 taken = 0;

    // Index 0 shows only undeleted rows, moves the cursor to the first row in the first tag's
    // order and zeroes the count. Later indexes first step past the row last returned, then scan
    // forward to the next row where every condition holds. With no conditions, every row is
    // accepted. Once eof is reached, every later call returns false until index 0 comes again.
    bool at(int index) {
        if (index == 0) {
            table.setShowDeleted(false);
            table.setActiveTagPosition(1);
            table.first();
            taken = 0;
        } else if (!table.eof()) {
            table.next();
        }
        for (; !table.eof(); table.next()) {
            bool all = true;
            // Once one condition fails, the rest are not evaluated for that row.
            for (const auto& c : conditions)
                all = all && c.holds();
            if (all) {
                ++taken;
                return true;
            }
        }
        return false;
    }
};

} // namespace

// Lists the group table's rows that match the selection's optional condition; an empty condition
// lists every row.
void BuildGroupListReport(ReportDocument& document, TDM& dm, const GroupSelection& selection,
                          const Settings& settings, const QDate& printDate) {
    DataTable& table = dm.TableGroup;
    // Held in a shared pointer so the row function and the summary share one cursor and one count.
    auto rows = std::make_shared<TableRows>(TableRows{table, {}});
    if (!selection.condition.isEmpty())
        rows->conditions.push_back(table.compileCondition(selection.condition));
    ListReportShape shape;
    shape.formName = QStringLiteral("TFrmGroupQlst");
    shape.title = QStringLiteral("Group Listing");
    shape.orientation = QPageLayout::Portrait;
    shape.printedText = QStringLiteral("Printed:  ") + ShortDateText(settings, printDate);
    shape.footerPrintedDate = true;
    shape.selectionText = QStringLiteral("Selection: ") + selection.description;
    shape.footerRight = creditLine(settings);
    shape.rows = [rows](int index) { return rows->at(index); };
    auto text = [&table](const char* field) {
        const QString name = QString::fromLatin1(field);
        return [&table, name] { return textOf(table, name); };
    };
    shape.columns = {{QStringLiteral("Group"), {}, 16, text("GROUP")},
                     {QStringLiteral("Description"), {}, 40, text("COMMENT")},
                     {QStringLiteral("Owner"), {}, 25, text("OWNER")},
                     {QStringLiteral("Active"), {}, 8, {}, [&table] {
                          return FieldTicked(table, QStringLiteral("ACTIVE"));
                      }}};
    shape.summary = [rows] {
        return QStringList{QStringLiteral("Number printed: ") + QString::number(rows->taken)};
    };
    BuildListReport(document, shape, settings);
}

// Lists the comment table's paragraphs for which every selected condition holds. With text, each
// row is followed by its PARAGRAPH memo as rich text, and the form gets its own name and a shorter
// credit.
void BuildParagraphListReport(ReportDocument& document, TDM& dm,
                              const ParagraphSelection& selection, bool withText,
                              const Settings& settings, const QDate& printDate) {
    DataTable& table = dm.TableComment;
    auto rows = std::make_shared<TableRows>(TableRows{table, {}});
    for (const QString& condition : selection.conditions)
        rows->conditions.push_back(table.compileCondition(condition));
    ListReportShape shape;
    shape.formName = withText ? QStringLiteral("TFrmParQText") : QStringLiteral("TFrmParQlst");
    shape.title = QStringLiteral("Paragraphs Listing");
    shape.orientation = QPageLayout::Portrait;
    shape.printedText = QStringLiteral("Printed:  ") + ShortDateText(settings, printDate);
    shape.footerPrintedDate = true;
    shape.selectionText = QStringLiteral("Selection: ") + selection.description;
    shape.footerRight = withText ? QStringLiteral("Zentora") : creditLine(settings);
    // Uses the report font family instead of the list font.
    shape.reportFont = true;
    shape.rows = [rows](int index) { return rows->at(index); };
    if (withText)
        shape.richTextUnderRow = [&table] { return table.memo(QStringLiteral("PARAGRAPH")); };
    auto text = [&table](const char* field) {
        const QString name = QString::fromLatin1(field);
        return [&table, name] { return textOf(table, name); };
    };
    shape.columns = {{QStringLiteral("Title"), {}, 40, text("TITLE")},
                     {QStringLiteral("Test type"), {}, 12, text("TEST")},
                     {QStringLiteral("Category"), {}, 14, text("CATEGORY")},
                     {QStringLiteral("Updated"), {}, 14, [&table, &settings] {
                          return dateOf(settings, table, QStringLiteral("UPDATED"));
                      }}};
    shape.summary = [rows] {
        return QStringList{QStringLiteral("Number listed: ") + QString::number(rows->taken)};
    };
    BuildListReport(document, shape, settings);
}

} // namespace zentora
