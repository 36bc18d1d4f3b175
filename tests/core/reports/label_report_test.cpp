/*
 * Checks that label-sheet geometry derived from Settings matches where rendered label, client-list
 * and envelope PDFs actually put their words. Each test starts from default settings rooted in a
 * temporary folder and changes only the label fields it needs. It builds a LabelSheet from those
 * settings and renders a report to a PDF file. It then reads words and page sizes back through
 * pdfWords and pdfPageSizes. A word's top-left corner is compared with labelTopLeft(position) plus
 * the sheet's text offsets, to within one 600 dpi dot. The sheet is always built from the same
 * settings the report was built from, so the checks follow whatever geometry those settings
 * produce.
 */
#include "core/app/settings.h"
#include "core/reports/label_report.h"
#include "core/reports/label_sheet.h"
#include "core/reports/report_pdf.h"
#include "tests/core/reports/pdf_reading.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zentora;
using namespace reporttest;

namespace {

// Where a word must start: the label's corner plus the text offsets, to one dot of a 600 dpi
// printer.
constexpr double kAcrossMm = 25.4 / 600;
// Both tolerances are 25.4 / 600 ≈ 0.0423 mm, one printer dot.
constexpr double kDownMm = 25.4 / 600;
// A PDF page is sized in whole points.
constexpr double kPaperMm = 0.36;

// The defaults give the sheet the first test pins down: 3 columns of 69.85 × 35.98 mm labels on
// A4, 24 per sheet. The tests below rely on that layout wherever they set nothing else.
Settings labelSettings(const testsupport::TempDir& dir) {
    Settings s;
    InitSettingsDefaults(s, QString::fromStdString(dir.path().string()));
    return s;
}

// Every field carries trailing spaces, like a fixed-width stored field; the line builders are
// expected to trim them, giving "Ann Lee" and "Sydney NSW 2000".
AddressFields annLee() {
    return {QStringLiteral("Ann       "),           QStringLiteral("Lee       "),
            QStringLiteral("1 Short St          "), QStringLiteral("Sydney    "),
            QStringLiteral("NSW       "),           QStringLiteral("2000      ")};
}

// On failure the expectation records the outcome's message but the path is still returned, so the
// PDF reads that follow fail with their own messages.
QString renderPdf(ReportDocument document, const testsupport::TempDir& dir, const char* name) {
    const QString path = QString::fromStdString((dir / name).string());
    const ReportOutcome outcome = WriteReportPdf(document, path, {});
    EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
    return path;
}

// Only exact matches count, so "3" does not match "Client3"; matches keep the order pdfWords
// returned them in.
std::vector<PdfWord> wordsNamed(const std::vector<PdfWord>& words, const QString& text) {
    std::vector<PdfWord> found;
    for (const PdfWord& word : words)
        if (word.text == text)
            found.push_back(word);
    return found;
}

// The text of label `position` on its sheet starts at the sheet's label corner plus offsets.
void expectAt(const PdfWord& word, const LabelSheet& sheet, int page, int position) {
    // xMin and yMin are the top-left of the word's box in millimetres from the page's top-left, so
    // both are checked against the label corner shifted by the text offsets.
    const QPointF corner = sheet.labelTopLeft(position);
    EXPECT_EQ(word.page, page);
    EXPECT_NEAR(word.xMin, corner.x() + sheet.textLeftMm, kAcrossMm) << "position " << position;
    EXPECT_NEAR(word.yMin, corner.y() + sheet.textTopMm, kDownMm) << "position " << position;
}

} // namespace

TEST(LabelSheet, RowsBlanksAndCornersOnA4AndLetter) {
    testsupport::TempDir dir;
    Settings s = labelSettings(dir);
    LabelSheet a4 = LabelSheetFromSettings(s);
    // Eight rows take 8 × 35.98 = 287.84 mm, within A4's 297 mm; a ninth would need 323.82 mm.
    EXPECT_EQ(a4.rowsPerColumn(), 8);
    EXPECT_EQ(a4.labelsPerSheet(), 24);
    // Positions count down each column first, so column 2, row 3 leaves (2 − 1) × 8 + (3 − 1) = 10
    // blanks. Position 10 is then column index 10 / 8 = 1 (x = 69.85) and row index 10 % 8 = 2.
    EXPECT_EQ(a4.blankLabelsBefore(2, 3), 10);
    EXPECT_EQ(a4.labelTopLeft(10), QPointF(69.85, 2 * 35.98));
    // Position 33 wraps to 33 − 24 = 9, which is column index 1 and row index 1.
    EXPECT_EQ(a4.labelTopLeft(24 + 9), QPointF(69.85, 35.98)); // the next sheet starts over
    // 10 px at 96 per inch is about 2.646 mm.
    EXPECT_NEAR(a4.textTopMm, 10 * 25.4 / 96, 1e-9);           // report pixels, 96 per inch

    // Eight rows of 35.98 mm do not fit on Letter: the eighth row would hang off the sheet and
    // every start position after it would be one row out.
    s.PaperSize = QStringLiteral("Letter");
    const LabelSheet letter = LabelSheetFromSettings(s);
    EXPECT_EQ(letter.paperSizeMm(), QSizeF(215.9, 279.4));
    // 7 × 35.98 = 251.86 mm fits in 279.4 mm, but 8 × 35.98 = 287.84 mm does not. Column 2, row 3
    // therefore leaves (2 − 1) × 7 + 2 = 9 blanks.
    EXPECT_EQ(letter.rowsPerColumn(), 7);
    EXPECT_EQ(letter.blankLabelsBefore(2, 3), 9);

    // The offset strip comes off the top of the sheet.
    s.PaperSize = QStringLiteral("A4");
    s.LabelType = 7;
    s.LabelWidth = QStringLiteral("91");
    s.LabelHeight = QStringLiteral("51");
    s.LabelColumns = 2;
    s.LabelVOffset = 20;
    const LabelSheet tall = LabelSheetFromSettings(s);
    // 297 − 20 = 277 mm is left below the strip, and 277 / 51 ≈ 5.4, so 5 rows. Position 6 is
    // column index 1 (x = 91) and row index 1 (y = 20 + 51).
    EXPECT_EQ(tall.rowsPerColumn(), 5);
    EXPECT_EQ(tall.labelTopLeft(6), QPointF(91, 20 + 51));

    // A size that reads as no number keeps the sheet usable instead of dividing by nothing.
    s.LabelHeight = QStringLiteral("abc");
    s.LabelColumns = 0;
    const LabelSheet broken = LabelSheetFromSettings(s);
    // A height of "abc" and 0 columns fall back to the default type's 35.98 mm height and its 3
    // columns.
    EXPECT_DOUBLE_EQ(broken.heightMm, 35.98);
    EXPECT_EQ(broken.columns, 3);
}

TEST(LabelSheet, CustomTypeGetsPaperAsWideAsItsColumns) {
    testsupport::TempDir dir;
    Settings s = labelSettings(dir);
    s.LabelType = 5;
    s.LabelWidth = QStringLiteral("60");
    s.LabelColumns = 4;
    // The custom type widens the paper to 4 columns × 60 mm = 240 mm; the height stays the paper
    // size's, 297 mm on A4 and 279.4 mm on Letter.
    EXPECT_EQ(LabelSheetFromSettings(s).paperSizeMm(), QSizeF(240, 297));
    s.PaperSize = QStringLiteral("Letter");
    EXPECT_EQ(LabelSheetFromSettings(s).paperSizeMm(), QSizeF(240, 279.4));
    // Only the custom type changes the paper; the user-measured types print on A4 or Letter.
    s.LabelType = 10;
    EXPECT_EQ(LabelSheetFromSettings(s).paper, PaperKind::Letter);
}

TEST(LabelSheet, TypeListAndFontSizes) {
    // The type number is read from the start of the list entry text. Text with no leading number,
    // or a number the table does not hold, such as 11, gives 0.
    EXPECT_EQ(LabelTypeNumber(QStringLiteral("10- Dymo Label Printer")), 10);
    EXPECT_EQ(LabelTypeNumber(QStringLiteral("6 - Avery DL24  size=70 x 35 ,  3 across, 24 per "
                                             "sheet")),
              6);
    EXPECT_EQ(LabelTypeNumber(QStringLiteral("Custom")), 0);
    EXPECT_EQ(LabelTypeNumber(QStringLiteral("11- none")), 0);
    for (int custom : {5, 8, 9, 10})
        EXPECT_TRUE(LabelTypeFor(custom)->customGeometry()) << custom;
    EXPECT_EQ(LabelTypeFor(7)->width, QStringLiteral("91"));

    const struct {
        const char* setting;
        double label, envelope;
    } sizes[] = {{"S- Small", 10, 11}, {"N- Normal", 11, 12}, {"M- Medium", 12, 13},
                 {"L- Large", 13, 14}, {"", 11, 12},          {"junk", 11, 12}};
    for (const auto& size : sizes) {
        EXPECT_EQ(LabelNameFontPoints(QString::fromLatin1(size.setting)), size.label);
        EXPECT_EQ(EnvelopeNameFontPoints(QString::fromLatin1(size.setting)), size.envelope);
    }
}

TEST(LabelLines, SingleClientPacksFromTheTop) {
    AddressFields client = annLee();
    // The name fields are joined into one line, and city, state and postcode into another. A
    // street of only spaces is dropped, so the city line moves up to the second line and the third
    // is left empty.
    auto lines = SingleClientAddressLines(client);
    EXPECT_EQ(lines[0], QStringLiteral("Ann Lee"));
    EXPECT_EQ(lines[1], QStringLiteral("1 Short St"));
    EXPECT_EQ(lines[2], QStringLiteral("Sydney NSW 2000"));
    EXPECT_TRUE(lines[3].isEmpty());

    client.street = QStringLiteral("    ");
    lines = SingleClientAddressLines(client);
    EXPECT_EQ(lines[1], QStringLiteral("Sydney NSW 2000"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(LabelLines, ClientListFourLinesWithStreet2ThreeWithout) {
    ClientLabelAddress client{QStringLiteral("Ms  "),       QStringLiteral("Ann  "),
                              QStringLiteral("Lee  "),      QStringLiteral("1 Short St   "),
                              QStringLiteral("Unit 4   "),  QStringLiteral("Sydney   "),
                              QStringLiteral("NSW       "), QStringLiteral("2000  ")};
    // The city line keeps its fixed separators "city ,  state  postcode" after trimming. A title
    // that is cleared leaves no leading space before the name.
    auto lines = ClientListLabelLines(client);
    EXPECT_EQ(lines[0], QStringLiteral("Ms Ann Lee"));
    EXPECT_EQ(lines[1], QStringLiteral("1 Short St"));
    EXPECT_EQ(lines[2], QStringLiteral("Unit 4"));
    EXPECT_EQ(lines[3], QStringLiteral("Sydney ,  NSW  2000"));

    client.street2.clear();
    client.title.clear();
    // Without street2, the city line moves from the fourth line to the third and the fourth is
    // left empty.
    lines = ClientListLabelLines(client);
    EXPECT_EQ(lines[0], QStringLiteral("Ann Lee"));
    EXPECT_EQ(lines[2], QStringLiteral("Sydney ,  NSW  2000"));
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST(LabelReport, ThreeCopiesAfterTenBlankPositionsOnA4) {
    testsupport::TempDir dir;
    Settings s = labelSettings(dir);
    s.LeftMargins.Label = 12;
    // The start is {column, row, copies}: column 2, row 3 starts at position 10, as the first test
    // works out for these defaults. The left margin of 12 is set before the sheet below is built,
    // so the offsets expectAt uses come from the same margin.
    const QString path = renderPdf(SingleClientLabelReport(s, annLee(), {2, 3, 3}), dir, "a4.pdf");

    const LabelSheet sheet = LabelSheetFromSettings(s);
    ASSERT_EQ(pdfPageSizes(path).size(), 1u);
    EXPECT_NEAR(pdfPageSizes(path)[0].widthMm, 210, kPaperMm);
    const auto words = pdfWords(path);
    // Nothing prints on the ten blank positions; the three labels are alike.
    EXPECT_EQ(words.size(), 3u * 8u); // Ann Lee / 1 Short St / Sydney NSW 2000
    const auto names = wordsNamed(words, QStringLiteral("Ann"));
    ASSERT_EQ(names.size(), 3u);
    for (int i = 0; i < 3; ++i)
        expectAt(names[size_t(i)], sheet, 1, 10 + i);
    const auto cities = wordsNamed(words, QStringLiteral("Sydney"));
    ASSERT_EQ(cities.size(), 3u);
    // All three labels share one column, so each city line starts at the same x as the first name.
    for (const PdfWord& city : cities)
        EXPECT_NEAR(city.xMin, names[0].xMin, kAcrossMm);
}

TEST(LabelReport, LetterSheetWithOffsetAndBoldLargeName) {
    testsupport::TempDir dir;
    Settings s = labelSettings(dir);
    s.PaperSize = QStringLiteral("Letter");
    s.LabelVOffset = 9;
    s.LabelFontSize = QStringLiteral("L- Large");
    s.LabelBoldName = QStringLiteral("Y");
    s.TopMargins.Label = 0;
    s.LeftMargins.Label = 0;
    const QString path =
        renderPdf(SingleClientLabelReport(s, annLee(), {3, 7, 2}), dir, "letter.pdf");

    const LabelSheet sheet = LabelSheetFromSettings(s);
    // The 9 mm strip leaves room for 9 + 7 × 35.98 = 260.86 mm of labels, under Letter's 279.4 mm;
    // an eighth row would reach 296.84 mm.
    EXPECT_EQ(sheet.rowsPerColumn(), 7);
    const auto pages = pdfPageSizes(path);
    ASSERT_EQ(pages.size(), 2u); // the second copy goes to the top of a new sheet
    EXPECT_NEAR(pages[0].widthMm, 215.9, kPaperMm);
    EXPECT_NEAR(pages[0].heightMm, 279.4, kPaperMm);
    const auto names = wordsNamed(pdfWords(path), QStringLiteral("Lee"));
    ASSERT_EQ(names.size(), 2u);
    const auto firsts = wordsNamed(pdfWords(path), QStringLiteral("Ann"));
    // Column 3, row 7 is (3 − 1) × 7 + 6 = 20, the last of the 21 positions on a Letter sheet. The
    // second copy therefore lands on position 0 of page 2.
    expectAt(firsts[0], sheet, 1, 20);
    expectAt(firsts[1], sheet, 2, 0);
    // 13 pt name line: taller words than the 10 pt street line.
    const auto streets = wordsNamed(pdfWords(path), QStringLiteral("Short"));
    // At 13 pt against 10 pt the height ratio is about 1.3, safely above the 1.2 checked here.
    EXPECT_GT(names[0].yMax - names[0].yMin, (streets[0].yMax - streets[0].yMin) * 1.2);
}

TEST(LabelReport, CustomTypeOnA240MillimetrePage) {
    testsupport::TempDir dir;
    Settings s = labelSettings(dir);
    s.LabelType = 5;
    s.LabelWidth = QStringLiteral("60");
    s.LabelHeight = QStringLiteral("30");
    s.LabelColumns = 4;
    const QString path =
        renderPdf(SingleClientLabelReport(s, annLee(), {4, 9, 1}), dir, "custom.pdf");
    const auto pages = pdfPageSizes(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].widthMm, 240, kPaperMm);
    EXPECT_NEAR(pages[0].heightMm, 297, kPaperMm);
    const LabelSheet sheet = LabelSheetFromSettings(s);
    const auto names = wordsNamed(pdfWords(path), QStringLiteral("Ann"));
    ASSERT_EQ(names.size(), 1u);
    // Rows of 30 mm on 297 mm give 9 per column. Column 4, row 9 is position 3 × 9 + 8 = 35, whose
    // left edge is 3 × 60 = 180 mm.
    expectAt(names[0], sheet, 1, 3 * 9 + 8); // column 4, row 9
    EXPECT_NEAR(names[0].xMin, 180 + sheet.textLeftMm, kAcrossMm);
}

TEST(LabelReport, ClientListFillsSheetsFromTheFirstPosition) {
    testsupport::TempDir dir;
    Settings s = labelSettings(dir);
    s.LabelType = 1;
    s.LabelWidth = QStringLiteral("105.04");
    s.LabelColumns = 2;
    std::vector<ClientLabelAddress> clients;
    for (int i = 0; i < 17; ++i)
        clients.push_back({QString(), QStringLiteral("Client%1").arg(i), QStringLiteral("Smith"),
                           QStringLiteral("%1 Long Rd").arg(i),
                           i == 3 ? QStringLiteral("Flat 2") : QString(), QStringLiteral("Perth"),
                           QStringLiteral("WA"), QStringLiteral("6000")});
    const QString path = renderPdf(ClientListLabelReport(s, clients), dir, "list.pdf");
    const LabelSheet sheet = LabelSheetFromSettings(s);
    // 2 columns of 8 rows make 16 labels per sheet, so the 17 clients take two pages and client 16
    // sits alone at position 0 of page 2.
    ASSERT_EQ(sheet.labelsPerSheet(), 16);
    ASSERT_EQ(pdfPageSizes(path).size(), 2u);
    const auto words = pdfWords(path);
    // Clients 0, 7, 8 and 15 are the first and last positions of each column on page 1, so every
    // column boundary is crossed.
    for (int i : {0, 7, 8, 15, 16}) {
        const auto name = wordsNamed(words, QStringLiteral("Client%1").arg(i));
        ASSERT_EQ(name.size(), 1u) << i;
        expectAt(name[0], sheet, i / 16 + 1, i % 16);
    }
    // Client 3's STREET2 takes the third line and pushes the city line to the fourth.
    const auto flat = wordsNamed(words, QStringLiteral("Flat"));
    ASSERT_EQ(flat.size(), 1u);
    const auto perths = wordsNamed(words, QStringLiteral("Perth"));
    // The word "3" appears only in client 3's "3 Long Rd", which is that label's second line.
    const auto client3Street = wordsNamed(words, QStringLiteral("3"));
    ASSERT_FALSE(client3Street.empty());
    EXPECT_GT(flat[0].yMin, client3Street[0].yMin);
    bool cityBelowFlat = false;
    // At least one Perth must sit on Flat's page, at the same left edge within 0.1 mm, and 3 to 6
    // mm lower, which is one address line below the street2 line.
    for (const PdfWord& perth : perths)
        cityBelowFlat |= perth.page == flat[0].page && std::abs(perth.xMin - flat[0].xMin) < 0.1 &&
                         perth.yMin > flat[0].yMin + 3 && perth.yMin < flat[0].yMin + 6;
    EXPECT_TRUE(cityBelowFlat);
}

TEST(LabelReport, EnvelopeOnALandscapePageAtItsMargins) {
    testsupport::TempDir dir;
    Settings s = labelSettings(dir);
    // The envelope position is {top, left}: the name is expected 150 mm down and 70 mm across a
    // landscape A4 page.
    const QString path = renderPdf(EnvelopeReport(s, annLee(), {150, 70}), dir, "envelope.pdf");
    const auto pages = pdfPageSizes(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].widthMm, 297, kPaperMm);
    EXPECT_NEAR(pages[0].heightMm, 210, kPaperMm);
    const auto names = wordsNamed(pdfWords(path), QStringLiteral("Ann"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NEAR(names[0].xMin, 70, kAcrossMm);
    EXPECT_NEAR(names[0].yMin, 150, kDownMm);
    const auto streets = wordsNamed(pdfWords(path), QStringLiteral("Short"));
    ASSERT_EQ(streets.size(), 1u);
    // 12 pt is the envelope name size the font table gives for the Normal and fallback settings,
    // so consecutive lines are AddressLineHeightMm(12) apart.
    EXPECT_NEAR(streets[0].yMin - names[0].yMin, AddressLineHeightMm(12), kDownMm);
}
