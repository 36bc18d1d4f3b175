#pragma once

#include "core/reports/report_common.h"
#include "core/reports/report_tables.h"

#include <QDate>
#include <QStringList>

namespace zentora {

struct Settings;
struct ThresholdSet;
struct AudiogramChartSettings;

// What the print panel passes for one audiogram set.
struct AudiogramReportOptions {
    bool doubleChart = false;
    // The audiometer's "Fitted with 1500 Hz" switch: shows the 1.5k column of the loss piece.
    bool fitted1500 = true;
    QDate printDate; // null: today
    // Lines on the test's threshold shifts, printed under the interpretation.
    QStringList shiftParagraphs;
};

// The chart settings of the report from the settings record (Graph symbols, normals, colours).
AudiogramChartSettings ChartSettingsFrom(const Settings& settings);

// Builds the pieces of the set for one test, in order, into document. The pieces read the
// rows and the threshold set while the document renders, so they must outlive it.
void BuildAudiogramReport(ReportDocument& document, const TestRow& client, const TestRow& test,
                          const ThresholdSet& thresholds, const Settings& settings,
                          const AudiogramReportOptions& options);
// The names of the pieces the set holds for these settings and this test, in print order.
QStringList AudiogramPieceNames(const TestRow& test, const Settings& settings,
                                const AudiogramReportOptions& options);

// The Audiogram button: from the client page the client's most recent test, otherwise the
// current one, decoded into a threshold set of its own; the set goes to the destination and
// the test table is back on its row afterwards, also after an error.
ReportOutcome PrintAudiogramReport(const TestRow& client, ReportTestTable& tests,
                                   bool fromClientPage, const Settings& settings,
                                   const AudiogramReportOptions& options,
                                   ReportDestination& destination);

} // namespace zentora
