/*
 * Exercises the report engine end to end: most tests build a ReportDocument of forms and bands,
 * render it through WriteReportPdf into a temporary folder, then read the PDF back with the
 * pdf_reading helpers to check page text, order, page numbers and encryption. The remaining tests
 * call helpers directly: page settings derived from Settings, file-name cleaning, preset PDF names
 * and signature lookup. The anonymous helpers shorten the setup: tempPath places files in the
 * test's TempDir, writePdf stops the helper on a failed outcome, and textBand adds a band that
 * draws a single line of text.
 */
#include "core/reports/report_common.h"
#include "core/reports/report_engine.h"
#include "core/reports/report_pdf.h"
#include "tests/core/reports/pdf_reading.h"
#include "tests/core/reports/report_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace zentora;
using namespace reporttest;

namespace {

// Joins the name onto the temporary folder and converts the std::filesystem path into the QString
// that the Qt-based report and reading functions take.
QString tempPath(const testsupport::TempDir& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

// ASSERT_TRUE in a void helper only returns from the helper, so the calling test keeps running;
// its later reads of the missing file then fail as well, and the outcome's message is printed
// first.
void writePdf(ReportDocument& document, const QString& path, const PdfOptions& options = {}) {
    const ReportOutcome outcome = WriteReportPdf(document, path, options);
    ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
}

Band& textBand(ReportForm& form, BandKind kind, double height, const QString& text) {
    return form.addBand(kind, height, [text](ReportCanvas& c) {
        c.text(QRectF(0, 0, c.width(), 5), text, c.font(10));
    });
}

} // namespace

TEST(ReportEngine, DetailFlowsOverPagesWithHeaderFooterAndPageNumbers) {
    testsupport::TempDir dir;
    ReportDocument document;
    ReportForm& form = document.add(QStringLiteral("list"));
    textBand(form, BandKind::Title, 10, QStringLiteral("TITLE ONCE"));
    textBand(form, BandKind::PageHeader, 8, QStringLiteral("HEADER EVERY PAGE"));
    form.addBand(BandKind::PageFooter, 6, [](ReportCanvas& c) {
        c.text(QRectF(0, 0, c.width(), 5), QStringLiteral("Page %1").arg(c.pageNumber()),
               c.font(9));
    });
    // current carries the record index from detailRecord to the Detail painter, which prints
    // whatever index was last offered; returning false at 60 ends the detail, so rows 0 to 59 are
    // expected. Sixty rows of height 10 plus header and footer must spread over at least three
    // pages, as asserted below.
    int current = -1;
    form.detailRecord = [&current](int i) {
        current = i;
        return i < 60;
    };
    form.addBand(BandKind::Detail, 10, [&current](ReportCanvas& c) {
        // Zero-padding to two digits keeps one row's label from matching inside another's: row 5
        // prints "Row 05", so searching "Row 1" cannot hit "Row 10".
        c.text(QRectF(0, 0, 80, 5), QStringLiteral("Row %1").arg(current, 2, 10, QChar(u'0')),
               c.font(10));
    });
    textBand(form, BandKind::Summary, 8, QStringLiteral("SUMMARY AT END"));
    const QString path = tempPath(dir, "list.pdf");
    writePdf(document, path);

    const QStringList pages = pdfPages(path);
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("TITLE ONCE")));
    // The Title band is expected on the first page only, while the header and footer repeat.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("TITLE ONCE")));
    int printedPages = 0;
    // Blank pages are skipped and not counted, so the expected footer number is the count of
    // non-blank pages seen so far: the third printed page must read "Page 3".
    for (const QString& page : pages) {
        if (page.trimmed().isEmpty())
            continue;
        ++printedPages;
        EXPECT_TRUE(page.contains(QStringLiteral("HEADER EVERY PAGE")));
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1").arg(printedPages)));
    }
    // Every row once, in order, and the summary after the last.
    const QString all = pages.join(QString());
    // at holds the position of the previous row, so each search starts there and a row found
    // earlier in the text counts as out of order; the second search from found + 1 catches a row
    // printed twice, for example repeated after a page break.
    qsizetype at = 0;
    for (int i = 0; i < 60; ++i) {
        const QString row = QStringLiteral("Row %1").arg(i, 2, 10, QChar(u'0'));
        const qsizetype found = all.indexOf(row, at);
        ASSERT_GE(found, at) << row.toStdString();
        EXPECT_EQ(all.indexOf(row, found + 1), -1);
        at = found;
    }
    // The summary must come after row 59, so it prints after the detail ends.
    EXPECT_GT(all.indexOf(QStringLiteral("SUMMARY AT END")), at);
}

// Checks that consecutive forms share pages rather than each starting a new one, that beforePrint
// returning false leaves a band out, and that startsNewPage moves a band to a fresh page.
TEST(ReportEngine, PiecesFollowOneAnotherAndBandsCanStartPagesOrStayOut) {
    testsupport::TempDir dir;
    ReportDocument document;
    // A form with no bands; since Piece A must still be on page one, the empty form must not
    // produce a page of its own.
    document.add(QStringLiteral("blank"));
    textBand(document.add(QStringLiteral("a")), BandKind::Detail, 20, QStringLiteral("Piece A"));
    textBand(document.add(QStringLiteral("b")), BandKind::Detail, 20, QStringLiteral("Piece B"));
    ReportForm& c = document.add(QStringLiteral("c"));
    textBand(c, BandKind::Detail, 20, QStringLiteral("Piece C"));
    // This beforePrint takes no arguments and decides per band; returning false keeps the band out
    // of every page.
    textBand(c, BandKind::Detail, 20, QStringLiteral("Left out")).beforePrint = [] {
        return false;
    };
    // The summary is small enough to fit on page one, so finding it only on page two shows
    // startsNewPage forced the break.
    textBand(c, BandKind::Summary, 20, QStringLiteral("On a new page")).startsNewPage = true;
    const QString path = tempPath(dir, "pieces.pdf");
    writePdf(document, path);

    const QStringList pages = pdfPages(path);
    ASSERT_GE(pages.size(), 2);
    const QString first = pages[0];
    EXPECT_LT(first.indexOf(QStringLiteral("Piece A")), first.indexOf(QStringLiteral("Piece B")));
    EXPECT_LT(first.indexOf(QStringLiteral("Piece B")), first.indexOf(QStringLiteral("Piece C")));
    EXPECT_FALSE(pages.join(QString()).contains(QStringLiteral("Left out")));
    EXPECT_FALSE(first.contains(QStringLiteral("On a new page")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("On a new page")));
}

// A Detail band of nominal height 2 holds 150 rich-text paragraphs; the band must grow and break
// over pages, printing every paragraph once and in order, with the page header on every non-blank
// page and the Summary after the last paragraph.
TEST(ReportEngine, RichTextStretchesItsBandOverPagesWithoutLosingALine) {
    testsupport::TempDir dir;
    ReportDocument document;
    ReportForm& form = document.add(QStringLiteral("text"));
    textBand(form, BandKind::PageHeader, 8, QStringLiteral("HEAD"));
    textBand(form, BandKind::Title, 10, QStringLiteral("Before the text"));
    Band& band = form.addBand(BandKind::Detail, 2);
    band.richText = std::make_shared<QTextDocument>();
    QString html;
    for (int i = 0; i < 150; ++i)
        html +=
            QStringLiteral("<p>Paragraph %1 of the interpretation</p>").arg(i, 3, 10, QChar(u'0'));
    band.richText->setHtml(html);
    textBand(form, BandKind::Summary, 10, QStringLiteral("After the text"));
    const QString path = tempPath(dir, "text.pdf");
    writePdf(document, path);

    const QStringList pages = pdfPages(path);
    ASSERT_GE(pages.size(), 3);
    const QString all = pages.join(QString());
    // The search starts at the Title text, so the first paragraph must come after it.
    qsizetype at = all.indexOf(QStringLiteral("Before the text"));
    ASSERT_GE(at, 0);
    for (int i = 0; i < 150; ++i) {
        const QString line = QStringLiteral("Paragraph %1").arg(i, 3, 10, QChar(u'0'));
        const qsizetype found = all.indexOf(line, at);
        // ASSERT_GT is strict because each paragraph must lie after the previous one; stopping at
        // the first failure avoids a flood of follow-on errors once one line is lost.
        ASSERT_GT(found, at) << line.toStdString();
        EXPECT_EQ(all.indexOf(line, found + 1), -1) << line.toStdString() << " printed twice";
        at = found;
    }
    EXPECT_GT(all.indexOf(QStringLiteral("After the text")), at);
    for (const QString& page : pages) {
        if (!page.trimmed().isEmpty()) {
            EXPECT_TRUE(page.contains(QStringLiteral("HEAD")));
        }
    }
}

// ReportPageSettings maps the settings fields onto PageSettings: margins and font as given, the
// paper name "Letter" onto PaperKind::Letter, and bin 4 onto the tray whose name in PaperTrayNames
// is "Manual".
TEST(ReportEngine, PageSettingsComeFromTheSettings) {
    testsupport::TempDir dir;
    Settings s = sampleSettings(QString::fromStdString(dir.path().string()));
    s.TopMargins.Report = 25;
    s.LeftMargins.Report = 18;
    s.ReportFont = QStringLiteral("DejaVu Serif");
    s.PaperSize = QStringLiteral("Letter");
    s.PrinterBin = 4;
    s.ReportCopies = 2;
    const PageSettings page = ReportPageSettings(s);
    EXPECT_EQ(page.topMm, 25);
    EXPECT_EQ(page.leftMm, 18);
    EXPECT_EQ(page.fontFamily, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(page.paper, PaperKind::Letter);
    EXPECT_EQ(PaperTrayNames().value(page.tray), QStringLiteral("Manual"));
    EXPECT_EQ(page.copies, 2);
    EXPECT_EQ(PaperTrayNames().size(), 14);

    // A default PageSettings turned landscape must report its paper as 297 by 210 mm, width and
    // height swapped; a custom size of 100 by 150 is swapped the same way to 150 by 100.
    PageSettings landscape;
    landscape.orientation = QPageLayout::Landscape;
    EXPECT_EQ(landscape.paperSizeMm(), QSizeF(297, 210));
    landscape.paper = PaperKind::Custom;
    landscape.customSizeMm = QSizeF(100, 150);
    EXPECT_EQ(landscape.paperSizeMm(), QSizeF(150, 100));
}

// Runs once without and once with a password. qpdf reports 0 for the locked file and 2 for the
// open one; poppler without a password reads nothing from the locked file, while with the password
// both files read; the raw bytes are searched for the encryption marker named in the failure
// message.
TEST(ReportPdf, OpenPasswordMakesEveryReaderAskForIt) {
    testsupport::TempDir dir;
    for (const bool protect : {false, true}) {
        ReportDocument document;
        textBand(document.add(QStringLiteral("p")), BandKind::Detail, 10,
                 QStringLiteral("Confidential figures"));
        const QString path = tempPath(dir, protect ? "locked.pdf" : "open.pdf");
        PdfOptions options;
        options.title = QStringLiteral("Report");
        options.author = QStringLiteral("Jo Tester");
        if (protect)
            options.password = QStringLiteral("s3cret");
        writePdf(document, path, options);
        EXPECT_EQ(qpdfRequiresPassword(path), protect ? 0 : 2);
        EXPECT_EQ(pdfText(path).contains(QStringLiteral("Confidential figures")), !protect);
        EXPECT_TRUE(pdfText(path, QStringLiteral("s3cret"))
                        .contains(QStringLiteral("Confidential figures")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.contains("/V 5"), protect) << "AES-256 (R6) encryption expected";
    }
}

// Three targets cannot be written: a path under missing folders, a path under a plain file used as
// a folder, and the temporary folder itself. For each, the test expects a Failed outcome with the
// "cannot be written" message and that the form's beforePrint never ran, so the check happens
// before rendering.
TEST(ReportPdf, UnwritablePathIsReportedAndNothingElseChanges) {
    testsupport::TempDir dir;
    QFile blocker(tempPath(dir, "plain.txt"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    const QString existing = tempPath(dir, "kept.pdf");
    QFile keep(existing);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("old");
    keep.close();

    for (const QString& path : {tempPath(dir, "missing/folder/out.pdf"),
                                tempPath(dir, "plain.txt") + QStringLiteral("/out.pdf"),
                                QString::fromStdString(dir.path().string())}) {
        ReportDocument document;
        int hooks = 0;
        textBand(document.add(QStringLiteral("p")), BandKind::Detail, 10, QStringLiteral("x"));
        // The hook counts calls; any rendering would increment it.
        document.forms.front()->beforePrint = [&hooks](ReportForm&) { ++hooks; };
        const ReportOutcome outcome = WriteReportPdf(document, path, {});
        EXPECT_EQ(outcome.status, ReportOutcome::Status::Failed) << path.toStdString();
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("cannot be written")));
        EXPECT_EQ(hooks, 0) << "nothing runs when the file cannot be written";
    }
    QFile again(existing);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));
    // Only plain.txt and kept.pdf may remain; a partial or temporary output file would raise the
    // count above two.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files).size(), 2);
}

// SafeFileNamePart trims surrounding blanks and dots and turns each separator, drive colon, dot
// and character a file system rejects into "_". For "../../etc/passwd", the six characters
// "../../" become six underscores and the inner "/" one more, giving "______etc_passwd";
// apostrophes and hyphens stay, and ".." alone becomes "__".
TEST(ReportFiles, NamePartsCannotChangeThePath) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Ann", "Ann"},
        {"  Ann  ", "Ann"},
        {"../../etc/passwd", "______etc_passwd"},
        {"..\\..\\Windows", "______Windows"},
        {"C:evil", "C_evil"},
        {"a/b\\c", "a_b_c"},
        {"tab\there", "tab_here"},
        {"O'Brien-Smith", "O'Brien-Smith"},
        {"what?*<>|\"", "what______"},
        {"..", "__"},
        {". hidden .", "hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileNamePart(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// With PdfPath empty the name is placed in the data folder. The parts are cleaned and joined with
// "_" before the suffix: "Ann   " and "Lee  " give "Ann_Lee_Test.pdf", and "../x" becomes "___x",
// so the second name is "Ann" + "_" + "___x" + "_Loss.pdf".
TEST(ReportFiles, PresetPdfNameUsesThePdfFolderOrTheDataFolder) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString(dir.path().string());
    Settings s = sampleSettings(data);
    s.PdfPath = QString();
    EXPECT_EQ(PresetPdfFileName(s, QStringLiteral("Ann   "), QStringLiteral("Lee  "),
                                QStringLiteral("_Test.pdf")),
              QDir(data).filePath(QStringLiteral("Ann_Lee_Test.pdf")));
    s.PdfPath = data + QStringLiteral("/pdf");
    EXPECT_EQ(PresetPdfFileName(s, QStringLiteral("Ann"), QStringLiteral("../x"),
                                QStringLiteral("_Loss.pdf")),
              QDir(data + QStringLiteral("/pdf")).filePath(QStringLiteral("Ann____x_Loss.pdf")));
}

// Lookup must trim the padded name and match the upper-case file with its BMP extension, while
// "../outside" must find nothing even though outside.bmp exists one level up. A file that starts
// like a bitmap but cannot be decoded, an unknown name and a blank name all give a null image.
TEST(ReportFiles, SignatureIsOnlyLookedUpInTheDataFolder) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString((dir / "data").string());
    QDir().mkpath(data);
    QImage ink(40, 10, QImage::Format_RGB32);
    ink.fill(Qt::blue);
    ASSERT_TRUE(ink.save(data + QStringLiteral("/JO TESTER.BMP"), "BMP"));
    ASSERT_TRUE(ink.save(QString::fromStdString((dir / "outside.bmp").string()), "BMP"));
    QFile damaged(data + QStringLiteral("/Broken.bmp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("BMnot really a bitmap");
    damaged.close();

    EXPECT_FALSE(SignatureImage(data, QStringLiteral("Jo Tester        ")).isNull());
    EXPECT_TRUE(SignatureImage(data, QStringLiteral("../outside")).isNull());
    EXPECT_TRUE(SignatureFilePath(data, QStringLiteral("../outside")).isEmpty());
    EXPECT_TRUE(SignatureImage(data, QStringLiteral("Nobody")).isNull());
    EXPECT_TRUE(SignatureImage(data, QStringLiteral("Broken")).isNull());
    EXPECT_TRUE(SignatureImage(data, QStringLiteral("   ")).isNull());
}
