/*
 * Exercises the data module TDM over a fresh data folder from DataFolderFixture. The tests cover
 * opening and closing every table, with its logging and commit mode, and reporting missing files.
 * They also cover deleting and undeleting with prompts and record locks, soft searching,
 * calculated fields, statistics and per-workstation control records. Each test gets its own TDM
 * bound to the fixture's settings and ScriptedPrompter. Answers queued on the prompter drive the
 * module's questions, and the prompter's recorded texts and beeps are what the tests compare.
 * Tests that need rows add them through a separate cursor while the module is closed, then open
 * the module.
 */
#include "core/app/session_log.h"
#include "core/data/data_module.h"

#include "tests/core/data/data_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

class DataModule : public ::testing::Test, public DataFolderFixture {
protected:
    // Opens all tables through mOpenDbf. On failure, the assertion message joins every prompt text
    // the module showed with '|', so the reason appears in the test output.
    void open() { ASSERT_TRUE(dm.mOpenDbf()) << prompter.texts().join(u'|').toStdString(); }
    // Base classes are built before members, so the fixture has already filled settings and
    // created the empty tables when this module is constructed.
    TDM dm{settings, prompter};
};

// Returns each non-empty line of the log with everything before the first " : " dropped; section 1
// onward is the text after that separator. A file that cannot be opened yields an empty list.
QStringList readLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    for (const auto& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
        lines << line.section(QStringLiteral(" : "), 1);
    return lines;
}

} // namespace

TEST_F(DataModule, OpensEveryTableAndLogs) {
    settings.SessionLog = true;
    // The log is opened before mOpenDbf and closed before it is read, so every opening message is
    // in the file when readLog runs.
    ASSERT_TRUE(appSessionLog().open(settings.SessionLogPath, true));
    open();
    appSessionLog().close();
    // One pair of lines per table, table then indexes, in the order mOpenDbf opens them.
    const QStringList expected = {QStringLiteral("Opening System Table"),
                                  QStringLiteral("Opening System Indexes"),
                                  QStringLiteral("Opening Client Table"),
                                  QStringLiteral("Opening Client Indexes"),
                                  QStringLiteral("Opening Client FInd Table"),
                                  QStringLiteral("Opening Client FInd Indexes"),
                                  QStringLiteral("Opening Test Table"),
                                  QStringLiteral("Opening Test Indexes"),
                                  QStringLiteral("Opening Client Group Table"),
                                  QStringLiteral("Opening Client Group Indexes"),
                                  QStringLiteral("Opening Comment Table"),
                                  QStringLiteral("Opening Comment Indexes"),
                                  QStringLiteral("Opening Tester Table"),
                                  QStringLiteral("Opening Tester Indexes"),
                                  QStringLiteral("Opening Audiometer Table"),
                                  QStringLiteral("Opening Audiometer Indexes"),
                                  QStringLiteral("Opening Groups Table"),
                                  QStringLiteral("Opening Groups Indexes"),
                                  QStringLiteral("Opening Locations Table"),
                                  QStringLiteral("Opening Locations Indexes"),
                                  QStringLiteral("Opening Recall reasons Table"),
                                  QStringLiteral("Opening Recall reasons Indexes")};
    EXPECT_EQ(readLog(settings.SessionLogPath), expected);
    // After opening, the client table browses by its NAME tag, tests by ID and the site table by
    // tag position 1. A new folder's system table holds two records.
    EXPECT_EQ(dm.TableClient.activeTag(), QStringLiteral("NAME"));
    EXPECT_EQ(dm.TableTest.activeTag(), QStringLiteral("ID"));
    EXPECT_EQ(dm.TableSite.activeTagPosition(), 1);
    EXPECT_TRUE(dm.TableControl.isOpen());
    // Full commit is the default here; the next test shows NetworkNT switching it off.
    EXPECT_TRUE(dm.TableClient.fullCommit());
    EXPECT_EQ(dm.TableSystem.recordCount(), 2u);
    // Closing must shut every table in allTables; the object name in the failure message says
    // which one stayed open.
    dm.mCloseDbf();
    for (auto* t : dm.allTables())
        EXPECT_FALSE(t->isOpen()) << t->objectName().toStdString();
}

// With NetworkNT set, every table that opened must run without full commit. Tables that did not
// open are skipped rather than failed.
TEST_F(DataModule, NetworkSettingChoosesNormalCommit) {
    settings.NetworkNT = true;
    open();
    for (auto* t : dm.allTables()) {
        if (t->isOpen()) {
            EXPECT_FALSE(t->fullCommit()) << t->objectName().toStdString();
        }
    }
}

// Every file in the folder is renamed to lower case, yet the tables and their index tags must
// still be found: the client table still reports 8 tags.
TEST_F(DataModule, FileNamesMatchWithoutCase) {
    QDir d(folder());
    for (const auto& name : d.entryList(QDir::Files))
        ASSERT_TRUE(d.rename(name, name.toLower()));
    open();
    EXPECT_EQ(dm.TableClient.tagCount(), 8);
}

TEST_F(DataModule, MissingTableEndsTheStart) {
    // The name is given in upper case while the message below shows Z_Commnt.dbf, so
    // ResolveDataFile has to locate the file whatever its case for the removal to succeed.
    ASSERT_TRUE(QFile::remove(ResolveDataFile(folder(), QStringLiteral("Z_COMMNT.DBF"))));
    // A missing table makes mOpenDbf fail and request the end of the program, but only after the
    // remaining tables were tried. The recall table, last in the opening order, is still open.
    EXPECT_FALSE(dm.mOpenDbf());
    EXPECT_TRUE(dm.endRequested());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown[0].text.startsWith(
        QStringLiteral("Could not open ") + QDir::toNativeSeparators(folder()) + QDir::separator() +
        QStringLiteral("Z_Commnt.dbf\n"))); // the file's own name, not the table's caption
    // The other tables still opened.
    EXPECT_TRUE(dm.TableRecall.isOpen());
}

// A missing control table is not fatal: mOpenDbf still succeeds, and exactly one prompt warns that
// some reports may not work.
TEST_F(DataModule, MissingControlTableIsOnlyReported) {
    ASSERT_TRUE(QFile::remove(ResolveDataFile(folder(), QStringLiteral("Z_CTRL.DBF"))));
    EXPECT_TRUE(dm.mOpenDbf());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.endsWith(
        QStringLiteral("CTRL.DBF \nsome reports may not work properly")));
}

// DoDelete toggles the deleted flag. For a live record it asks "Delete this Client?", for a
// deleted one "Un-Delete this Client?". It acts only on Yes and beeps once per question, 3 in all
// here. The cursor stays on the same record throughout.
TEST_F(DataModule, DeleteAsksAndToggles) {
    open();
    // On an empty table it only reports that there is nothing to delete.
    dm.DoDelete(dm.TableClient, QStringLiteral("Client"));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("No Client to delete !")});
    // The module is closed while the fixture's own cursor appends the clients, and reopened
    // afterwards to see them.
    dm.mCloseDbf();
    addClients({QStringLiteral("Smith"), QStringLiteral("Jones")});
    open();
    prompter.clear();
    dm.TableClient.first();
    const quint32 recno = dm.TableClient.recNo();
    // Each answer is queued before the DoDelete call that consumes it; No leaves the record as it
    // was.
    prompter.answer(PromptButton::No);
    dm.DoDelete(dm.TableClient, QStringLiteral("Client"));
    EXPECT_FALSE(dm.TableClient.isDeleted());
    prompter.answer(PromptButton::Yes);
    dm.DoDelete(dm.TableClient, QStringLiteral("Client"));
    EXPECT_TRUE(dm.TableClient.isDeleted());
    prompter.answer(PromptButton::Yes);
    dm.DoDelete(dm.TableClient, QStringLiteral("Client"));
    EXPECT_FALSE(dm.TableClient.isDeleted());
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("Delete this Client?"),
                                             QStringLiteral("Delete this Client?"),
                                             QStringLiteral("Un-Delete this Client?")}));
    EXPECT_EQ(prompter.beeps, 3);
    EXPECT_EQ(dm.TableClient.recNo(), recno);

    // Another workstation holds the record.
    DataTable other(TableId::Client, QStringLiteral("other"));
    // A second cursor over the same folder locks the record as another workstation would. DoDelete
    // must then report the lock, ask nothing and leave the flag unchanged.
    other.setFolder(folder());
    other.open();
    other.goTo(recno);
    ASSERT_TRUE(other.lockRecord());
    prompter.clear();
    dm.DoDelete(dm.TableClient, QStringLiteral("Client"));
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("This Client is now locked,\ntry again later\n\n")});
    EXPECT_FALSE(dm.TableClient.isDeleted());
}

// The search text is trimmed and matched without regard to case, so "  jon " lands on Jones. A
// miss shows "Not Found" and keeps the cursor on the record it was on, not at end of file.
TEST_F(DataModule, SearchIsSoftAndCaseBlind) {
    dm.mCloseDbf();
    addClients({QStringLiteral("Smith"), QStringLiteral("Jones"), QStringLiteral("Taylor")});
    open();
    dm.TableClient.first();
    dm.DoSearch(QStringLiteral("  jon "), dm.TableClient);
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("SURNAME")).trimmed(), QStringLiteral("Jones"));
    EXPECT_TRUE(prompter.shown.empty());
    dm.DoSearch(QStringLiteral("Zzz"), dm.TableClient);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Not Found")});
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("SURNAME")).trimmed(), QStringLiteral("Jones"));
    EXPECT_FALSE(dm.TableClient.eof());
}

// Calculated fields follow switches on the module. clienttype is ten blanks until
// ShowClientTypeName is set, then the type's name padded to ten characters. The test table's
// surname is 36 blanks unless ShowTestClientName is set, then the matching client's given name and
// surname padded to 36.
TEST_F(DataModule, CalculatedFields) {
    dm.mCloseDbf();
    addClients({QStringLiteral("Smith"), QStringLiteral("Jones")});
    {
        DataTable t(TableId::Test, QStringLiteral("setup"));
        t.setFolder(folder());
        t.open();
        // SMI00001 is the identifier addClients builds for Smith, the first client ("SMI" plus 1
        // padded to five digits); XXX99999 matches no client.
        for (const char* id : {"SMI00001", "XXX99999"}) {
            t.append();
            t.setText(QStringLiteral("ID"), QString::fromLatin1(id));
            t.post();
        }
    }
    open();
    dm.TableClient.setActiveTag(QStringLiteral("ID"));
    // Under the ID tag, JON00002 sorts before SMI00001, so first() lands on Jones.
    dm.TableClient.first(); // JON00002, type "2"
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("clienttype")), QString(10, u' '));
    dm.ShowClientTypeName = true;
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("clienttype")), QStringLiteral("Workcover "));
    dm.TableClient.next(); // SMI00001, type "1"
    EXPECT_EQ(dm.TableClient.text(QStringLiteral("clienttype")).trimmed(),
              QStringLiteral("Private"));

    dm.ShowTestClientName = true;
    dm.TableTest.setActiveTagPosition(0);
    dm.TableTest.first();
    // Looking up the test's client for the surname must not move the client table's own cursor.
    const quint32 clientRecno = dm.TableClient.recNo();
    EXPECT_EQ(dm.TableTest.text(QStringLiteral("surname")),
              QStringLiteral("Given1 Smith").leftJustified(36));
    EXPECT_EQ(dm.TableClient.recNo(), clientRecno);
    dm.TableTest.next();
    // A test whose ID matches no client gives a blank name of full width.
    EXPECT_EQ(dm.TableTest.text(QStringLiteral("surname")), QString(36, u' '));
}

// DataFileStatistics counts deleted clients too: one of the two is deleted first and the count
// stays 2. Each line is count, tab, caption, and the text ends with an extra newline.
TEST_F(DataModule, StatisticsCountEveryRecord) {
    dm.mCloseDbf();
    addClients({QStringLiteral("Smith"), QStringLiteral("Jones")});
    open();
    dm.TableClient.first();
    prompter.answer(PromptButton::Yes);
    dm.DoDelete(dm.TableClient, QStringLiteral("Client"));
    EXPECT_EQ(dm.DataFileStatistics(),
              QStringLiteral("2\tClients\n0\tTests\n0\tGroups\n0\tAudiometers\n0\tLocations\n"
                             "0\tRecall purposes\n0\tComments\n\n"));
}

// Two other workstations hold the first two control records; this one appends a third.
TEST_F(DataModule, EachWorkstationTakesItsOwnControlRecord) {
    // The helper program is built with the tests; ZENTORA_BINARY_DIR is joined to the relative
    // path at compile time.
    const QString holder =
        QStringLiteral(ZENTORA_BINARY_DIR "/tests/core/data/control_record_holder");
    std::vector<std::unique_ptr<QProcess>> others;
    QStringList taken;
    // Helpers start one at a time. The test waits for each printed record number before starting
    // the next, so the first holds record 1 and the second record 2.
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(holder, {folder()});
        ASSERT_TRUE(p->waitForStarted(10000));
        ASSERT_TRUE(p->waitForReadyRead(20000)) << p->readAllStandardError().toStdString();
        taken << QString::fromLatin1(p->readLine()).trimmed();
        others.push_back(std::move(p));
    }
    EXPECT_EQ(taken, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // With records 1 and 2 held, this workstation's OPEN appends record 3 and leaves it in edit
    // mode. CLOSE keeps it, so the table then counts three records.
    open();
    dm.InitControl(QStringLiteral("OPEN"));
    EXPECT_EQ(dm.TableControl.recNo(), 3u);
    EXPECT_TRUE(dm.TableControl.isEditing());
    dm.TableControl.setText(QStringLiteral("NAME"), QStringLiteral("LIST"));
    dm.InitControl(QStringLiteral("CLOSE"));
    EXPECT_EQ(dm.TableControl.recordCount(), 3u);
    // Closing a helper's stdin ends its read loop; it then runs CLOSE on its record and must exit
    // with 0.
    for (auto& p : others) {
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForFinished(10000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    // With everyone gone the first record is free again.
    dm.InitControl(QStringLiteral("OPEN"));
    // Record 1 is taken again rather than a fourth record appended.
    EXPECT_EQ(dm.TableControl.recNo(), 1u);
    dm.InitControl(QStringLiteral("CLOSE"));
}
