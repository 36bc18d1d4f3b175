/*
 * Builds a printed card of one client's hearing tests. It draws a header with the client and
 * practice details, an optional questionnaire, one row of decoded air slots per test, a change
 * line from the first to the last test, a test count and a footer. BuildReportCard only registers
 * bands and callbacks on a ReportForm, and the work runs later when the document renders, so
 * settings, client and tests are held by reference and must outlive rendering. A shared CardState
 * carries values from the form's beforePrint through the rows to the footers. PrintReportCard
 * wraps the build so the test table's state is restored on every exit.
 */
#include "core/reports/report_card.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/audiometry/test_encoding.h"

#include <QPainter>
#include <QRegularExpression>

#include <memory>

namespace zentora {

namespace {

// Captions for one ear; the header reuses them for both ears through i % 12, and the last one
// heads the 3fahl column.
const char16_t* const kColumnHeads[12] = {u"125", u".25", u".5k", u".75k", u"1k", u"1.5k",
                                          u"2k",  u"3k",  u"4k",  u"6k",   u"8k", u"3fahl"};
// Width of the date column at the left; the 24 data columns share whatever canvas width remains.
constexpr double kDateWidth = 19;

// What the card keeps while it runs.
struct CardState {
    // Baseline for the change line, taken from the first test in the form's beforePrint.
    std::array<QString, kSlotCount> firstSlots;
    // Overwritten by every printed row, so after the last row it holds the last test's slots.
    std::array<QString, kSlotCount> lastSlots;
    // Each row's 3fahl text in print order, so the footer can pick entry 0 and entry count - 1.
    QStringList fahlLeft;
    QStringList fahlRight;
    // Rows printed so far; the change footer and the summary print only when it is above zero.
    int count = 0;
    // The row being printed.
    QString date;
    std::array<QString, kSlotCount> rowSlots;
    QString rowFahlLeft;
    QString rowFahlRight;
    ThresholdSet decoded; // the card's own: printing never disturbs the window that asked
};

double columnWidth(const ReportCanvas& c) {
    // Example: a canvas 259 wide gives (259 - 19) / 24 = 10 per column.
    return (c.width() - kDateWidth) / 24;
}

// The x of column i (0..23: the eleven left slots, 3fahl left, eleven right, 3fahl right).
double columnX(const ReportCanvas& c, int i) {
    // With 10-wide columns, column 12 (the first right-ear slot) starts at 19 + 12 * 10 = 139.
    return kDateWidth + i * columnWidth(c);
}

void drawRowCells(ReportCanvas& c, const std::array<QString, 24>& cells, const QFont& font) {
    for (int i = 0; i < 24; ++i)
        c.text(QRectF(columnX(c, i), 0, columnWidth(c), 5), cells[i], font, Qt::AlignCenter);
}

std::optional<int> wholeNumber(const QString& text) {
    // Only an optional sign followed by digits matches after trimming: " 12 " gives 12, while
    // "12.5" and "" give no value.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d+$)"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

} // namespace

QString SlotChangeText(const QString& first, const QString& last) {
    if (first == kNoResult || last == kNoResult || first.trimmed().isEmpty() ||
        last.trimmed().isEmpty())
        return QStringLiteral("--");
    // Last minus first, so a rise in threshold is a positive loss: "20" then "35" gives "15", and
    // "20" then "10" gives " 0".
    const int change = ThresholdInt(last) - ThresholdInt(first);
    return change >= 0 ? QString::number(change) : QStringLiteral(" 0");
}

QString FahlChangeText(const QString& first, const QString& last) {
    const auto a = wholeNumber(first);
    const auto b = wholeNumber(last);
    if (!a || !b)
        return QStringLiteral("--");
    const int change = *b - *a;
    // A change of 0 and a fall both print "0": "25" then "20" gives "0", and "20" then "25" gives
    // "5".
    return change >= 1 ? QString::number(change) : QStringLiteral("0");
}

void BuildReportCard(ReportDocument& document, const TestRow& client, ReportTestTable& tests,
                     const Settings& settings, const QDate& date) {
    // A default-constructed date is invalid, so callers that pass none get today's date.
    const QDate printDate = date.isValid() ? date : today();
    // Shared so the band lambdas, each capturing the pointer by value, all see one state after
    // BuildReportCard has returned.
    auto state = std::make_shared<CardState>();
    ReportForm& form = document.add(QStringLiteral("TFrmPrintRepCard"));
    // Limits the table to this client and rewinds it. The state is reset, so rendering the
    // document again starts clean, and the first test is decoded as the baseline.
    form.beforePrint = [&settings, &client, &tests, state](ReportForm& f) {
        f.page = ReportPageSettings(settings);
        tests.limitToClient(client.text(clientfield::ID));
        tests.first();
        *state = CardState();
        if (!tests.eof()) {
            DecodeTest(tests.current(), state->decoded);
            state->firstSlots = state->decoded.air;
        }
    };

    form.addBand(BandKind::PageHeader, 48, [&settings, &client](ReportCanvas& c) {
        c.text(QRectF(0, 0, 90, 6), QStringLiteral("Hearing Test Report Card"), c.font(12, true));
        DrawPracticeHeading(c, settings, 0);
        const QFont plain = c.font(10);
        const auto address = ClientAddressLines(client);
        c.text(QRectF(0, 9, 90, 5), ClientNameLine(client), c.font(10, true));
        for (int i = 0; i < 3; ++i)
            c.text(QRectF(0, 14.5 + i * 5.5, 90, 5), address[i], plain);
        const double x = 100;
        c.text(QRectF(x, 25, 22, 5), QStringLiteral("Phone:"), plain);
        // Home and work phones joined by a space; the outer trim drops that space when either is
        // blank.
        c.text(QRectF(x + 22, 25, 68, 5),
               (client.text(clientfield::TELH).trimmed() + u' ' +
                client.text(clientfield::TELW).trimmed())
                   .trimmed(),
               plain);
        c.text(QRectF(x, 30.5, 22, 5), QStringLiteral("DOB:"), plain);
        c.text(QRectF(x + 22, 30.5, 68, 5), FieldDateText(settings, client, clientfield::DOB),
               plain);
        c.text(QRectF(x, 36, 22, 5), QStringLiteral("ID:"), plain);
        c.text(QRectF(x + 22, 36, 68, 5), client.text(clientfield::ID).trimmed(), plain);
        c.text(QRectF(x, 41.5, 60, 5), QStringLiteral("Medical Record No: "), plain);
        c.line(0, 47.5, c.width(), 47.5, 0.3);
    });

    {
        auto items = ClientQuestionItems(client, settings);
        // Rows are items divided by two, rounded up: 7 items give 4 rows, the same count
        // DrawQuestions lays out, so the band height fits.
        const int rows = int((items.size() + 1) / 2);
        Band& questions = form.addBand(BandKind::Title, QuestionsBandHeight(rows),
                                       [items](ReportCanvas& c) { DrawQuestions(c, items, true); });
        // The questionnaire band prints only when the QonRepcard setting is on.
        questions.beforePrint = [&settings] { return settings.QonRepcard; };
    }

    Band& heads = form.addBand(BandKind::GroupHeader, 12, [](ReportCanvas& c) {
        const QFont bold = c.font(8, true);
        const QFont small = c.font(7);
        c.text(QRectF(0, 5, kDateWidth, 5), QStringLiteral("Date"), bold);
        c.text(QRectF(columnX(c, 0), 0, columnWidth(c) * 12, 5), QStringLiteral("Left ear"), bold,
               Qt::AlignCenter);
        c.text(QRectF(columnX(c, 12), 0, columnWidth(c) * 12, 5), QStringLiteral("Right ear"), bold,
               Qt::AlignCenter);
        for (int i = 0; i < 24; ++i)
            c.text(QRectF(columnX(c, i), 5.5, columnWidth(c), 5),
                   QString::fromUtf16(kColumnHeads[i % 12]), small, Qt::AlignCenter);
        c.line(0, 11.2, c.width(), 11.2, 0.2);
    });
    // The column heads repeat on every page and are left out when the client has no tests.
    heads.reprintOnNewPage = true;
    heads.beforePrint = [&tests] { return !tests.isEmpty(); };

    // Index 0 rewinds the table and any other index advances it; returning false at the end stops
    // the rows.
    form.subDetailRecord = [&tests](int index) {
        if (index == 0)
            tests.first();
        else
            tests.next();
        return !tests.eof();
    };
    Band& row = form.addBand(BandKind::SubDetail, 5, [state](ReportCanvas& c) {
        const QFont font = c.font(8);
        c.text(QRectF(0, 0, kDateWidth, 5), state->date, font);
        std::array<QString, 24> cells;
        // Left-ear slots fill cells 0 onward and right-ear slots, stored after them, fill cells 12
        // onward; cells 11 and 23 take the 3fahl values.
        for (int i = 0; i < kEarFrequencyCount; ++i) {
            cells[i] = state->rowSlots[i].trimmed();
            cells[12 + i] = state->rowSlots[kEarFrequencyCount + i].trimmed();
        }
        cells[11] = state->rowFahlLeft.trimmed();
        cells[23] = state->rowFahlRight.trimmed();
        drawRowCells(c, cells, font);
    });
    // Decodes the current test for this row and records it as the latest, which feeds the change
    // line and the count.
    row.beforePrint = [&tests, &settings, state] {
        DecodeTest(tests.current(), state->decoded);
        state->date = FieldDateText(settings, tests.current(), testfield::DATETEST);
        state->rowSlots = state->decoded.air;
        state->lastSlots = state->decoded.air;
        state->rowFahlLeft = tests.current().text(testfield::FAHLL);
        state->rowFahlRight = tests.current().text(testfield::FAHLR);
        state->fahlLeft << state->rowFahlLeft;
        state->fahlRight << state->rowFahlRight;
        ++state->count;
        return true;
    };

    Band& change = form.addBand(BandKind::GroupFooter, 7, [state](ReportCanvas& c) {
        const QFont bold = c.font(8, true);
        c.line(0, 0.5, c.width(), 0.5, 0.2);
        c.text(QRectF(0, 1.5, kDateWidth + 2, 5), QStringLiteral("Loss 1st/last"), bold);
        std::array<QString, 24> cells;
        for (int i = 0; i < kEarFrequencyCount; ++i) {
            cells[i] = SlotChangeText(state->firstSlots[i], state->lastSlots[i]);
            const int r = kEarFrequencyCount + i;
            cells[12 + i] = SlotChangeText(state->firstSlots[r], state->lastSlots[r]);
        }
        // value() returns an empty string for an index out of range, which FahlChangeText turns
        // into "--".
        cells[11] =
            FahlChangeText(state->fahlLeft.value(0), state->fahlLeft.value(state->count - 1));
        cells[23] =
            FahlChangeText(state->fahlRight.value(0), state->fahlRight.value(state->count - 1));
        c.painter().save();
        // The change cells are drawn 1.5 lower than the band top, below the rule and level with
        // the caption; save and restore wrap the shift.
        c.setOrigin(c.origin().x(), c.origin().y() + 1.5);
        drawRowCells(c, cells, bold);
        c.painter().restore();
    });
    change.startsNewPage = true;
    change.beforePrint = [state] { return state->count > 0; };

    Band& total = form.addBand(BandKind::Summary, 8, [state](ReportCanvas& c) {
        c.text(QRectF(0, 2, 32, 5), QStringLiteral("Number of tests:"), c.font(10));
        c.text(QRectF(32, 2, 20, 5), QString::number(state->count), c.font(10, true));
    });
    total.beforePrint = [state] { return state->count > 0; };

    // The footer holds comment rules, a recall box and date blank, the print date, a centred page
    // number and the credit line on the right. TextShowMnemonic makes a "&&" in the text print as
    // one "&".
    form.addBand(BandKind::PageFooter, 22, [&settings, printDate](ReportCanvas& c) {
        const QFont plain = c.font(9);
        const QFont small = c.font(8);
        c.text(QRectF(0, 0, 22, 5), QStringLiteral("Comments: "), plain);
        c.line(22, 4.5, c.width(), 4.5, 0.15);
        c.line(0, 9.5, c.width(), 9.5, 0.15);
        c.text(QRectF(0, 11, 14, 5), QStringLiteral("Recall:"), plain);
        c.frame(QRectF(15, 11.8, 3.4, 3.4), 0.2);
        c.text(QRectF(30, 11, 22, 5), QStringLiteral("Recall date:"), plain);
        c.text(QRectF(52, 11, 50, 5), QStringLiteral("____/____/________"), plain);
        c.text(QRectF(0, 17, 60, 4.5),
               QStringLiteral("Printed:  ") + ReportDateText(settings, printDate), small);
        c.text(QRectF(c.width() / 2 - 20, 17, 40, 4.5),
               QStringLiteral("Page  ") + QString::number(c.pageNumber()), small, Qt::AlignCenter);
        c.text(QRectF(c.width() - 100, 17, 100, 4.5), ReportCreditLine(settings), small,
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic);
    });
}

ReportOutcome PrintReportCard(const TestRow& client, ReportTestTable& tests,
                              const Settings& settings, ReportDestination& destination,
                              const QDate& printDate) {
    // Locals are destroyed in reverse order, so controls are re-enabled first and the table's
    // remembered state is restored last, on return and on exception alike.
    const ScopeExit restore(tests.remember());
    tests.setShowDeleted(false);
    tests.disableControls();
    const ScopeExit unfreeze([&tests] { tests.enableControls(); });
    // Any std::exception from building or delivering becomes a failed outcome carrying its
    // message, rather than escaping to the caller.
    try {
        ReportDocument document;
        BuildReportCard(document, client, tests, settings, printDate);
        return destination.deliver(document);
    } catch (const std::exception& e) {
        return ReportOutcome::failed(QString::fromStdString(e.what()));
    }
}

} // namespace zentora
