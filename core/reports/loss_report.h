#pragma once

#include "core/audiometry/threshold_set.h"
#include "core/reports/report_common.h"
#include "core/reports/report_tables.h"

#include <QDate>

class QPainter;

namespace zentora {

struct LossDetail;
struct Settings;

struct LossReportOptions {
    Conduction conduction = Conduction::Air;
    QDate printDate; // null: today
};

// One ear's chart of the loss report, 242 by 240 chart pixels from the painter's origin: the
// grid, the bone series (when given) and the air series of the calculation with its line.
void DrawLossEarChart(QPainter& painter, Ear ear, const LossDetail& detail, bool withBone,
                      const Settings& settings);

// Builds the report over the figures of the last calculation (lastLossDetail()).
void BuildLossReport(ReportDocument& document, const TestRow& client, const TestRow& test,
                     const LossDetail& detail, const Settings& settings,
                     const LossReportOptions& options);

// The "% Loss" button: the current test (from the client page the client's most recent one),
// its loss computed for the conduction without writing it back, laid out and delivered; the
// test table is back on its row afterwards, also after an error.
ReportOutcome PrintLossReport(const TestRow& client, ReportTestTable& tests, bool fromClientPage,
                              const Settings& settings, const LossReportOptions& options,
                              ReportDestination& destination);

} // namespace zentora
