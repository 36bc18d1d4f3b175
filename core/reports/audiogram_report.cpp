/*
 * Builds and prints the audiogram report set for one test: a sequence of named pieces (header,
 * optional question blocks, a single or double chart, the loss grid, the interpretation and the
 * signature block), each added to the document as a ReportForm with its bands.
 * BuildAudiogramReport walks AudiogramPieceNames in order and sends each name to its builder.
 * Every form gets the report page settings and the footer. Once all pieces exist, fitOnOnePage
 * shrinks the chart band through a shared ChartFit, trying layouts until the set fits one page.
 * Most draw lambdas capture the rows, thresholds and settings by reference, so these must live
 * until the document renders. PrintAudiogramReport picks and snapshots the test, decodes its
 * thresholds, gathers the threshold-shift lines, then builds and delivers the document, and puts
 * the test table back afterwards.
 */
#include "core/reports/audiogram_report.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/audiogram_report_chart.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/threshold_set.h"
#include "core/reports/interpretation_text.h"
#include "core/reports/shift_report.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <memory>

namespace zentora {

namespace {

// Piece names: AudiogramPieceNames lists them in print order and BuildAudiogramReport compares
// against them to choose each builder, so one name decides both a piece's place and what it draws.
const QString kBlank = QStringLiteral("TFrmPtBlank");
const QString kTop = QStringLiteral("TFrmPtTop");
const QString kClientQuestions = QStringLiteral("TFrmPcQuest");
const QString kTestQuestions = QStringLiteral("TFrmPtQuest");
const QString kSingleChart = QStringLiteral("TFrmPtGrafS");
const QString kDoubleChart = QStringLiteral("TFrmPtGrafD");
const QString kLoss = QStringLiteral("TFrmPtLoss");
const QString kInterpretation = QStringLiteral("TFrmPtInt");
const QString kBottom = QStringLiteral("TFrmPtBot");

// Both conditions must hold: a test whose trimmed FREEF field is exactly "F" always gets the
// single chart, even when the panel asked for the double one.
bool usesDoubleChart(const TestRow& test, const AudiogramReportOptions& options) {
    return options.doubleChart && test.text(testfield::FREEF).trimmed() != QStringLiteral("F");
}

// Every piece starts from the Report margins, font and tray.
void applyReportPage(ReportForm& form, const Settings& settings) {
    // The lambda holds settings by reference and rebuilds the page from it only when the form
    // prints, so the settings record must outlive the rendering.
    form.beforePrint = [&settings](ReportForm& f) { f.page = ReportPageSettings(settings); };
}

void buildTop(ReportForm& form, const TestRow& client, const TestRow& test,
              const Settings& settings) {
    // Coordinates are millimetres inside the 62 mm band; the client box below runs from 33 to 59
    // mm, so it stays inside it.
    form.addBand(BandKind::Title, 62, [&](ReportCanvas& c) {
        c.text(QRectF(0, 0, 100, 7), settings.RepTitle.trimmed(), c.font(14, true));
        c.text(QRectF(0, 7, 100, 7), settings.SubTitle.trimmed(), c.font(14, true));
        DrawPracticeHeading(c, settings, 0);

        const QFont plain = c.font(10);
        const QFont bold = c.font(10, true);
        c.text(QRectF(0, 26, 12, 5), QStringLiteral("Site:"), plain);
        c.text(QRectF(12, 26, 80, 5), test.text(testfield::SITE).trimmed(), plain);
        c.text(QRectF(95, 26, 95, 5),
               QStringLiteral("Audiologist: ") + test.text(testfield::TESTER).trimmed(), plain);

        const QRectF box(0, 33, c.width(), 26);
        c.frame(box);
        const auto address = ClientAddressLines(client);
        c.text(QRectF(2, 35, 76, 5), ClientNameLine(client), bold);
        // Reads indexes 0 to 2 of ClientAddressLines, at 40.5, 46 and 51.5 mm, so that call must
        // give at least three lines.
        for (int i = 0; i < 3; ++i)
            c.text(QRectF(2, 40.5 + i * 5.5, 76, 5), address[i], plain);

        c.text(QRectF(80, 35, 24, 5), QStringLiteral("Referred by:"), plain);
        c.text(QRectF(104, 35, 40, 5), test.text(testfield::REFEREE).trimmed(), plain);
        c.text(QRectF(80, 40.5, 24, 5), QStringLiteral("Phone:"), plain);
        // Home and work numbers joined by a space and trimmed again, so a missing number leaves no
        // stray space.
        c.text(QRectF(104, 40.5, 40, 5),
               (client.text(clientfield::TELH).trimmed() + u' ' +
                client.text(clientfield::TELW).trimmed())
                   .trimmed(),
               plain);
        // Only the label is drawn; no value goes after it.
        c.text(QRectF(80, 46, 60, 5), QStringLiteral("Medical Record No: "), plain);

        c.text(QRectF(146, 35, 14, 5), QStringLiteral("Tested:"), plain);
        c.text(QRectF(160, 35, 30, 5), FieldDateText(settings, test, testfield::DATETEST), bold);
        c.text(QRectF(146, 40.5, 14, 5), QStringLiteral("DOB:"), plain);
        c.text(QRectF(160, 40.5, 30, 5), FieldDateText(settings, client, clientfield::DOB), plain);
        c.text(QRectF(146, 46, 14, 5), QStringLiteral("ID:"), plain);
        c.text(QRectF(160, 46, 30, 5), client.text(clientfield::ID).trimmed(), plain);
    });
}

void buildQuestions(ReportForm& form, QList<std::pair<QString, bool>> items, bool closingRule) {
    // Two questions per row, rounded up: for example, 5 items give 3 rows.
    const int rows = int((items.size() + 1) / 2);
    form.addBand(BandKind::Detail, QuestionsBandHeight(rows),
                 [items = std::move(items), closingRule](ReportCanvas& c) {
                     DrawQuestions(c, items, closingRule);
                 });
}

// The chart's width on the page; the set shrinks it a little when that keeps it on one page.
struct ChartFit {
    // 150 mm for a single chart and 186 mm for a double; buildChart sets it before the band height
    // is first computed.
    double naturalWidthMm = 150;
    // Set only by fitOnOnePage, in steps of 0.05 between 1 and 0.55.
    double scale = 1;
    double widthMm() const { return naturalWidthMm * scale; }
};

constexpr double kChartBandMarginMm = 4;

double chartBandHeight(const QSize& piece, const ChartFit& fit) {
    // Keeps the piece's aspect: a 150 mm width with a piece of 600 by 500 pixels gives 125 + 4 =
    // 129 mm.
    return fit.widthMm() * piece.height() / piece.width() + kChartBandMarginMm;
}

void buildChart(ReportForm& form, const TestRow& test, const ThresholdSet& thresholds,
                const Settings& settings, bool twoCharts, std::shared_ptr<ChartFit> fit) {
    const QSize piece = twoCharts ? DoubleAudiogramPieceSize() : SingleAudiogramPieceSize();
    // The pieces are laid out in chart pixels; the band gives them the page width they need.
    fit->naturalWidthMm = twoCharts ? 186.0 : 150.0;
    // The height is computed once here at the current scale; fitOnOnePage later rewrites heightMm
    // directly. fit is shared, so the lambda reads whatever scale was last set.
    form.addBand(BandKind::Detail, chartBandHeight(piece, *fit),
                 [&test, &thresholds, &settings, twoCharts, piece, fit](ReportCanvas& c) {
                     const double widthMm = fit->widthMm();
                     const AudiogramReportInput input{&thresholds,
                                                      test.text(testfield::FREEF).trimmed(),
                                                      test.text(testfield::AIRHL).trimmed()};
                     const AudiogramChartSettings chart = ChartSettingsFrom(settings);
                     // Centred across the band, or flush left when the chart is wider than the
                     // canvas.
                     const double left = std::max(0.0, (c.width() - widthMm) / 2);
                     // The target is square, but only its width is used: the uniform scale below
                     // lets the height follow the piece's own proportions.
                     const QRectF target = c.toDevice(QRectF(left, 2, widthMm, widthMm));
                     QPainter& p = c.painter();
                     // save/restore keep the translate and scale from leaking into the bands drawn
                     // after this one.
                     p.save();
                     p.translate(target.topLeft());
                     p.scale(target.width() / piece.width(), target.width() / piece.width());
                     if (twoCharts)
                         DrawDoubleAudiogramPiece(p, input, chart);
                     else
                         DrawSingleAudiogramPiece(p, input, chart);
                     p.restore();
                 });
}

// The loss piece's grid columns: frequency position in the ear and the heading.
struct LossColumn {
    int frequency;
    const char16_t* heading;
};
// The eight columns in print order; the 1.5k column keeps its place but stays empty unless
// fitted1500.
constexpr LossColumn kLossColumns[] = {{F500, u".5k"}, {F1000, u"1k"}, {F1500, u"1.5k"},
                                       {F2000, u"2k"}, {F3000, u"3k"}, {F4000, u"4k"},
                                       {F6000, u"6k"}, {F8000, u"8k"}};

void buildLoss(ReportForm& form, const TestRow& test, const ThresholdSet& thresholds,
               const Settings& settings, bool fitted1500) {
    form.addBand(
        BandKind::Detail, 52, [&test, &thresholds, &settings, fitted1500](ReportCanvas& c) {
            const QFont plain = c.font(10);
            const QFont bold = c.font(10, true);
            c.text(QRectF(0, 1, 40, 5), QStringLiteral("Air test"), bold);
            // The grid is 20 + 8 × 16 = 148 mm wide and three rows of 5.5 mm tall: the headings,
            // then left, then right.
            const double labelWidth = 20, cell = 16, top = 7, row = 5.5;
            const double gridWidth = labelWidth + cell * 8;
            c.frame(QRectF(0, top, gridWidth, row * 3));
            c.line(0, top + row, gridWidth, top + row);
            for (int i = 0; i < 8; ++i) {
                const auto& column = kLossColumns[i];
                const double x = labelWidth + i * cell;
                // The divider is drawn before the skip, so a hidden 1.5k column still keeps the
                // grid's shape.
                c.line(x, top, x, top + row * 3);
                const bool shown = column.frequency != F1500 || fitted1500;
                if (!shown)
                    continue;
                c.text(QRectF(x, top, cell, row), QString::fromUtf16(column.heading), bold,
                       Qt::AlignCenter);
                for (int ear = 0; ear < 2; ++ear) {
                    // Ear(0) fills the first data row and Ear(1) the second, matching the Left and
                    // Right labels below; a blank slot prints kNoResult.
                    const QString slot = thresholds.airAt(Ear(ear), column.frequency);
                    c.text(QRectF(x, top + row * (ear + 1), cell, row),
                           slot.trimmed().isEmpty() ? kNoResult : slot, plain, Qt::AlignCenter);
                }
            }
            c.text(QRectF(1.5, top + row, labelWidth, row), QStringLiteral("Left"), plain);
            c.text(QRectF(1.5, top + row * 2, labelWidth, row), QStringLiteral("Right"), plain);

            // The findings under the grid, one column per finding and a row per ear.
            const double fTop = top + row * 3 + 3;
            const double fx[] = {20, 55, 90, 115, 145};
            c.text(QRectF(fx[0], fTop, 34, row), QStringLiteral("Visual exam"), bold);
            c.text(QRectF(fx[1], fTop, 34, row), QStringLiteral("Hearing Test"), bold);
            if (settings.PrintLoss) {
                c.text(QRectF(fx[2], fTop, 24, row), QStringLiteral("% Loss"), bold);
                c.text(QRectF(fx[3], fTop, 28, row), QStringLiteral("Binaural"), bold);
            }
            c.text(QRectF(fx[4], fTop, 24, row), QStringLiteral("3FAHL"), bold);
            // Index 0 is the left ear and 1 the right, matching the loop's row order.
            const QString visual[2] = {test.text(testfield::VISUAL_L),
                                       test.text(testfield::VISUAL_R)};
            const QString norm[2] = {test.text(testfield::AIRNORM_L),
                                     test.text(testfield::AIRNORM_R)};
            const QString percent[2] = {test.text(testfield::PER_LEFT),
                                        test.text(testfield::PER_RIGHT)};
            const QString fahl[2] = {test.text(testfield::FAHLL), test.text(testfield::FAHLR)};
            for (int ear = 0; ear < 2; ++ear) {
                const double y = fTop + row * (ear + 1);
                c.text(QRectF(1.5, y, 18, row),
                       ear == 0 ? QStringLiteral("Left") : QStringLiteral("Right"), plain);
                c.text(QRectF(fx[0], y, 34, row), visual[ear].trimmed(), plain);
                c.text(QRectF(fx[1], y, 34, row),
                       norm[ear].trimmed() == QStringLiteral("N") ? QStringLiteral("Normal")
                                                                  : QStringLiteral("Abnormal"),
                       plain);
                if (settings.PrintLoss)
                    c.text(QRectF(fx[2], y, 24, row), percent[ear].trimmed() + u'%', plain);
                c.text(QRectF(fx[4], y, 24, row), fahl[ear].trimmed(), plain);
            }
            // The binaural figure is one value, printed on the left ear's row under its heading.
            if (settings.PrintLoss)
                c.text(QRectF(fx[3], fTop + row, 28, row),
                       test.text(testfield::BINAURAL).trimmed() + u'%', plain);
            // The caption sits at 26.5 + 16.5 + 1 = 44 mm, inside the 52 mm band.
            c.text(QRectF(0, fTop + row * 3 + 1, c.width(), row),
                   LossMethodCaption(lossSettingsFrom(settings)), plain);
        });
}

void buildInterpretation(ReportForm& form, const QString& memo, const Settings& settings,
                         const QStringList& shiftParagraphs) {
    // The band's height of 3 is nominal; its text comes from the richText document built from the
    // memo at the page's content width.
    Band& band = form.addBand(BandKind::Detail, 3);
    // The unique_ptr from InterpretationDocument is released into a shared_ptr, so the band shares
    // ownership of the document.
    band.richText = std::shared_ptr<QTextDocument>(
        InterpretationDocument(memo, ReportPageSettings(settings).fontFamily,
                               form.page.contentWidthMm())
            .release());
    if (shiftParagraphs.isEmpty())
        return;
    constexpr double kLineMm = 4.5;
    // One 4.5 mm line per shift paragraph plus 2 mm: three lines give a 15.5 mm band. The band is
    // left out when there are none.
    form.addBand(BandKind::Detail, 2 + kLineMm * double(shiftParagraphs.size()),
                 [shiftParagraphs](ReportCanvas& c) {
                     double y = 1;
                     for (const QString& line : shiftParagraphs) {
                         c.text(QRectF(0, y, c.width(), kLineMm), line, c.font(9, true));
                         y += kLineMm;
                     }
                 });
}

void buildBottom(ReportForm& form, const TestRow& test, const Settings& settings) {
    // The signature is loaded once while building and captured by value; a null image draws only
    // the label.
    const QImage signature = SignatureImage(settings.DataFolder, test.text(testfield::TESTER));
    form.addBand(BandKind::Summary, 22, [&test, signature](ReportCanvas& c) {
        const QFont plain = c.font(10);
        c.text(QRectF(0, 3, 22, 5), QStringLiteral("Tested by:"), plain);
        c.text(QRectF(22, 3, 70, 5), test.text(testfield::TESTER).trimmed(), plain);
        c.text(QRectF(95, 3, 24, 5), QStringLiteral("Approval #:"), plain);
        c.text(QRectF(119, 3, 70, 5), test.text(testfield::APPRO_NO).trimmed(), plain);
        c.text(QRectF(0, 12, 22, 5), QStringLiteral("Signed"), plain);
        if (!signature.isNull())
            c.image(QRectF(22, 10, 51, 10), signature);
    });
}

// The print line closes every page of the set, whichever piece the page ends in.
void addFooter(ReportForm& form, const Settings& settings, const QDate& printDate) {
    // Added to every piece, so whichever piece a page ends in still closes it with the print date,
    // page number and credit line.
    form.addBand(BandKind::PageFooter, 7, [&settings, printDate](ReportCanvas& c) {
        c.line(0, 1, c.width(), 1, 0.3);
        const QFont small = c.font(8);
        c.text(QRectF(0, 2, 60, 4.5),
               QStringLiteral("Printed:  ") + ReportDateText(settings, printDate), small);
        c.text(QRectF(c.width() / 2 - 20, 2, 40, 4.5),
               QStringLiteral("Page: ") + QString::number(c.pageNumber()), small, Qt::AlignCenter);
        c.text(QRectF(c.width() - 100, 2, 100, 4.5), ReportCreditLine(settings), small,
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic);
    });
}

// The current test's key: its client, date and place among that client's tests of the date.
TestKey testKeyOfCurrent(ReportTestTable& tests) {
    // Reads the current row's record number, ID and date before the walk below moves the cursor.
    const quint32 here = tests.recNo();
    const QString id = tests.current().text(testfield::ID).trimmed();
    const QDate date = tests.current().date(testfield::DATETEST);
    TestKey key{id, date, 0};
    const auto restore = tests.remember();
    // Deleted rows are shown during the walk so the sequence counts them too; remember() puts the
    // flag, the scope and the row back.
    tests.setShowDeleted(true); // deleted rows count, as the shift tables count them
    tests.limitToClient(id);
    // Counts same-date rows up to and including the current one, in the client's scope: the third
    // test on that date gets sequence 3.
    for (tests.first(); !tests.eof(); tests.next()) {
        if (tests.current().date(testfield::DATETEST) == date)
            ++key.sequence;
        if (tests.recNo() == here)
            break;
    }
    restore();
    // Clamped to 1 when the walk found no matching row before ending.
    key.sequence = std::max(key.sequence, 1);
    return key;
}

// Lays the set out without output and counts its pages.
int countPages(ReportDocument& document) {
    // Lays the set out into a buffer that is thrown away; only the page count RenderReport returns
    // is used.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(600);
    return RenderReport(document, writer);
}

// A set that runs a little over one page is fitted on it by drawing the chart smaller, down to
// a size that still reads well; a longer set keeps its full chart and runs on over the pages.
// The trial keeps a few millimetres in hand, as printers lay text out slightly differently.
void fitOnOnePage(ReportDocument& document, ReportForm* chartForm, ChartFit& fit,
                  const QSize& piece) {
    // At most ten trials, from scale 1.0 down to 0.55 in steps of 0.05; the epsilon keeps rounding
    // from skipping the 0.55 step.
    constexpr double kSmallestScale = 0.55;
    constexpr double kSlackMm = 4;
    if (!chartForm || chartForm->bands().empty())
        return;
    // The chart form's first band is its chart band; the footer is added after it.
    Band& band = chartForm->bands().front();
    for (double scale = 1.0; scale >= kSmallestScale - 1e-9; scale -= 0.05) {
        fit.scale = scale;
        // Each trial lays out with 4 mm of slack, then the band goes back to its exact height, so
        // the printed chart does not carry the slack.
        band.heightMm = chartBandHeight(piece, fit) + kSlackMm;
        const bool fits = countPages(document) <= 1;
        band.heightMm = chartBandHeight(piece, fit);
        if (fits)
            return;
    }
    // When no scale fits one page, the chart goes back to full size and the set runs over several
    // pages.
    fit.scale = 1;
    band.heightMm = chartBandHeight(piece, fit);
}

} // namespace

AudiogramChartSettings ChartSettingsFrom(const Settings& s) {
    AudiogramChartSettings chart;
    // A setting only replaces the chart's default symbol when it is not blank, and it is stored
    // trimmed.
    auto take = [](QString& field, const QString& value) {
        if (!value.trimmed().isEmpty())
            field = value.trimmed();
    };
    take(chart.airLeft, s.MemAL);
    take(chart.airLeftMasked, s.MemALM);
    take(chart.airRight, s.MemAR);
    take(chart.airRightMasked, s.MemARM);
    take(chart.boneLeft, s.MemBL);
    take(chart.boneLeftMasked, s.MemBLM);
    take(chart.boneRight, s.MemBR);
    take(chart.boneRightMasked, s.MemBRM);
    take(chart.freeField, s.MemFF);
    take(chart.binaural, s.MemBino);
    for (int i = 0; i < kChartFrequencies; ++i)
        chart.normals[i] = s.Normals[i];
    chart.printNormal = s.PrintNormal;
    // Falls back to the chart's own default colour when the colour text cannot be read.
    chart.normalColor = ColorFromColorText(s.ColorNormals, chart.normalColor);
    chart.dbMax = s.DbMax;
    return chart;
}

QStringList AudiogramPieceNames(const TestRow& test, const Settings& settings,
                                const AudiogramReportOptions& options) {
    // The blank and top pieces always come first, and the chart, loss, interpretation and bottom
    // pieces always come last, so a set has six to eight pieces.
    QStringList names = {kBlank, kTop};
    if (settings.ClientQuestions)
        names << kClientQuestions;
    if (settings.TestQuestions)
        names << kTestQuestions;
    names << (usesDoubleChart(test, options) ? kDoubleChart : kSingleChart);
    names << kLoss << kInterpretation << kBottom;
    return names;
}

void BuildAudiogramReport(ReportDocument& document, const TestRow& client, const TestRow& test,
                          const ThresholdSet& thresholds, const Settings& settings,
                          const AudiogramReportOptions& options) {
    const QDate printDate = options.printDate.isValid() ? options.printDate : today();
    // Shared between the chart band's lambda and fitOnOnePage, so a scale chosen after building
    // still reaches the drawing.
    auto fit = std::make_shared<ChartFit>();
    ReportForm* chartForm = nullptr;
    QSize chartPiece;
    for (const QString& name : AudiogramPieceNames(test, settings, options)) {
        ReportForm& form = document.add(name);
        applyReportPage(form, settings);
        if (name == kBlank) {
            // Opens the document; the pieces after it go on down its first page.
        } else if (name == kTop) {
            buildTop(form, client, test, settings);
        } else if (name == kClientQuestions) {
            // The client questions close with a rule only when no test questions follow; the test
            // questions always close with one.
            buildQuestions(form, ClientQuestionItems(client, settings), !settings.TestQuestions);
        } else if (name == kTestQuestions) {
            buildQuestions(form, TestQuestionItems(test, settings), true);
        } else if (name == kSingleChart || name == kDoubleChart) {
            buildChart(form, test, thresholds, settings, name == kDoubleChart, fit);
            chartForm = &form;
            chartPiece =
                name == kDoubleChart ? DoubleAudiogramPieceSize() : SingleAudiogramPieceSize();
        } else if (name == kLoss) {
            buildLoss(form, test, thresholds, settings, options.fitted1500);
        } else if (name == kInterpretation) {
            buildInterpretation(form, test.text(testfield::MEMO), settings,
                                options.shiftParagraphs);
        } else if (name == kBottom) {
            buildBottom(form, test, settings);
        }
        addFooter(form, settings, printDate);
    }
    // Runs last because the page count depends on every piece.
    fitOnOnePage(document, chartForm, *fit, chartPiece);
}

ReportOutcome PrintAudiogramReport(const TestRow& client, ReportTestTable& tests,
                                   bool fromClientPage, const Settings& settings,
                                   const AudiogramReportOptions& options,
                                   ReportDestination& destination) {
    // The two ScopeExits run in reverse order on every exit, returns and exceptions included:
    // controls are re-enabled first, then the table goes back to its remembered row.
    const ScopeExit restore(tests.remember());
    tests.disableControls();
    const ScopeExit unfreeze([&tests] { tests.enableControls(); });
    try {
        // From the client page the table moves to the last row of its scope.
        if (fromClientPage)
            tests.last();
        if (tests.eof())
            return ReportOutcome::failed(QStringLiteral("No test to print"));
        // A set of its own: printing never disturbs the window that asked.
        ThresholdSet set;
        // The thresholds are decoded into a local set, so the window's own set is never touched.
        DecodeTest(tests.current(), set);
        // The row is snapshotted before testKeyOfCurrent moves the cursor; the snapshot and the
        // set are still alive while deliver() renders the document.
        MemoryTestRow test = SnapshotRow(tests);
        AudiogramReportOptions withShifts = options;
        QString shiftProblem;
        // Shift lines are looked up only when the caller passed none.
        if (withShifts.shiftParagraphs.isEmpty()) {
            ShiftParagraphs found =
                ShiftParagraphsFor(settings.DataFolder, testKeyOfCurrent(tests));
            withShifts.shiftParagraphs = found.lines;
            // A lookup problem is printed under the shift lines and, after a successful delivery,
            // also returned as the outcome's warning.
            if (!found.problem.isEmpty())
                withShifts.shiftParagraphs << found.problem;
            shiftProblem = found.problem;
        }
        ReportDocument document;
        BuildAudiogramReport(document, client, test, set, settings, withShifts);
        ReportOutcome outcome = destination.deliver(document);
        if (outcome.ok())
            outcome.warning = shiftProblem;
        return outcome;
    } catch (const std::exception& e) {
        return ReportOutcome::failed(QString::fromStdString(e.what()));
    }
}

} // namespace zentora
