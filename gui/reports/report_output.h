#pragma once

#include "core/reports/report_pdf.h"

#include <QDialog>

#include <functional>

#include <memory>

class QLineEdit;
class QWidget;

namespace zentora {
struct Settings;
}

namespace zentora::gui {

// Sends the report to the chosen printer (printer_choice.h) without a dialog; no printer is
// reported.
class PrinterDestination : public ReportDestination {
public:
    ReportOutcome deliver(ReportDocument& document) override;
};

// Shows the report in the print preview and returns when the preview closes.
class PreviewDestination : public ReportDestination {
public:
    explicit PreviewDestination(QWidget* parent = nullptr) : parent_(parent) {}
    ReportOutcome deliver(ReportDocument& document) override;

private:
    QWidget* parent_;
};

// "Pdf Setup": title, author and open password of the file about to be written.
class PdfSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PdfSetupDialog(const PdfOptions& options, QWidget* parent = nullptr);
    PdfOptions options() const;

private:
    QLineEdit* title_;
    QLineEdit* author_;
    QLineEdit* password_;
};

enum class ReportTarget { Print, Preview, PdfFile };

// What the PDF route needs to know of the report.
struct PdfRequest {
    QString name;    // the client's NAME
    QString surname; // the client's SURNAME
    QString suffix;  // "_Test.pdf", "_Loss.pdf", "_RepCard.pdf"
    QString title;
    PdfReportKind kind = PdfReportKind::AudiogramSet;
};

// Writes the PDF chosen in the Save dialog (preset from the client's names), with the Pdf Setup
// dialog first when the settings ask for it and the file opened afterwards when "Load Acrobat"
// is on. A cancelled dialog writes nothing.
class PdfFileDialogDestination : public ReportDestination {
public:
    PdfFileDialogDestination(const Settings& settings, PdfRequest request, QWidget* parent)
        : settings_(settings), request_(std::move(request)), parent_(parent) {}
    ReportOutcome deliver(ReportDocument& document) override;

    // Asks for the file, given the preset name; empty when cancelled. The Save dialog by default.
    std::function<QString(const QString& preset)> chooseFile;

private:
    const Settings& settings_;
    PdfRequest request_;
    QWidget* parent_;
};

// The destination for a choice of the print panel.
std::unique_ptr<ReportDestination> MakeReportDestination(ReportTarget target,
                                                         const Settings& settings,
                                                         const PdfRequest& pdf, QWidget* parent);

} // namespace zentora::gui
