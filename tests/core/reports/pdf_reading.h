#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace reporttest {

// pdftotext -layout of a PDF file ("" when poppler cannot read it).
QString pdfText(const QString& path, const QString& password = QString());
// The text of each page.
QStringList pdfPages(const QString& path, const QString& password = QString());
// Exit status of qpdf --requires-password: 0 when a password is needed, 2 when not.
int qpdfRequiresPassword(const QString& path);
// Page `page` (from 1) at `dpi` as an image.
QImage pdfPageImage(const QString& path, int page, int dpi);
// Share of pixels whose grey level differs by more than 48, 0..1 (1 for a size mismatch).
double imageDifference(const QImage& a, const QImage& b);
// Compares with the golden image of the source tree; writes the image beside the test
// binary, and when ZENTORA_UPDATE_GOLDEN is set also over the golden file.
double compareWithGolden(const QImage& image, const QString& name);
// A word of a PDF page with its box, in millimetres from the page's top left (pdftotext -bbox).
struct PdfWord {
    int page = 0; // from 1
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
struct PdfPageSize {
    double widthMm = 0, heightMm = 0;
};
std::vector<PdfWord> pdfWords(const QString& path);
std::vector<PdfPageSize> pdfPageSizes(const QString& path);

// The lines of text holding `needle`.
QString lineWith(const QString& text, const QString& needle);

} // namespace reporttest
