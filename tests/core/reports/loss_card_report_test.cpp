/*
 * Tests the percentage loss report and the report card by printing them to PDF files in a
 * temporary folder, reading the text back with the pdf_reading helpers, and checking labels, rows
 * and page order. The Fixture holds the temp folder, sample settings and client, and remembers the
 * last path written so a test can reread it as pages, an image or a password check. Loss rows are
 * built from lastLossDetail(), the figures the report computed, rather than hard-coded. Other
 * tests draw one ear chart onto an image and probe pixels, compare page images with golden files,
 * and check that printing leaves the shared threshold set as it was.
 */
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/threshold_set.h"
#include "core/reports/audiogram_report.h"
#include "core/reports/loss_report.h"
#include "core/reports/report_card.h"
#include "core/reports/report_pdf.h"
#include "tests/core/reports/pdf_reading.h"
#include "tests/core/reports/report_fixture.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zentora;
using namespace reporttest;

namespace {

// Eleven slots per ear, first list shown as Left and second as Right. The loss thresholds rows
// show slots 2 and 4 to 10 (from 0), e.g. Left reads "20 25 --- 35 45 55 60 65". The report card
// shows all eleven.
const QString kAir = slotTexts({"10", "15", "20", "25", "25", "---", "35", "45", "55", "60", "65"},
                               {"15", "20", "20", "25", "30", "35", "40", "50", "60", "V", "70"});

// Each test builds its own Fixture, so every report lands in a fresh temp folder with the same
// sample client and settings.
struct Fixture {
    testsupport::TempDir dir;
    QString data = QString::fromStdString(dir.path().string());
    Settings settings = sampleSettings(data);
    MemoryTestRow client = sampleClient();
    // Set by each print call so the caller can reopen the same file, e.g. with pdfPages or
    // pdfPageImage.
    QString lastPath;

    // Wraps rows in a MemoryTestTable, marking a row deleted when its index (from 0) is in
    // deleted, e.g. {2} marks the third row.
    static MemoryTestTable table(std::vector<MemoryTestRow> tests, std::vector<int> deleted = {}) {
        std::vector<MemoryTestTable::Entry> entries;
        for (std::size_t i = 0; i < tests.size(); ++i)
            entries.push_back(
                {tests[i], std::find(deleted.begin(), deleted.end(), int(i)) != deleted.end(), 0});
        return MemoryTestTable(std::move(entries));
    }

    // The print date is pinned to 1 June 2024 so the text does not depend on today's date. A
    // failed outcome is reported with its message but the text is still read, so later checks show
    // what was written.
    QString printLoss(MemoryTestTable& tests, Conduction conduction, const char* file) {
        lastPath = QString::fromStdString((dir / file).string());
        PdfFileDestination destination(lastPath, {});
        LossReportOptions options;
        options.conduction = conduction;
        options.printDate = QDate(2024, 6, 1);
        const ReportOutcome outcome =
            PrintLossReport(client, tests, false, settings, options, destination);
        EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
        return pdfText(lastPath);
    }

    // The same password encrypts the file and is passed to pdftotext to read it. An empty one
    // leaves the PDF unencrypted.
    QString printCard(MemoryTestTable& tests, const char* file, const QString& password = {}) {
        lastPath = QString::fromStdString((dir / file).string());
        PdfOptions options;
        options.password = password;
        PdfFileDestination destination(lastPath, options);
        const ReportOutcome outcome =
            PrintReportCard(client, tests, settings, destination, QDate(2024, 6, 1));
        EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
        return pdfText(lastPath, password);
    }
};

// lineWith returns every line containing the label, so only the first is kept, and runs of layout
// spaces collapse to single spaces. The label may appear anywhere in the line, not only at its
// start.
QString rowOf(const QString& text, const QString& label) {
    return lineWith(text, label).split(u'\n').value(0).simplified();
}

// The first line that begins with the label.
QString rowStarting(const QString& text, const QString& label) {
    for (const QString& line : text.split(u'\n'))
        if (line.simplified().startsWith(label))
            return line.simplified();
    return {};
}

} // namespace

// LossType "3" is the setting under which the uncorrected, age correction and corrected rows all
// print, as the next test shows by contrast.
TEST(LossReport, LaysOutTheCalculationWithoutWritingItBack) {
    Fixture f;
    f.settings.LossType = QStringLiteral("3");
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    const QString text = f.printLoss(tests, Conduction::Air, "loss.pdf");

    const LossDetail& d = lastLossDetail();
    EXPECT_TRUE(text.contains(QStringLiteral("Percentage Loss Report")));
    EXPECT_TRUE(text.contains(QStringLiteral("HEARING & CO")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Name:")).contains(QStringLiteral("Ann Lee")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Name:")).contains(QStringLiteral("Female")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Age:")).contains(QStringLiteral("54")));
    EXPECT_TRUE(text.contains(QStringLiteral("Air conduction percentage loss")));
    EXPECT_TRUE(text.contains(QStringLiteral("Air conduction thresholds")));
    // Each row is the frequency label followed by the left, right and binaural loss for that
    // frequency, taken from the detail the report used.
    for (int f8 = 0; f8 < kLossFrequencyCount; ++f8) {
        static const char* labels[] = {"0.5kHz", "1kHz", "1.5kHz", "2kHz",
                                       "3kHz",   "4kHz", "6kHz",   "8kHz"};
        const QString expected = QString::fromLatin1(labels[f8]) + u' ' +
                                 d.earLoss[0][f8].trimmed() + u' ' + d.earLoss[1][f8].trimmed() +
                                 u' ' + d.binLoss[f8].trimmed();
        // Cutting the text at "percentage loss" skips earlier lines, such as headings, that could
        // also contain a label like "1kHz ".
        const QString table = text.mid(text.indexOf(QStringLiteral("percentage loss")));
        EXPECT_EQ(rowOf(table, QString::fromLatin1(labels[f8]) + u' '), expected.simplified());
    }
    EXPECT_EQ(rowOf(text, QStringLiteral("Total uncorrected")),
              (QStringLiteral("Total uncorrected ") + d.leftRaw.trimmed() + u' ' +
               d.rightRaw.trimmed() + u' ' + d.binRaw.trimmed()));
    EXPECT_TRUE(text.contains(QStringLiteral("Age correction")));
    EXPECT_EQ(rowOf(text, QStringLiteral("Total corrected")),
              (QStringLiteral("Total corrected ") + d.leftTotal.trimmed() + u' ' +
               d.rightTotal.trimmed() + u' ' + d.binTotal.trimmed()));
    // Search only after the thresholds heading so "Left " does not match an earlier line, such as
    // the client details.
    const QString thresholds = text.mid(text.indexOf(QStringLiteral("thresholds")));
    EXPECT_EQ(rowOf(thresholds, QStringLiteral("Left ")),
              QStringLiteral("Left 20 25 --- 35 45 55 60 65 dB"));
    EXPECT_EQ(rowOf(thresholds, QStringLiteral("Right ")),
              QStringLiteral("Right 20 30 35 40 50 60 V 70 dB"));
    EXPECT_TRUE(text.contains(QStringLiteral("Calculation method :")));
    EXPECT_TRUE(text.contains(QStringLiteral("Comments:")));
    EXPECT_TRUE(
        lineWith(text, QStringLiteral("Tested by:")).contains(QStringLiteral("02/05/2024")));
    EXPECT_TRUE(lineWith(text, QStringLiteral("Printed:")).contains(QStringLiteral("Page 1")));
    // The row keeps its stored figures.
    EXPECT_EQ(tests.current().text(testfield::PER_LEFT), QStringLiteral(" 12.3"));
}

// With LossType "1" the corrected row shows the raw ear figures with the binaural total, and the
// 6kHz and 8kHz rows keep their label but print no figures.
TEST(LossReport, LossTypeOneHidesRowsAndHighFrequencies) {
    Fixture f;
    f.settings.LossType = QStringLiteral("1");
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    const QString text = f.printLoss(tests, Conduction::Air, "loss1.pdf");
    const LossDetail& d = lastLossDetail();
    EXPECT_FALSE(text.contains(QStringLiteral("Total uncorrected")));
    EXPECT_FALSE(text.contains(QStringLiteral("Age correction")));
    EXPECT_EQ(rowOf(text, QStringLiteral("Total corrected")),
              (QStringLiteral("Total corrected ") + d.leftRaw.trimmed() + u' ' +
               d.rightRaw.trimmed() + u' ' + d.binTotal.trimmed()));
    const QString table = text.mid(text.indexOf(QStringLiteral("percentage loss")));
    EXPECT_EQ(rowStarting(table, QStringLiteral("6kHz")), QStringLiteral("6kHz"));
    EXPECT_EQ(rowStarting(table, QStringLiteral("8kHz")), QStringLiteral("8kHz"));
}

// With PrintGraph off no chart axis is drawn, so the ".5k " axis label is missing while the
// comments section still prints.
TEST(LossReport, BoneReportAndNoGraph) {
    Fixture f;
    f.settings.PrintGraph = false;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    const QString text = f.printLoss(tests, Conduction::Bone, "bone.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("Bone conduction percentage loss")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bone conduction thresholds")));
    EXPECT_FALSE(text.contains(QStringLiteral(".5k ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Comments:")));
}

// DbMax is 90, so a no-response point is drawn at 90 dB. Every slot of both ears starts as
// kNoResult, so only the left ear's points can be drawn.
TEST(LossReport, EarChartJoinsAcrossAGapAndDrawsNoResponseAtDbMax) {
    Settings s = sampleSettings(QString());
    s.DbMax = 90;
    LossDetail detail;
    for (auto& ear : detail.threshold)
        ear.fill(kNoResult);
    // 0.5k 20, 1k 30, 1.5k gap, 2k 40, 3k no response.
    detail.threshold[0] = {QStringLiteral(" 20"),
                           QStringLiteral(" 30"),
                           kNoResult,
                           QStringLiteral(" 40"),
                           kNoResponse,
                           kNoResult,
                           kNoResult,
                           kNoResult};
    // The image is 242 by 240 pixels. Points are expected at y = dB * 24 / 10 + 11, e.g. 30 dB
    // gives 83 and 40 dB gives 107.
    QImage image(242, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawLossEarChart(painter, Ear::Left, detail, false, s);
    painter.end();
    // A pixel counts as the left ear's line colour when blue is above 150 and red and green are
    // both below 100.
    auto blue = [&image](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.blue() > 150 && c.red() < 100 && c.green() < 100;
    };
    // The line from 1k (56, 83) to 2k (136, 107) passes over the 1.5k column.
    const int y1500 = 83 + (104 - 56) * (107 - 83) / (136 - 56);
    EXPECT_TRUE(blue(104, y1500) || blue(104, y1500 + 1) || blue(104, y1500 - 1));
    // No-response point at 90 dB: y = 90 * 24 / 10 + 11 = 227, joined from 2k.
    EXPECT_TRUE(blue(152, 227) || blue(151, 226) || blue(150, 225));
}

// SlotChangeText gives last minus first, with a drop shown as zero: 40 to 30 gives " 0" with a
// leading space, while equal values give "0". A "---" on either side gives "--". FahlChangeText
// likewise clamps a drop to "0", and gives "--" when the first value is empty, "---" or not a
// number.
TEST(ReportCard, ChangeRules) {
    const struct {
        const char *first, *last, *expected;
    } slotCases[] = {
        {" 40", " 30", " 0"}, {" 20", " 35", "15"}, {" 25", " 25", "0"},
        {"---", " 30", "--"}, {" 30", "---", "--"}, {"-10", "  5", "15"},
    };
    for (const auto& c : slotCases)
        EXPECT_EQ(SlotChangeText(QString::fromLatin1(c.first), QString::fromLatin1(c.last)),
                  QString::fromLatin1(c.expected))
            << c.first << " -> " << c.last;
    const struct {
        const char *first, *last, *expected;
    } fahlCases[] = {
        {" 30", " 25", "0"}, {" 10", " 25", "15"}, {" 25", " 25", "0"},
        {"", " 25", "--"},   {"---", " 25", "--"}, {" 2a", " 25", "--"},
    };
    for (const auto& c : fahlCases)
        EXPECT_EQ(FahlChangeText(QString::fromLatin1(c.first), QString::fromLatin1(c.last)),
                  QString::fromLatin1(c.expected))
            << c.first << " -> " << c.last;
}

// The rows are not in date order, and the 2022 row is deleted with values of 90 that must not
// reach the card. The third and fourth sampleTest arguments print after each ear's eleven slots,
// under the 3fahl heading.
TEST(ReportCard, EveryLiveTestOldestFirstThenTheChangeOnItsOwnPage) {
    Fixture f;
    const QString later =
        slotTexts({"10", "15", "35", "25", "25", "---", "35", "45", "55", "60", "65"},
                  {"15", "20", "10", "25", "30", "35", "40", "50", "60", "V", "70"});
    const QString deleted =
        slotTexts({"90", "90", "90", "90", "90", "90", "90", "90", "90", "90", "90"},
                  {"90", "90", "90", "90", "90", "90", "90", "90", "90", "90", "90"});
    auto tests =
        f.table({sampleTest(QDate(2024, 5, 2), later, QStringLiteral(" 40"), QStringLiteral(" 20")),
                 sampleTest(QDate(2020, 1, 5), kAir, QStringLiteral(" 25"), QStringLiteral(" 30")),
                 sampleTest(QDate(2022, 3, 3), deleted)},
                {2});
    // The table is left on record 3, the deleted row, so the test can check that printing puts the
    // position back.
    tests.goTo(3);
    // The comma expression prints the card first, then hands the new path to pdfPages with the
    // same password.
    const QStringList pages = pdfPages(
        (f.printCard(tests, "card.pdf", QStringLiteral("pw")), f.lastPath), QStringLiteral("pw"));
    // qpdf --requires-password exits with 0 when the file is encrypted and needs a password.
    EXPECT_EQ(qpdfRequiresPassword(f.lastPath), 0);
    ASSERT_GE(pages.size(), 2);
    const QString first = pages[0];
    EXPECT_TRUE(first.contains(QStringLiteral("Hearing Test Report Card")));
    EXPECT_TRUE(first.contains(QStringLiteral("Ms Ann Lee")));
    EXPECT_TRUE(first.contains(QStringLiteral("Exposure to gun fire")));
    EXPECT_TRUE(first.contains(QStringLiteral("Left ear")));
    EXPECT_TRUE(first.contains(QStringLiteral("3fahl")));
    EXPECT_EQ(rowOf(first, QStringLiteral("05/01/2020")),
              QStringLiteral("05/01/2020 10 15 20 25 25 --- 35 45 55 60 65 25 15 20 20 25 30 35 "
                             "40 50 60 V 70 30"));
    EXPECT_EQ(rowOf(first, QStringLiteral("02/05/2024")),
              QStringLiteral("02/05/2024 10 15 35 25 25 --- 35 45 55 60 65 40 15 20 10 25 30 35 "
                             "40 50 60 V 70 20"));
    EXPECT_LT(first.indexOf(QStringLiteral("05/01/2020")),
              first.indexOf(QStringLiteral("02/05/2024")));
    EXPECT_FALSE(pages.join(QString()).contains(QStringLiteral("03/03/2022")));
    EXPECT_FALSE(first.contains(QStringLiteral("Loss 1st/last")));
    const QString second = pages[1];
    EXPECT_TRUE(second.contains(QStringLiteral("Hearing Test Report Card")));
    EXPECT_TRUE(second.contains(QStringLiteral("Left ear")));
    // Left slot 2 rises from 20 to 35, giving 15, and the 3fahl value from 25 to 40, giving 15.
    // Slot 5 is "---" in both tests, giving "--". Right slot 2 falls from 20 to 10 and its 3fahl
    // value from 30 to 20, so both clamp to 0.
    EXPECT_EQ(rowOf(second, QStringLiteral("Loss 1st/last")),
              QStringLiteral("Loss 1st/last 0 0 15 0 0 -- 0 0 0 0 0 15 0 0 0 0 0 0 0 0 0 0 0 0"));
    EXPECT_TRUE(lineWith(second, QStringLiteral("Number of tests:")).contains(QStringLiteral("2")));
    EXPECT_TRUE(lineWith(second, QStringLiteral("Printed:")).contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(second.contains(QStringLiteral("____/____/________")));
    // The table is back as it was: on the deleted row, deleted rows shown.
    EXPECT_EQ(tests.recNo(), 3u);
    EXPECT_TRUE(tests.showDeleted());
}

// An empty table with questions off leaves only the card frame and recall line: no question text,
// no ear tables, no change row and no test count.
TEST(ReportCard, WithoutTestsOrQuestionsOnlyTheFrame) {
    Fixture f;
    f.settings.QonRepcard = false;
    auto none = f.table({});
    const QString text = f.printCard(none, "empty.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("Hearing Test Report Card")));
    EXPECT_TRUE(text.contains(QStringLiteral("Recall date:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Exposure to gun fire")));
    EXPECT_FALSE(text.contains(QStringLiteral("Left ear")));
    EXPECT_FALSE(text.contains(QStringLiteral("Loss 1st/last")));
    EXPECT_FALSE(text.contains(QStringLiteral("Number of tests:")));
}

// With one test the first and last are the same, so every change is 0 except "--" for the "---"
// slot.
TEST(ReportCard, OneTestShowsNoChangeAndQuestionsOffPutsHeadsUnderTheClient) {
    Fixture f;
    f.settings.QonRepcard = false;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    const QStringList pages = pdfPages((f.printCard(tests, "one.pdf"), f.lastPath));
    ASSERT_GE(pages.size(), 2);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Exposure to gun fire")));
    EXPECT_EQ(rowOf(pages[1], QStringLiteral("Loss 1st/last")),
              QStringLiteral("Loss 1st/last 0 0 0 0 0 -- 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
}

// Page 1 of each report is rendered at 50 dpi and must differ from its golden image in under 1% of
// pixels.
TEST(ReportsGolden, LossAndCardPages) {
    Fixture f;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    f.printLoss(tests, Conduction::Air, "loss_golden.pdf");
    EXPECT_LT(compareWithGolden(pdfPageImage(f.lastPath, 1, 50), QStringLiteral("loss_page1")),
              0.01);
    f.printCard(tests, "card_golden.pdf");
    EXPECT_LT(compareWithGolden(pdfPageImage(f.lastPath, 1, 50), QStringLiteral("card_page1")),
              0.01);
}

// A window holds the shared set while a report of another test prints.
TEST(ReportsThresholdSet, PrintingLeavesTheSharedSetAlone) {
    // air[3] is set before printing so the set is not empty, and a copy is compared after three
    // prints: loss, card and audiogram.
    Fixture f;
    ThresholdSet& shown = currentThresholdSet();
    shown.clear();
    shown.air[3] = QStringLiteral(" 70");
    const ThresholdSet before = shown;
    auto tests = f.table({sampleTest(QDate(2024, 5, 2), kAir)});
    f.printLoss(tests, Conduction::Air, "loss.pdf");
    f.printCard(tests, "card.pdf");
    PdfFileDestination destination(QString::fromStdString((f.dir / "audiogram.pdf").string()), {});
    EXPECT_TRUE(PrintAudiogramReport(f.client, tests, true, f.settings, {}, destination).ok());
    EXPECT_EQ(shown, before);
}
