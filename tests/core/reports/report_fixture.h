#pragma once

#include "core/app/settings.h"
#include "core/audiometry/test_row.h"
#include "core/audiometry/threshold_set.h"

#include <QDate>
#include <QString>

#include <vector>

namespace reporttest {

// A practice with a heading, free questions and day-month-year dates.
zentora::Settings sampleSettings(const QString& dataFolder);
// Ann Lee, stored with the blank padding of the table.
zentora::MemoryTestRow sampleClient();
// A test of Ann Lee's with the given air slots (left 11, right 11) and figures.
zentora::MemoryTestRow sampleTest(const QDate& date, const QString& airSlots,
                                  const QString& fahlLeft = QStringLiteral(" 25"),
                                  const QString& fahlRight = QStringLiteral(" 30"));
// 22 slot texts joined: left ear then right ear.
QString slotTexts(std::initializer_list<const char*> left,
                  std::initializer_list<const char*> right);

// Writes Z_CLIENT.DBF and Z_TEST.DBF of the data folder with these rows (tests with a
// deleted mark when `deleted` holds their position).
void writeDataFolder(const QString& folder, const std::vector<zentora::MemoryTestRow>& clients,
                     const std::vector<zentora::MemoryTestRow>& tests,
                     const std::vector<int>& deleted = {});

} // namespace reporttest
