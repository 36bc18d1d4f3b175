/*
 * Stores and evaluates threshold shift results in xbase tables in the data folder: shift rules,
 * reference choices per client and ear, and one result row per judged test and rule. Per-client
 * evaluation reads a client's live tests through TestWalker, which numbers same-day tests, then
 * picks each ear's reference with ReferenceIndexes, runs every rule in use through forEachShift
 * and writes the rows with storeClientRows. The whole-register pass walks the test table once,
 * grouping rows by client. It writes either into a fresh result table built in an install folder,
 * when it can hold the table exclusively, or row by row. Every open of a shift table goes through
 * openShiftTable, which first finishes a cut-off install and creates missing tables or indexes.
 * Coverage checks compare stored rows with those the rules would give and re-evaluate only the
 * clients that differ.
 */
#include "core/audiometry/shift_store.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/data/data_module.h"

#include "core/data/code_page.h"

#include "xbase/error.h"
#include "xbase/lock.h"
#include "xbase/os_file.h"
#include "xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace zentora {

namespace {

namespace rf = fields::shiftrule;
namespace reff = fields::reference;
namespace sf = fields::shift;
namespace tf = fields::test;

constexpr int kIdLength = 8;

// Only trailing blanks are removed, as fixed-width character fields are padded on the right;
// leading blanks stay part of the value.
QString trimmedRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

QString paddedId(const QString& id) {
    // Pads with blanks to eight characters and, since truncate is true, also cuts a longer id to
    // eight, so both scope bounds always have the same width.
    return id.leftJustified(kIdLength, u' ', true);
}

QString yesNo(bool yes) {
    return yes ? QStringLiteral("Y") : QStringLiteral("N");
}

QChar earLetter(Ear ear) {
    // Any ear other than Left is written as 'R'.
    return ear == Ear::Left ? u'L' : u'R';
}

int earIndex(Ear ear) {
    // The enum's value serves directly as the index into every two-element per-ear array here,
    // where index 0 is read as the left ear and 1 as the right.
    return static_cast<int>(ear);
}

QString earsLetter(ShiftEars ears) {
    switch (ears) {
    case ShiftEars::Left:
        return QStringLiteral("L");
    case ShiftEars::Right:
        return QStringLiteral("R");
    case ShiftEars::Both:
        break;
    }
    // Both, and any value the switch does not list, are stored as "B".
    return QStringLiteral("B");
}

ShiftEars earsFromLetter(const QString& letter) {
    const QString l = letter.trimmed().toUpper();
    // Lenient on reading: anything other than L or R after trimming, a blank field included, reads
    // as Both.
    return l == u"L" ? ShiftEars::Left : l == u"R" ? ShiftEars::Right : ShiftEars::Both;
}

ShiftVerdict verdictFromLetter(const QString& letter) {
    // The verdict enum's values are character codes. The stored letter's first character is
    // compared with those of NoShift, Shift and CannotEvaluate, and an empty text is taken as a
    // space before comparing.
    const QChar c = letter.isEmpty() ? u' ' : letter.at(0);
    for (ShiftVerdict v :
         {ShiftVerdict::NoShift, ShiftVerdict::Shift, ShiftVerdict::CannotEvaluate})
        if (c == QLatin1Char(static_cast<char>(v)))
            return v;
    return ShiftVerdict::NotApplied;
}

QString verdictLetter(ShiftVerdict verdict) {
    // The inverse of verdictFromLetter: the enum's own character is stored, NotApplied included.
    return QString(QLatin1Char(static_cast<char>(verdict)));
}

// Eleven shifts of three characters each ("+12", " -5", "  0", "---").
void shiftsInto(const EarShift& ear, char* out) {
    // Fills exactly three characters per frequency, right-aligned, with no terminator; the caller
    // supplies 3 * kEarFrequencyCount bytes.
    for (int f = 0; f < kEarFrequencyCount; ++f, out += 3) {
        if (!ear.hasShift[f]) {
            std::memcpy(out, "---", 3);
            continue;
        }
        // The clamp keeps every value within three characters. Example: -120 is written as "-99"
        // and 1200 as "999".
        const int db = std::clamp<int>(ear.shiftDb[f], -99, 999);
        int magnitude = db < 0 ? -db : db;
        // Digits are written backwards from the slot's end. Example: 12 gives "2" then "1", and
        // the sign then makes "+12".
        char* p = out + 3;
        do {
            *--p = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (db < 0)
            *--p = '-';
        else if (db > 0 && db < 100)
            *--p = '+';
        // Whatever is left of the slot on the left is filled with blanks.
        while (p > out)
            *--p = ' ';
    }
}

QString shiftsText(const EarShift& ear) {
    char text[3 * kEarFrequencyCount];
    shiftsInto(ear, text);
    // The buffer has no terminator, so its length is passed explicitly.
    return QString::fromLatin1(text, sizeof text);
}

bool fileExists(const QString& folder, const QString& name) {
    return QFileInfo::exists(ResolveDataFile(folder, name));
}

void createTableAt(const QString& path, const TableSpec& specEntry) {
    // Field definitions are built from the spec, with width and decimals narrowed to a byte each.
    std::vector<xbase::FieldDef> defs;
    for (const auto& f : specEntry.fields) {
        xbase::FieldDef def;
        def.name = f.name.toStdString();
        def.type = f.typeLetter();
        def.length = static_cast<std::uint8_t>(f.width());
        def.decimals = static_cast<std::uint8_t>(f.decimals());
        defs.push_back(def);
    }
    try {
        xbase::createTable(path.toStdString(), defs);
    } catch (const xbase::Error& e) {
        // xbase errors are turned into DataError, the one exception type the callers here catch.
        throw DataError(QString::fromStdString(e.what()));
    }
}
void createTableFile(const QString& folder, const TableSpec& specEntry) {
    createTableAt(ResolveDataFile(folder, specEntry.fileName), specEntry);
}

void buildTags(const QString& folder, const TableSpec& specEntry) {
    // The index is rebuilt under exclusive access and the table closed again, so callers reopen it
    // with their own access mode.
    DataTable table(specEntry.id, QStringLiteral("shift index"));
    table.setFolder(folder);
    table.setAccess(DataTable::Access::Exclusive);
    table.open();
    table.rebuildIndex();
    table.close();
}

// Opens a shift table shared on its first tag. An install of the results that was cut off is
// finished first; an index that a restore or an older copy left out, or that the table does not
// announce, is built first (which needs the table to itself for a moment).
void openShiftTable(DataTable& table, const QString& folder, bool fullCommit,
                    DataTable::Access access = DataTable::Access::Shared) {
    const TableSpec& specEntry = table.specEntry();
    // Runs before any existence check, so a result table and index still waiting in the install
    // folder are moved into place first.
    FinishShiftInstall(folder);
    if (!fileExists(folder, specEntry.fileName))
        CreateShiftTables(folder);
    if (!specEntry.indexFile.isEmpty() && !fileExists(folder, specEntry.indexFile))
        buildTags(folder, specEntry);
    table.setFolder(folder);
    table.setAccess(access);
    table.setFullCommit(fullCommit);
    table.open();
    // The spec lists tags but the opened table announces none, so it is closed, re-indexed
    // exclusively and opened again with the caller's access.
    if (!specEntry.tags.empty() && table.tagCount() == 0) {
        table.close();
        buildTags(folder, specEntry);
        table.open();
    }
    // The first tag named in the spec becomes active, so a caller's setScope and first/next work
    // in that tag's key order.
    if (!specEntry.tags.empty())
        table.setActiveTag(specEntry.tags.front().name);
}

std::filesystem::path fsPath(const QString& path) {
    // QFile::encodeName gives the local file-name encoding, so a path with non-ASCII characters
    // reaches the filesystem calls as Qt would name it.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString installFolder(const QString& folder) {
    // A folder inside the data folder where the whole-register pass builds the new result table
    // and its index.
    return QDir(folder).filePath(QStringLiteral(".zentora-shift"));
}

QString installMark(const QString& folder) {
    // The install folder's "install" file; its presence means the switch to the new files has
    // begun and must be completed.
    return QDir(installFolder(folder)).filePath(QStringLiteral("install"));
}

void syncFolder(const QString& folder) {
    // An fsync on the directory itself makes renames and creations in it durable. If the folder
    // cannot be opened, nothing is synced and no error is raised.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The new result table and its index, from the install folder into the data folder: the index
// first, the table last, each in one rename. Runs again from where a crash stopped it.
void moveInstalledFiles(const QString& folder) {
    const TableSpec& shape = TableSpecFor(TableId::Shift);
    const QString from = installFolder(folder);
    // A name no longer present in the install folder was moved by an earlier, interrupted run and
    // is skipped, so running again moves only what remains.
    for (const QString& name : {shape.indexFile, shape.fileName}) {
        const QString built = ResolveDataFile(from, name);
        if (QFileInfo::exists(built))
            xbase::os::renameFile(fsPath(built), fsPath(ResolveDataFile(folder, name)));
    }
    syncFolder(folder);
}

void openTests(DataTable& tests, const QString& folder) {
    tests.setFolder(folder);
    tests.setAccess(DataTable::Access::Shared);
    tests.open();
    // With the ID tag active, a scope on a padded id limits the table to one client, and a full
    // walk visits each client's rows one after another. The walks below rely on this grouping,
    // starting a new client whenever the id changes.
    tests.setActiveTag(tags::test::ID);
}

ShiftRule ruleFromRow(const DataTable& table) {
    ShiftRule rule;
    rule.name = table.text(rf::NAME).trimmed();
    rule.caption = table.text(rf::CAPTION).trimmed();
    rule.description = table.text(rf::DESCRIBE).trimmed();
    // Flags are true only for a trimmed "Y"; anything else, blank included, is false.
    rule.ageCorrection = table.text(rf::AGECORR).trimmed() == u"Y";
    rule.ears = earsFromLetter(table.text(rf::EARS));
    rule.inUse = table.text(rf::INUSE).trimmed() == u"Y";
    rule.builtIn = table.text(rf::BUILTIN).trimmed() == u"Y";
    QString error;
    // A criteria text that does not parse throws DataError naming the rule, so one unreadable row
    // makes ReadShiftRules fail as a whole.
    if (!ParseShiftCriteria(table.text(rf::CRITERIA).trimmed(), rule, &error))
        throw DataError(
            QStringLiteral("The shift rule %1 cannot be read: %2").arg(rule.name, error));
    return rule;
}

struct TestRowFacts {
    QString id;
    QDate date;
};

std::string_view trimmedBytes(std::string_view bytes) {
    // Trims blanks at both ends by narrowing the view, without copying the bytes.
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.remove_suffix(1);
    while (!bytes.empty() && bytes.front() == ' ')
        bytes.remove_prefix(1);
    return bytes;
}

// YYYYMMDD as stored; null when blank or not a date.
QDate dateOfBytes(std::string_view bytes) {
    // A blank date field, or any other length than eight, gives a null QDate, and so does a
    // non-digit anywhere. Eight digits that form no real day give the invalid QDate its
    // constructor makes.
    if (bytes.size() != 8)
        return {};
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t at = 0;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < widths[p]; ++i, ++at) {
            const char c = bytes[at];
            if (c < '0' || c > '9')
                return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

// The client's test rows as the pass reads them, sequence numbers counted on the way: the
// stored bytes of the few fields it needs, without a lookup by name per value.
class TestWalker {
public:
    // Field handles are looked up once here, so read() takes each value by position instead of by
    // name.
    explicit TestWalker(DataTable& tests)
        : tests_(tests), id_(tests.storedField(tf::ID)), date_(tests.storedField(tf::DATETEST)),
          freeField_(tests.storedField(tf::FREEF)), age_(tests.storedField(tf::AGE)),
          air_(tests.storedField(tf::AIR)) {}

    // Reads the current row; false at the end.
    bool read(ShiftTestInput& test, QString& id, bool& deleted) {
        if (tests_.eof())
            return false;
        // The raw id bytes are compared with the previous row's. Only when they differ is the id
        // decoded and trimmed again, and the date and sequence reset for the new client.
        const std::string_view idBytes = tests_.storedBytes(id_);
        if (idBytes != lastIdBytes_) {
            lastIdBytes_.assign(idBytes);
            lastId_ = trimmedRight(fromWindows1252(lastIdBytes_));
            lastDate_ = {};
            sequence_ = 0;
        }
        id = lastId_;
        const QDate date = dateOfBytes(tests_.storedBytes(date_));
        // A row continues the count when it has the same date as the row before, and otherwise
        // starts at 1. Example: one client's rows dated A, A, B get 1, 2, 1. The sequence_ > 0
        // test makes a new client's first row 1 even if its date is null and so equals the reset
        // lastDate_. Deleted rows are counted too, as in TestKeyOfRow, so a test's key does not
        // depend on whether deleted rows are skipped.
        sequence_ = date == lastDate_ && sequence_ > 0 ? sequence_ + 1 : 1;
        lastDate_ = date;
        deleted = tests_.isDeleted();
        test.key = {id, date, sequence_};
        // The test counts as free-field only when the trimmed field is exactly "F".
        test.freeField = trimmedBytes(tests_.storedBytes(freeField_)) == "F";
        const std::string_view age = trimmedBytes(tests_.storedBytes(age_));
        const auto parsed = std::from_chars(age.data(), age.data() + age.size(), test.age);
        // An age that is empty, not a number or followed by other characters reads as 0.
        if (parsed.ec != std::errc() || parsed.ptr != age.data() + age.size())
            test.age = 0;
        const std::string_view air = tests_.storedBytes(air_);
        // The AIR field's bytes are handed to AirLevelsOfField as Latin-1 text.
        test.air = AirLevelsOfField(QString::fromLatin1(air.data(), qsizetype(air.size())));
        return true;
    }

private:
    DataTable& tests_;
    StoredField id_, date_, freeField_, age_, air_;
    std::string lastIdBytes_;
    QString lastId_;
    QDate lastDate_;
    int sequence_ = 0;
};

// A long walk holds the index's read lock over runs of rows rather than taking it per row,
// letting writers in between runs.
class ChunkedReadHold {
public:
    explicit ChunkedReadHold(const DataTable& table) : table_(table) {}
    void step() {
        // Called once per row. The first call, and every 2000th after it, releases the old hold
        // before taking a new one, so a waiting writer can take the index between runs. Example:
        // the holds are taken on calls 1, 2001 and 4001.
        if (rows_++ % kRowsPerHold == 0) {
            hold_.reset();
            hold_ = table_.holdIndexRead();
        }
    }
    void release() { hold_.reset(); }

private:
    static constexpr int kRowsPerHold = 2000;
    const DataTable& table_;
    // Owns whatever holdIndexRead returns; resetting it ends the hold.
    std::shared_ptr<void> hold_;
    qint64 rows_ = 0;
};

using ChosenReferences = std::array<std::optional<TestKey>, 2>;

// The reference rows of the cursor's current scope, the last one per ear winning.
void readChoices(DataTable& refs, QHash<QString, ChosenReferences>& out) {
    // Reference choices are only ever appended, and within one client and ear the rows come in
    // record order. A later row therefore overwrites the earlier slot, and the newest choice wins.
    // An EAR other than "R" reads as the left ear.
    for (refs.first(); !refs.eof(); refs.next()) {
        if (refs.isDeleted())
            continue;
        const QString id = trimmedRight(refs.text(reff::ID));
        const Ear ear = refs.text(reff::EAR).trimmed() == u"R" ? Ear::Right : Ear::Left;
        out[id][earIndex(ear)] =
            TestKey{id, refs.date(reff::TESTDATE), static_cast<int>(refs.number(reff::TESTSEQ))};
    }
}

void writeShiftRow(DataTable& table, const StoredShift& row) {
    table.setText(sf::ID, row.test.clientId);
    table.setDate(sf::DATETEST, row.test.date);
    table.setNumber(sf::TESTSEQ, row.test.sequence);
    table.setText(sf::RULE, row.rule);
    table.setText(sf::AGECORR, yesNo(row.ageCorrected));
    // ears[0] holds the left ear and ears[1] the right, matching the _L and _R fields.
    const auto& l = row.ears[0];
    const auto& r = row.ears[1];
    table.setText(sf::VERDICT_L, verdictLetter(l.verdict));
    table.setText(sf::VERDICT_R, verdictLetter(r.verdict));
    table.setDate(sf::REFDATE_L, l.referenceDate);
    table.setDate(sf::REFDATE_R, r.referenceDate);
    table.setText(sf::SHIFTS_L, l.shifts);
    table.setText(sf::SHIFTS_R, r.shifts);
    // Findings are cut to 50 characters before they are stored.
    table.setText(sf::FINDING_L, l.finding.left(50));
    table.setText(sf::FINDING_R, r.finding.left(50));
    table.setDate(sf::EVALUATED, row.evaluated);
}

StoredShift shiftFromRow(const DataTable& table) {
    StoredShift row;
    row.test = {trimmedRight(table.text(sf::ID)), table.date(sf::DATETEST),
                static_cast<int>(table.number(sf::TESTSEQ))};
    row.rule = table.text(sf::RULE).trimmed();
    row.ageCorrected = table.text(sf::AGECORR).trimmed() == u"Y";
    // The shifts text is kept untrimmed, because each frequency takes three fixed characters,
    // including leading blanks.
    row.ears[0] = {verdictFromLetter(table.text(sf::VERDICT_L)), table.date(sf::REFDATE_L),
                   table.text(sf::SHIFTS_L), table.text(sf::FINDING_L).trimmed()};
    row.ears[1] = {verdictFromLetter(table.text(sf::VERDICT_R)), table.date(sf::REFDATE_R),
                   table.text(sf::SHIFTS_R), table.text(sf::FINDING_R).trimmed()};
    row.evaluated = table.date(sf::EVALUATED);
    return row;
}

// The client's live tests (their record numbers too, when asked) and chosen references.
void readClientTests(const QString& folder, ShiftClientInput& client,
                     std::vector<quint32>* recnos) {
    {
        // The test table sits in its own block and is closed before the reference table is opened.
        DataTable tests(TableId::Test, QStringLiteral("shift tests"));
        openTests(tests, folder);
        tests.setScope(paddedId(client.clientId), paddedId(client.clientId));
        TestWalker walker(tests);
        ShiftTestInput test;
        QString id;
        bool deleted = false;
        for (tests.first(); walker.read(test, id, deleted); tests.next()) {
            if (deleted)
                continue;
            client.tests.push_back(test);
            // Record numbers are pushed in step with client.tests, so index i of both lists names
            // the same test; ClientShiftSummaries relies on this.
            if (recnos)
                recnos->push_back(tests.recNo());
        }
    }
    DataTable refs(TableId::Reference, QStringLiteral("references"));
    openShiftTable(refs, folder, false);
    refs.setScope(paddedId(client.clientId), paddedId(client.clientId));
    QHash<QString, ChosenReferences> chosen;
    readChoices(refs, chosen);
    // A client without reference rows gets a default value here, meaning no chosen test for either
    // ear.
    client.chosenReference = chosen.value(client.clientId);
}

using ShiftRowKey = std::tuple<QDate, int, QString>;

// Replaces the client's stored results by `rows`: a row for the same test and rule is written
// over, spare rows (deleted-marked) are reused before the file grows, and rows no longer
// wanted are deleted-marked.
void storeClientRows(DataTable& shifts, const QString& clientId,
                     const std::vector<StoredShift>& rows) {
    const QString key = paddedId(clientId);
    std::map<ShiftRowKey, quint32> existing;
    std::vector<quint32> spare;
    shifts.setScope(key, key);
    // Deleted-marked rows of the client are kept as spares. Each live row is keyed by test date,
    // sequence and trimmed rule name.
    for (shifts.first(); !shifts.eof(); shifts.next()) {
        if (shifts.isDeleted()) {
            spare.push_back(shifts.recNo());
            continue;
        }
        const ShiftRowKey k{shifts.date(sf::DATETEST), int(shifts.number(sf::TESTSEQ)),
                            shifts.text(sf::RULE).trimmed()};
        if (!existing.emplace(k, shifts.recNo()).second)
            spare.push_back(shifts.recNo()); // a duplicate left by an interrupted run
    }
    shifts.clearScope();
    std::vector<quint32> surplus;
    // Every live row starts out as surplus and is taken off once a wanted row reuses it. Example:
    // stored rules A and B for one test, wanted A and C. A is written over, C takes a spare or a
    // new record, and B is deleted-marked at the end.
    for (const auto& [k, recno] : existing)
        surplus.push_back(recno);
    for (const StoredShift& row : rows) {
        // The wanted row's rule name is looked up exactly as given, against the trimmed stored
        // name; the map's comparison does not ignore case.
        const auto it = existing.find({row.test.date, row.test.sequence, row.rule});
        if (it != existing.end()) {
            surplus.erase(std::find(surplus.begin(), surplus.end(), it->second));
            shifts.goTo(it->second);
            shifts.edit();
        } else if (!spare.empty()) {
            shifts.goTo(spare.back());
            spare.pop_back();
            shifts.edit();
            // A reused spare is undeleted before it is written.
            shifts.recall();
        } else {
            shifts.append();
        }
        try {
            writeShiftRow(shifts, row);
            shifts.post();
        } catch (...) {
            // A failed write cancels the pending edit or append before the error goes on, so the
            // table is not left mid-edit.
            shifts.cancel();
            throw;
        }
    }
    for (quint32 recno : surplus) {
        shifts.goTo(recno);
        shifts.deleteRecord();
    }
}

// The whole register's results written afresh: rows go to a new file beside the result table
// while the pass holds that table exclusively, then the new file takes its place and the
// index is built in one go. Row-by-row replacement under shared locks costs a lock and a write
// per row, which over millions of rows takes minutes.
class FreshShiftTable {
public:
    // Nothing when another workstation has the result table open.
    static std::unique_ptr<FreshShiftTable> tryStart(const QString& folder) {
        // Built with new because the constructor is private to the class.
        auto fresh = std::unique_ptr<FreshShiftTable>(new FreshShiftTable(folder));
        try {
            // A DataError from the exclusive open means someone else has the result table open;
            // the pass then falls back to row-by-row writing. Errors from start() are not caught
            // here.
            openShiftTable(fresh->held_, folder, false, DataTable::Access::Exclusive);
        } catch (const DataError&) {
            return nullptr;
        }
        fresh->start();
        return fresh;
    }

    FreshShiftTable(const FreshShiftTable&) = delete;
    FreshShiftTable& operator=(const FreshShiftTable&) = delete;
    ~FreshShiftTable() {
        // An install that never completed, after an error or an early return, leaves only the
        // install folder behind; the new table is closed before that folder is removed. Once
        // installed_ is set, the folder stays so that FinishShiftInstall can complete the switch.
        if (!installed_ && !newPath_.isEmpty()) {
            table_.reset();
            QDir(installFolder(folder_)).removeRecursively();
        }
    }

    // Builds the new rows' index beside them and puts both in place of the old pair. The
    // mark written first makes every later open finish the switch, should a crash cut it; the
    // old table stays held meanwhile, so that no one opens it beside the new index.
    void install() {
        const TableSpec& shape = held_.specEntry();
        try {
            // Every appended row is flushed and the new table closed before its index is built
            // from the file.
            table_->flush();
            table_.reset();
            buildTags(installFolder(folder_), shape);
            // Create::New makes a fresh mark. The mark and then the install folder are synced
            // before any rename, so after a crash the mark is found and the switch finished.
            xbase::os::File mark(fsPath(installMark(folder_)), xbase::os::File::Access::ReadWrite,
                                 xbase::os::File::Create::New);
            mark.sync();
            mark.close();
            syncFolder(installFolder(folder_));
            installed_ = true;
            moveInstalledFiles(folder_);
            xbase::os::removeFileStep(fsPath(installMark(folder_)));
        } catch (const xbase::Error& e) {
            throw DataError(QString::fromStdString(e.what()));
        }
        // The old table is released only after the new pair is in place, as the existing comment
        // above install() requires.
        held_.close();
        QDir(installFolder(folder_)).removeRecursively();
    }

private:
    explicit FreshShiftTable(QString folder)
        : folder_(std::move(folder)), held_(TableId::Shift, QStringLiteral("shifts held")) {}

    void start() {
        const QString staging = installFolder(folder_);
        // Whatever is left in the install folder came from a pass cut off before its install; it
        // is removed before the new table is built.
        QDir(staging).removeRecursively(); // left by a pass that was cut off before its install
        if (!QDir().mkpath(staging))
            throw DataError(QStringLiteral("Cannot create the folder %1").arg(staging));
        newPath_ = ResolveDataFile(staging, held_.specEntry().fileName);
        createTableAt(newPath_, held_.specEntry());
        try {
            xbase::OpenOptions options;
            options.exclusive = true;
            table_ = std::make_unique<xbase::Table>(newPath_.toStdString(), options);
            // The order of these names sets the positions in fields_ that date() and add() use: 0
            // ID, 1 DATETEST, 2 TESTSEQ, 3 RULE, 4 AGECORR, 5 and 6 the verdicts, 7 and 8 the
            // reference dates, 9 and 10 the shifts, 11 and 12 the findings, 13 EVALUATED.
            for (const QString& name :
                 {sf::ID, sf::DATETEST, sf::TESTSEQ, sf::RULE, sf::AGECORR, sf::VERDICT_L,
                  sf::VERDICT_R, sf::REFDATE_L, sf::REFDATE_R, sf::SHIFTS_L, sf::SHIFTS_R,
                  sf::FINDING_L, sf::FINDING_R, sf::EVALUATED})
                fields_.push_back(table_->requireField(name.toStdString()));
        } catch (const xbase::Error& e) {
            throw DataError(QString::fromStdString(e.what()));
        }
    }

    void date(int field, const QDate& value) {
        // A null or invalid date is stored as 0; a valid one is stored as its Julian day number.
        table_->setDate(fields_[std::size_t(field)],
                        value.isValid() ? std::int32_t(value.toJulianDay()) : 0);
    }

public:
    // One result straight from the evaluation: the texts are made in buffers, no QString.
    void add(std::string_view clientId, const TestKey& test, std::size_t rule,
             const ShiftResult& result, const std::array<QDate, 2>& referenceDates,
             std::int32_t evaluated) {
        try {
            // Starts from a blank record, so a field this call does not set stays blank. A
            // NotApplied ear therefore keeps an empty reference date.
            table_->appendBlank();
            table_->setText(fields_[0], clientId);
            date(1, test.date);
            table_->setNumber(fields_[2], test.sequence);
            // rule is the rule's position in the vector given to setRules, which must have been
            // called first; the stored name comes from ruleNames_.
            table_->setText(fields_[3], ruleNames_[rule]);
            table_->setText(fields_[4], result.ageCorrected ? "Y" : "N");
            // e is 0 for the left ear and 1 for the right, so 5 + e, 7 + e, 9 + e and 11 + e pick
            // the matching _L or _R field.
            for (int e = 0; e < 2; ++e) {
                const EarShift& ear = result.ears[std::size_t(e)];
                const char verdict = static_cast<char>(ear.verdict);
                table_->setText(fields_[std::size_t(5 + e)], std::string_view(&verdict, 1));
                char shifts[3 * kEarFrequencyCount];
                // The finding buffer is reused for every ear and cleared first. A NotApplied ear
                // is therefore stored with an empty finding and a row of dashes.
                finding_.clear();
                if (ear.verdict == ShiftVerdict::NotApplied) {
                    std::memset(shifts, '-', sizeof shifts);
                } else {
                    date(7 + e, referenceDates[std::size_t(e)]);
                    shiftsInto(ear, shifts);
                    finding_.addFinding((*rules_)[rule], ear);
                }
                table_->setText(fields_[std::size_t(9 + e)],
                                std::string_view(shifts, sizeof shifts));
                table_->setText(fields_[std::size_t(11 + e)], finding_.view());
            }
            table_->setDate(fields_[13], evaluated);
            table_->post();
        } catch (const xbase::Error& e) {
            throw DataError(QString::fromStdString(e.what()));
        }
    }

    // The rules' stored names, for add().
    void setRules(const std::vector<ShiftRule>& rules) {
        // Only a pointer to the vector is kept, so the caller's rules must outlive every add().
        // The names are encoded once here instead of once per row.
        rules_ = &rules;
        ruleNames_.clear();
        for (const ShiftRule& rule : rules)
            ruleNames_.push_back(toWindows1252(rule.name));
    }

private:
    QString folder_;
    DataTable held_; // keeps other workstations out of the result table meanwhile
    QString newPath_;
    std::unique_ptr<xbase::Table> table_;
    std::vector<std::size_t> fields_;
    bool installed_ = false;
    const std::vector<ShiftRule>* rules_ = nullptr;
    std::vector<std::string> ruleNames_;
    ShiftText finding_;
};

} // namespace

// ---- rules

std::vector<ShiftRule> ReadShiftRules(const QString& folder) {
    const TableSpec& specEntry = TableSpecFor(TableId::ShiftRule);
    // Without a rule table, the built-in rules are returned and no table is created. A table that
    // holds only deleted rows gives the built-ins as well.
    if (!fileExists(folder, specEntry.fileName))
        return BuiltInShiftRules();
    DataTable table(TableId::ShiftRule, QStringLiteral("shift rules"));
    table.setFolder(folder);
    table.setAccess(DataTable::Access::Shared);
    table.open();
    std::vector<ShiftRule> rules;
    for (table.first(); !table.eof(); table.next())
        if (!table.isDeleted())
            rules.push_back(ruleFromRow(table));
    return rules.empty() ? BuiltInShiftRules() : rules;
}

std::vector<ShiftRule> RulesInUse(const std::vector<ShiftRule>& rules) {
    // Only rules flagged in use are kept, in their stored order.
    std::vector<ShiftRule> inUse;
    std::copy_if(rules.begin(), rules.end(), std::back_inserter(inUse),
                 [](const ShiftRule& r) { return r.inUse; });
    return inUse;
}

void WriteShiftRuleRow(DataTable& table, const ShiftRule& rule, const QDate& updated,
                       const QString& user) {
    table.setText(rf::NAME, rule.name);
    // Caption, description and user name are cut to their stored widths. The criteria text is not
    // cut here; SaveShiftRules refuses texts over 200 characters before writing.
    table.setText(rf::CAPTION, rule.caption.left(60));
    table.setText(rf::DESCRIBE, rule.description.left(200));
    table.setText(rf::CRITERIA, ShiftCriteriaText(rule));
    table.setText(rf::AGECORR, yesNo(rule.ageCorrection));
    table.setText(rf::EARS, earsLetter(rule.ears));
    table.setText(rf::INUSE, yesNo(rule.inUse));
    table.setText(rf::BUILTIN, yesNo(rule.builtIn));
    table.setDate(rf::UPDATED, updated);
    table.setText(rf::UPDATEDBY, user.left(25));
}

ActionOutcome SaveShiftRules(const QString& folder, const std::vector<ShiftRule>& rules,
                             const Clock& clock, const QString& user) {
    QSet<QString> names;
    // Every rule is checked before any table is touched, so one bad rule leaves the stored set
    // unchanged.
    for (const ShiftRule& rule : rules) {
        if (const QString problem = ShiftRuleProblem(rule); !problem.isEmpty())
            return ActionOutcome::refused(problem);
        if (ShiftCriteriaText(rule).size() > 200)
            return ActionOutcome::refused(
                QStringLiteral("The criteria of %1 are too long to store.").arg(rule.name));
        // Names clash after trimming and upper-casing. Example: " hf " and "HF" are refused as two
        // rules of the same name.
        const QString key = rule.name.trimmed().toUpper();
        if (names.contains(key))
            return ActionOutcome::refused(
                QStringLiteral("Two rules are named %1.").arg(rule.name.trimmed()));
        names.insert(key);
    }
    try {
        if (!fileExists(folder, TableSpecFor(TableId::ShiftRule).fileName))
            CreateShiftTables(folder);
        DataTable table(TableId::ShiftRule, QStringLiteral("shift rules"));
        table.setFolder(folder);
        table.setAccess(DataTable::Access::Shared);
        table.open();
        // The whole table must be locked before any write; if another user holds it, the save is
        // refused.
        if (!table.lockFile())
            return ActionOutcome::refused(LockedByAnotherUserMessage());
        std::vector<quint32> rows;
        // Record numbers are collected whether or not the rows are deleted-marked, so deleted rows
        // are reused too.
        for (table.first(); !table.eof(); table.next())
            rows.push_back(table.recNo());
        std::size_t i = 0;
        // Rule i is written over the i-th record, which is undeleted first, or appended once
        // records run out. Example: with 3 records and 2 rules, records 1 and 2 are written and
        // record 3 is deleted-marked. With no rules at all, every row is deleted-marked, and
        // ReadShiftRules then falls back to the built-ins.
        for (; i < rules.size(); ++i) {
            if (i < rows.size()) {
                table.goTo(rows[i]);
                table.edit();
                table.recall();
            } else {
                table.append();
            }
            WriteShiftRuleRow(table, rules[i], clock.today(), user);
            table.post();
        }
        for (; i < rows.size(); ++i) {
            table.goTo(rows[i]);
            if (!table.isDeleted())
                table.deleteRecord();
        }
        table.unlockAll();
    } catch (const DataError& e) {
        return ActionOutcome::failed(QStringLiteral("The shift rules could not be saved.") + u'\n' +
                                     e.message());
    }
    return ActionOutcome::done();
}

// ---- references

std::vector<ReferenceChoice> ReferenceHistory(const QString& folder, const QString& clientId) {
    DataTable refs(TableId::Reference, QStringLiteral("references"));
    openShiftTable(refs, folder, false);
    std::vector<ReferenceChoice> history;
    refs.setScope(paddedId(clientId), paddedId(clientId));
    for (refs.first(); !refs.eof(); refs.next()) {
        if (refs.isDeleted())
            continue;
        ReferenceChoice c;
        c.ear = refs.text(reff::EAR).trimmed() == u"R" ? Ear::Right : Ear::Left;
        c.test = {trimmedRight(refs.text(reff::ID)), refs.date(reff::TESTDATE),
                  int(refs.number(reff::TESTSEQ))};
        c.setOn = refs.date(reff::SETON);
        c.setAt = refs.text(reff::SETAT).trimmed();
        c.setBy = refs.text(reff::SETBY).trimmed();
        c.reason = refs.text(reff::REASON).trimmed();
        history.push_back(c);
    }
    // Equal keys come in record order, so each ear's rows are oldest first; merge by time.
    std::stable_sort(history.begin(), history.end(), [](const auto& a, const auto& b) {
        return std::tie(a.setOn, a.setAt) < std::tie(b.setOn, b.setAt);
    });
    return history;
}

ActionOutcome MakeReference(TDM& dm, Prompter& prompter, const Clock& clock,
                            const TestShiftSummary& summary, std::optional<Ear> ear) {
    // An absent ear means both ears.
    const QString ears = !ear                ? QStringLiteral("both ears")
                         : *ear == Ear::Left ? QStringLiteral("the left ear")
                                             : QStringLiteral("the right ear");
    if (!prompter.confirm(QStringLiteral("Make this test the reference audiogram of %1?\n"
                                         "Later tests are evaluated against it.")
                              .arg(ears),
                          PromptIcon::Question))
        return ActionOutcome::refused();
    // The reason comes from the reference proposal shown for this test, if there is one;
    // AcceptedProposalReason decides which.
    return SetReference(dm, summary.key, ear, clock, AcceptedProposalReason(summary, ear));
}

ActionOutcome SetReference(TDM& dm, const TestKey& test, std::optional<Ear> ear, const Clock& clock,
                           const QString& reason) {
    const QString folder = dm.settings().DataFolder;
    try {
        DataTable refs(TableId::Reference, QStringLiteral("references"));
        // Opened with fullCommit set, unlike the other reference opens here.
        openShiftTable(refs, folder, true);
        const QDateTime now = clock.now();
        for (Ear e : {Ear::Left, Ear::Right}) {
            if (ear && *ear != e)
                continue;
            // Each choice is appended as a new row and older rows are never changed. readChoices
            // takes the newest row per client and ear, and ReferenceHistory lists them all.
            refs.append();
            try {
                refs.setText(reff::ID, test.clientId);
                refs.setText(reff::EAR, QString(earLetter(e)));
                refs.setDate(reff::TESTDATE, test.date);
                refs.setNumber(reff::TESTSEQ, test.sequence);
                refs.setDate(reff::SETON, now.date());
                refs.setText(reff::SETAT, now.time().toString(QStringLiteral("hh:mm:ss")));
                // The user name is cut to 25 characters and the reason to 40; an empty reason is
                // stored as "Chosen by the user".
                refs.setText(reff::SETBY, dm.settings().UserName.left(25));
                refs.setText(
                    reff::REASON,
                    (reason.isEmpty() ? QStringLiteral("Chosen by the user") : reason).left(40));
                refs.post();
            } catch (...) {
                refs.cancel();
                throw;
            }
        }
    } catch (const DataError& e) {
        return ActionOutcome::failed(QStringLiteral("The reference could not be changed.") + u'\n' +
                                     e.message());
    }
    // The client's results are evaluated again against the new reference, and the outcome returned
    // is that of this evaluation.
    return EvaluateAndStoreClientShifts(dm, test.clientId, clock);
}

// ---- evaluation

ShiftVerdict StoredShift::overall() const {
    // The two ears' verdicts are combined by CombinedVerdict.
    return CombinedVerdict(ears[0].verdict, ears[1].verdict);
}

std::array<int, 2> ReferenceIndexes(const ShiftClientInput& client) {
    std::array<int, 2> refs{-1, -1};
    for (int e = 0; e < 2; ++e) {
        // A chosen reference counts only if that test is still among the client's live tests and
        // is not free-field. The loop does not stop early, so of equal keys the last one is taken.
        const auto& chosen = client.chosenReference[std::size_t(e)];
        for (int i = 0; i < int(client.tests.size()) && chosen; ++i)
            if (client.tests[std::size_t(i)].key == *chosen &&
                !client.tests[std::size_t(i)].freeField)
                refs[std::size_t(e)] = i;
        if (refs[std::size_t(e)] >= 0)
            continue;
        // Without a usable choice, the ear's reference is the first test in order that is not
        // free-field and has any air threshold measured in that ear; it stays -1 if there is none.
        // Example: test 0 is free-field and test 1 measures only the left ear, so the left
        // reference is 1, while the right one waits for a test that measures the right ear.
        for (int i = 0; i < int(client.tests.size()); ++i) {
            const ShiftTestInput& t = client.tests[std::size_t(i)];
            if (!t.freeField && t.air.ears[std::size_t(e)].anyMeasured()) {
                refs[std::size_t(e)] = i;
                break;
            }
        }
    }
    return refs;
}

namespace {

// Whether test i gets a row per rule: an air test after the reference of at least one ear.
bool isJudged(const ShiftClientInput& client, const std::array<int, 2>& refs, int i) {
    // Free-field tests are never judged. Another test is judged only when at least one ear's
    // reference comes before it in order. Example: with references 2 and -1, only tests 3 and
    // later are judged.
    if (client.tests[std::size_t(i)].freeField)
        return false;
    return (refs[0] >= 0 && refs[0] < i) || (refs[1] >= 0 && refs[1] < i);
}

} // namespace

namespace {

// Every rule for every judged test of the client: sink(test, rule, result, referenceDates),
// the dates being those of each ear's reference (null where the ear was not judged).
template <typename Sink>
void forEachShift(const ShiftClientInput& client, const std::vector<ShiftRule>& rules,
                  Sink&& sink) {
    const std::array<int, 2> refs = ReferenceIndexes(client);
    for (int i = 0; i < int(client.tests.size()); ++i) {
        const ShiftTestInput& test = client.tests[std::size_t(i)];
        if (!isJudged(client, refs, i))
            continue;
        // An ear without a reference before this test keeps a null reference pointer, zero ages
        // and a null reference date, which EvaluateShift receives as they are.
        std::array<const EarLevels*, 2> referenceEars{nullptr, nullptr};
        std::array<ShiftAges, 2> ages{};
        std::array<QDate, 2> referenceDates;
        for (int e = 0; e < 2; ++e) {
            const int r = refs[std::size_t(e)];
            if (r < 0 || r >= i) // a reference is never judged against itself or later tests
                continue;
            const ShiftTestInput& reference = client.tests[std::size_t(r)];
            referenceEars[std::size_t(e)] = &reference.air.ears[std::size_t(e)];
            ages[std::size_t(e)] = {reference.age, test.age};
            referenceDates[std::size_t(e)] = reference.key.date;
        }
        // The sink receives a reference into rules itself, so a caller can take the rule's
        // position by pointer subtraction, as EvaluateAllShifts does.
        for (const ShiftRule& rule : rules)
            sink(test, rule, EvaluateShift(referenceEars, test.air, ages, client.sex, rule),
                 referenceDates);
    }
}

} // namespace

std::vector<StoredShift> EvaluateClientShifts(const ShiftClientInput& client,
                                              const std::vector<ShiftRule>& rules,
                                              const QDate& today) {
    std::vector<StoredShift> out;
    forEachShift(client, rules,
                 [&](const ShiftTestInput& test, const ShiftRule& rule, const ShiftResult& result,
                     const std::array<QDate, 2>& referenceDates) {
                     StoredShift row;
                     row.test = test.key;
                     row.rule = rule.name;
                     row.ageCorrected = result.ageCorrected;
                     row.evaluated = today;
                     for (int e = 0; e < 2; ++e) {
                         const EarShift& ear = result.ears[std::size_t(e)];
                         auto& stored = row.ears[std::size_t(e)];
                         stored.verdict = ear.verdict;
                         // An ear the rule did not apply to is stored with a row of dashes and no
                         // reference date or finding.
                         if (ear.verdict == ShiftVerdict::NotApplied) {
                             stored.shifts = QString(3 * kEarFrequencyCount, u'-');
                             continue;
                         }
                         stored.referenceDate = referenceDates[std::size_t(e)];
                         stored.shifts = shiftsText(ear);
                         stored.finding = ShiftFindingText(rule, ear);
                     }
                     out.push_back(std::move(row));
                 });
    return out;
}

namespace {

bool shiftedIn(const std::vector<StoredShift>& results, const TestKey& test, int ear) {
    // True when any rule's result for that test shows a shift in that ear.
    return std::any_of(results.begin(), results.end(), [&](const StoredShift& r) {
        return r.test == test && r.ears[std::size_t(ear)].verdict == ShiftVerdict::Shift;
    });
}

// The mean threshold at 2000, 3000 and 4000 Hz; nothing when one is not measured.
std::optional<double> highFrequencyAverage(const EarLevels& ear) {
    double sum = 0;
    for (int hz : {2000, 3000, 4000}) {
        // Each of the three frequencies is looked up in kFrequencyHz and used as that slot's
        // index.
        const auto slot = std::find(kFrequencyHz.begin(), kFrequencyHz.end(), hz);
        const std::size_t f = std::size_t(slot - kFrequencyHz.begin());
        if (ear.state[f] != EarLevels::State::Measured)
            return std::nullopt;
        sum += ear.db[f];
    }
    // Example: 20, 25 and 30 dB average to 25 dB.
    return sum / 3;
}

bool betterThan(const EarLevels& test, const EarLevels& reference) {
    const auto now = highFrequencyAverage(test);
    const auto then = highFrequencyAverage(reference);
    // Both averages must exist, and the test must be better than the reference by at least
    // kImprovementLimitDb. Example: with a 10 dB limit, 15 against a reference of 25 passes and 16
    // does not.
    return now && then && *now <= *then - kImprovementLimitDb;
}

} // namespace

std::array<ReferenceProposal, 2> ProposeReferences(const ShiftClientInput& client,
                                                   const std::vector<StoredShift>& results) {
    std::array<ReferenceProposal, 2> out;
    const std::array<int, 2> refs = ReferenceIndexes(client);
    std::vector<int> airTests; // free-field tests are never references
    for (int i = 0; i < int(client.tests.size()); ++i)
        if (!client.tests[std::size_t(i)].freeField)
            airTests.push_back(i);
    // At least two air tests are needed, so that the newest can be confirmed by the one before it.
    if (airTests.size() < 2)
        return out;
    const int last = airTests.back();
    const int before = airTests[airTests.size() - 2];
    for (int e = 0; e < 2; ++e) {
        const int ref = refs[std::size_t(e)];
        // An ear is looked at only when its reference comes before the second-newest air test.
        // Example: air tests 0, 2 and 3 with reference 0 are considered, while reference 2 is
        // skipped.
        if (ref < 0 || before <= ref)
            continue;
        const ShiftTestInput& latest = client.tests[std::size_t(last)];
        const ShiftTestInput& previous = client.tests[std::size_t(before)];
        const EarLevels& reference = client.tests[std::size_t(ref)].air.ears[std::size_t(e)];
        ReferenceProposal& proposal = out[std::size_t(e)];
        // The newest air test is proposed when both of the two newest air tests show a shift in
        // this ear, or when both are better than the reference; the shift case is checked first.
        if (shiftedIn(results, latest.key, e) && shiftedIn(results, previous.key, e)) {
            proposal = {last, QStringLiteral("shift confirmed by a retest")};
        } else if (betterThan(latest.air.ears[std::size_t(e)], reference) &&
                   betterThan(previous.air.ears[std::size_t(e)], reference)) {
            proposal = {last, QStringLiteral("thresholds persistently better than the reference")};
        }
    }
    return out;
}

ActionOutcome EvaluateAndStoreClientShifts(TDM& dm, const QString& clientIdText,
                                           const Clock& clock) {
    const QString clientId = trimmedRight(clientIdText);
    // A blank client id succeeds at once without touching any table.
    if (clientId.trimmed().isEmpty())
        return ActionOutcome::done();
    const QString folder = dm.settings().DataFolder;
    try {
        const std::vector<ShiftRule> rules = RulesInUse(ReadShiftRules(folder));
        ShiftClientInput client;
        client.clientId = clientId;
        {
            DataTable clients(TableId::Client, QStringLiteral("shift client"));
            clients.setFolder(folder);
            clients.open();
            clients.setActiveTag(tags::client::ID);
            // If the client is not found, client.sex keeps its default value.
            if (clients.seek(paddedId(clientId)))
                client.sex = SexFromCode(clients.text(fields::client::SEX));
        }
        readClientTests(folder, client, nullptr);

        const std::vector<StoredShift> rows = EvaluateClientShifts(client, rules, clock.today());
        DataTable shifts(TableId::Shift, QStringLiteral("shifts"));
        // The result table takes its full-commit setting from the test table.
        openShiftTable(shifts, folder, dm.TableTest.fullCommit());
        storeClientRows(shifts, clientId, rows);
    } catch (const DataError& e) {
        return ActionOutcome::failed(
            QStringLiteral("The threshold shifts of %1 could not be evaluated.").arg(clientId) +
            u'\n' + e.message());
    }
    return ActionOutcome::done();
}

ShiftPassSummary EvaluateAllShifts(const QString& folder, const QDate& today,
                                   const DataProgress& progress) {
    ShiftPassSummary summary;
    const std::vector<ShiftRule> rules = RulesInUse(ReadShiftRules(folder));

    // The sexes of all clients and all reference choices are read into memory first, so each
    // client needs no lookup during the walk.
    QHash<QString, Sex> sexes;
    {
        DataTable clients(TableId::Client, QStringLiteral("shift clients"));
        clients.setFolder(folder);
        clients.open();
        for (clients.first(); !clients.eof(); clients.next())
            sexes.insert(trimmedRight(clients.text(fields::client::ID)),
                         SexFromCode(clients.text(fields::client::SEX)));
    }
    QHash<QString, ChosenReferences> chosen;
    {
        DataTable refs(TableId::Reference, QStringLiteral("references"));
        openShiftTable(refs, folder, false);
        readChoices(refs, chosen);
    }

    // Row by row under shared locks only while another workstation has the results open.
    std::unique_ptr<FreshShiftTable> fresh = FreshShiftTable::tryStart(folder);
    if (fresh)
        fresh->setRules(rules);
    // The evaluation date is converted once, for every row the pass writes.
    const std::int32_t evaluated = std::int32_t(today.toJulianDay());
    DataTable shifts(TableId::Shift, QStringLiteral("shifts"));
    if (!fresh)
        openShiftTable(shifts, folder, false);
    DataTable tests(TableId::Test, QStringLiteral("shift tests"));
    openTests(tests, folder);
    const qint64 total = tests.recordCount();
    qint64 done = 0;
    TestWalker walker(tests);

    ShiftClientInput client;
    auto finishClient = [&] {
        // The empty id from before the first row, or from a run of blank ids, is skipped. A client
        // whose tests are all deleted is still counted and gets no rows.
        if (client.clientId.isEmpty())
            return;
        client.sex = sexes.value(client.clientId, Sex::Unknown);
        client.chosenReference = chosen.value(client.clientId);
        ++summary.clients;
        // On the fresh path rows stream straight into the new table; the rule's position is its
        // offset in rules, which setRules was given.
        if (fresh) {
            const std::string id = toWindows1252(client.clientId);
            forEachShift(client, rules,
                         [&](const ShiftTestInput& test, const ShiftRule& rule,
                             const ShiftResult& result, const std::array<QDate, 2>& references) {
                             fresh->add(id, test.key, std::size_t(&rule - rules.data()), result,
                                        references, evaluated);
                             ++summary.results;
                             summary.shifts += result.overall() == ShiftVerdict::Shift;
                         });
            return;
        }
        // On the shared path a client's rows replace its stored ones, and rows of tests now gone
        // are deleted-marked.
        const std::vector<StoredShift> rows = EvaluateClientShifts(client, rules, today);
        storeClientRows(shifts, client.clientId, rows);
        summary.results += int(rows.size());
        for (const auto& row : rows)
            if (row.overall() == ShiftVerdict::Shift)
                ++summary.shifts;
    };
    ShiftTestInput test;
    QString id;
    bool deleted = false;
    ChunkedReadHold hold(tests);
    // The first hold is taken before positioning on the first row; each later step runs before
    // next().
    hold.step();
    for (tests.first(); walker.read(test, id, deleted); hold.step(), tests.next()) {
        // Because rows come in client id order, a change of id closes the previous client.
        if (id != client.clientId) {
            finishClient();
            client = ShiftClientInput{};
            client.clientId = id;
        }
        // Deleted and blank-id rows are not evaluated, though TestWalker has still counted them
        // for sequence numbers.
        if (!deleted && !id.trimmed().isEmpty()) {
            client.tests.push_back(test);
            ++summary.tests;
        }
        if (progress && ++done % 10000 == 0)
            progress(done, total);
    }
    // The hold on the test index is released before the last client and the install, so saving
    // tests is not blocked during them.
    hold.release();
    finishClient();
    if (fresh)
        fresh->install();
    else
        shifts.commit();
    if (progress)
        progress(total, total);
    return summary;
}

namespace {

struct CoverageWalk {
    ShiftCoverage coverage;
    std::vector<ShiftClientInput> lacking; // clients whose results are not those of their tests
};

using CoverageKey = std::tuple<QDate, int, QString>; // test date, sequence, rule (upper case)

// Compares, client by client, the results stored with those the rules in use give the tests:
// a test without them, or results of a test or rule that is gone, marks the client.
CoverageWalk walkCoverage(const QString& folder, const DataProgress& progress) {
    CoverageWalk walk;
    const std::vector<ShiftRule> rules = RulesInUse(ReadShiftRules(folder));
    QHash<QString, ChosenReferences> chosen;
    {
        DataTable refs(TableId::Reference, QStringLiteral("references"));
        openShiftTable(refs, folder, false);
        readChoices(refs, chosen);
    }
    // No read lock held over the walk: it runs while workstations save tests.
    DataTable shifts(TableId::Shift, QStringLiteral("shift coverage"));
    openShiftTable(shifts, folder, false);
    DataTable tests(TableId::Test, QStringLiteral("coverage tests"));
    openTests(tests, folder);
    const qint64 total = tests.recordCount();
    qint64 done = 0;

    ShiftClientInput client;
    auto finishClient = [&] {
        if (client.clientId.isEmpty())
            return;
        client.chosenReference = chosen.value(client.clientId);
        // The wanted keys are each judged test's date and sequence paired with every rule in use,
        // with names upper-cased, as the stored keys are read below.
        std::set<CoverageKey> wanted;
        const std::array<int, 2> refs = ReferenceIndexes(client);
        for (int i = 0; i < int(client.tests.size()); ++i) {
            if (!isJudged(client, refs, i))
                continue;
            const TestKey& key = client.tests[std::size_t(i)].key;
            for (const ShiftRule& rule : rules)
                wanted.emplace(key.date, key.sequence, rule.name.toUpper());
        }
        std::set<CoverageKey> stored;
        shifts.setScope(paddedId(client.clientId), paddedId(client.clientId));
        // Only live rows count. Duplicate stored rows collapse into one key, so they alone do not
        // mark a client.
        for (shifts.first(); !shifts.eof(); shifts.next())
            if (!shifts.isDeleted())
                stored.emplace(shifts.date(sf::DATETEST), int(shifts.number(sf::TESTSEQ)),
                               shifts.text(sf::RULE).trimmed().toUpper());
        ++walk.coverage.clients;
        walk.coverage.tests += int(client.tests.size());
        if (stored == wanted)
            return;
        std::set<std::pair<QDate, int>> off;
        std::vector<CoverageKey> difference;
        // The symmetric difference holds results both missing and no longer wanted. The distinct
        // test date and sequence pairs among them are counted. Example: wanted (d,1,HF) and
        // (d,1,STS), stored (d,1,HF) and (e,1,HF), gives two keys and two tests lacking.
        std::set_symmetric_difference(wanted.begin(), wanted.end(), stored.begin(), stored.end(),
                                      std::back_inserter(difference));
        for (const CoverageKey& key : difference)
            off.emplace(std::get<0>(key), std::get<1>(key));
        walk.coverage.testsLacking += int(off.size());
        ++walk.coverage.clientsLacking;
        // The client's tests are kept for re-evaluation; their sex is filled in later.
        walk.lacking.push_back(std::move(client));
    };
    TestWalker walker(tests);
    ShiftTestInput test;
    QString id;
    bool deleted = false;
    ChunkedReadHold hold(tests);
    hold.step();
    for (tests.first(); walker.read(test, id, deleted); hold.step(), tests.next()) {
        if (id != client.clientId) {
            finishClient();
            client = ShiftClientInput{};
            client.clientId = id;
        }
        if (!deleted && !id.trimmed().isEmpty())
            client.tests.push_back(test);
        if (progress && ++done % 10000 == 0)
            progress(done, total);
    }
    finishClient();
    if (progress)
        progress(total, total);
    return walk;
}

} // namespace

ShiftCoverage CheckShiftCoverage(const QString& folder, const DataProgress& progress) {
    return walkCoverage(folder, progress).coverage;
}

ShiftCoverage EvaluateMissingShifts(const QString& folder, const QDate& today,
                                    const DataProgress& progress) {
    CoverageWalk walk = walkCoverage(folder, progress);
    // The coverage returned always describes the state before any re-evaluation.
    if (walk.lacking.empty())
        return walk.coverage;
    // Most of the register: one pass writes it afresh faster than row by row.
    if (walk.coverage.clientsLacking * 4 > walk.coverage.clients) {
        EvaluateAllShifts(folder, today, progress);
        return walk.coverage;
    }
    const std::vector<ShiftRule> rules = RulesInUse(ReadShiftRules(folder));
    DataTable clients(TableId::Client, QStringLiteral("shift client"));
    clients.setFolder(folder);
    clients.open();
    clients.setActiveTag(tags::client::ID);
    DataTable shifts(TableId::Shift, QStringLiteral("shifts"));
    openShiftTable(shifts, folder, false);
    qint64 done = 0;
    const qint64 total = qint64(walk.lacking.size());
    for (ShiftClientInput& client : walk.lacking) {
        if (clients.seek(paddedId(client.clientId)))
            client.sex = SexFromCode(clients.text(fields::client::SEX));
        storeClientRows(shifts, client.clientId, EvaluateClientShifts(client, rules, today));
        if (progress && ++done % 100 == 0)
            progress(done, total);
    }
    shifts.commit();
    return walk.coverage;
}

QString ShiftCoverageText(const ShiftCoverage& coverage) {
    // Returns empty when no test lacks results, so nothing is shown.
    if (coverage.testsLacking == 0)
        return {};
    return QStringLiteral("%1 tests of %2 clients had no threshold shift results for the rules "
                          "in use.")
        .arg(coverage.testsLacking)
        .arg(coverage.clientsLacking);
}

// ---- reading results

std::vector<StoredShift> ReadShifts(const QString& folder, const ShiftQuery& query) {
    DataTable shifts(TableId::Shift, QStringLiteral("shifts"));
    openShiftTable(shifts, folder, false);
    if (!query.clientId.isEmpty())
        shifts.setScope(paddedId(query.clientId), paddedId(query.clientId));
    // The index read hold lasts for the whole read.
    const auto hold = shifts.holdIndexRead();
    std::vector<StoredShift> out;
    for (shifts.first(); !shifts.eof(); shifts.next()) {
        if (shifts.isDeleted())
            continue;
        const QDate date = shifts.date(sf::DATETEST);
        // The date bounds are inclusive, and a null bound leaves that side open.
        if ((query.from.isValid() && date < query.from) || (query.to.isValid() && date > query.to))
            continue;
        // The rule name is compared without regard to case or the stored padding.
        if (!query.rule.isEmpty() &&
            shifts.text(sf::RULE).trimmed().compare(query.rule, Qt::CaseInsensitive) != 0)
            continue;
        StoredShift row = shiftFromRow(shifts);
        if (query.shiftsOnly && row.overall() != ShiftVerdict::Shift)
            continue;
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<StoredShift> ShiftsOfTest(const QString& folder, const TestKey& test) {
    ShiftQuery query;
    query.clientId = test.clientId;
    // Both bounds are the test's date; rows of other tests that day are then dropped by sequence.
    query.from = query.to = test.date;
    query.shiftsOnly = false;
    std::vector<StoredShift> rows = ReadShifts(folder, query);
    std::erase_if(rows, [&](const StoredShift& r) { return r.test.sequence != test.sequence; });
    return rows;
}

TestKey TestKeyOfRow(DataTable& tests) {
    TestKey key{trimmedRight(tests.text(tf::ID)), tests.date(tf::DATETEST), 1};
    const quint32 here = tests.recNo();
    // The sequence is one more than the number of rows of the same client and date directly before
    // this one in the active tag's order, deleted rows included, as TestWalker counts. Example:
    // the third test on one day gives 3.
    for (tests.prior(); !tests.bof(); tests.prior()) {
        if (trimmedRight(tests.text(tf::ID)) != key.clientId ||
            tests.date(tf::DATETEST) != key.date)
            break;
        ++key.sequence;
    }
    // The cursor returns to the row it started on.
    tests.goTo(here);
    return key;
}

std::map<quint32, TestShiftSummary> ClientShiftSummaries(const QString& folder,
                                                         const QString& clientIdText) {
    std::map<quint32, TestShiftSummary> out;
    ShiftClientInput client;
    client.clientId = trimmedRight(clientIdText);
    if (client.clientId.trimmed().isEmpty())
        return out;
    std::vector<quint32> recnos;
    readClientTests(folder, client, &recnos);
    const std::array<int, 2> refs = ReferenceIndexes(client);
    std::map<std::pair<QDate, int>, quint32> byKey;
    for (std::size_t i = 0; i < client.tests.size(); ++i) {
        TestShiftSummary& summary = out[recnos[i]];
        summary.key = client.tests[i].key;
        for (int e = 0; e < 2; ++e)
            summary.reference[std::size_t(e)] = refs[std::size_t(e)] == int(i);
        // Maps each test's date and sequence to its record number, so results can be attached to
        // grid rows. Results of tests no longer present find no entry and are dropped.
        byKey[{summary.key.date, summary.key.sequence}] = recnos[i];
    }
    ShiftQuery query;
    query.clientId = client.clientId;
    query.shiftsOnly = false;
    const std::vector<StoredShift> results = ReadShifts(folder, query);
    for (const StoredShift& row : results) {
        const auto it = byKey.find({row.test.date, row.test.sequence});
        if (it != byKey.end())
            out[it->second].results.push_back(row);
    }
    const auto proposals = ProposeReferences(client, results);
    for (int e = 0; e < 2; ++e) {
        const ReferenceProposal& proposal = proposals[std::size_t(e)];
        // testIndex is a position in client.tests and so, through recnos, names the test's record.
        if (proposal.testIndex >= 0)
            out[recnos[std::size_t(proposal.testIndex)]].proposedReason[std::size_t(e)] =
                proposal.reason;
    }
    return out;
}

QString AcceptedProposalReason(const TestShiftSummary& summary, std::optional<Ear> ear) {
    const auto& proposed = summary.proposedReason;
    if (ear)
        return proposed[std::size_t(*ear)];
    // For both ears, the proposal's reason is used only when the two ears share it. Otherwise it
    // is empty, and SetReference stores its default reason.
    return proposed[0] == proposed[1] ? proposed[0] : QString();
}

QString ShiftIndicatorText(const TestShiftSummary& summary) {
    // A shift under any rule wins, then "?" for a test that could not be evaluated, then "Ref" for
    // a reference test, and otherwise blank.
    bool unknown = false;
    for (const StoredShift& r : summary.results) {
        const ShiftVerdict v = r.overall();
        if (v == ShiftVerdict::Shift)
            return QStringLiteral("Shift");
        unknown = unknown || v == ShiftVerdict::CannotEvaluate;
    }
    if (unknown)
        return QStringLiteral("?");
    return summary.reference[0] || summary.reference[1] ? QStringLiteral("Ref") : QString();
}

QString ShiftIndicatorCache::textFor(const DataTable& tests) {
    const QString clientId = trimmedRight(tests.text(tf::ID));
    if (clientId.trimmed().isEmpty())
        return {};
    auto found = byClient_.find(clientId);
    if (found == byClient_.end()) {
        // When the cache reaches kClientsKept clients it is emptied completely, not trimmed.
        if (byClient_.size() >= std::size_t(kClientsKept))
            byClient_.clear();
        std::map<quint32, QString> texts;
        try {
            for (const auto& [recno, summary] : ClientShiftSummaries(folder_, clientId))
                texts[recno] = ShiftIndicatorText(summary);
        } catch (const DataError&) {
            // Shown blank: the grid must not fail over a result table it cannot read.
        }
        // A client whose results could not be read is cached with no texts, so its cells stay
        // blank until the cache is emptied.
        found = byClient_.emplace(clientId, std::move(texts)).first;
    }
    const auto text = found->second.find(tests.recNo());
    return text == found->second.end() ? QString() : text->second;
}

QStringList ShiftSummaryLines(const TestShiftSummary& summary,
                              const std::vector<ShiftRule>& rules) {
    QStringList lines;
    if (summary.reference[0] && summary.reference[1])
        lines << QStringLiteral("Reference audiogram of both ears.");
    else if (summary.reference[0] || summary.reference[1])
        lines << QStringLiteral("Reference audiogram of the %1 ear.")
                     .arg(summary.reference[0] ? QStringLiteral("left") : QStringLiteral("right"));
    for (const StoredShift& result : summary.results) {
        QString caption = result.rule;
        // The caption of the last rule whose name matches without regard to case is used; with no
        // match the stored rule name is shown.
        for (const ShiftRule& r : rules)
            if (r.name.compare(result.rule, Qt::CaseInsensitive) == 0)
                caption = r.caption;
        bool any = false;
        for (Ear ear : {Ear::Left, Ear::Right}) {
            const QString line = ShiftParagraph(result, ear, caption);
            if (!line.isEmpty()) {
                lines << line;
                any = true;
            }
        }
        // A result gets the no-shift line only when neither ear produced its own line.
        if (!any && result.overall() == ShiftVerdict::NoShift)
            lines << QStringLiteral("No significant threshold shift (%1).").arg(caption);
    }
    for (int e = 0; e < 2; ++e) {
        if (summary.proposedReason[std::size_t(e)].isEmpty())
            continue;
        lines << QStringLiteral("Proposed as the new reference of the %1 ear (%2): Make reference "
                                "accepts it.")
                     .arg(e == 0 ? QStringLiteral("left") : QStringLiteral("right"),
                          summary.proposedReason[std::size_t(e)]);
    }
    return lines;
}

bool FinishShiftInstall(const QString& folder, bool tablesHeld) {
    const QString staging = installFolder(folder);
    // Without an install folder there is nothing to finish.
    if (!QFileInfo(staging).isDir())
        return true;
    // The pass that owns the folder holds the result table alone: while someone does, the
    // install folder is theirs.
    const QString table = ResolveDataFile(folder, TableSpecFor(TableId::Shift).fileName);
    xbase::os::File hold;
    try {
        // With tablesHeld false, a one-byte lock at the open marker must be taken first. If it
        // cannot be taken, another pass owns the install folder, and false is returned with
        // nothing touched.
        if (!tablesHeld && QFileInfo::exists(table)) {
            hold = xbase::os::File(fsPath(table), xbase::os::File::Access::ReadWrite);
            if (!hold.tryLock(xbase::kOpenMarkerOffset, 1, true))
                return false;
        }
        // Without the mark, the folder belongs to a pass cut off before its install and is simply
        // removed. With the mark, the moves are completed before the mark goes.
        if (QFileInfo::exists(installMark(folder))) {
            moveInstalledFiles(folder);
            xbase::os::removeFileStep(fsPath(installMark(folder)));
        }
    } catch (const xbase::Error&) {
        return false;
    }
    // The lock is released before the install folder is removed.
    hold.close();
    QDir(staging).removeRecursively();
    return true;
}

QStringList CreateShiftTables(const QString& folder) {
    QStringList created;
    for (TableId id : {TableId::ShiftRule, TableId::Reference, TableId::Shift}) {
        const TableSpec& specEntry = TableSpecFor(id);
        // Only missing tables are created; existing ones and their rows are left as they are.
        if (fileExists(folder, specEntry.fileName))
            continue;
        createTableFile(folder, specEntry);
        if (!specEntry.tags.empty())
            buildTags(folder, specEntry);
        // A new rule table is filled with the built-in rules, with no update date or user.
        if (id == TableId::ShiftRule) {
            DataTable table(id, QStringLiteral("shift rules"));
            table.setFolder(folder);
            table.setAccess(DataTable::Access::Exclusive);
            table.open();
            for (const ShiftRule& rule : BuiltInShiftRules()) {
                table.append();
                WriteShiftRuleRow(table, rule, QDate(), QString());
                table.post();
            }
            table.close();
        }
        created << specEntry.fileName;
    }
    return created;
}

QString ShiftParagraph(const StoredShift& result, Ear ear, const QString& ruleCaption) {
    const auto& row = result.ears[std::size_t(earIndex(ear))];
    // Only shifted ears and ears that could not be evaluated get a sentence; other verdicts return
    // empty.
    if (row.verdict != ShiftVerdict::Shift && row.verdict != ShiftVerdict::CannotEvaluate)
        return {};
    const QString earName = ear == Ear::Left ? QStringLiteral("left") : QStringLiteral("right");
    QString text = ShiftVerdictCaption(row.verdict) + QStringLiteral(", ") + earName +
                   QStringLiteral(" ear, ") + row.finding;
    if (row.referenceDate.isValid())
        text += QStringLiteral(" against the reference of ") +
                row.referenceDate.toString(QStringLiteral("dd/MM/yyyy"));
    text += QStringLiteral(" (") + ruleCaption +
            (result.ageCorrected ? QStringLiteral(", age corrected") : QString()) +
            QStringLiteral(").");
    return text;
}

} // namespace zentora
