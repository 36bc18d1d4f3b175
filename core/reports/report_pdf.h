#pragma once

#include "core/reports/report_common.h"

#include <QByteArray>
#include <QString>

namespace zentora {

// What the "Pdf Setup" dialog edits, and the open password of the preferences.
struct PdfOptions {
    QString title;
    QString author;
    QString password; // empty: the file opens without one
};

// The three reports a client's PDF file is made of.
enum class PdfReportKind { AudiogramSet, LossReport, ReportCard };

// The open password of a report's PDF file: the preferences' password while protection is on,
// for the audiogram set and the report card only; the loss report's file is never protected.
QString PdfOpenPassword(const Settings& settings, PdfReportKind kind);

// The document as PDF bytes (A4 or the document's paper), with the title and author set and,
// when a password is given, encrypted with AES-256 so that a reader asks for it.
// Throws std::runtime_error when the PDF cannot be made.
QByteArray RenderReportPdf(ReportDocument& document, const PdfOptions& options);

// Encrypts PDF bytes with an open password (and a random owner password) and sets the author.
QByteArray ProtectPdf(const QByteArray& pdf, const QString& author, const QString& password);

// Renders, then writes the file through a temporary file in the same folder that is renamed
// into place; a file that cannot be written is reported and whatever was there stays.
ReportOutcome WriteReportPdf(ReportDocument& document, const QString& path,
                             const PdfOptions& options);

// A destination writing one PDF file.
class PdfFileDestination : public ReportDestination {
public:
    PdfFileDestination(QString path, PdfOptions options)
        : path_(std::move(path)), options_(std::move(options)) {}
    ReportOutcome deliver(ReportDocument& document) override {
        return WriteReportPdf(document, path_, options_);
    }
    const QString& path() const { return path_; }
    PdfOptions& options() { return options_; }

private:
    QString path_;
    PdfOptions options_;
};

} // namespace zentora
