/*
 * Lays out and prints the percentage loss report of one test. PrintLossReport checks that the test
 * table stands on a test of the given client, decodes that test into a threshold set of its own,
 * runs the loss calculation into lastLossDetail() and hands the figures to BuildLossReport.
 * BuildLossReport adds one form with a page header, a title band (patient line, two ear charts,
 * loss table, threshold grid, method, comments box and signature line) and a page footer.
 * DrawLossEarChart draws one ear's audiogram in a space of 242 by 240 chart pixels, and
 * drawEarChartBlock scales it into millimetres on the report canvas and adds the frequency and dB
 * captions around it. The bands keep references to the settings, client, test and detail, so the
 * document has to be delivered before those go away.
 */
#include "core/reports/loss_report.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/data/text_ops.h"

#include <QFont>
#include <QPainter>
#include <QPen>

namespace zentora {

namespace {

// X of each frequency column in chart pixels, in the order of the captions below (0.5 kHz to 8
// kHz); the gaps between columns are uneven.
constexpr int kLossChartX[kLossFrequencyCount] = {8, 56, 104, 136, 152, 184, 200, 232};
// A level of L dB sits at y = L * 24 / 10 below the top line at 12, so 0 dB is at 12 and 90 dB at
// 228.
constexpr int kLossChartWidth = 242;
constexpr int kLossChartHeight = 240;
const char16_t* const kChartCaptions[kLossFrequencyCount] = {u".5k", u"1k", u"1.5k", u"2k",
                                                             u"3k",  u"4k", u"6k",   u"8k"};
const char16_t* const kRowCaptions[kLossFrequencyCount] = {u"0.5kHz", u"1kHz", u"1.5kHz", u"2kHz",
                                                           u"3kHz",   u"4kHz", u"6kHz",   u"8kHz"};

// Chart pixels to millimetres on the page.
constexpr double kChartMm = 0.28;

// The mark texts of one ear's air and bone points and the colour of its air line.
struct EarSymbols {
    QString air;
    QString bone;
    QColor colour;
};

// Blank settings fall back to X and > in blue for the left ear, O and < in red for the right.
EarSymbols symbolsFor(Ear ear, const Settings& s) {
    auto pick = [](const QString& value, const char16_t* fallback) {
        return value.trimmed().isEmpty() ? QString::fromUtf16(fallback) : value.trimmed();
    };
    if (ear == Ear::Left)
        return {pick(s.MemAL, u"X"), pick(s.MemBL, u">"), QColor(0, 0, 255)};
    return {pick(s.MemAR, u"O"), pick(s.MemBR, u"<"), QColor(255, 0, 0)};
}

// The pixel size is in chart pixels, so the marks scale with the chart wherever it is drawn.
QFont markFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

// (x, y) is the top-left corner of a 14 by 14 box; callers shift x and y so the mark sits on its
// column and level.
void drawMark(QPainter& painter, int x, int y, const QString& mark) {
    painter.drawText(QRectF(x, y, 14, 14), Qt::AlignLeft | Qt::AlignTop, mark);
}

// The level a slot text stands for, and the mark it draws with; false for a gap.
bool pointOf(const QString& text, int dbMax, const QString& symbol, int& level, QString& mark) {
    // A blank slot or the no-result text leaves a gap in the series and in its line.
    if (text.trimmed().isEmpty() || text == kNoResult)
        return false;
    // A no-response is drawn as "V" at the Db Max level, whatever mark the ear uses.
    if (text == kNoResponse) {
        level = dbMax;
        mark = QStringLiteral("V");
    } else {
        level = ThresholdInt(text);
        mark = symbol;
    }
    return true;
}

// The trailing space lets the caption be joined straight to the words that follow it.
QString conductionWord(Conduction conduction) {
    return conduction == Conduction::Bone ? QStringLiteral("Bone conduction ")
                                          : QStringLiteral("Air conduction ");
}

// Places one ear's chart with its top-left corner at `left`, `top` in canvas millimetres. The dB
// captions line up with the grid: 50 dB goes at top + (12 + 120) * 0.28 = top + 36.96 mm, the same
// height as the chart's 50 dB line at 132 pixels.
void drawEarChartBlock(ReportCanvas& c, double left, double top, Ear ear, const LossDetail& detail,
                       bool withBone, const Settings& settings) {
    const QFont small = c.font(7);
    for (int f = 0; f < kLossFrequencyCount; ++f) {
        // Captions sit over their column, a little to the left as on the screen.
        const int shift = f == L1500 ? 8 : f == L2000 ? 1 : 2;
        const double x = left + (kLossChartX[f] - shift) * kChartMm;
        c.text(QRectF(x - 1, top - 4.5, 8, 4), QString::fromUtf16(kChartCaptions[f]), small,
               Qt::AlignLeft | Qt::AlignBottom);
    }
    for (int db = 0; db <= 90; db += 10) {
        const double y = top + (12 + db * 24 / 10) * kChartMm;
        c.text(QRectF(left - 9, y - 2, 8, 4), QString::number(db), small,
               Qt::AlignRight | Qt::AlignVCenter);
    }
    // The canvas rectangle in device coordinates; translating and scaling the painter onto it lets
    // the chart be drawn in its own pixels at any print resolution.
    const QRectF target =
        c.toDevice(QRectF(left, top, kLossChartWidth * kChartMm, kLossChartHeight * kChartMm));
    QPainter& p = c.painter();
    // save() and restore() keep the clip, pen and font that DrawLossEarChart sets from reaching
    // the rest of the band.
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / kLossChartWidth, target.height() / kLossChartHeight);
    DrawLossEarChart(p, ear, detail, withBone, settings);
    p.restore();
    // The frame is drawn after restore(), in canvas millimetres, so its line width does not scale
    // with the chart.
    c.frame(QRectF(left, top, kLossChartWidth * kChartMm, kLossChartHeight * kChartMm), 0.2);
}

} // namespace

// Fills the chart white, clips to it, and draws dotted lines on each frequency column and every 24
// pixels from 12 to 228 (0 to 90 dB); bone marks go first, then the air marks and their line.
void DrawLossEarChart(QPainter& painter, Ear ear, const LossDetail& detail, bool withBone,
                      const Settings& settings) {
    painter.fillRect(QRect(0, 0, kLossChartWidth, kLossChartHeight), Qt::white);
    // Points past the image (a no response at a Db Max beyond 95 dB) are cut off at its edge.
    painter.setClipRect(QRect(0, 0, kLossChartWidth, kLossChartHeight), Qt::IntersectClip);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (int x : kLossChartX)
        painter.drawLine(x, 0, x, kLossChartHeight);
    for (int y = 12; y <= 228; y += 24)
        painter.drawLine(0, y, kLossChartWidth, y);

    const EarSymbols symbols = symbolsFor(ear, settings);
    // The ear's value indexes the per-ear arrays of `detail`.
    const int e = int(ear);
    painter.setFont(markFont());
    painter.setPen(Qt::black);
    if (withBone) {
        // The loop stops before the 8 kHz slot, so that frequency never gets a bone mark.
        for (int f = 0; f < L8000; ++f) {
            int level = 0;
            QString mark;
            if (!pointOf(detail.boneThreshold[e][f], settings.DbMax, symbols.bone, level, mark))
                continue;
            // Bone marks sit beside the column rather than on it: 9 pixels to its left for the
            // right ear, 3 to its right for the left.
            const int x = kLossChartX[f] + (ear == Ear::Right ? -9 : 3);
            drawMark(painter, x, level * 24 / 10 + 5, mark);
        }
    }
    // A level of 40 dB puts the mark's box top at 101 and the line point at 107, near the mark's
    // middle; gaps are left out, so the line joins the plotted points on each side of a gap.
    QList<QPoint> line;
    for (int f = 0; f < kLossFrequencyCount; ++f) {
        int level = 0;
        QString mark;
        if (!pointOf(detail.threshold[e][f], settings.DbMax, symbols.air, level, mark))
            continue;
        drawMark(painter, kLossChartX[f] - 4, level * 24 / 10 + 5, mark);
        line.append(QPoint(kLossChartX[f], level * 24 / 10 + 11));
    }
    // The 2-pixel line in the ear's colour is drawn after the marks, over them.
    painter.setPen(QPen(symbols.colour, 2, Qt::SolidLine));
    for (qsizetype i = 1; i < line.size(); ++i)
        painter.drawLine(line[i - 1], line[i]);
}

// The print date falls back to today(), and the page setup is taken from the settings again before
// each print.
void BuildLossReport(ReportDocument& document, const TestRow& client, const TestRow& test,
                     const LossDetail& detail, const Settings& settings,
                     const LossReportOptions& options) {
    const QDate printDate = options.printDate.isValid() ? options.printDate : today();
    const Conduction conduction = options.conduction;
    ReportForm& form = document.add(QStringLiteral("TFrmPrintLoss"));
    form.beforePrint = [&settings](ReportForm& f) { f.page = ReportPageSettings(settings); };

    // A 16 mm header: the report title, then the practice heading line.
    form.addBand(BandKind::PageHeader, 16, [&settings](ReportCanvas& c) {
        c.text(QRectF(0, 0, c.width(), 7), QStringLiteral("Percentage Loss Report"), c.font(14),
               Qt::AlignCenter);
        c.text(QRectF(0, 7, c.width(), 6), PracticeHeadingLine(0, settings), c.font(12),
               Qt::AlignCenter);
    });

    // The tester's signature is loaded once while the report is built, and the band keeps its own
    // copy of the image.
    const QImage signature = SignatureImage(settings.DataFolder, test.text(testfield::TESTER));
    form.addBand(BandKind::Title, 236, [&, conduction, signature](ReportCanvas& c) {
        const QFont plain = c.font(10);
        const QFont bold = c.font(10, true);
        const double row = 5;
        c.text(QRectF(0, 0, 12, row), QStringLiteral("Name:"), plain);
        c.text(QRectF(12, 0, 70, row),
               client.text(clientfield::NAME).trimmed() + u' ' +
                   client.text(clientfield::SURNAME).trimmed(),
               plain);
        c.text(QRectF(85, 0, 10, row), QStringLiteral("DOB:"), plain);
        c.text(QRectF(95, 0, 25, row), FieldDateText(settings, client, clientfield::DOB), plain);
        c.text(QRectF(125, 0, 10, row), QStringLiteral("Age:"), plain);
        c.text(QRectF(135, 0, 12, row), test.text(testfield::AGE).trimmed(), plain);
        c.text(QRectF(152, 0, 10, row), QStringLiteral("Sex:"), plain);
        // Only a sex of "M" prints Male; any other value, blank included, prints Female.
        c.text(QRectF(162, 0, 20, row),
               client.text(clientfield::SEX).trimmed() == QStringLiteral("M")
                   ? QStringLiteral("Male")
                   : QStringLiteral("Female"),
               plain);

        // Charts: the left ear in the left image, the right ear in the right one.
        const double chartTop = 13;
        const double chartHeight = kLossChartHeight * kChartMm;
        // Bone marks are drawn only for the air calculation; with the graph turned off the chart
        // area is painted white instead.
        if (settings.PrintGraph) {
            const bool withBone = conduction == Conduction::Air;
            drawEarChartBlock(c, 14, chartTop, Ear::Left, detail, withBone, settings);
            drawEarChartBlock(c, 110, chartTop, Ear::Right, detail, withBone, settings);
        } else {
            c.fill(QRectF(0, chartTop - 5, c.width(), chartHeight + 5), Qt::white);
        }

        // Loss table.
        double y = chartTop + chartHeight + 6;
        c.text(QRectF(0, y, 120, 6), conductionWord(conduction) + QStringLiteral("percentage loss"),
               bold);
        y += 6.5;
        const double labelWidth = 40, cell = 25;
        // Left edges of the Left, Right and Binaural columns (40, 65 and 90 mm); each figure is
        // right-aligned in a 23 mm cell.
        const double heads[] = {labelWidth, labelWidth + cell, labelWidth + 2 * cell};
        c.text(QRectF(heads[0], y, cell - 2, row), QStringLiteral("Left"), bold, Qt::AlignRight);
        c.text(QRectF(heads[1], y, cell - 2, row), QStringLiteral("Right"), bold, Qt::AlignRight);
        c.text(QRectF(heads[2], y, cell - 2, row), QStringLiteral("Binaural"), bold,
               Qt::AlignRight);
        c.line(0, y + row, labelWidth + 3 * cell, y + row, 0.2);
        y += row + 0.5;
        const QString type = settings.LossType.trimmed();
        // Loss types "1" and "2" leave the 6 kHz and 8 kHz rows with their captions only.
        const bool highHidden = type == QStringLiteral("1") || type == QStringLiteral("2");
        for (int f = 0; f < kLossFrequencyCount; ++f) {
            c.text(QRectF(1, y, labelWidth, row), QString::fromUtf16(kRowCaptions[f]), plain);
            if (!(highHidden && f >= L6000)) {
                c.text(QRectF(heads[0], y, cell - 2, row), detail.earLoss[0][f].trimmed(), plain,
                       Qt::AlignRight | Qt::AlignVCenter);
                c.text(QRectF(heads[1], y, cell - 2, row), detail.earLoss[1][f].trimmed(), plain,
                       Qt::AlignRight | Qt::AlignVCenter);
                c.text(QRectF(heads[2], y, cell - 2, row), detail.binLoss[f].trimmed(), plain,
                       Qt::AlignRight | Qt::AlignVCenter);
            }
            y += row;
        }
        c.line(0, y + 0.3, labelWidth + 3 * cell, y + 0.3, 0.2);
        y += 0.8;
        auto totalRow = [&](const QString& caption, const QString& l, const QString& r,
                            const QString& b, const QFont& font) {
            c.text(QRectF(1, y, labelWidth, row), caption, font);
            c.text(QRectF(heads[0], y, cell - 2, row), l.trimmed(), font,
                   Qt::AlignRight | Qt::AlignVCenter);
            c.text(QRectF(heads[1], y, cell - 2, row), r.trimmed(), font,
                   Qt::AlignRight | Qt::AlignVCenter);
            c.text(QRectF(heads[2], y, cell - 2, row), b.trimmed(), font,
                   Qt::AlignRight | Qt::AlignVCenter);
            y += row;
        };
        // Type "1" prints only a corrected row, made of the raw ear totals and the binaural total;
        // the two blank rows after it keep the threshold grid at the height it has below the three
        // total rows.
        if (type != QStringLiteral("1")) {
            totalRow(QStringLiteral("Total uncorrected"), detail.leftRaw, detail.rightRaw,
                     detail.binRaw, plain);
            totalRow(QStringLiteral("Age correction"), detail.ageDeduction, detail.ageDeduction,
                     detail.ageDeduction, plain);
            totalRow(QStringLiteral("Total corrected"), detail.leftTotal, detail.rightTotal,
                     detail.binTotal, bold);
        } else {
            totalRow(QStringLiteral("Total corrected"), detail.leftRaw, detail.rightRaw,
                     detail.binTotal, bold);
            y += 2 * row;
        }

        // Threshold grid.
        y += 4;
        c.text(QRectF(0, y, 120, 6), conductionWord(conduction) + QStringLiteral("thresholds"),
               bold);
        y += 6.5;
        // Eight 19 mm columns from x = 18, with "dB" after the last one at 18 + 8 * 19 = 170 mm.
        const double tLabel = 18, tCell = 19;
        for (int f = 0; f < kLossFrequencyCount; ++f)
            c.text(QRectF(tLabel + f * tCell, y, tCell, row), QString::fromUtf16(kRowCaptions[f]),
                   bold, Qt::AlignCenter);
        y += row;
        // Row 0 of the thresholds is printed as Left and row 1 as Right.
        for (int ear = 0; ear < 2; ++ear) {
            c.text(QRectF(1, y, tLabel, row),
                   ear == 0 ? QStringLiteral("Left") : QStringLiteral("Right"), plain);
            for (int f = 0; f < kLossFrequencyCount; ++f)
                c.text(QRectF(tLabel + f * tCell, y, tCell, row),
                       detail.threshold[ear][f].trimmed(), plain, Qt::AlignCenter);
            c.text(QRectF(tLabel + 8 * tCell, y, 8, row), QStringLiteral("dB"), plain);
            y += row;
        }

        y += 3;
        c.text(QRectF(0, y, 38, row), QStringLiteral("Calculation method :"), plain);
        c.text(QRectF(38, y, 150, row), LossMethodCaption(lossSettingsFrom(settings)), plain);
        y += row + 3;
        c.text(QRectF(0, y, 30, row), QStringLiteral("Comments:"), plain);
        y += row + 0.5;
        // An empty 24 mm box for comments; the 28 mm step clears it with a 4 mm gap.
        c.frame(QRectF(0, y, c.width(), 24));
        y += 28;
        c.text(QRectF(0, y, 20, row), QStringLiteral("Tested by: "), plain);
        c.text(QRectF(20, y, 60, row), test.text(testfield::TESTER).trimmed(), plain);
        c.text(QRectF(82, y, 11, row), QStringLiteral("Date: "), plain);
        c.text(QRectF(93, y, 25, row), FieldDateText(settings, test, testfield::DATETEST), plain);
        c.text(QRectF(122, y, 14, row), QStringLiteral("Signed:"), plain);
        // Without a signature image the space after "Signed:" stays empty above the line.
        if (!signature.isNull())
            c.image(QRectF(137, y - 3, 51, 10), signature);
        c.line(0, y + 9, c.width(), y + 9, 0.3);
    });

    // A 6 mm footer: print date on the left, page number centred, credit line on the right.
    form.addBand(BandKind::PageFooter, 6, [&settings, printDate](ReportCanvas& c) {
        const QFont small = c.font(8);
        c.text(QRectF(0, 1, 60, 4.5),
               QStringLiteral("Printed:  ") + ReportDateText(settings, printDate), small);
        c.text(QRectF(c.width() / 2 - 20, 1, 40, 4.5),
               QStringLiteral("Page  ") + QString::number(c.pageNumber()), small, Qt::AlignCenter);
        c.text(QRectF(c.width() - 100, 1, 100, 4.5), ReportCreditLine(settings), small,
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic);
    });
}

// The ScopeExits unwind in reverse order: the controls are enabled again first, then the table
// goes back to its remembered row, on a return and on an exception alike.
ReportOutcome PrintLossReport(const TestRow& client, ReportTestTable& tests, bool fromClientPage,
                              const Settings& settings, const LossReportOptions& options,
                              ReportDestination& destination) {
    const ScopeExit restore(tests.remember());
    tests.disableControls();
    const ScopeExit unfreeze([&tests] { tests.enableControls(); });
    try {
        // From the client page the table moves to the last row of its current range; the ID check
        // below refuses that row if it belongs to another client or the table is at its end.
        if (fromClientPage)
            tests.last();
        if (tests.eof() ||
            tests.current().text(testfield::ID).trimmed() != client.text(clientfield::ID).trimmed())
            return ReportOutcome::failed(QStringLiteral("No test to print"));
        ThresholdSet set; // a set of its own: printing never disturbs the window that asked
        DecodeTest(tests.current(), set);
        const MemoryTestRow test = SnapshotRow(tests);
        // Age comes from the test row and sex from the first character of the client's field, as
        // the calculation takes them.
        const int age = AgeFromText(test.text(testfield::AGE));
        const QString sex = client.text(clientfield::SEX).left(1);
        // The figures go into the shared last-calculation detail, which BuildLossReport then
        // reads.
        LossDetail& detail = lastLossDetail();
        CalcPercentLoss(set, options.conduction, sex, age, lossSettingsFrom(settings), detail,
                        nullptr);
        ReportDocument document;
        BuildLossReport(document, client, test, detail, settings, options);
        return destination.deliver(document);
    } catch (const std::exception& e) {
        return ReportOutcome::failed(QString::fromStdString(e.what()));
    }
}

} // namespace zentora
