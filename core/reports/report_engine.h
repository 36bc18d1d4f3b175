#pragma once

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTextDocument;

namespace zentora {

struct Settings;

enum class PaperKind { A4, Letter, Custom };

// What a report applies to the page before it runs. Margins are millimetres; bands are laid out
// between them. Tray and copies are for the printer; a PDF file ignores them.
struct PageSettings {
    PaperKind paper = PaperKind::A4;
    QSizeF customSizeMm{210, 297};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double topMm = 10;
    double leftMm = 10;
    double rightMm = 10;
    double bottomMm = 10;
    QString fontFamily = QStringLiteral("Arial");
    int tray = 0;
    int copies = 1;

    QSizeF paperSizeMm() const; // oriented
    QPageLayout pageLayout() const;
    double contentWidthMm() const { return paperSizeMm().width() - leftMm - rightMm; }
};

// The fourteen paper trays; the settings store the position.
const QStringList& PaperTrayNames();

// The page of the audiogram set, the loss report and the report card: the Report margins, the
// Report font, the paper size, the tray and the copies from the settings.
PageSettings ReportPageSettings(const Settings& settings);

// Drawing in millimetres from the origin of the band being printed.
class ReportCanvas {
public:
    ReportCanvas(QPainter& painter, double dpiX, double dpiY);

    QPainter& painter() { return painter_; }
    double xPx(double mm) const { return mm * dpiX_ / 25.4; }
    double yPx(double mm) const { return mm * dpiY_ / 25.4; }
    double mmFromYPx(double px) const { return px * 25.4 / dpiY_; }
    QRectF toDevice(const QRectF& mm) const;

    void setOrigin(double leftMm, double topMm);
    QPointF origin() const { return {originX_, originY_}; }
    void setWidth(double widthMm) { widthMm_ = widthMm; }
    double width() const { return widthMm_; }
    void setPageNumber(int page) { page_ = page; }
    int pageNumber() const { return page_; }
    void setBaseFamily(const QString& family) { family_ = family; }
    QFont font(double points, bool bold = false) const;
    QFont font(const QString& family, double points, bool bold = false) const;

    void text(const QRectF& mm, const QString& text, const QFont& font,
              int flags = Qt::AlignLeft | Qt::AlignVCenter);
    void line(double x1, double y1, double x2, double y2, double widthMm = 0.25);
    void frame(const QRectF& mm, double widthMm = 0.25);
    void fill(const QRectF& mm, const QColor& colour);
    void checkBox(const QRectF& mm, bool checked);
    void image(const QRectF& mm, const QImage& image);

private:
    QPainter& painter_;
    double dpiX_;
    double dpiY_;
    double originX_ = 0;
    double originY_ = 0;
    double widthMm_ = 0;
    int page_ = 1;
    QString family_ = QStringLiteral("Arial");
};

enum class BandKind {
    Title,
    PageHeader,
    GroupHeader,
    Detail,
    SubDetail,
    GroupFooter,
    Summary,
    PageFooter
};

struct Band {
    BandKind kind = BandKind::Detail;
    double heightMm = 0;
    // Draws the fixed part of the band; the canvas origin is the band's top left.
    std::function<void(ReportCanvas&)> draw;
    // Runs before each printing of the band; false leaves it out this time.
    std::function<bool()> beforePrint;
    // Rich text under the fixed part; the band stretches as far as the text needs, over pages.
    std::shared_ptr<QTextDocument> richText;
    bool startsNewPage = false;
    // Group headers: printed again at the top of each following page of the group.
    bool reprintOnNewPage = false;
};

// One report form: its bands, the page it wants and its hooks, created for one run.
class ReportForm {
public:
    explicit ReportForm(QString name = QString()) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    PageSettings page;
    // Runs when the form starts; sets margins, fonts and tray.
    std::function<void(ReportForm&)> beforePrint;
    // Positions record `index` of the detail (sub-detail) bands; false past the last one.
    // Without a source the detail bands print once (and no sub-detail prints).
    std::function<bool(int index)> detailRecord;
    std::function<bool(int index)> subDetailRecord;

    Band& addBand(BandKind kind, double heightMm, std::function<void(ReportCanvas&)> draw = {});
    const std::vector<Band>& bands() const { return bands_; }
    std::vector<Band>& bands() { return bands_; }

private:
    QString name_;
    std::vector<Band> bands_;
};

// The pieces of one printed document, run one after another down the pages.
struct ReportDocument {
    std::vector<std::unique_ptr<ReportForm>> forms;
    ReportForm& add(const QString& name);
    // The page of the document: that of the first piece once its hook has run.
    PageSettings page() const;
};

// Runs the hooks of every piece, then lays the document out on the device (a QPdfWriter, a
// QPrinter or a preview's printer). Returns the number of pages. Throws what a hook throws.
int RenderReport(ReportDocument& document, QPagedPaintDevice& device);
// Applies the document's page to a device before painting starts.
void ApplyPageSettings(const PageSettings& page, QPagedPaintDevice& device);

} // namespace zentora
