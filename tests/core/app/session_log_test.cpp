/*
 * Tests SessionLogFile under a fixed clock. Opening with logging off returns false, and later
 * writes create nothing, while logError writes one line anyway and leaves logging off. Opening
 * with logging on appends to the file, and each line ends in " : " followed by the text.
 */
#include "core/app/clock.h"
#include "core/app/session_log.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// A file that cannot be opened reads as no lines, so a missing log counts as empty.
QStringList logLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(SessionLog, WritesOnlyWhenOn) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString((dir / "Z_DESK1.LOG").string());
    FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    ScopedClock scoped(clock);

    SessionLogFile log;
    EXPECT_FALSE(log.open(path, false));
    log.write(QStringLiteral("Opening Client Table"));
    EXPECT_FALSE(QFile::exists(path));

    // LogError writes even with logging off, and logging stays off.
    log.logError(QStringLiteral("Disk full"), QStringLiteral("FrmBackup"),
                 QStringLiteral("BtnStartClick"), QStringLiteral("EInOutError"));
    log.write(QStringLiteral("not written"));
    ASSERT_EQ(logLines(path).size(), 1);
    EXPECT_TRUE(logLines(path)[0].endsWith(
        QStringLiteral(" : Disk full in FrmBackup on BtnStartClick (EInOutError)")));

    EXPECT_TRUE(log.open(path, true));
    log.write(QStringLiteral("Opening Client Table"));
    log.close();
    EXPECT_TRUE(log.open(path, true)); // appends
    log.write(QStringLiteral("Opening Client Indexes"));
    log.close();
    const auto lines = logLines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" : Opening Client Table")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" : Opening Client Indexes")));
    // The clock reads 14:07:09, and the pattern accepts the hour in either 24-hour or 12-hour
    // form.
    EXPECT_TRUE(lines[1].contains(QRegularExpression(QStringLiteral("(14|2):07:09"))));
}

// A log path inside a folder that does not exist cannot be opened, and the log stays closed.
TEST(SessionLog, UnwritableLogFails) {
    testsupport::TempDir dir;
    SessionLogFile log;
    EXPECT_FALSE(log.open(QString::fromStdString((dir / "no folder" / "Z_X.LOG").string()), true));
    EXPECT_FALSE(log.isOpen());
}
