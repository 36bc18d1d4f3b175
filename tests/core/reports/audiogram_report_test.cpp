/*
 * Prints audiogram reports to PDF files in a temporary folder, then checks the text read back, the
 * page count, the footer on each page and rendered page images. A Fixture holds the folder,
 * settings and client. Its table() wraps test rows into a table, and print() runs
 * PrintAudiogramReport and remembers the last PDF path, which printedPages and the image checks
 * then read. Other tests call the interpretation document builder and the piece-name function
 * directly. Some check that the table's position and controls come back after printing, including
 * when the destination throws.
 */
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/test_encoding.h"
#include "core/reports/audiogram_report.h"
#include "core/reports/interpretation_text.h"
#include "core/reports/report_pdf.h"
#include "tests/core/reports/pdf_reading.h"
#include "tests/core/reports/report_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace zentora;
using namespace reporttest;

namespace {

// The pages of a PDF's text, without the empty piece after the last page break.
QStringList printedPages(const QString& path) {
    // The loop removes every trailing piece that is blank after trimming, not just one, so a text
    // ending in a page break plus stray whitespace still counts only the printed pages.
    QStringList pages = pdfPages(path);
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Eleven slot strings per ear, passed to slotTexts; the first list ends up in the report's Left
// grid row and the second in the Right row, as the grid checks below show.
const QString kAir = slotTexts({"10", "15", "20", "25", "25", "30", "35", "45", "55", "60", "65"},
                               {"15", "20", "20", "---", "30", "35", "40", "50", "60", "70", "V"});

// dir is declared first so it is built before data and settings read its path; sampleSettings
// points the settings at that folder, which is why a bitmap saved there later changes the print.
struct Fixture {
    testsupport::TempDir dir;
    QString data = QString::fromStdString(dir.path().string());
    Settings settings = sampleSettings(data);
    MemoryTestRow client = sampleClient();

    // Each row becomes an entry with false and 0 as its other two fields, moved into a fresh
    // table; an empty vector gives a table with no tests.
    MemoryTestTable table(std::vector<MemoryTestRow> tests) {
        std::vector<MemoryTestTable::Entry> entries;
        for (auto& t : tests)
            entries.push_back({t, false, 0});
        return MemoryTestTable(std::move(entries));
    }

    // Prints the current test of the table and returns the PDF's text.
    QString print(MemoryTestTable& tests, const AudiogramReportOptions& options,
                  const char* file = "audiogram.pdf", bool fromClientPage = false) {
        // Reusing a file name overwrites the earlier PDF, so tests that compare two prints pass
        // different names.
        const QString path = QString::fromStdString((dir / file).string());
        PdfFileDestination destination(path, {});
        const ReportOutcome outcome =
            PrintAudiogramReport(client, tests, fromClientPage, settings, options, destination);
        // A failed outcome is recorded without stopping the test, so the path is still stored and
        // the text still read.
        EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
        lastPath = path;
        return pdfText(path);
    }
    QString lastPath;
};

// A fixed print date keeps the footer's Printed value the same on every run; fitted1500 defaults
// to true so the 1.5k column shows unless a test turns it off.
AudiogramReportOptions dated(bool doubleChart = false, bool fitted1500 = true) {
    AudiogramReportOptions options;
    options.doubleChart = doubleChart;
    options.fitted1500 = fitted1500;
    options.printDate = QDate(2024, 5, 20);
    return options;
}

// Each search starts just past the previous match, so parts must appear in the given order; at
// starts at -1 so the first search begins at 0, and a missing part fails but leaves at unchanged
// so later parts are still checked.
void expectInOrder(const QString& text, const QStringList& parts) {
    qsizetype at = -1;
    for (const QString& part : parts) {
        const qsizetype found = text.indexOf(part, at + 1);
        EXPECT_GT(found, at) << part.toStdString() << " missing or out of order";
        if (found > at)
            at = found;
    }
}

} // namespace

TEST(AudiogramReport, EveryPieceInOrderWithItsTextsAndFields) {
    Fixture f;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    const QString text = f.print(tests, dated());

    // Labels are matched only in sequence, so a piece printed out of order fails even when every
    // label is present.
    expectInOrder(text, {QStringLiteral("Hearing Assessment Report"),
                         QStringLiteral("Occupational Screening"), QStringLiteral("Site:"),
                         QStringLiteral("Ms Ann Lee"), QStringLiteral("Exposure to gun fire"),
                         QStringLiteral("Dizziness"), QStringLiteral("Air test"),
                         QStringLiteral("Visual exam"), QStringLiteral("Mild loss at 4 kHz"),
                         QStringLiteral("Tested by:"), QStringLiteral("Printed:")});
    // Practice heading: name upper-cased, then Street1, City, telephone and fax on line four.
    EXPECT_TRUE(text.contains(QStringLiteral("HEARING & CO")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 Main Street")));
    // Finding the fax number inside the telephone's line shows both print on the same text line.
    EXPECT_TRUE(lineWith(text, QStringLiteral("Tel: 08 9123 4567"))
                    .contains(QStringLiteral("Fax: 08 9123 4568")));
    // Client and test block.
    EXPECT_TRUE(lineWith(text, QStringLiteral("Site:")).contains(QStringLiteral("North Mine")));
    EXPECT_TRUE(
        lineWith(text, QStringLiteral("Audiologist:")).contains(QStringLiteral("Jo Tester")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Referred by:")).contains(QStringLiteral("Dr Wong")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Tested:")).contains(QStringLiteral("02/05/2024")));
    EXPECT_TRUE(
        lineWith(text, QStringLiteral("Phone:")).contains(QStringLiteral("9335 1111 9335 2222")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("DOB:")).contains(QStringLiteral("15/03/1970")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("ID:")).contains(QStringLiteral("LEE00001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Medical Record No:")));
    // An empty STREET2 puts the city line right under the street.
    expectInOrder(text, {QStringLiteral("12 Ocean Road"), QStringLiteral("Fremantle WA 6160")});
    // Questions: the configured free question prints, the empty ones do not.
    EXPECT_TRUE(text.contains(QStringLiteral("Night shift work")));
    EXPECT_TRUE(text.contains(QStringLiteral("Referred medically")));
    EXPECT_TRUE(text.contains(QStringLiteral("Headaches")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ringing in the rear (tinnitus)")));
    // Loss piece: thresholds in their columns, a blank slot as "---".
    const QString left = lineWith(text, QStringLiteral("Left  "));
    EXPECT_TRUE(lineWith(text, QStringLiteral(".5k")).contains(QStringLiteral("1.5k")));
    // The grid is searched only in the 400 characters after the heading, so the Left and Right
    // lines of the findings further down are not matched; only the first line of each match is
    // compared, with spacing collapsed by simplified().
    const QString grid = text.mid(text.indexOf(QStringLiteral("Air test")), 400);
    const QString leftRow = lineWith(grid, QStringLiteral("Left")).split(u'\n').value(0);
    const QString rightRow = lineWith(grid, QStringLiteral("Right")).split(u'\n').value(0);
    // Read against kAir, each row shows eight values: the first two slots and the fourth do not
    // appear, which is why the blank "---" slot is absent from the Right row.
    EXPECT_EQ(leftRow.simplified(), QStringLiteral("Left 20 25 30 35 45 55 60 65"));
    EXPECT_EQ(rightRow.simplified(), QStringLiteral("Right 20 30 35 40 50 60 70 V"));
    // The findings window starts at the exam label, which prints after the grid, so its Left and
    // Right lines are the loss lines and not the threshold rows.
    const QString findings = text.mid(text.indexOf(QStringLiteral("Visual exam")), 600);
    EXPECT_TRUE(lineWith(findings, QStringLiteral("Left")).contains(QStringLiteral("normal")));
    EXPECT_TRUE(lineWith(findings, QStringLiteral("Left")).contains(QStringLiteral("Normal")));
    EXPECT_TRUE(lineWith(findings, QStringLiteral("Left")).contains(QStringLiteral("12.3%")));
    EXPECT_TRUE(lineWith(findings, QStringLiteral("Left")).contains(QStringLiteral("13.6%")));
    EXPECT_TRUE(lineWith(findings, QStringLiteral("Right")).contains(QStringLiteral("Abnormal")));
    EXPECT_TRUE(lineWith(findings, QStringLiteral("Right")).contains(QStringLiteral("20.1%")));
    EXPECT_TRUE(lineWith(findings, QStringLiteral("Right")).contains(QStringLiteral("30")));
    // The expected caption comes from the same function the report uses, built from the fixture's
    // settings, so the check follows the settings rather than fixed wording.
    EXPECT_TRUE(text.contains(LossMethodCaption(lossSettingsFrom(f.settings)).trimmed()));
    // Bottom piece.
    EXPECT_TRUE(lineWith(text, QStringLiteral("Approval #:")).contains(QStringLiteral("AP-778")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Printed:")).contains(QStringLiteral("20/05/2024")));
    // The whole set fits on one page, its print line at the foot.
    EXPECT_EQ(printedPages(f.lastPath).size(), 1);
    EXPECT_TRUE(lineWith(text, QStringLiteral("Printed:")).contains(QStringLiteral("Page: 1")))
        << lineWith(text, QStringLiteral("Printed:")).toStdString();
    EXPECT_TRUE(lineWith(text, QStringLiteral("Printed:"))
                    .contains(QStringLiteral("Zentora Audio for Hearing & Co")));
    (void)left;
}

// A set too long for one page carries the print line, with its own number, on every page.
TEST(AudiogramReport, EveryPageHasTheFooterAndTheDoubleChartFitsOnOnePage) {
    Fixture f;
    MemoryTestRow longNote = sampleTest(QDate(2024, 5, 2), kAir);
    longNote.setEditing(true);
    // Forty RTF paragraphs make the interpretation long enough to push the report onto a second
    // page; the row is put into editing before setText, as with every edited row here.
    QString memo = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
    for (int i = 1; i <= 40; ++i)
        memo += QStringLiteral("Paragraph %1 of a long interpretation.\\par ").arg(i);
    longNote.setText(testfield::MEMO, memo + u'}');
    const struct {
        MemoryTestRow test;
        bool doubleChart;
        int pages;
    } cases[] = {
        {sampleTest(QDate(2024, 5, 2), kAir), true, 1},
        {longNote, false, 2},
    };
    // Both cases print to the default file name, so lastPath always names the current case's PDF.
    for (const auto& c : cases) {
        auto tests = f.table({c.test});
        f.print(tests, dated(c.doubleChart));
        const QStringList pages = printedPages(f.lastPath);
        ASSERT_EQ(pages.size(), c.pages);
        // Each page's own footer must carry its 1-based number, e.g. the second page of the long
        // note shows Page: 2.
        for (int i = 0; i < pages.size(); ++i) {
            const QString footer = lineWith(pages[i], QStringLiteral("Printed:"));
            EXPECT_TRUE(footer.contains(QStringLiteral("Page: %1").arg(i + 1)))
                << "page " << i + 1 << ": " << footer.toStdString();
        }
        // The bottom piece must land on the last page, after the interpretation has overflowed.
        EXPECT_TRUE(pages.last().contains(QStringLiteral("Tested by:")));
    }
}

TEST(AudiogramReport, PieceListFollowsTheSettingsAndTheStimulus) {
    Fixture f;
    MemoryTestRow headphones = sampleTest(QDate(2024, 5, 2), kAir);
    MemoryTestRow freeField = sampleTest(QDate(2024, 5, 2), kAir);
    freeField.setEditing(true);
    // With FREEF set to F, the third case gets the single-chart piece although a double chart was
    // asked for.
    freeField.setText(testfield::FREEF, QStringLiteral("F"));
    const struct {
        bool clientQ, testQ, doubleChart;
        const MemoryTestRow* test;
        QStringList pieces;
    } cases[] = {
        {true,
         true,
         false,
         &headphones,
         {"TFrmPtBlank", "TFrmPtTop", "TFrmPcQuest", "TFrmPtQuest", "TFrmPtGrafS", "TFrmPtLoss",
          "TFrmPtInt", "TFrmPtBot"}},
        {false,
         false,
         true,
         &headphones,
         {"TFrmPtBlank", "TFrmPtTop", "TFrmPtGrafD", "TFrmPtLoss", "TFrmPtInt", "TFrmPtBot"}},
        {true,
         false,
         true,
         &freeField,
         {"TFrmPtBlank", "TFrmPtTop", "TFrmPcQuest", "TFrmPtGrafS", "TFrmPtLoss", "TFrmPtInt",
          "TFrmPtBot"}},
    };
    // The cases share one settings object, so each sets both question flags before asking for the
    // piece names.
    for (const auto& c : cases) {
        f.settings.ClientQuestions = c.clientQ;
        f.settings.TestQuestions = c.testQ;
        EXPECT_EQ(AudiogramPieceNames(*c.test, f.settings, dated(c.doubleChart)), c.pieces);
    }
}

TEST(AudiogramReport, QuestionsOffLeavesBothPiecesOut) {
    Fixture f;
    f.settings.ClientQuestions = false;
    f.settings.TestQuestions = false;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    // A double chart is asked for; the order check then shows the heading leads straight to the
    // air test with no question text printed.
    const QString text = f.print(tests, dated(true));
    EXPECT_FALSE(text.contains(QStringLiteral("Exposure to gun fire")));
    EXPECT_FALSE(text.contains(QStringLiteral("Dizziness")));
    expectInOrder(text, {QStringLiteral("Hearing Assessment Report"), QStringLiteral("Air test"),
                         QStringLiteral("Mild loss"), QStringLiteral("Tested by:")});
}

TEST(AudiogramReport, NotFittedWith1500HzLeavesItsColumnBlankAndPrintLossOffHidesFigures) {
    Fixture f;
    f.settings.PrintLoss = false;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    // fitted1500 false drops the 1.5k heading and its value, e.g. the 30 between 25 and 35 in the
    // Left row; PrintLoss false hides the percentage and binaural texts, while the 3FAHL text
    // still prints.
    const QString text = f.print(tests, dated(false, false));
    const QString grid = text.mid(text.indexOf(QStringLiteral("Air test")), 400);
    EXPECT_FALSE(grid.contains(QStringLiteral("1.5k")));
    EXPECT_EQ(lineWith(grid, QStringLiteral("Left")).split(u'\n').value(0).simplified(),
              QStringLiteral("Left 20 25 35 45 55 60 65"));
    EXPECT_FALSE(text.contains(QStringLiteral("% Loss")));
    EXPECT_FALSE(text.contains(QStringLiteral("Binaural")));
    EXPECT_FALSE(text.contains(QStringLiteral("12.3%")));
    EXPECT_TRUE(text.contains(QStringLiteral("3FAHL")));
}

TEST(AudiogramReport, FromTheClientPageTheLatestTestPrintsAndThePositionComesBack) {
    Fixture f;
    MemoryTestRow older = sampleTest(QDate(2023, 1, 10), kAir);
    older.setEditing(true);
    older.setText(testfield::SITE, QStringLiteral("Old Site"));
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir), older});
    // goTo(2) moves to the older row, yet printing from the client page must show the newer test's
    // site and then return to row 2 with controls enabled.
    tests.goTo(2);
    const QString text = f.print(tests, dated(), "latest.pdf", true);
    EXPECT_TRUE(text.contains(QStringLiteral("North Mine")));
    EXPECT_EQ(tests.recNo(), 2u);
    EXPECT_FALSE(tests.controlsDisabled());

    // Without a test there is nothing to print and nothing moves.
    auto none = f.table({});
    PdfFileDestination destination(QString::fromStdString((f.dir / "none.pdf").string()), {});
    const ReportOutcome outcome =
        PrintAudiogramReport(f.client, none, true, f.settings, dated(), destination);
    EXPECT_EQ(outcome.message, QStringLiteral("No test to print"));
    // The destination's file is never written, so it must not exist.
    EXPECT_FALSE(QFile::exists(destination.path()));
}

TEST(AudiogramReport, PositionIsRestoredAfterAnError) {
    Fixture f;
    auto tests =
        f.table({sampleTest(QDate(2023, 1, 10), kAir), sampleTest(QDate(2024, 5, 2), kAir)});
    tests.goTo(1);
    // Throwing from deliver checks that PrintAudiogramReport catches the exception, returns Failed
    // with its message, and still puts the table back on row 1 with controls enabled.
    class Failing : public ReportDestination {
    public:
        ReportOutcome deliver(ReportDocument&) override { throw std::runtime_error("no printer"); }
    } failing;
    const ReportOutcome outcome =
        PrintAudiogramReport(f.client, tests, true, f.settings, dated(), failing);
    EXPECT_EQ(outcome.status, ReportOutcome::Status::Failed);
    EXPECT_EQ(outcome.message, QStringLiteral("no printer"));
    EXPECT_EQ(tests.recNo(), 1u);
    EXPECT_FALSE(tests.controlsDisabled());
}

TEST(AudiogramReport, SignatureBoxOnlyWithTheTestersBitmap) {
    Fixture f;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    f.print(tests, dated(), "unsigned.pdf");
    // The page holding the tester label is found first so both renders show the bottom piece; it
    // stays 1 if no page matches.
    int bottomPage = 1;
    const QStringList pages = pdfPages(f.lastPath);
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(QStringLiteral("Tested by:")))
            bottomPage = i + 1;
    const QImage without = pdfPageImage(f.lastPath, bottomPage, 40);
    QImage ink(200, 40, QImage::Format_RGB32);
    ink.fill(Qt::black);
    // A solid black bitmap saved in the data folder under the tester's name is what the second
    // print picks up as the signature, and black ink makes a visible pixel difference.
    ASSERT_TRUE(ink.save(QDir(f.data).filePath(QStringLiteral("Jo Tester.bmp")), "BMP"));
    f.print(tests, dated(), "signed.pdf");
    const QImage with = pdfPageImage(f.lastPath, bottomPage, 40);
    ASSERT_FALSE(with.isNull());
    // The signed render must differ from the unsigned one by more than 0.001.
    EXPECT_GT(imageDifference(with, without), 0.001);
}

TEST(AudiogramReport, DamagedRichTextPrintsAsPlainWords) {
    const struct {
        const char* memo;
        const char* expected;
    } cases[] = {
        {"Plain interpretation.", "Plain interpretation."},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hearing is \\b normal\\b0 .\\par}",
         "Hearing is normal."},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Cut short in the mid", "Cut short in the mid"},
    };
    for (const auto& c : cases) {
        // Plain text passes through, markup is stripped to its words, and an RTF group cut off
        // before its closing brace still yields its words; simplified() removes spacing
        // differences before the compare.
        auto document = InterpretationDocument(QString::fromUtf8(c.memo), QStringLiteral("Arial"));
        EXPECT_EQ(document->toPlainText().simplified(), QString::fromUtf8(c.expected)) << c.memo;
    }
}

TEST(AudiogramReport, ExtremeButValidFormattingStillPrintsEveryWordInTheBand) {
    const QString words = QStringLiteral("Refer to an audiologist for a review of the left ear.");
    const auto memo = [&](const char* controls) {
        return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") +
               QString::fromUtf8(controls) + u' ' + words + QStringLiteral("\\par}");
    };
    // Indent, font size and spacing controls at large or negative values; the empty first case
    // gives the plain baseline.
    const char* cases[] = {
        "",           "\\fi-31680",         "\\li31680\\fi-31680", "\\fs3276",
        "\\fs1",      "\\li31680\\ri31680", "\\fi31680",           "\\sb31680\\sa31680\\sl31680",
        "\\sl-31680",
    };
    Fixture f;
    int plainPages = 0;
    for (const char* controls : cases) {
        SCOPED_TRACE(controls);
        MemoryTestRow test = sampleTest(QDate(2024, 5, 2), kAir);
        test.setEditing(true);
        test.setText(testfield::MEMO, memo(controls));
        test.setEditing(false);
        auto tests = f.table({test});
        const QString text = f.print(tests, dated());
        EXPECT_TRUE(text.simplified().contains(words)) << text.toStdString();
        const int pages = static_cast<int>(pdfPages(f.lastPath).size());
        // The first, control-free case sets the baseline page count, and every other case may add
        // at most one page, e.g. a one-page baseline allows two.
        if (plainPages == 0)
            plainPages = pages;
        EXPECT_LE(pages, plainPages + 1);
    }
}

TEST(AudiogramReport, GoldenPage) {
    Fixture f;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    // The first page of a double-chart print is rendered at 50 and must differ from the stored
    // audiogram_page1 image by less than 0.01.
    f.print(tests, dated(true), "golden.pdf");
    const QImage page = pdfPageImage(f.lastPath, 1, 50);
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(compareWithGolden(page, QStringLiteral("audiogram_page1")), 0.01);
}
