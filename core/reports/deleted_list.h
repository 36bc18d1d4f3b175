#pragma once

#include "core/reports/report_engine.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

class TDM;
struct Settings;

// One printed line of the deleted-record list: what the row is ("Client", "Test", ...) and the
// texts that name it.
struct DeletedRecordLine {
    QString kind;
    QStringList texts;
    bool operator==(const DeletedRecordLine&) const = default;
};

// Every row carrying the deleted mark, table by table in the list's order (clients, tests,
// paragraphs, groups, testers, audiometers, recall reasons, sites), each table in record order.
// A test names its client by given name and surname, found by ID; empty when no such client.
// The tables are left where they stood.
std::vector<DeletedRecordLine> CollectDeletedRecords(TDM& dm, const Settings& settings);

// "List of Deleted Records": the title with the print date, the page header, a line per
// deleted row, and the footer with the page number and the credit text. With the List margins,
// the list font and the tray of the settings.
void BuildDeletedRecordReport(ReportDocument& document, std::vector<DeletedRecordLine> lines,
                              const Settings& settings, const QDate& printDate);

} // namespace zentora
