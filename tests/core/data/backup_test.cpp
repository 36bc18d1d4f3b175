/*
 * Tests backing up a data folder into a zip archive (single, split into numbered pieces, or
 * password protected) and restoring it. They check the content files byte for byte, index
 * soundness, refused and failed outcomes with their error classes, and recovery after a restore is
 * killed partway. The BackupRestore fixture builds demo data and settings files under a temporary
 * root with data, backups and restored folders. Its backup and restore helpers pass one shared
 * ScriptedPrompter, Recorder and RestoreLimits to BackupDataFolder and RestoreDataFolder. Per-file
 * SHA-256 snapshots compare folders before and after. Crash tests fork a child that SIGKILLs
 * itself from an observer callback or at the Nth write; the parent then runs recovery and compares
 * snapshots.
 */
#include "core/data/backup.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/exclusive_use.h"

#include "tests/support/foreign_lock.h"
#include "tests/support/test_support.h"
#include "xbase/os_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <csignal>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

using namespace zentora;

// Declared with QString's namespace so gtest finds this PrintTo for QString values and prints them
// as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Every file under a folder (hidden ones and subfolders too) with the hash of its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    // Keys are paths relative to the folder, so two different folders holding the same files
    // compare equal. The ordered map makes the comparison independent of iteration order.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Hashing the whole content means any changed byte, and any added or removed file, makes
        // two snapshots differ.
        files[QDir(folder).relativeFilePath(path)] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

std::map<QString, QByteArray> contentSnapshot(const QString& folder) {
    // Keeps only the names a backup archives, so files such as Z_DESK1.LOG or notes.txt, which a
    // restore does not carry, do not take part in the comparison.
    auto files = snapshot(folder);
    std::erase_if(files, [](const auto& file) { return !IsBackupContentName(file.first); });
    return files;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // WriteOnly truncates an existing file, so the file holds exactly these bytes afterwards. A
    // failed ASSERT here returns only from this helper, not from the calling test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so piece counts stay repeatable. Uniform
    // random bytes barely compress.
    QRandomGenerator generator(7);
    for (auto& b : bytes)
        b = static_cast<char>(generator.bounded(256));
    return bytes;
}

// An archive written straight with libzip, holding whatever names a hostile file might.
void writeRawArchive(const QString& path,
                     const std::vector<std::pair<QString, QByteArray>>& files) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : files) {
        // zip_source_buffer is given its own malloc'd copy with freep set to 1, so libzip frees
        // the buffer itself once the archive is written at zip_close.
        void* copy = malloc(static_cast<size_t>(bytes.size()));
        memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
        zip_source_t* source =
            zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
        // ZIP_FL_ENC_RAW stores the name bytes as given, so names such as "../evil" or
        // "..\\Z_TEST.DBF" reach the archive unchanged.
        ASSERT_GE(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_RAW), 0);
    }
    // libzip writes the archive file only at zip_close; ZIP_TRUNCATE replaces any backup.zip
    // already there.
    ASSERT_EQ(zip_close(archive), 0);
}

// Records the names of files started and moved, plus the last progress pair, for tests to inspect.
// onMoved, when set, gets the count of moves so far.
class Recorder : public ArchiveObserver {
public:
    void fileStarted(const QString& name) override { started << name; }
    void totalProgress(qint64 done, qint64 total) override {
        lastDone = done;
        lastTotal = total;
    }
    void fileMoved(const QString& name) override {
        moved << name;
        if (onMoved)
            onMoved(static_cast<int>(moved.size()));
    }
    QStringList started, moved;
    qint64 lastDone = 0, lastTotal = 0;
    std::function<void(int)> onMoved;
};

// Swaps disks when asked: the wanted piece appears in the backup folder.
class DiskSwapper : public ScriptedPrompter {
public:
    // The base records the prompt text; onAsk then moves the wanted piece into the backup folder
    // before the answer Ok lets the restore go on.
    PromptButton ask(const Prompt& prompt) override {
        ScriptedPrompter::ask(prompt);
        if (onAsk)
            onAsk();
        return PromptButton::Ok;
    }
    std::function<void()> onAsk;
};

// Declared ahead because SetUp uses it; the definition follows the fixture, beside the other table
// helpers.
void setTestMemo(const QString& folder, quint32 recno, const QString& text);

} // namespace

class BackupRestore : public ::testing::Test {
public: // the table-driven cases reach the fixture through a reference
    // Builds 40 clients with 3 tests each and gives test 1 a memo, so memo contents travel through
    // every round trip. Z_DESK1.LOG and notes.txt are not content names and must stay out of any
    // archive. With the default 64 KiB pieces, the 200 KiB Spell.adu alone needs more than three
    // pieces (200 / 64 ≈ 3.1).
    void SetUp() override {
        DemoOptions options;
        options.clients = 40;
        options.testsPerClient = 3;
        GenerateDemoData(data(), options);
        setTestMemo(data(), 1, QStringLiteral("Noted at the first test"));
        writeFile(data() + QStringLiteral("/ZENTORA.sys"), "[System]\r\nTitle=Practice\r\n");
        writeFile(data() + QStringLiteral("/Z_DESK1.ini"), "[System]\r\nColour=3\r\n");
        writeFile(data() + QStringLiteral("/MERGE.CFG"), "SURNAME\r\nNAME\r\n");
        writeFile(data() + QStringLiteral("/letter.rtf"), "{\\rtf1 Dear client}");
        writeFile(data() + QStringLiteral("/Spell.dic"), "audiogram\n");
        // Bytes that do not compress, so that the archive takes several pieces.
        writeFile(data() + QStringLiteral("/Spell.adu"), randomBytes(200 * 1024));
        writeFile(data() + QStringLiteral("/Z_DESK1.LOG"), "not archived\n");
        writeFile(data() + QStringLiteral("/notes.txt"), "not archived\n");
        QDir().mkpath(backups());
        QDir().mkpath(target());
    }

    QString root() const { return QString::fromStdString(dir.path().string()); }
    QString data() const { return root() + QStringLiteral("/data"); }
    QString backups() const { return root() + QStringLiteral("/backups"); }
    QString target() const { return root() + QStringLiteral("/restored"); }

    // Defaults: one unsplit archive, no password, 64 KiB pieces. The fifth field is false here;
    // DisksAskedOneByOne sets it true to get disk prompts.
    ArchiveOutcome backup(bool split = false, const QString& password = {},
                          qint64 pieceSize = 65536) {
        BackupRequest request{data(), backups(), split, pieceSize, false, password};
        return BackupDataFolder(request, prompter, recorder);
    }
    ArchiveOutcome restore(const QString& into, const QString& password = {}) {
        // Uses the fixture's limits, which a case may lower before calling.
        RestoreRequest request{into, backups(), password, limits};
        return RestoreDataFolder(request, prompter, recorder);
    }
    // The content files of the data folder as archive entries, for archives made by hand.
    std::vector<std::pair<QString, QByteArray>> contentEntries() const {
        std::vector<std::pair<QString, QByteArray>> entries;
        for (const QString& name : BackupContentFiles(data())) {
            QFile file(QDir(data()).filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            entries.emplace_back(name, file.readAll());
        }
        return entries;
    }
    void
    writeArchive(const std::function<void(std::vector<std::pair<QString, QByteArray>>&)>& change) {
        auto entries = contentEntries();
        change(entries);
        writeRawArchive(backups() + QStringLiteral("/backup.zip"), entries);
    }
    // Only files, sorted by name, so a split backup lists backup.z01, backup.z02, … before
    // backup.zip.
    QStringList backupFiles() const { return QDir(backups()).entryList(QDir::Files, QDir::Name); }

    testsupport::TempDir dir;
    ScriptedPrompter prompter;
    Recorder recorder;
    // Default-constructed; BadArchivesLeaveTheDataFolderAlone lowers them for one case and resets
    // them before each case.
    RestoreLimits limits;
};

namespace {

void setTestMemo(const QString& folder, quint32 recno, const QString& text) {
    // Opens the Test table under the alias "memo", moves to record recno, edits its MEMO field and
    // posts the change to disk.
    DataTable t(TableId::Test, QStringLiteral("memo"));
    t.setFolder(folder);
    t.open();
    t.goTo(recno);
    t.edit();
    t.setMemo(QStringLiteral("MEMO"), text);
    t.post();
}

QStringList testMemos(const QString& folder) {
    DataTable t(TableId::Test, QStringLiteral("memo"));
    t.setFolder(folder);
    t.open();
    QStringList memos;
    // Collects the MEMO of every record in record order, starting at record 1.
    for (t.goTo(1); !t.eof(); t.next())
        memos << t.memo(QStringLiteral("MEMO"));
    return memos;
}

// Every index file of the folder is there, names the tags of its table and matches its rows.
void expectSoundIndexes(const QString& folder) {
    for (const auto& table : TableSpecs()) {
        // Tables without tags have no index to check. A later table whose file is absent is
        // skipped, since an older archive may lack it.
        if (table.tags.empty() ||
            (IsLaterTable(table.id) && !QFileInfo::exists(ResolveDataFile(folder, table.fileName))))
            continue;
        SCOPED_TRACE(table.fileName.toStdString());
        DataTable t(table.id, QStringLiteral("check"));
        t.setFolder(folder);
        ASSERT_NO_THROW(t.open());
        QStringList expected;
        for (const auto& tag : table.tags)
            expected << tag.name;
        // The tags must appear in the order the table spec lists them, and an empty list from
        // checkIndex means no index entry disagrees with its rows.
        EXPECT_EQ(t.tagNames(), expected);
        EXPECT_EQ(t.checkIndex(), QStringList());
    }
}

} // namespace

TEST(BackupContent, NamesThatGoIntoTheArchive) {
    // Tables, memo files (.FPT and .DBT), CFG, RTF, ini, sys and spelling files count in any
    // letter case. Index files, logs, text files, archives and near misses such as .DB or .DBFX do
    // not.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Z_CLIENT.DBF", true}, {"z_commnt.fpt", true},  {"Z_TEST.FPT", true},
        {"MERGE.CFG", true},    {"letter.RTF", true},    {"Z_DESK1.ini", true},
        {"ZENTORA.sys", true},  {"Spell.dic", true},     {"SPELL.ADU", true},
        {"Z_TEST.DBT", true},   {"Z_CLIENT.CDX", false}, {"Z_DESK1.LOG", false},
        {"notes.txt", false},   {"backup.zip", false},   {"Z_TEST.DB", false},
        {"Z_TEST.DBFX", false}, {"spelling.txt", false},
    };
    for (const auto& [name, included] : cases)
        EXPECT_EQ(IsBackupContentName(QString::fromLatin1(name)), included) << name;
}

TEST(BackupContent, EntryNamesThatMayNotRestore) {
    // An empty expected problem means the name must be accepted. Otherwise the reported problem
    // must contain the given word: every path form, including ".." and backslashes, reports
    // "folder", a drive prefix reports "drive", and a newline reports "control".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Z_CLIENT.DBF", ""},
        {"../evil", "folder"},
        {"../Z_CLIENT.DBF", "folder"},
        {"/etc/x", "folder"},
        {"sub/Z_CLIENT.DBF", "folder"},
        {"..\\Z_CLIENT.DBF", "folder"},
        {"C:Z_CLIENT.DBF", "drive"},
        {"..", "folder"},
        {"Z_CLIENT.DBF\n", "control"},
        {"evil.sh", "not a data or settings file"},
        {"Z_CLIENT.CDX", "not a data or settings file"},
    };
    for (const auto& [name, problem] : cases) {
        const QString found = EntryNameProblem(QString::fromLatin1(name));
        if (*problem == '\0')
            EXPECT_TRUE(found.isEmpty()) << name;
        else
            EXPECT_TRUE(found.contains(QString::fromLatin1(problem)))
                << name << ": " << found.toStdString();
    }
}

TEST(BackupContent, BackupFolderSetting) {
    // A trailing backslash is ignored. "A:" maps to zentora-backup in the home folder, and a
    // relative name resolves under the second argument ("saves" under "/d" gives "/d/saves").
    EXPECT_EQ(BackupFolderFromSetting(QStringLiteral("/srv/backups\\"), QStringLiteral("/d")),
              BackupFolderFromSetting(QStringLiteral("/srv/backups"), QStringLiteral("/d")));
    EXPECT_EQ(BackupFolderFromSetting(QStringLiteral("A:"), QStringLiteral("/d")),
              QDir::home().filePath(QStringLiteral("zentora-backup")));
    EXPECT_EQ(BackupFolderFromSetting(QStringLiteral("saves"), QStringLiteral("/d")),
              QStringLiteral("/d/saves"));
}

// Each form of archive brings back every table, memo and settings file byte for byte.
TEST_F(BackupRestore, RoundTripIntoAnEmptyFolder) {
    struct Case {
        const char* name;
        bool split;
        const char* password;
        qint64 pieceSize;
    };
    // A file that does not compress makes the full disk size split too.
    writeFile(data() + QStringLiteral("/Spell.adu"), randomBytes(3 * 1024 * 1024));
    // A piece size of 0 goes with unsplit cases, where it is not used.
    const std::vector<Case> cases = {
        {"single", false, "", 0},
        {"split at 64 KiB", true, "", 65536},
        {"split at the disk size", true, "", kDiskPieceSize},
        {"password", false, "Quiet-Room 7", 0},
        {"split with password", true, "Quiet-Room 7", 100000},
    };
    const auto expected = contentSnapshot(data());
    ASSERT_EQ(expected.size(), 21u); // 15 tables and memos, ini, sys, cfg, rtf, 2 spelling
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty backup and target folders, so pieces or restored files from
        // the previous case cannot be counted.
        QDir(backups()).removeRecursively();
        QDir(target()).removeRecursively();
        QDir().mkpath(backups());
        QDir().mkpath(target());
        // Reset so that started holds only this run's files and progress values.
        recorder = {};
        const auto made = backup(c.split, QString::fromLatin1(c.password), c.pieceSize);
        ASSERT_TRUE(made.outcome.isDone()) << made.outcome.message.toStdString();
        EXPECT_EQ(made.files.size(), 21);
        // Files are reported started in the same order the outcome lists them.
        EXPECT_EQ(recorder.started, made.files);
        // Progress must end at its total.
        EXPECT_EQ(recorder.lastDone, recorder.lastTotal);
        if (c.split) {
            EXPECT_GT(made.pieces, 2);
            for (const QFileInfo& piece : QDir(backups()).entryInfoList(QDir::Files))
                EXPECT_LE(piece.size(), c.pieceSize) << piece.fileName().toStdString();
            // Pieces 1 to pieces-1 are backup.z01 onward, and the last is backup.zip. For example,
            // 4 pieces give z01, z02, z03 and zip, which is also the name order, since '0' sorts
            // before 'i'.
            QStringList names;
            for (int n = 1; n < made.pieces; ++n)
                names << QStringLiteral("backup.z%1").arg(n, 2, 10, QChar(u'0'));
            EXPECT_EQ(backupFiles(), names << QStringLiteral("backup.zip"));
        } else {
            EXPECT_EQ(backupFiles(), QStringList{QStringLiteral("backup.zip")});
        }
        const auto back = restore(target(), QString::fromLatin1(c.password));
        ASSERT_TRUE(back.outcome.isDone()) << back.outcome.message.toStdString();
        EXPECT_EQ(contentSnapshot(target()), expected);
        EXPECT_TRUE(back.notes.isEmpty());
        expectSoundIndexes(target());
        // The staging folder beside the target, named after it with a leading dot, must be gone
        // once the restore is done.
        EXPECT_FALSE(QDir(root() + QStringLiteral("/.restored.zentora-restore")).exists());
    }
}

TEST_F(BackupRestore, ANewBackupReplacesTheOldOneAndItsPieces) {
    ASSERT_TRUE(backup(true).outcome.isDone());
    const int pieces = static_cast<int>(backupFiles().size());
    ASSERT_GT(pieces, 2);
    // A differently cased Backup.zip beside the pieces must also go, leaving only the new
    // backup.zip.
    writeFile(backups() + QStringLiteral("/Backup.zip"), "an older archive");
    ASSERT_TRUE(backup(false).outcome.isDone());
    EXPECT_EQ(backupFiles(), QStringList{QStringLiteral("backup.zip")});
}

TEST_F(BackupRestore, DisksAskedOneByOne) {
    DiskSwapper disks;
    // The fifth field true makes the backup ask for each disk through the prompter.
    BackupRequest request{data(), backups(), true, 65536, true, {}};
    const auto made = BackupDataFolder(request, disks, recorder);
    ASSERT_TRUE(made.outcome.isDone());
    QStringList asked;
    // The first piece is written without a prompt, so prompts run from disk 2 to the last piece.
    for (int n = 2; n <= made.pieces; ++n)
        asked << InsertDiskMessage(n);
    EXPECT_EQ(disks.texts(), asked);
    EXPECT_EQ(asked.first(), QStringLiteral("Please insert Backup disk 2"));

    // Cancel at the next disk stops the backup.
    ScriptedPrompter cancel;
    // Answering Cancel to the first disk prompt fails the backup with the error class Cancelled.
    cancel.answer(PromptButton::Cancel);
    const auto stopped = BackupDataFolder(request, cancel, recorder);
    EXPECT_TRUE(stopped.outcome.isFailed());
    EXPECT_EQ(stopped.errorClass, QStringLiteral("Cancelled"));

    // Restore reads the last disk first, then asks for each missing one in turn.
    ASSERT_TRUE(backup(true).outcome.isDone());
    const QString away = root() + QStringLiteral("/drawer");
    QDir().mkpath(away);
    // Every piece but backup.zip goes to another folder, as if only the last disk were in the
    // drive.
    for (const QString& name : backupFiles())
        if (name != u"backup.zip")
            QFile::rename(backups() + u'/' + name, away + u'/' + name);
    int inserted = 0;
    disks.clear();
    // The first prompt asks for disk 1, so the counter equals the number of the piece each prompt
    // wants, and that piece is moved back just in time.
    disks.onAsk = [&] {
        ++inserted;
        const QString piece = QStringLiteral("backup.z%1").arg(inserted, 2, 10, QChar(u'0'));
        QFile::rename(away + u'/' + piece, backups() + u'/' + piece);
    };
    // Empty password and default limits.
    RestoreRequest back{target(), backups(), {}};
    const auto restored = RestoreDataFolder(back, disks, recorder);
    ASSERT_TRUE(restored.outcome.isDone()) << restored.outcome.message.toStdString();
    EXPECT_EQ(disks.texts().first(), QStringLiteral("Please insert Backup disk 1"));
    EXPECT_EQ(contentSnapshot(target()), contentSnapshot(data()));
}

// A bad archive changes nothing in the data folder and says why.
TEST_F(BackupRestore, BadArchivesLeaveTheDataFolderAlone) {
    struct Case {
        const char* name;
        std::function<void(BackupRestore&)> make;
        const char* password;
        const char* errorClass;
        const char* says;
    };
    // single makes a plain backup; spoil opens backup.zip read-write and hands it to a change.
    auto single = [](BackupRestore& t) { ASSERT_TRUE(t.backup().outcome.isDone()); };
    auto spoil = [](BackupRestore& t, auto&& change) {
        QFile file(t.backups() + QStringLiteral("/backup.zip"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        change(file);
    };
    const std::vector<Case> cases = {
        {"damaged",
         [&](BackupRestore& t) {
             single(t);
             spoil(t, [](QFile& f) {
                 // Inverts 64 bytes a third of the way in, inside the archive body; the whole
                 // archive must be reported damaged.
                 f.seek(f.size() / 3);
                 const QByteArray b = f.read(64);
                 QByteArray flipped = b;
                 for (auto& c : flipped)
                     c = static_cast<char>(~c);
                 f.seek(f.size() / 3);
                 f.write(flipped);
             });
         },
         "", "ArchiveDamaged", "damaged"},
        {"truncated",
         [&](BackupRestore& t) {
             single(t);
             // Cutting to two thirds loses the end of the file, where a zip keeps its central
             // directory; the message must say "truncated".
             spoil(t, [](QFile& f) { f.resize(f.size() * 2 / 3); });
         },
         "", "ArchiveDamaged", "truncated"},
        {"wrong password",
         [](BackupRestore& t) {
             ASSERT_TRUE(t.backup(false, QStringLiteral("right")).outcome.isDone());
         },
         "wrong", "WrongPassword", "Wrong password"},
        {"missing volume",
         [](BackupRestore& t) {
             ASSERT_TRUE(t.backup(true).outcome.isDone());
             // A split backup with its second piece removed must name "Missing piece 2".
             QFile::remove(t.backups() + QStringLiteral("/backup.z02"));
         },
         "", "MissingVolume", "Missing piece 2"},
        {"parent folder entry",
         [](BackupRestore& t) {
             writeRawArchive(
                 t.backups() + QStringLiteral("/backup.zip"),
                 {{QStringLiteral("Z_CLIENT.DBF"), "x"}, {QStringLiteral("../evil"), "x"}});
         },
         "", "UnsafeEntry", "\"../evil\""},
        {"absolute entry",
         [](BackupRestore& t) {
             writeRawArchive(t.backups() + QStringLiteral("/backup.zip"),
                             {{QStringLiteral("/etc/x"), "x"}});
         },
         "", "UnsafeEntry", "\"/etc/x\""},
        {"backslash entry",
         [](BackupRestore& t) {
             writeRawArchive(t.backups() + QStringLiteral("/backup.zip"),
                             {{QStringLiteral("..\\Z_TEST.DBF"), "x"}});
         },
         "", "UnsafeEntry", "folder"},
        {"foreign file",
         [](BackupRestore& t) {
             writeRawArchive(
                 t.backups() + QStringLiteral("/backup.zip"),
                 {{QStringLiteral("Z_TEST.DBF"), "x"}, {QStringLiteral("run.sh"), "x"}});
         },
         "", "UnsafeEntry", "not a data or settings file"},
        {"no archive", [](BackupRestore&) {}, "", "MissingArchive", "Missing Backup file"},
        {"not a zip",
         [](BackupRestore& t) {
             // The bytes begin with "PK" but are not a zip; the message must name backup.zip.
             writeFile(t.backups() + QStringLiteral("/backup.zip"), "PK but not really");
         },
         "", "ArchiveDamaged", "backup.zip"},
        {"client table that is not a table",
         [](BackupRestore& t) {
             t.writeArchive([](auto& entries) {
                 for (auto& [name, bytes] : entries)
                     if (name == u"Z_CLIENT.DBF")
                         bytes = "this is not a table";
             });
         },
         "", "TableDamaged", "Z_CLIENT.DBF in the archive cannot be restored"},
        {"test table cut in half",
         [](BackupRestore& t) {
             t.writeArchive([](auto& entries) {
                 for (auto& [name, bytes] : entries)
                     if (name == u"Z_TEST.DBF")
                         bytes.truncate(bytes.size() / 2);
             });
         },
         "", "TableDamaged", "Z_TEST.DBF in the archive cannot be restored"},
        {"memo file cut short",
         [](BackupRestore& t) {
             t.writeArchive([](auto& entries) {
                 for (auto& [name, bytes] : entries)
                     if (name == u"Z_TEST.FPT")
                         bytes.truncate(512);
             });
         },
         "", "TableDamaged", "Z_TEST.DBF in the archive cannot be restored"},
        {"no client table",
         [](BackupRestore& t) {
             t.writeArchive([](auto& entries) {
                 // Without the client table the archive counts as incomplete even though every
                 // remaining entry is valid.
                 std::erase_if(entries, [](const auto& e) { return e.first == u"Z_CLIENT.DBF"; });
             });
         },
         "", "IncompleteArchive", "it lacks Z_CLIENT.DBF"},
        {"unpacks a thousand times its size",
         [](BackupRestore& t) {
             // Limits lowered so that 4 MiB of spaces (4 << 20 = 4,194,304 bytes), which
             // compresses to very little, is refused.
             t.limits = {1 << 20, 50}; // a modest bomb stands for a big one
             t.writeArchive([](auto& entries) {
                 std::erase_if(entries, [](const auto& e) { return e.first == u"Spell.adu"; });
                 entries.emplace_back(QStringLiteral("Spell.big"), QByteArray(4 << 20, ' '));
             });
         },
         "", "ArchiveTooLarge", "far more than"},
    };
    // The data folder has moved on since any archive was made.
    writeFile(data() + QStringLiteral("/MERGE.CFG"), "changed after the backup\r\n");
    // A full snapshot, not only content files, so any stray file left by a failed restore also
    // shows.
    const auto before = snapshot(data());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(backups()).removeRecursively();
        QDir().mkpath(backups());
        // Reset each case, since one case lowers the limits.
        limits = {};
        c.make(*this);
        // Restores into the data folder itself, the case where a partial change would do harm.
        const auto result = restore(data(), QString::fromLatin1(c.password));
        EXPECT_FALSE(result.outcome.isDone());
        EXPECT_EQ(result.errorClass, QString::fromLatin1(c.errorClass));
        EXPECT_TRUE(result.outcome.message.contains(QString::fromLatin1(c.says)))
            << result.outcome.message.toStdString();
        EXPECT_EQ(snapshot(data()), before);
        // The staging folder named after the data folder must not be left behind after a refusal.
        EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/.data.zentora-restore")));
    }
}

TEST_F(BackupRestore, ProtectedArchiveAsksForThePassword) {
    ASSERT_TRUE(backup(false, QStringLiteral("Quiet-Room 7")).outcome.isDone());
    // No password given: the restore is refused, not failed, with the class PasswordNeeded; given
    // the right one it restores.
    prompter.answerPassword(std::nullopt);
    const auto refused = restore(target());
    EXPECT_TRUE(refused.outcome.isRefused());
    EXPECT_EQ(refused.errorClass, QStringLiteral("PasswordNeeded"));
    prompter.answerPassword(QStringLiteral("Quiet-Room 7"));
    EXPECT_TRUE(restore(target()).outcome.isDone());
    EXPECT_EQ(contentSnapshot(target()), contentSnapshot(data()));
}

TEST(ArchivePassword, AskedTwice) {
    ScriptedPrompter same;
    // The new password must be typed twice alike. A mismatch returns nullopt and shows "Passwords
    // do not match".
    same.answerPassword(QStringLiteral("abc")).answerPassword(QStringLiteral("abc"));
    EXPECT_EQ(AskNewArchivePassword(same), QStringLiteral("abc"));
    ScriptedPrompter differ;
    differ.answerPassword(QStringLiteral("abc")).answerPassword(QStringLiteral("abd"));
    EXPECT_EQ(AskNewArchivePassword(differ), std::nullopt);
    EXPECT_EQ(differ.lastText(), QStringLiteral("Passwords do not match"));
}

TEST_F(BackupRestore, RefusedWhileAnotherWorkstationHasTheTables) {
    ASSERT_TRUE(backup().outcome.isDone());
    const auto before = snapshot(data());
    const auto archiveBefore = snapshot(backups());
    // Holds a lock on client record 1 as another workstation would, for the rest of the test.
    testsupport::ForeignLock other(data(), TableId::Client, 1);
    ASSERT_TRUE(other.locked());
    // The braced list calls backup() and then restore(data()) before the loop; both must be
    // refused with the files-in-use message, which has three line breaks.
    for (const auto& result : {backup(), restore(data())}) {
        EXPECT_TRUE(result.outcome.isRefused());
        EXPECT_EQ(result.outcome.message, FilesInUseMessage());
        EXPECT_EQ(result.outcome.message.count(u'\n'), 3);
    }
    EXPECT_EQ(snapshot(data()), before);
    EXPECT_EQ(snapshot(backups()), archiveBefore);
}

// A restore killed at any moment leaves the data folder as it was (once the next start has
// undone what the cut-off run began).
TEST_F(BackupRestore, KilledHalfwayThroughTheRestore) {
    ASSERT_TRUE(backup().outcome.isDone());
    // Three files changed and one removed, so a finished restore would differ from the current
    // folder in several ways.
    for (const char* file : {"MERGE.CFG", "Z_CLIENT.DBF", "Z_TEST.FPT"})
        writeFile(data() + u'/' + QString::fromLatin1(file), "changed after the backup");
    QFile::remove(data() + QStringLiteral("/letter.rtf")); // the restore adds it back
    const auto before = snapshot(data());

    struct Case {
        const char* name;
        bool whileMoving; // else while extracting
        int after;
    };
    for (const Case c :
         {Case{"extracting", false, 3}, Case{"moving", true, 1}, Case{"moving", true, 9}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.after));
        // The child runs the restore and SIGKILLs itself from an observer callback, so no cleanup
        // code runs. _exit(0) is reached only if the kill never came, which the WIFSIGNALED check
        // rejects.
        const pid_t child = fork();
        if (child == 0) {
            struct Killer : ArchiveObserver {
                Case c;
                int started = 0, moved = 0;
                void fileStarted(const QString&) override {
                    if (!c.whileMoving && ++started == c.after)
                        ::kill(::getpid(), SIGKILL);
                }
                void fileMoved(const QString&) override {
                    if (c.whileMoving && ++moved == c.after)
                        ::kill(::getpid(), SIGKILL);
                }
            } killer;
            killer.c = c;
            ScriptedPrompter quiet;
            RestoreDataFolder({data(), backups(), {}}, quiet, killer);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        // A kill while moving leaves the folder half changed before recovery; a kill while
        // extracting leaves it untouched.
        if (c.whileMoving)
            EXPECT_NE(snapshot(data()), before); // really cut in the middle
        else
            EXPECT_EQ(snapshot(data()), before);
        const QString message = RecoverInterruptedRestore(data());
        // Recovery reports "undone" only when moves had begun and had to be reversed.
        EXPECT_EQ(message.contains(QStringLiteral("undone")), c.whileMoving)
            << message.toStdString();
        EXPECT_EQ(snapshot(data()), before);
        EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/.data.zentora-restore")));
    }
    // A restore after all that still works.
    ASSERT_TRUE(restore(data()).outcome.isDone());
    EXPECT_TRUE(QFileInfo::exists(data() + QStringLiteral("/letter.rtf")));
}

TEST_F(BackupRestore, ReadsSplitArchivesOfInfoZip) {
    // Uses the system Info-ZIP zip, when installed, to check that its split archives are read.
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        GTEST_SKIP() << "Info-ZIP zip not installed";
    QStringList names = BackupContentFiles(data());
    QProcess zip;
    zip.setWorkingDirectory(data());
    // -s 64k splits into 64 KiB pieces named backup.z01 onward, with backup.zip last; running in
    // the data folder stores bare file names.
    zip.start(QStringLiteral("zip"),
              QStringList{QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("64k"),
                          backups() + QStringLiteral("/backup.zip")} +
                  names);
    ASSERT_TRUE(zip.waitForFinished());
    ASSERT_EQ(zip.exitCode(), 0);
    ASSERT_GT(backupFiles().size(), 2);
    const auto back = restore(target());
    ASSERT_TRUE(back.outcome.isDone()) << back.outcome.message.toStdString();
    EXPECT_EQ(contentSnapshot(target()), contentSnapshot(data()));
}

TEST_F(BackupRestore, AMoveThatFailsPutsBackWhatWasMoved) {
    ASSERT_TRUE(backup().outcome.isDone());
    writeFile(data() + QStringLiteral("/letter.rtf"), "changed after the backup");
    // A folder where the archive has MERGE.CFG: that file cannot take its place.
    QFile::remove(data() + QStringLiteral("/MERGE.CFG"));
    QDir().mkpath(data() + QStringLiteral("/MERGE.CFG/inside"));
    const auto before = snapshot(data());
    const auto result = restore(data());
    EXPECT_TRUE(result.outcome.isFailed());
    EXPECT_TRUE(result.outcome.message.contains(QStringLiteral("nothing was restored")))
        << result.outcome.message.toStdString();
    // Letter.rtf is the first file moved, which proves a move happened and was reversed.
    EXPECT_EQ(recorder.moved.first(), QStringLiteral("letter.rtf")); // moved, then put back
    EXPECT_EQ(snapshot(data()), before);
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/.data.zentora-restore")));
}

// An archive of an older version: no memo file for the tests, no shift tables. The tests come
// back with empty memos (never paired with the current memo file), the current shift results
// are set aside, and the user is told both.
TEST_F(BackupRestore, AnArchiveOfAnOlderVersion) {
    writeArchive([](auto& entries) {
        // Drops the test memo file and every entry whose name starts with Z_SH.
        std::erase_if(entries, [](const auto& e) {
            return e.first == u"Z_TEST.FPT" || e.first.startsWith(QStringLiteral("Z_SH"));
        });
    });
    // A memo written after the backup must not end up paired with the restored test table.
    setTestMemo(data(), 2, QStringLiteral("Written after the backup"));
    const auto result = restore(data());
    ASSERT_TRUE(result.outcome.isDone()) << result.outcome.message.toStdString();
    ASSERT_EQ(result.notes.size(), 2) << result.notes.join(u'\n').toStdString();
    // Notes come in this order: the missing memo first, then the shift tables set aside.
    EXPECT_TRUE(result.notes[0].contains(QStringLiteral("no memo file for Z_TEST.DBF")));
    EXPECT_TRUE(result.notes[1].contains(QStringLiteral("Z_SHREF.DBF, Z_SHIFT.DBF")));
    for (const QString& memo : testMemos(data()))
        EXPECT_EQ(memo, QString());
    for (const char* gone : {"Z_SHREF.DBF", "Z_SHREF.CDX", "Z_SHIFT.DBF", "Z_SHIFT.CDX"})
        EXPECT_FALSE(QFileInfo::exists(data() + u'/' + QString::fromLatin1(gone))) << gone;
    // Z_SHRULE.DBF also starts with Z_SH but must still be present after the restore.
    EXPECT_TRUE(QFileInfo::exists(data() + QStringLiteral("/Z_SHRULE.DBF")));
    expectSoundIndexes(data());
}

namespace {

// Makes `to` hold exactly the files of `from` (flat folders).
void copyFolder(const QString& from, const QString& to) {
    // Removes the target first, then copies plain and hidden files only; subfolders are not
    // copied.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

} // namespace

// A restore killed at each write, rename and removal in turn ends, once the next run has put
// right what it left, with the data folder all as before or all restored, and every index
// matching its table.
TEST_F(BackupRestore, KilledAtEveryStepOfTheRestore) {
    // A smaller archive means fewer writes per restore, and the restore below is repeated once per
    // write.
    QFile::remove(data() + QStringLiteral("/Spell.adu"));
    ASSERT_TRUE(backup().outcome.isDone());
    setTestMemo(data(), 1, QStringLiteral("Changed after the backup"));
    QFile::remove(data() + QStringLiteral("/letter.rtf")); // the restore adds it back
    // Each run syncs every file it writes; on a memory file system that costs nothing.
    QTemporaryDir fast(QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/zentora-kill-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/zentora-kill-XXXXXX"));
    ASSERT_TRUE(fast.isValid());
    const QString folder = fast.filePath(QStringLiteral("data"));
    const QString archive = fast.filePath(QStringLiteral("backups"));
    const QString pristine = fast.filePath(QStringLiteral("pristine"));
    // The pristine copy is the fixed starting point: every step restores the working folder from
    // it.
    copyFolder(backups(), archive);
    copyFolder(data(), pristine);
    copyFolder(pristine, folder);
    const auto before = snapshot(folder);
    const auto restoreInto = [&] {
        ScriptedPrompter quiet;
        ArchiveObserver silent;
        // Password and limits left at their defaults; the observer does nothing.
        return RestoreDataFolder({folder, archive, {}, {}}, quiet, silent).outcome.isDone();
    };
    // One uninterrupted run gives the fully restored snapshot; it must differ from the starting
    // one, or the check below would prove nothing.
    ASSERT_TRUE(restoreInto());
    const auto after = snapshot(folder);
    ASSERT_NE(before, after);

    bool finished = false;
    int step = 1;
    // Step n kills the child at its nth write. The first step whose child exits normally has
    // passed every write, so the loop ends there; 1000 is an upper bound.
    for (; step < 1000 && !finished; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        copyFolder(pristine, folder);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            xbase::os::killAtNthWriteForTesting(step);
            _exit(restoreInto() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A normal exit must also be a successful restore.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            finished = true;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
        }
        // Recovery runs after every step, including the finished one, where it has nothing to
        // undo.
        RecoverInterruptedRestore(folder);
        const auto now = snapshot(folder);
        // All or nothing: the folder matches either the starting snapshot or the fully restored
        // one, never a mix.
        EXPECT_TRUE(now == before || now == after);
        expectSoundIndexes(folder);
        EXPECT_FALSE(QFileInfo::exists(fast.filePath(QStringLiteral(".data.zentora-restore"))));
        // Stops at the first failing step, so its trace names that step.
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(finished);
    // Step is incremented once more after the finishing iteration, so step > 50 means at least 49
    // kill points were tried.
    EXPECT_GT(step, 50);
}

// The backup folder of the settings must exist: a drive that is not there is said so, not
// replaced by a folder on the local disk. Only a folder given just now is made, inside one that
// exists. A failed backup leaves the earlier archive whole.
TEST_F(BackupRestore, TheBackupFolderMustExist) {
    struct Case {
        const char* name;
        const char* folder; // under root()
        bool create;
        bool done;
    };
    // The seventh BackupRequest field (create) allows making the folder. Only a typed folder whose
    // parent exists is made, and nothing is made under the missing usb folder.
    const Case cases[] = {
        {"setting's folder missing", "usb/backups", false, false},
        {"setting's folder missing, parent there", "backups/sub", false, false},
        {"typed folder inside an existing one", "backups/new", true, true},
        {"typed folder on a missing drive", "usb/backups", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + u'/' + QString::fromLatin1(c.folder);
        BackupRequest request{data(), folder, false, 65536, false, {}, c.create};
        const auto result = BackupDataFolder(request, prompter, recorder);
        EXPECT_EQ(result.outcome.isDone(), c.done) << result.outcome.message.toStdString();
        EXPECT_EQ(QFileInfo(folder).isDir(), c.done);
        if (!c.done) {
            EXPECT_EQ(result.errorClass, QStringLiteral("FolderMissing"));
            // The message must name the folder with native separators.
            EXPECT_TRUE(result.outcome.message.contains(QDir::toNativeSeparators(folder)));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/usb")));

    ASSERT_TRUE(backup().outcome.isDone());
    const auto archive = snapshot(backups());
    struct Canceller : ArchiveObserver {
        int files = 0;
        void fileStarted(const QString&) override { ++files; }
        // Cancels once more than three files have started; the existing backup.zip must then be
        // byte for byte as before.
        bool cancelled() override { return files > 3; }
    } canceller;
    BackupRequest request{data(), backups(), false, 65536, false, {}};
    EXPECT_FALSE(BackupDataFolder(request, prompter, canceller).outcome.isDone());
    EXPECT_EQ(snapshot(backups()), archive);
}

// The copy the integrity check makes goes beside the practice's archive, never over it.
TEST_F(BackupRestore, TheCheckBackupKeepsTheRegularArchive) {
    ASSERT_TRUE(backup(false, QStringLiteral("Quiet-Room 7")).outcome.isDone());
    const auto regular = snapshot(backups());
    // The check copy goes to the folder CheckBackupFolder derives from the backup folder, and the
    // create field is set.
    BackupRequest request{data(), CheckBackupFolder(backups()), false, 65536, false, {}, true};
    ASSERT_TRUE(BackupDataFolder(request, prompter, recorder).outcome.isDone());
    auto now = snapshot(backups());
    // erase returning 1 proves the copy sits at before-check/backup.zip; every other file must
    // match the regular archive.
    EXPECT_EQ(now.erase(QStringLiteral("before-check/backup.zip")), 1u);
    EXPECT_EQ(now, regular);
}

// A restore cut off while another workstation still has a table open: nothing can be undone yet,
// and the start-up says so and opens nothing; once the tables are free the next run undoes it.
TEST_F(BackupRestore, RecoveryWaitsForTheTablesAndSaysSo) {
    ASSERT_TRUE(backup().outcome.isDone());
    writeFile(data() + QStringLiteral("/MERGE.CFG"), "changed after the backup");
    const auto before = snapshot(data());
    const pid_t child = fork();
    if (child == 0) {
        struct Killer : ArchiveObserver {
            // Kills the child at its first move, so an interrupted restore with something to undo
            // is certain.
            void fileMoved(const QString&) override { ::kill(::getpid(), SIGKILL); }
        } killer;
        ScriptedPrompter quiet;
        RestoreDataFolder({data(), backups(), {}, {}}, quiet, killer);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(RestoreInterrupted(data()));
    {
        // A lock held on group record 1 makes recovery report blocked, say why, and leave the
        // interrupted state for a later run.
        testsupport::ForeignLock other(data(), TableId::Group, 1);
        ASSERT_TRUE(other.locked());
        bool blocked = false;
        const QString message = RecoverDataFolder(data(), &blocked);
        EXPECT_TRUE(blocked);
        EXPECT_TRUE(message.contains(QStringLiteral("another workstation has the tables open")))
            << message.toStdString();
        EXPECT_TRUE(RestoreInterrupted(data()));
    }
    // Starts true so the check proves recovery clears it once the tables are free.
    bool blocked = true;
    EXPECT_TRUE(RecoverDataFolder(data(), &blocked).contains(QStringLiteral("undone")));
    EXPECT_FALSE(blocked);
    EXPECT_EQ(snapshot(data()), before);
}
