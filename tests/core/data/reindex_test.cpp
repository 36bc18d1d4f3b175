/*
 * Tests how missing, damaged or unannounced index files are found and rebuilt, and how a pack is
 * done in the same run. TablesNeedingIndexes and DamagedIndexTrees name two-letter table codes.
 * The fixture's run helper then drives a fresh Reindexer, which reports to a recording observer.
 * After the run, tables are reopened to check the result. The recorder's events, messages, status
 * and gauge show the order and number of reported steps. A table held elsewhere must stop the run
 * before any index byte changes.
 */
#include "core/data/data_folder.h"
#include "core/data/reindex.h"

#include "tests/core/data/data_fixture.h"
#include "tests/support/foreign_lock.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// Keeps what the reindexer reports. Group and step calls go into one list in call order, so how
// they interleave can be compared. Status and gauge keep only the latest call. run stays at -1
// until the gauge is first called, which tells a run that never started apart from one that did.
class Recorder : public ReindexObserver {
public:
    void showGroup(const QString& code) override { events << QStringLiteral("group ") + code; }
    void showStep(const QString& label) override { events << QStringLiteral("step ") + label; }
    void showStatus(const QString& text) override { status = text; }
    void message(const QString& text) override { messages << text; }
    void runGauge(int done, int total) override {
        run = done;
        runTotal = total;
    }
    QStringList events, messages;
    QString status;
    int run = -1, runTotal = 0;
};

// Each test gets a fresh data folder from DataFolderFixture. scratch and recorder are shared by
// every run call in a test, so the recorder must be reset between runs whose reports are checked
// separately.
class Reindex : public ::testing::Test, public DataFolderFixture {
protected:
    QString indexPath(TableId id) const {
        return ResolveDataFile(folder(), TableSpecFor(id).indexFile);
    }
    // Builds a new Reindexer for each call. purge picks the tables that are also packed; it is
    // empty by default, so only indexes are rebuilt.
    Reindexer::Outcome run(const QSet<QString>& index, const QSet<QString>& purge = {}) {
        Reindexer reindexer(folder(), scratch, recorder);
        return reindexer.StartProcess(index, purge);
    }
    // With deleted rows shown, a row still present but only marked deleted would still be listed,
    // so an empty gap proves the row was removed.
    QStringList surnames(bool showDeleted = true) {
        DataTable t(TableId::Client, QStringLiteral("check"));
        t.setFolder(folder());
        t.open();
        t.setShowDeleted(showDeleted);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text(QStringLiteral("SURNAME")).trimmed();
        return out;
    }
    DataTable scratch{TableId::Client, QStringLiteral("xTable")};
    Recorder recorder;
};

} // namespace

// Once its index file is gone, only TE is reported. The gauge ends at 12 of 20 because it counts
// places in the whole 20-entry rebuild list, where TE's entries follow CL's eight: 8 + 4 = 12.
TEST_F(Reindex, MissingTestIndexIsFoundAndRebuilt) {
    EXPECT_TRUE(TablesNeedingIndexes(folder()).isEmpty());
    ASSERT_TRUE(QFile::remove(indexPath(TableId::Test)));
    EXPECT_EQ(TablesNeedingIndexes(folder()), QStringList{QStringLiteral("TE")});
    EXPECT_EQ(run({QStringLiteral("TE")}), Reindexer::Outcome::Completed);
    EXPECT_EQ(recorder.events,
              (QStringList{QStringLiteral("group TE"), QStringLiteral("step Index 1 of 4"),
                           QStringLiteral("group TE"), QStringLiteral("step Index 2 of 4"),
                           QStringLiteral("group TE"), QStringLiteral("step Index 3 of 4"),
                           QStringLiteral("group TE"), QStringLiteral("step Index 4 of 4")}));
    EXPECT_EQ(recorder.status, QStringLiteral("Procedure completed"));
    EXPECT_EQ(recorder.run, 12);
    EXPECT_EQ(recorder.runTotal, 20);
    EXPECT_TRUE(TablesNeedingIndexes(folder()).isEmpty());
    DataTable t(TableId::Test, QStringLiteral("check"));
    t.setFolder(folder());
    t.open();
    EXPECT_EQ(t.tagNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("DATE"),
                                         QStringLiteral("ABNORMAL"), QStringLiteral("GROUP")}));
}

// 1024 bytes of filler replace the group index, so the file exists but cannot be read as one, and
// GR alone is named.
TEST_F(Reindex, DamagedIndexIsRebuiltToo) {
    {
        QFile f(indexPath(TableId::Group));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1024, 'x'));
    }
    EXPECT_EQ(TablesNeedingIndexes(folder()), QStringList{QStringLiteral("GR")});
}

// A loop in the NAME tag's leaf chain must throw during a walk, block edits, and be cleared by a
// CL rebuild that also removes a leftover pack file.
TEST_F(Reindex, BrokenLeafChainStopsTheWalkAndIsRebuiltLikeAMissingIndex) {
    QStringList names;
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("Surname%1").arg(i, 3, 10, QChar(u'0'));
    addClients(names);
    // The NAME tag (the first) gets a leaf whose right pointer leads back to itself.
    const auto cdx = std::filesystem::path(indexPath(TableId::Client).toStdString());
    const auto leaves = testsupport::cdxFirstTagLeaves(cdx, 44);
    ASSERT_GT(leaves.size(), 3u);
    // The 32-bit little-endian value eight bytes into the second leaf is overwritten with that
    // leaf's own file offset. The size check above guarantees there are at least four leaves.
    testsupport::patchLe32(cdx, leaves[1] + 8, leaves[1]);
    // Leftovers of a pack that never reached its renames.
    for (const char* leftover : {"Z_CLIENT.DBF.packnew"}) {
        QFile f(QDir(folder()).filePath(QString::fromLatin1(leftover)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TDM dm(settings, prompter);
    ASSERT_TRUE(dm.DoOpenTable(dm.TableClient, QStringLiteral("Client")));
    QStringList damage;
    // Collects each code that the signal reports, so it can be compared with what
    // TakeDamagedIndexCodes returns.
    QObject::connect(&dm, &TDM::indexDamaged,
                     [&](const QString& code, const QString&) { damage << code; });
    dm.TableClient.setActiveTag(QStringLiteral("NAME"));
    int rows = 0;
    // The cap of 800 rows, twice the table's 400, keeps the loop finite. DataError is expected
    // before the cap is reached.
    EXPECT_THROW(
        {
            for (dm.TableClient.first(); !dm.TableClient.eof() && rows <= 800;
                 dm.TableClient.next())
                ++rows;
        },
        DataError);
    EXPECT_EQ(damage, QStringList{QStringLiteral("CL")});
    // Taking the codes empties the pending list, so the second call returns nothing.
    EXPECT_EQ(dm.TakeDamagedIndexCodes(), QStringList{QStringLiteral("CL")});
    EXPECT_TRUE(dm.TakeDamagedIndexCodes().isEmpty());
    // Changes wait for the rebuild rather than leave the tag behind.
    dm.TableClient.goTo(1);
    EXPECT_THROW(dm.TableClient.edit(), DataError);
    dm.mCloseDbf();

    // The start-up check looks only at what costs the same on any size of table; the tree
    // walk that runs after the window shows finds the broken chain.
    EXPECT_TRUE(TablesNeedingIndexes(folder()).isEmpty());
    const QStringList walked = DamagedIndexTrees(folder());
    ASSERT_EQ(walked.size(), 1);
    EXPECT_TRUE(walked.front().contains(QStringLiteral("Z_CLIENT.CDX"), Qt::CaseInsensitive))
        << walked.front().toStdString();
    EXPECT_EQ(run({QStringLiteral("CL")}), Reindexer::Outcome::Completed);
    EXPECT_TRUE(TablesNeedingIndexes(folder()).isEmpty());
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.packnew")}), QStringList{});
    DataTable t(TableId::Client, QStringLiteral("check"));
    t.setFolder(folder());
    t.open();
    t.setActiveTag(QStringLiteral("NAME"));
    rows = 0;
    for (t.first(); !t.eof(); t.next())
        ++rows;
    EXPECT_EQ(rows, 400);
}

// Records 2 and 4 (Brown and Dunn) are marked deleted. Every code is then both reindexed and
// packed, ten tables in all.
TEST_F(Reindex, PurgeRemovesMarkedRowsAndKeepsTheRest) {
    addClients({QStringLiteral("Adams"), QStringLiteral("Brown"), QStringLiteral("Clark"),
                QStringLiteral("Dunn"), QStringLiteral("Evans")});
    {
        DataTable t(TableId::Client, QStringLiteral("setup"));
        t.setFolder(folder());
        t.open();
        for (quint32 recno : {2u, 4u}) {
            t.goTo(recno);
            t.deleteRecord();
        }
    }
    QSet<QString> all;
    for (const auto& e : LoadIndexVar())
        all.insert(e.code);
    EXPECT_EQ(run(all, all), Reindexer::Outcome::Completed);
    EXPECT_EQ(recorder.events.count(QStringLiteral("step Packing")), 10); // once per table
    // Position 1 puts the first Packing step right after the first group event, ahead of that
    // table's index steps.
    EXPECT_EQ(recorder.events.indexOf(QStringLiteral("step Packing")), 1);
    EXPECT_EQ(surnames(), (QStringList{QStringLiteral("Adams"), QStringLiteral("Clark"),
                                       QStringLiteral("Evans")}));
    EXPECT_EQ(recorder.run, 20);
}

// A table open elsewhere (in this process or on another workstation) stops the run before any
// index file changes.
TEST_F(Reindex, TableInUseStopsTheRunBeforeAnyIndexChanges) {
    addClients({QStringLiteral("Adams"), QStringLiteral("Brown")});
    QSet<QString> all;
    for (const auto& e : LoadIndexVar())
        all.insert(e.code);
    // Snapshots every .cdx file's bytes by name, so an abandoned run can be checked byte for byte.
    // Ten files means one per indexed table.
    const auto indexFiles = [&] {
        QMap<QString, QByteArray> files;
        for (const QString& name :
             QDir(folder()).entryList({QStringLiteral("*.cdx")}, QDir::Files)) {
            QFile f(QDir(folder()).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[name] = f.readAll();
        }
        return files;
    };
    const auto before = indexFiles();
    ASSERT_EQ(before.size(), 10);
    // Test is held open by a second DataTable in this process, and Client by a foreign lock on
    // record 1. Either one must abandon the whole run.
    for (const TableId busy : {TableId::Client, TableId::Test}) {
        SCOPED_TRACE(TableSpecFor(busy).fileName.toStdString());
        recorder = {};
        std::optional<DataTable> here;
        std::optional<testsupport::ForeignLock> elsewhere;
        if (busy == TableId::Test) {
            here.emplace(busy, QStringLiteral("other"));
            here->setFolder(folder());
            here->open();
        } else {
            elsewhere.emplace(folder(), busy, 1); // another workstation on a client's row
            ASSERT_TRUE(elsewhere->locked());
        }
        EXPECT_EQ(run(all, all), Reindexer::Outcome::Abandoned);
        ASSERT_EQ(recorder.messages.size(), 2);
        // The first message starts with the busy table's path, in native separators and with the
        // upper-case file name, followed by a newline.
        EXPECT_TRUE(recorder.messages[0].startsWith(
            QStringLiteral("Could not open ") + QDir::toNativeSeparators(folder()) +
            QDir::separator() + TableSpecFor(busy).upperFileName() + u'\n'))
            << recorder.messages[0].toStdString();
        EXPECT_TRUE(recorder.messages[0].endsWith(QStringLiteral("No index was changed.")));
        EXPECT_EQ(recorder.messages[1], QStringLiteral("Index failed."));
        EXPECT_EQ(recorder.status, QStringLiteral("Procedure Abandoned"));
        // The gauge was never called, so no table was processed.
        EXPECT_EQ(recorder.run, -1);
        EXPECT_EQ(indexFiles(), before);
        // Both clients remain, so the purge did not run either.
        EXPECT_EQ(surnames().size(), 2);
    }
    EXPECT_TRUE(TablesNeedingIndexes(folder()).isEmpty());
}

// The shift tables' indexes are rebuilt like every other: a missing one, and one beside a table
// that does not announce it (what a cut-off install of an older version left).
TEST_F(Reindex, ShiftIndexesAreOnTheList) {
    // Two different faults are set up. The reference table loses its index file. The shift table
    // keeps its index, but the DBF flags byte at offset 28 is zeroed.
    const QString shifts = ResolveDataFile(folder(), TableSpecFor(TableId::Shift).fileName);
    ASSERT_TRUE(QFile::remove(indexPath(TableId::Reference)));
    {
        QFile table(shifts);
        ASSERT_TRUE(table.open(QIODevice::ReadWrite));
        table.seek(28);
        table.write(QByteArray(1, '\0')); // no structural index announced
    }
    // Codes come in rebuild-list order, with SR before SH.
    EXPECT_EQ(TablesNeedingIndexes(folder()),
              (QStringList{QStringLiteral("SR"), QStringLiteral("SH")}));
    EXPECT_EQ(run({QStringLiteral("SR"), QStringLiteral("SH")}), Reindexer::Outcome::Completed);
    EXPECT_TRUE(TablesNeedingIndexes(folder()).isEmpty());
    for (const TableId id : {TableId::Reference, TableId::Shift}) {
        DataTable t(id, QStringLiteral("check"));
        t.setFolder(folder());
        t.open();
        EXPECT_EQ(t.tagNames(), QStringList{QStringLiteral("ID")});
        EXPECT_TRUE(t.checkIndex().isEmpty());
    }
}

// An empty selection returns NothingSelected with a single message and leaves the index files as
// they were.
TEST_F(Reindex, NothingSelected) {
    EXPECT_EQ(run({}), Reindexer::Outcome::NothingSelected);
    EXPECT_EQ(recorder.messages, QStringList{QStringLiteral("No indexes selected")});
    EXPECT_TRUE(QFile::exists(indexPath(TableId::Client)));
}
