/*
 * Produces PDF output of a ReportDocument. RenderReportPdf renders into memory through QPdfWriter,
 * then passes the bytes to ProtectPdf, which uses qpdf to set the author and encrypt.
 * WriteReportPdf renders first and writes through QSaveFile, so the target changes only when the
 * write commits. PdfOpenPassword picks the password from the settings.
 */
#include "core/reports/report_pdf.h"

#include "core/app/settings.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>

namespace zentora {

// A stored password that is empty also yields an unprotected file, since ProtectPdf encrypts only
// for a non-empty password.
QString PdfOpenPassword(const Settings& settings, PdfReportKind kind) {
    if (!settings.PdfPasswordOn || kind == PdfReportKind::LossReport)
        return {};
    return settings.PdfPassword;
}

QByteArray RenderReportPdf(ReportDocument& document, const PdfOptions& options) {
    QByteArray bytes;
    {
        // The buffer and writer live only inside this block; leaving it finishes the PDF into
        // `bytes` before any protection.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // 600 dpi is the logical resolution the canvas converts with, so 1 mm is about 23.6 px.
        writer.setResolution(600);
        writer.setTitle(options.title);
        writer.setCreator(QStringLiteral("Zentora"));
        RenderReport(document, writer);
    }
    if (!options.author.isEmpty() || !options.password.isEmpty())
        bytes = ProtectPdf(bytes, options.author, options.password);
    return bytes;
}

// 32 characters drawn from 36 by the system generator; the value is used once and not kept.
static std::string randomOwnerPassword() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (int i = 0; i < 32; ++i)
        out += digits[QRandomGenerator::system()->bounded(36)];
    return out;
}

// A missing /Info dictionary is made as a new indirect object before the author is set. Encryption
// uses R6, AES-256, with all permissions granted and metadata encrypted. Any qpdf exception
// becomes a runtime_error with a leading message.
QByteArray ProtectPdf(const QByteArray& pdf, const QString& author, const QString& password) {
    try {
        QPDF qpdf;
        qpdf.processMemoryFile("report", pdf.constData(), size_t(pdf.size()));
        if (!author.isEmpty()) {
            QPDFObjectHandle trailer = qpdf.getTrailer();
            QPDFObjectHandle info = trailer.getKey("/Info");
            if (!info.isDictionary()) {
                info = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                trailer.replaceKey("/Info", info);
            }
            info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author.toStdString()));
        }
        QPDFWriter writer(qpdf);
        writer.setOutputMemory();
        if (!password.isEmpty()) {
            const std::string user = password.toStdString();
            const std::string owner = randomOwnerPassword();
            writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, true, true, true,
                                             true, true, qpdf_r3p_full, true);
        }
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("The PDF file could not be protected: ") + e.what());
    }
}

ReportOutcome WriteReportPdf(ReportDocument& document, const QString& path,
                             const PdfOptions& options) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ReportOutcome::failed(
            QStringLiteral("The PDF file %1 cannot be written: %2")
                .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    QByteArray bytes;
    try {
        bytes = RenderReportPdf(document, options);
    } catch (const std::exception& e) {
        // Cancelling the save file leaves any existing file at the path untouched.
        file.cancelWriting();
        return ReportOutcome::failed(QString::fromStdString(e.what()));
    }
    // A short write or a failed commit is reported with the absolute path; only a successful
    // commit renames the new file into place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return ReportOutcome::failed(
            QStringLiteral("The PDF file %1 cannot be written: %2")
                .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    return ReportOutcome::done();
}

} // namespace zentora
