/*
 * Helpers that inspect printed PDFs by running pdftotext, pdftoppm and qpdf through QProcess and
 * parsing what they write. Text is read with layout kept, split into pages, or parsed from bbox
 * markup into words and page sizes in millimetres. Pages can also be rendered to images and
 * compared with golden PNGs by counting pixels that differ.
 */
#include "tests/core/reports/pdf_reading.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace reporttest {

// Waits up to 60 seconds and returns standard output only. status gets the exit code, or -1 when
// the process did not exit normally.
static QByteArray run(const QString& program, const QStringList& args, int* status = nullptr) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// -layout keeps columns on one line, so a table row reads as one line of text. "-" sends the text
// to standard output.
QString pdfText(const QString& path, const QString& password) {
    QStringList args = {QStringLiteral("-layout")};
    if (!password.isEmpty())
        args << QStringLiteral("-upw") << password;
    args << path << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args));
}

// pdftotext ends each page with a form feed, so the list can end with an empty entry after the
// last page.
QStringList pdfPages(const QString& path, const QString& password) {
    return pdfText(path, password).split(QChar(u'\f'));
}

static QString bboxHtml(const QString& path) {
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
}

// 72 points make an inch of 25.4 mm, so 72 points give 25.4 mm.
static double pointsToMm(const QString& points) {
    return points.toDouble() * 25.4 / 72.0;
}

// Each "<page " tag raises the page count, so words on the first page get page 1. Word text is
// kept as it stands in the markup.
std::vector<PdfWord> pdfWords(const QString& path) {
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                       "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(bboxHtml(path)); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page, match.captured(5), pointsToMm(match.captured(1)),
                         pointsToMm(match.captured(2)), pointsToMm(match.captured(3)),
                         pointsToMm(match.captured(4))});
    }
    return words;
}

std::vector<PdfPageSize> pdfPageSizes(const QString& path) {
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    std::vector<PdfPageSize> pages;
    for (auto it = tag.globalMatch(bboxHtml(path)); it.hasNext();) {
        const auto match = it.next();
        pages.push_back({pointsToMm(match.captured(1)), pointsToMm(match.captured(2))});
    }
    return pages;
}

// Returns qpdf's exit code, or -1 if qpdf did not exit normally.
int qpdfRequiresPassword(const QString& path) {
    int status = -1;
    run(QStringLiteral("qpdf"), {QStringLiteral("--requires-password"), path}, &status);
    return status;
}

// -singlefile writes prefix.png with no page number in the name. The image is loaded before the
// temp folder is removed.
QImage pdfPageImage(const QString& path, int page, int dpi) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), path, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// A null or differently sized image counts as fully different (1.0). Otherwise it returns the
// share of pixels whose grey levels differ by more than 48, e.g. 50 of 10000 gives 0.005.
double imageDifference(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 1.0;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    qint64 differing = 0;
    for (int y = 0; y < ga.height(); ++y) {
        const uchar* ra = ga.constScanLine(y);
        const uchar* rb = gb.constScanLine(y);
        for (int x = 0; x < ga.width(); ++x)
            if (std::abs(int(ra[x]) - int(rb[x])) > 48)
                ++differing;
    }
    return double(differing) / (double(ga.width()) * ga.height());
}

// The rendered image is always saved to the build folder so it can be inspected. With
// ZENTORA_UPDATE_GOLDEN set it also replaces the golden file, and the comparison then returns 0.
double compareWithGolden(const QImage& image, const QString& name) {
    const QString golden = QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/reports/golden/") + name +
                           QStringLiteral(".png");
    image.save(QStringLiteral(ZENTORA_BINARY_DIR "/") + name + QStringLiteral(".png"));
    if (qEnvironmentVariableIsSet("ZENTORA_UPDATE_GOLDEN"))
        image.save(golden);
    return imageDifference(image, QImage(golden));
}

// Joins every line that contains needle, anywhere in the line. Returns an empty string when none
// does.
QString lineWith(const QString& text, const QString& needle) {
    QStringList found;
    for (const QString& line : text.split(u'\n'))
        if (line.contains(needle))
            found << line;
    return found.join(u'\n');
}

} // namespace reporttest
