#pragma once

#include "core/audiometry/threshold_set.h"
#include "core/reports/report_common.h"
#include "core/reports/report_tables.h"

#include <QDate>

#include <array>

namespace zentora {

struct Settings;

// The change line of the card from the first and the last test printed.
// Slots: "--" when either is "---", the worsening in dB, or " 0" for an improvement.
QString SlotChangeText(const QString& first, const QString& last);
// 3fahl: the rise of the average when it is 1 or more, else "0"; "--" when either text is
// empty or not a whole number, as no change can be told then.
QString FahlChangeText(const QString& first, const QString& last);

// Builds the card over the client's tests; the table is walked while the document renders.
void BuildReportCard(ReportDocument& document, const TestRow& client, ReportTestTable& tests,
                     const Settings& settings, const QDate& printDate = QDate());

// The "Report card" button: every test of the client, oldest first, deleted tests left out;
// the test table is back on its row, scope and deleted switch afterwards, also after an error.
ReportOutcome PrintReportCard(const TestRow& client, ReportTestTable& tests,
                              const Settings& settings, ReportDestination& destination,
                              const QDate& printDate = QDate());

} // namespace zentora
