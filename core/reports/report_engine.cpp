/*
 * Lays a ReportDocument out on a paged device in millimetres. ReportPageSettings turns the
 * settings into a PageSettings, and ReportCanvas maps band-relative millimetres to device pixels
 * through the device's logical DPI. RenderReport runs every form's hook, applies the first form's
 * page to the device and drives a Layout over one QPainter. Layout walks the forms in order:
 * title, group header, detail and sub-detail bands per record, group footer, then summary. Page
 * headers and reprinting group headers open each page, page footers sit against the bottom margin,
 * and rich text is split across pages at paragraph or line ends.
 */
#include "core/reports/report_engine.h"

#include "core/app/settings.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zentora {

// Landscape swaps the sides, so A4 landscape gives 297 x 210 mm; Custom paper uses customSizeMm as
// stored.
QSizeF PageSettings::paperSizeMm() const {
    QSizeF size = paper == PaperKind::A4       ? QSizeF(210, 297)
                  : paper == PaperKind::Letter ? QSizeF(215.9, 279.4)
                                               : customSizeMm;
    if (orientation == QPageLayout::Landscape)
        size.transpose();
    return size;
}

// Custom paper becomes a QPageSize built from customSizeMm in millimetres; A4 and Letter use the
// standard Qt sizes.
QPageLayout PageSettings::pageLayout() const {
    QPageSize size = paper == PaperKind::A4       ? QPageSize(QPageSize::A4)
                     : paper == PaperKind::Letter ? QPageSize(QPageSize::Letter)
                                                  : QPageSize(customSizeMm, QPageSize::Millimeter);
    // Bands are placed inside the margins by the engine; the device gets the whole sheet.
    return QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter);
}

// A stored PrinterBin is a position in this list, so the order must not change; ReportPageSettings
// clamps against its 14 entries, giving 0 to 13.
const QStringList& PaperTrayNames() {
    static const QStringList names = {
        QStringLiteral("First"),       QStringLiteral("Upper"),
        QStringLiteral("Lower"),       QStringLiteral("Middle"),
        QStringLiteral("Manual"),      QStringLiteral("Envelope"),
        QStringLiteral("EnvManual"),   QStringLiteral("Auto"),
        QStringLiteral("Tractor"),     QStringLiteral("SmallFormat"),
        QStringLiteral("LargeFormat"), QStringLiteral("LargeCapacity"),
        QStringLiteral("Cassette"),    QStringLiteral("Last")};
    return names;
}

// Only "Letter", in any case and with blanks trimmed, selects Letter; any other text, empty
// included, gives A4. Right and bottom margins and orientation keep the PageSettings defaults.
PageSettings ReportPageSettings(const Settings& settings) {
    PageSettings page;
    page.paper =
        settings.PaperSize.trimmed().compare(QStringLiteral("Letter"), Qt::CaseInsensitive) == 0
            ? PaperKind::Letter
            : PaperKind::A4;
    // Margins are held to 0..100 mm: a stored 150 becomes 100 and -5 becomes 0.
    page.topMm = std::clamp(settings.TopMargins.Report, 0, 100);
    page.leftMm = std::clamp(settings.LeftMargins.Report, 0, 100);
    page.fontFamily = settings.ReportFont.trimmed().isEmpty() ? QStringLiteral("Arial")
                                                              : settings.ReportFont.trimmed();
    // An out-of-range bin is pulled to the nearest end, e.g. 20 becomes 13 and -1 becomes 0.
    page.tray = std::clamp(settings.PrinterBin, 0, int(PaperTrayNames().size()) - 1);
    page.copies = std::max(1, settings.ReportCopies);
    return page;
}

// --- canvas

ReportCanvas::ReportCanvas(QPainter& painter, double dpiX, double dpiY)
    : painter_(painter), dpiX_(dpiX), dpiY_(dpiY) {}

// The origin moves the position but not the size: with origin (10, 20) mm at 600 dpi, a rect at x
// 5 mm and 30 mm wide maps to x = 15 * 600 / 25.4 ≈ 354.3 px and width ≈ 708.7 px.
QRectF ReportCanvas::toDevice(const QRectF& mm) const {
    return QRectF(xPx(originX_ + mm.x()), yPx(originY_ + mm.y()), xPx(mm.width()),
                  yPx(mm.height()));
}

void ReportCanvas::setOrigin(double leftMm, double topMm) {
    originX_ = leftMm;
    originY_ = topMm;
}

// Uses the base family the Layout sets before each band draws, so bands follow the form's page
// font.
QFont ReportCanvas::font(double points, bool bold) const {
    return font(family_, points, bold);
}

QFont ReportCanvas::font(const QString& family, double points, bool bold) const {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Empty text returns before touching the painter, so the font and pen stay as they were.
// TextSingleLine keeps newlines from breaking the text out of its one-line box.
void ReportCanvas::text(const QRectF& mm, const QString& text, const QFont& font, int flags) {
    if (text.isEmpty())
        return;
    painter_.setFont(font);
    painter_.setPen(Qt::black);
    painter_.drawText(toDevice(mm), flags | Qt::TextSingleLine, text);
}

// The pen is at least one device pixel wide so thin rules stay visible; the width is converted
// with the x resolution for both directions.
void ReportCanvas::line(double x1, double y1, double x2, double y2, double widthMm) {
    painter_.setPen(QPen(Qt::black, std::max(1.0, xPx(widthMm))));
    painter_.drawLine(QPointF(xPx(originX_ + x1), yPx(originY_ + y1)),
                      QPointF(xPx(originX_ + x2), yPx(originY_ + y2)));
}

// NoBrush keeps the inside unfilled whatever brush an earlier call left on the painter.
void ReportCanvas::frame(const QRectF& mm, double widthMm) {
    painter_.setPen(QPen(Qt::black, std::max(1.0, xPx(widthMm))));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(toDevice(mm));
}

void ReportCanvas::fill(const QRectF& mm, const QColor& colour) {
    painter_.fillRect(toDevice(mm), colour);
}

// The tick is inset by 20% of the box on each side, then drawn as two strokes: from the left
// middle down to 40% across the bottom, then up to the top right. A 4 mm box leaves a 2.4 mm tick
// area.
void ReportCanvas::checkBox(const QRectF& mm, bool checked) {
    frame(mm, 0.2);
    if (!checked)
        return;
    const QRectF r =
        mm.adjusted(mm.width() * 0.2, mm.height() * 0.2, -mm.width() * 0.2, -mm.height() * 0.2);
    line(r.left(), r.center().y(), r.left() + r.width() * 0.4, r.bottom(), 0.3);
    line(r.left() + r.width() * 0.4, r.bottom(), r.right(), r.top(), 0.3);
}

void ReportCanvas::image(const QRectF& mm, const QImage& image) {
    painter_.drawImage(toDevice(mm), image);
}

// --- forms

Band& ReportForm::addBand(BandKind kind, double heightMm, std::function<void(ReportCanvas&)> draw) {
    // The returned reference points into the bands vector, so it is only good until the next
    // addBand call on this form.
    Band band;
    band.kind = kind;
    band.heightMm = heightMm;
    band.draw = std::move(draw);
    bands_.push_back(std::move(band));
    return bands_.back();
}

// Forms are held by unique_ptr, so the reference returned here stays valid while more forms are
// added.
ReportForm& ReportDocument::add(const QString& name) {
    forms.push_back(std::make_unique<ReportForm>(name));
    return *forms.back();
}

// An empty document gives the default page: A4 portrait with 10 mm margins.
PageSettings ReportDocument::page() const {
    return forms.empty() ? PageSettings() : forms.front()->page;
}

// Only the paper size and orientation reach the device here; tray and copies are not applied.
void ApplyPageSettings(const PageSettings& page, QPagedPaintDevice& device) {
    device.setPageLayout(page.pageLayout());
}

namespace {

// Lays the pieces out down the pages.
class Layout {
public:
    // The paper height is taken once from the document's page, so every form in the run is laid
    // out against the first form's paper height.
    Layout(QPagedPaintDevice& device, QPainter& painter, const PageSettings& page)
        : device_(device), canvas_(painter, device.logicalDpiX(), device.logicalDpiY()),
          paperHeightMm_(page.paperSizeMm().height()) {}

    // Returns the number of pages opened; the last page is closed here so its footers are drawn.
    int run(ReportDocument& document) {
        for (auto& form : document.forms)
            runForm(*form);
        if (pageOpen_)
            closePage();
        return page_;
    }

private:
    static bool printable(const Band& band) { return !band.beforePrint || band.beforePrint(); }

    // The lowest y a body band may reach. Every PageFooter band counts, even one its hook leaves
    // out: A4 with a 10 mm bottom margin and 8 mm of footers gives 297 - 10 - 8 = 279 mm.
    double bottomLimit() const { return paperHeightMm_ - form_->page.bottomMm - footerHeight(); }

    double footerHeight() const {
        double height = 0;
        for (const Band& band : form_->bands())
            if (band.kind == BandKind::PageFooter)
                height += band.heightMm;
        return height;
    }

    // The device already holds the first page once painting starts, so newPage is asked for only
    // from the second page on. pageTopY_ marks where body content begins; later checks read y_ >
    // pageTopY_ as the page already holding body bands.
    void openPage() {
        if (page_ > 0)
            device_.newPage();
        ++page_;
        pageOpen_ = true;
        y_ = form_->page.topMm;
        canvas_.setPageNumber(page_);
        for (const Band& band : form_->bands())
            if (band.kind == BandKind::PageHeader && printable(band))
                place(band);
        if (groupHeaderOpen_)
            for (const Band& band : form_->bands())
                if (band.kind == BandKind::GroupHeader && band.reprintOnNewPage && printable(band))
                    place(band);
        pageTopY_ = y_;
    }

    // Footers stack downward from bottomLimit in band order; a footer left out by its hook still
    // keeps its height as a gap.
    void closePage() {
        double y = paperHeightMm_ - form_->page.bottomMm - footerHeight();
        for (const Band& band : form_->bands()) {
            if (band.kind != BandKind::PageFooter || !printable(band))
                continue;
            drawAt(band, y);
            y += band.heightMm;
        }
        pageOpen_ = false;
    }

    void newPage() {
        closePage();
        openPage();
    }

    // Each band gets the current form's left margin, content width and font family, so forms with
    // different pages keep their own settings.
    void drawAt(const Band& band, double y) {
        canvas_.setOrigin(form_->page.leftMm, y);
        canvas_.setWidth(form_->page.contentWidthMm());
        canvas_.setBaseFamily(form_->page.fontFamily);
        if (band.draw)
            band.draw(canvas_);
    }

    void place(const Band& band) {
        drawAt(band, y_);
        y_ += band.heightMm;
    }

    // Both page breaks wait until the page holds a body band, so a band taller than an empty page
    // is placed anyway and runs past the bottom. The 1e-6 tolerance keeps an exact fit from being
    // pushed over by rounding.
    void print(const Band& band) {
        if (!printable(band))
            return;
        if (!pageOpen_)
            openPage();
        if (band.startsNewPage && y_ > pageTopY_)
            newPage();
        if (y_ + band.heightMm > bottomLimit() + 1e-6 && y_ > pageTopY_)
            newPage();
        place(band);
        if (band.richText)
            printRichText(*band.richText);
    }

    // Works in device pixels of the document laid out at the content width. pageRoom is the space
    // a fresh page offers below its headers. Each pass draws the largest slice that ends on a
    // break, then opens a new page while text remains. With paragraph ends at 600, 1100 and 1500
    // px and 1000 px of room on each page, the first slice is 0..600, then a new page takes
    // 600..1500.
    void printRichText(QTextDocument& document) {
        QPainter& painter = canvas_.painter();
        document.documentLayout()->setPaintDevice(painter.device());
        document.setTextWidth(canvas_.xPx(form_->page.contentWidthMm()));
        const Breaks breaks = breakPoints(document);
        const double pageRoom = canvas_.yPx(bottomLimit() - pageTopY_);
        double done = 0; // device pixels of the text already printed
        const double total = document.size().height();
        while (done < total - 0.5) {
            const double room = canvas_.yPx(bottomLimit() - y_);
            // Whole paragraphs where they fit; a paragraph longer than a page is cut at a line.
            double end = lastBreak(breaks.blocks, done, room);
            // No whole paragraph fits: a page break is taken only if the next paragraph would fit
            // on a fresh page and this page is not empty; otherwise the text is cut at a line end.
            if (end <= done) {
                const double nextBlock = lastBreak(breaks.blocks, done, pageRoom);
                if (y_ > pageTopY_ && nextBlock > done) {
                    newPage();
                    continue;
                }
                end = lastBreak(breaks.lines, done, room);
            }
            // Not even one line fits: break if the page holds something, otherwise cut at the room
            // left.
            if (end <= done) {
                if (y_ > pageTopY_) {
                    newPage();
                    continue;
                }
                end = std::min(total, done + room); // a line taller than the page is cut
            }
            drawSlice(document, done, end);
            // The slice's pixel height goes back to millimetres so y_ stays in the bands' units.
            y_ += canvas_.mmFromYPx(end - done);
            done = end;
            if (done < total - 0.5)
                newPage();
        }
    }

    // The translation puts the document's pixel row `from` at the current y_. The slice is 0.5 px
    // inside each end, while the painter clip is the full slice, so a line ending exactly on a cut
    // is not drawn twice. Text is drawn black.
    void drawSlice(QTextDocument& document, double from, double to) {
        QPainter& painter = canvas_.painter();
        painter.save();
        painter.translate(canvas_.xPx(form_->page.leftMm), canvas_.yPx(y_) - from);
        // Only the paragraphs inside the slice are drawn, so no text is hidden under a clip.
        const QRectF slice(0, from + 0.5, document.textWidth(), to - from - 1);
        painter.setClipRect(slice.adjusted(0, -0.5, 0, 0.5));
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = slice;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }

    struct Breaks {
        std::vector<double> blocks;
        std::vector<double> lines;
    };

    // Returns the furthest break more than 0.5 px past `done` and no more than `room` beyond it,
    // or `done` itself when none qualifies, which callers read as nothing fits. For example,
    // breaks {600, 1100} with done 600 and room 400 give 600.
    static double lastBreak(const std::vector<double>& breaks, double done, double room) {
        double end = done;
        for (double b : breaks)
            if (b > done + 0.5 && b <= done + room)
                end = b;
        return end;
    }

    // Where the text may be cut between pages: after a paragraph, or after a line.
    static Breaks breakPoints(QTextDocument& document) {
        // The document height closes the block list so the last slice reaches the end. The block
        // ends are merged into the line list, so a line cut can also land on a paragraph end. Both
        // lists are sorted.
        Breaks breaks;
        auto* layout = document.documentLayout();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QRectF blockRect = layout->blockBoundingRect(block);
            const QTextLayout* lines = block.layout();
            for (int i = 0; lines && i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                breaks.lines.push_back(blockRect.top() + line.y() + line.height());
            }
            breaks.blocks.push_back(blockRect.bottom());
        }
        breaks.blocks.push_back(document.size().height());
        breaks.lines.insert(breaks.lines.end(), breaks.blocks.begin(), breaks.blocks.end());
        std::sort(breaks.blocks.begin(), breaks.blocks.end());
        std::sort(breaks.lines.begin(), breaks.lines.end());
        return breaks;
    }

    // Every band of the kind prints, in the order the bands were added.
    void printKind(BandKind kind) {
        for (const Band& band : form_->bands())
            if (band.kind == kind)
                print(band);
    }

    void runForm(ReportForm& form) {
        // A piece goes on down the page the previous one ended on and takes over its footer.
        form_ = &form;
        // A form with no bands opens no page; the page count stays 0 if no form has bands.
        if (!pageOpen_ && !form.bands().empty())
            openPage();
        printKind(BandKind::Title);
        // The flag is set while details print, so page breaks inside them repeat the reprinting
        // group headers; it is cleared before the summary.
        groupHeaderOpen_ = true;
        printKind(BandKind::GroupHeader);
        // Without a detailRecord source the condition is i == 0, so the detail bands print once
        // and no sub-detail is asked for.
        for (int i = 0; form.detailRecord ? form.detailRecord(i) : i == 0; ++i) {
            printKind(BandKind::Detail);
            if (form.subDetailRecord)
                for (int j = 0; form.subDetailRecord(j); ++j)
                    printKind(BandKind::SubDetail);
        }
        printKind(BandKind::GroupFooter);
        groupHeaderOpen_ = false;
        printKind(BandKind::Summary);
    }

    QPagedPaintDevice& device_;
    ReportCanvas canvas_;
    double paperHeightMm_;
    ReportForm* form_ = nullptr;
    bool pageOpen_ = false;
    bool groupHeaderOpen_ = false;
    int page_ = 0;
    double y_ = 0;
    double pageTopY_ = 0;
};

} // namespace

// The hooks run before the page is read, so the first form's hook decides the paper. If the
// painter cannot start, a runtime_error is thrown. On any exception the painter is ended before
// rethrowing, so the device is not left mid-page.
int RenderReport(ReportDocument& document, QPagedPaintDevice& device) {
    for (auto& form : document.forms)
        if (form->beforePrint)
            form->beforePrint(*form);
    const PageSettings page = document.page();
    ApplyPageSettings(page, device);
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The report could not start on its output device.");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Layout layout(device, painter, page);
    int pages = 0;
    try {
        pages = layout.run(document);
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
    return pages;
}

} // namespace zentora
