/*
 * Turns a built ReportDocument into output on one of three destinations: the chosen printer, a
 * print preview, or a PDF file. MakeReportDestination picks the destination for a ReportTarget.
 * The printer and preview routes first call documentPage so the forms' beforePrint hooks settle
 * the page, then set tray, copies and full page on the printer before rendering. A std::exception
 * thrown while rendering is caught and returned as a failed ReportOutcome.
 */
#include "gui/reports/report_output.h"

#include "core/app/settings.h"
#include "gui/reports/printer_choice.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

namespace zentora::gui {

namespace {

void applyPrinterSettings(const PageSettings& page, QPrinter& printer) {
    // Indexed by page.tray: 14 entries, so valid trays run from 0 to 13.
    static const QPrinter::PaperSource sources[] = {
        QPrinter::OnlyOne,        QPrinter::Upper,        QPrinter::Lower,
        QPrinter::Middle,         QPrinter::Manual,       QPrinter::Envelope,
        QPrinter::EnvelopeManual, QPrinter::Auto,         QPrinter::Tractor,
        QPrinter::SmallFormat,    QPrinter::LargeFormat,  QPrinter::LargeCapacity,
        QPrinter::Cassette,       QPrinter::MaxPageSource};
    // Out-of-range trays are clamped to the ends, so tray 20 becomes 13 and tray -1 becomes 0, and
    // both then print on Auto.
    const int tray = std::clamp(page.tray, 0, int(std::size(sources)) - 1);
    // The first and last trays of the list stand for the printer's own choice.
    printer.setPaperSource(tray == 0 || tray == 13 ? QPrinter::Auto : sources[tray]);
    printer.setCopyCount(page.copies);
    // With full page on, painter coordinates start at the paper's edge rather than at the
    // printable area.
    printer.setFullPage(true);
}

// Runs the hooks once so the page of the document is known before the printer is set up.
PageSettings documentPage(ReportDocument& document) {
    for (auto& form : document.forms)
        if (form->beforePrint)
            form->beforePrint(*form);
    return document.page();
}

} // namespace

ReportOutcome PrinterDestination::deliver(ReportDocument& document) {
    const QString name = ChosenPrinterName();
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(name);
    // A null info means either no name at all or a name the system no longer knows; nothing is
    // rendered in either case.
    if (info.isNull())
        return ReportOutcome::failed(QStringLiteral("No printer is installed."));
    QPrinter printer(info, QPrinter::HighResolution);
    applyPrinterSettings(documentPage(document), printer);
    try {
        RenderReport(document, printer);
    } catch (const std::exception& e) {
        return ReportOutcome::failed(QString::fromStdString(e.what()));
    }
    // Rendering can finish without throwing while the printer itself failed, so its state is
    // checked afterwards.
    return printer.printerState() == QPrinter::Error
               ? ReportOutcome::failed(QStringLiteral("The printer reported an error."))
               : ReportOutcome::done();
}

ReportOutcome PreviewDestination::deliver(ReportDocument& document) {
    // The preview's Print button prints where Print would: the chosen printer.
    const QString name = ChosenPrinterName();
    // Unlike PrinterDestination, having no printer does not stop this route: the preview opens
    // anyway.
    QPrinter printer(name.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(name),
                     QPrinter::HighResolution);
    applyPrinterSettings(documentPage(document), printer);
    QPrintPreviewDialog preview(&printer, parent_);
    QString error;
    // The lambda captures document and error by reference; both outlive it because exec blocks
    // until the dialog closes. A failed render overwrites error, and a later successful render
    // does not clear it.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document, &error](QPrinter* target) {
                         try {
                             RenderReport(document, *target);
                         } catch (const std::exception& e) {
                             error = QString::fromStdString(e.what());
                         }
                     });
    preview.exec();
    return error.isEmpty() ? ReportOutcome::done() : ReportOutcome::failed(error);
}

PdfSetupDialog::PdfSetupDialog(const PdfOptions& options, QWidget* parent)
    : QDialog(parent), title_(new QLineEdit(options.title, this)),
      author_(new QLineEdit(options.author, this)),
      password_(new QLineEdit(options.password, this)) {
    setWindowTitle(QStringLiteral("Pdf Setup"));
    setObjectName(QStringLiteral("PdfSetupDialog"));
    title_->setObjectName(QStringLiteral("TitleEdit"));
    author_->setObjectName(QStringLiteral("AuthorEdit"));
    password_->setObjectName(QStringLiteral("PasswordEdit"));
    // Masks the open password as it is typed.
    password_->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Title"), title_);
    form->addRow(QStringLiteral("Author"), author_);
    form->addRow(QStringLiteral("Open password"), password_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PdfOptions PdfSetupDialog::options() const {
    return {title_->text(), author_->text(), password_->text()};
}

ReportOutcome PdfFileDialogDestination::deliver(ReportDocument& document) {
    const QString preset =
        PresetPdfFileName(settings_, request_.name, request_.surname, request_.suffix);
    // When set, chooseFile replaces the Save dialog; an empty path from either counts as a cancel.
    const QString path =
        chooseFile ? chooseFile(preset)
                   : QFileDialog::getSaveFileName(parent_, QStringLiteral("Save pdf file"), preset,
                                                  QStringLiteral("pdf files (*.pdf)"));
    if (path.isEmpty())
        return ReportOutcome::cancelled();
    PdfOptions options;
    options.title = request_.title;
    // Title comes from the request and password from the settings for this report kind; author
    // stays empty unless the setup dialog fills it.
    options.password = PdfOpenPassword(settings_, request_.kind);
    if (settings_.PdfSetup) {
        PdfSetupDialog setup(options, parent_);
        if (setup.exec() != QDialog::Accepted)
            return ReportOutcome::cancelled();
        // All three fields of the dialog replace the options, including any the user left empty.
        options = setup.options();
    }
    const ReportOutcome outcome = WriteReportPdf(document, path, options);
    // The file is opened only after a successful write.
    if (outcome.ok() && settings_.LoadAcrobat)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return outcome;
}

std::unique_ptr<ReportDestination> MakeReportDestination(ReportTarget target,
                                                         const Settings& settings,
                                                         const PdfRequest& pdf, QWidget* parent) {
    switch (target) {
    case ReportTarget::Print:
        return std::make_unique<PrinterDestination>();
    case ReportTarget::Preview:
        return std::make_unique<PreviewDestination>(parent);
    case ReportTarget::PdfFile:
        // PdfFile breaks out of the switch, so the PDF route is also the result for any value
        // outside the enum.
        break;
    }
    return std::make_unique<PdfFileDialogDestination>(settings, pdf, parent);
}

} // namespace zentora::gui
