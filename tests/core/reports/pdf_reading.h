#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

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
// The lines of text holding `needle`.
QString lineWith(const QString& text, const QString& needle);

} // namespace reporttest
