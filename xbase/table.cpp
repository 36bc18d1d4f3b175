/*
 * Reads and writes a table file of fixed-length records behind a header, with an optional memo
 * file of blocks and a list of attached index maintainers. Table opens the file, parses the
 * header, takes its lock markers and then moves a current record through a replaceable
 * RecordOrder. Each read comes from a small read cache, a whole-file memory map or a private copy
 * in record_, and row_ points at whichever of these holds the current record. Changes begin with
 * edit() or appendBlank() and collect in record_ and pendingMemos_; they reach the file, the memo
 * file and the indexes in post(). Exclusive opens defer the record count, the index stamp and
 * appended records until writeDirtyCount() and flushAppendBuffer() write them. pack() copies the
 * live records to sibling files and swaps them in by renames, which the next open can finish if
 * the process stops midway.
 */
#include "xbase/table.h"

#include "xbase/table_index.h"

#include "xbase/codepage.h"
#include "xbase/error.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace xbase {

namespace {

// Header bytes 16..23: see Table::IndexStamp.
constexpr std::uint64_t kIndexStampAt = 16;

// Byte written right after the last record by create, append and pack; the next record appended at
// that spot overwrites it.
constexpr char kEofMarker = 0x1A;
// Size of one cache refill, one append-buffer flush and one pack batch; with 100-byte records a
// refill holds 2621 records.
constexpr std::size_t kReadAheadBytes = 256 * 1024;

// Upper-cases ASCII letters only, for comparing field names; bytes outside a..z, code-page letters
// among them, stay as they are.
std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Reads 4 bytes through memcpy, so p may point anywhere inside a record with no alignment need.
std::uint32_t le32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian hosts only, as FoxPro files are
}

// Counterpart of le32: stores v in host byte order through memcpy.
void putLe32(char* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Strips leading and trailing spaces and NUL bytes, so a field padded either way reads as its
// content; an all-blank field trims to empty.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// Reads an N or F field's text as a double. A blank field gives 0, and a leading '+' is dropped
// because from_chars does not accept one. Bytes after a valid prefix are ignored, so "12abc" reads
// as 12.
double parseNumber(std::string_view s) {
    s = trimmed(s);
    if (s.empty())
        return 0;
    if (s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc())
        return 0; // overflow stars and other junk read as zero, as FoxPro shows them
    return v;
}

// Right-aligns v into exactly f.length bytes. Example: v = -42 in N(5,0) collects the characters
// "24-" backwards, count 3, and returns "  -42". Values with decimals, and whole numbers wider
// than the field, fall through to snprintf.
std::string formatNumber(double v, const FieldDef& f) {
    // Whole numbers in fields without decimals, the common case, without printf.
    if (f.decimals == 0 && v == std::trunc(v) && std::fabs(v) < 1e15) {
        // The 1e15 bound above keeps this conversion inside the range of long long.
        long long n = static_cast<long long>(v);
        const bool negative = n < 0;
        // The negation is done in unsigned arithmetic, where it cannot overflow.
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(n)
                                                : static_cast<unsigned long long>(n);
        char digits[24];
        std::size_t count = 0;
        // Digits come out least significant first and are reversed as they are copied into out.
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            digits[count++] = '-';
        // A number wider than the field skips this path; snprintf below then produces the
        // over-long text that the error message quotes.
        if (count <= f.length) {
            std::string out(f.length - count, ' ');
            while (count > 0)
                out += digits[--count];
            return out;
        }
    }
    char buf[64];
    // The width pads to f.length and the precision fixes the digits after the point. Example:
    // 3.14159 in N(8,2) gives "    3.14".
    int n = std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(f.length),
                          static_cast<int>(f.decimals), v);
    // snprintf returns the full length even when buf cut the text short, so any result longer than
    // the field, or a format error, is refused and never truncated into the record.
    if (n < 0 || n > f.length)
        throw Error("value " + std::string(buf) + " does not fit field " + f.name + " N(" +
                    std::to_string(f.length) + "," + std::to_string(f.decimals) + ")");
    return std::string(buf, static_cast<std::size_t>(n));
}

// The blank record FoxPro appends: spaces for text fields, zero bytes for binary ones.
std::string blankRecord(const DbfHeader& h) {
    // The whole buffer starts as spaces, which also covers the deletion-flag byte; each field's
    // bytes are then refilled with that field's own fill byte.
    std::string r(h.recordLength, ' ');
    for (const auto& f : h.fields) {
        char fill = ' ';
        // Fill byte by type. These binary types take zero bytes, and B does unless it is a memo.
        // The M, G, W and P kinds take zero bytes when they are 4 bytes long and spaces otherwise,
        // matching the binary and text pointer forms that memoPointer() reads.
        switch (f.def.type) {
        case 'I':
        case 'Y':
        case 'T':
        case '0':
        case 'Q':
            fill = '\0';
            break;
        case 'B':
            fill = f.isMemo() ? ' ' : '\0';
            break;
        case 'M':
        case 'G':
        case 'W':
        case 'P':
            fill = f.def.length == 4 ? '\0' : ' ';
            break;
        default:
            break;
        }
        std::fill_n(r.begin() + f.offset, f.def.length, fill);
    }
    // Varying-length fields start empty: length 0 in the last byte, flagged in _NullFlags.
    if (h.nullFlagsField >= 0) {
        // The flags field is looked up once. Each varying-length field gets length byte 0 and its
        // bit set, the state that text() reads as an empty value. Example: varLengthBit 10 sets
        // bit 2 of the flags field's second byte.
        const auto& nf = h.fields[static_cast<std::size_t>(h.nullFlagsField)];
        for (const auto& f : h.fields)
            if (f.varLengthBit >= 0) {
                r[f.offset + f.def.length - 1u] = '\0';
                r[nf.offset + static_cast<std::size_t>(f.varLengthBit / 8)] |=
                    static_cast<char>(1 << (f.varLengthBit % 8));
            }
    }
    return r;
}

// Asks the CPU to load two 64-byte lines starting at p on GCC-compatible compilers and does
// nothing elsewhere; results never depend on it.
void prefetchLines(const char* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
#else
    (void)p;
#endif
}

// Memo path: the table path with its extension replaced, upper-case when no character after the
// dot is a lower-case letter. Example: DATA.DBF gives DATA.FPT, data.dbf and Data.Dbf give .fpt,
// and a path with no extension gets .fpt.
std::filesystem::path memoPathFor(const std::filesystem::path& dbf) {
    std::string ext = dbf.extension().string();
    bool upperExt = !ext.empty() && std::all_of(ext.begin() + 1, ext.end(),
                                                [](char c) { return !(c >= 'a' && c <= 'z'); });
    auto p = dbf;
    p.replace_extension(upperExt ? ".FPT" : ".fpt");
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

void createTable(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                 const CreateOptions& options) {
    // The header is built from the field list first, so any error that build() raises comes before
    // a file is created.
    DbfHeader h = DbfHeader::build(fields, options.visualFoxPro, options.codePageMark);
    const bool memo = h.hasMemoFields();
    const auto memoPath = memoPathFor(path);
    // A memo file already beside the path is refused before the table file is created, so that
    // case leaves nothing behind.
    if (memo && os::fileExists(memoPath))
        throw Error(memoPath.string() + ": file already exists");
    {
        os::File f(path, os::File::Access::ReadWrite, os::File::Create::New);
        // Any failure after the table file exists closes and removes that file, then rethrows the
        // same exception.
        try {
            std::string bytes = h.serialize();
            // A new table ends with the end marker directly after the header.
            bytes += kEofMarker;
            f.writeAt(0, bytes.data(), bytes.size());
            if (memo)
                MemoFile::create(memoPath, options.memoBlockSize);
            // The table is synced last, after the memo file has been created.
            f.sync();
        } catch (...) {
            f.close();
            os::removeFile(path);
            throw;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Opening and closing

Table::Table(const std::filesystem::path& path, const OpenOptions& options)
    : path_(path), options_(options), locks_(file_, LockScheme{}) {
    // The order of construction matters. openFiles() must fill header_ before NaturalOrder reads
    // its count. The order must exist before openStructuralIndex() replaces it through
    // setOrder(nullptr). goTop() needs both.
    if (options_.exclusive && options_.readOnly)
        throw Error(path.string() + ": a read-only open cannot be exclusive");
    openFiles();
    // NaturalOrder reads the count through these lambdas: the first uses the cached count and the
    // second re-reads it from the file, so the order follows appends made after construction.
    order_ = std::make_unique<NaturalOrder>([this] { return header_.recordCount; },
                                            [this] { return refreshRecordCount(); });
    openStructuralIndex();
    goTop();
}

Table::~Table() {
    try {
        close();
    } catch (...) {
        // A destructor cannot report; close() explicitly to see failures.
    }
}

// Opens the file in the access mode the options ask for, then parses the header, builds the field
// maps, takes the locks, finishes any interrupted pack and opens the memo file, in that order.
void Table::openFiles() {
    file_ = os::File(path_,
                     options_.readOnly ? os::File::Access::ReadOnly : os::File::Access::ReadWrite);
    const std::string name = path_.string();
    std::string first(32, '\0');
    first.resize(file_.readAt(0, first.data(), first.size()));
    if (first.size() < 32)
        throw Error(name + ": truncated header (the file is shorter than 32 bytes)");
    // The header is read in two passes: 32 bytes to learn the announced header length, then that
    // many bytes. An announced length below 32 is raised to 32, so the second read always covers
    // the first.
    std::uint16_t length = std::max<std::uint16_t>(DbfHeader::announcedLength(first), 32);
    std::string bytes(length, '\0');
    // A short read shrinks the buffer and leaves parse() to judge a header shorter than it
    // announces.
    bytes.resize(file_.readAt(0, bytes.data(), bytes.size()));
    // The size after the header: another user appends record bytes before raising the count,
    // so a size taken first could be older than the count.
    header_ = DbfHeader::parse(bytes, file_.size(), name);

    // fields_ lists only user fields, and fieldLayoutIndex_ maps each user-field number to its
    // position in header_.fields. Example: header fields [A, B, system, C] give fields_ [A, B, C]
    // and fieldLayoutIndex_ [0, 1, 3].
    fields_.clear();
    fieldLayoutIndex_.clear();
    for (std::size_t i = 0; i < header_.fields.size(); ++i) {
        if (header_.fields[i].isSystem())
            continue;
        fields_.push_back(header_.fields[i].def);
        fieldLayoutIndex_.push_back(i);
    }
    // The blank record is computed once per header; appendBlank copies all of it and setBlank
    // copies single fields out of it.
    blank_ = blankRecord(header_);

    // Locks first: a pack in progress elsewhere holds the table exclusively.
    locks_.rebind(file_, LockScheme::forTable((header_.flags & kFlagStructuralIndex) != 0,
                                              header_.headerLength, header_.recordLength));
    // The open marker is taken shared, or exclusively when an exclusive open is asked for; as the
    // two messages say, a failure means the other kind is held elsewhere.
    if (!locks_.takeOpenMarker(options_.exclusive))
        throw Error(name + (options_.exclusive
                                ? ": cannot open exclusively, another user has the table open"
                                : ": the table is open exclusively by another user"));
    if (options_.exclusive && !locks_.lockFile())
        throw Error(name + ": cannot open exclusively, another user has the table locked");
    // Only an exclusive open marks the file lock as held for this Table's whole life.
    locks_.setOwnsFile(options_.exclusive);

    // Interrupted packs are finished before the memo file is looked up, so the file found here is
    // the one that belongs to the table.
    const std::string wanted = memoPathFor(path_).filename().string();
    finishInterruptedPack(header_.hasMemoFields() ? wanted : std::string());
    if (header_.hasMemoFields()) {
        // The memo file is found by name in the table's folder; an empty result is fatal for a
        // header that declares memo fields.
        memoPath_ = os::findSibling(path_, wanted);
        if (memoPath_.empty())
            throw Error(name + ": memo file " + wanted + " is missing");
        // The memo file is opened for writing unless the table is read-only.
        memo_ = MemoFile(memoPath_, !options_.readOnly);
    }
}

// A pack stopped by a crash between its renames leaves the old memo file as .packold.
// While the new table has not replaced the old one, the old memo goes back; once it has,
// the old memo is only left over. Every open, read-only ones too, does this before it reads
// a memo: the new memo file beside the old table would give each row another row's memo.
// Nobody else can be packing now: a pack holds the table exclusively.
void Table::finishInterruptedPack(const std::string& memoName) {
    // There are three outcomes. Without a .packold file no swap had started, so leftover .packnew
    // files of the table and memo are removed. With a .packold file, a missing memo or a remaining
    // new table means the swap stopped midway and the old memo is renamed back. Otherwise the new
    // table has already replaced the old one and .packold is deleted.
    const auto newTable = std::filesystem::path(path_.string() + ".packnew");
    const auto old =
        memoName.empty() ? std::filesystem::path() : os::findSibling(path_, memoName + ".packold");
    if (old.empty()) {
        // Files of a pack that stopped before its renames.
        os::removeFile(newTable);
        const auto memo =
            memoName.empty() ? std::filesystem::path() : os::findSibling(path_, memoName);
        if (!memo.empty())
            os::removeFile(std::filesystem::path(memo.string() + ".packnew"));
        return;
    }
    auto memo = os::findSibling(path_, memoName);
    try {
        // Example: the memo was renamed to .packold and the process stopped before the new memo
        // took its name; memo is empty here, so the old memo returns under memoName.
        if (memo.empty() || os::fileExists(newTable)) {
            if (memo.empty())
                memo = path_.parent_path() / memoName;
            os::renameFile(old, memo);
            os::removeFile(newTable);
            os::removeFile(std::filesystem::path(memo.string() + ".packnew"));
        } else {
            os::removeFile(old);
        }
    } catch (const Error& e) {
        // Two opens can race through this repair; if .packold is gone after a failure, the other
        // open finished it and this one carries on.
        if (!os::fileExists(old))
            return; // another open finished it first
        throw Error(path_.string() +
                    ": a pack of this table was interrupted and could not be finished (" +
                    e.what() +
                    "); open the table once where its folder can be written to, "
                    "or restore it from a backup");
    }
}

void Table::openStructuralIndex() {
    // Structural index: same stem, .cdx, announced by header flag 0x01. A missing one leaves
    // the table in record order (the start-up rebuild creates it); a damaged one attaches and
    // reports its damage.
    structuralIndexPath_.clear();
    if (header_.flags & kFlagStructuralIndex) {
        auto stem = path_.stem().string();
        // The .cdx file is looked up beside the table, and TableIndex::load receives the whole
        // Table.
        structuralIndexPath_ = os::findSibling(path_, stem + ".cdx");
        setStructuralIndex(TableIndex::load(*this));
    }
}

// Installing a structural index first drops back to natural order, because the current order may
// belong to the index being replaced. The old maintainer is then removed from indexes_ by pointer
// before the new one is attached. A null index only detaches.
void Table::setStructuralIndex(std::shared_ptr<TableIndex> index) {
    setOrder(nullptr);
    if (structural_)
        detachIndex(structural_.get());
    structural_ = std::move(index);
    if (structural_) {
        // The path follows the index that was actually loaded, so pack() later removes the right
        // file.
        structuralIndexPath_ = structural_->path();
        attachIndex(structural_);
    }
}

// Does nothing on a closed table, so it can run both explicitly and from the destructor. A pending
// edit is posted, the deferred count and stamp are written and the indexes are flushed. The locks
// are released before the view, memo and file close.
void Table::close() {
    if (!file_.isOpen())
        return;
    if (editing_)
        post();
    writeDirtyCount();
    for (auto& index : indexes_)
        index->flush();
    if (modified_ && !options_.readOnly) {
        header_.stampToday();
        std::string bytes = header_.serializeCountAndDate();
        // Only the date: the count on disk may already be ahead of ours (other appends).
        file_.writeAt(1, bytes.data(), 3);
        file_.sync();
        if (memo_.isOpen())
            memo_.sync();
    }
    // Locks are released while the file is still open, since locks_ works through file_.
    unlockAll();
    locks_.unlockFile();
    // The current row is copied out of the view before the view goes, so row_ never points into
    // freed memory.
    holdRowInRecord();
    view_.reset();
    memo_.close();
    file_.close();
    setOrder(nullptr);
    structural_.reset();
    indexes_.clear();
}

// Unlike close(), flush() posts only a pending exclusive append and leaves an ordinary edit open.
// Everything written so far is then synced, and the locks and the file stay as they are.
void Table::flush() {
    if (options_.readOnly)
        return;
    if (editing_ && appendPending_)
        post();
    writeDirtyCount();
    for (auto& index : indexes_)
        index->flush();
    file_.sync();
    if (memo_.isOpen())
        memo_.sync();
}

int Table::codePage() const {
    return codePageFromMark(header_.codePageMark);
}

// Case-insensitive linear search over user fields only. It returns -1 when the name is absent, and
// the first of two equal names wins.
int Table::fieldIndex(std::string_view name) const {
    const std::string wanted = upper(name);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (upper(fields_[i].name) == wanted)
            return static_cast<int>(i);
    return -1;
}

// Same search as fieldIndex(), but a miss becomes an Error that names the field.
std::size_t Table::requireField(std::string_view name) const {
    int i = fieldIndex(name);
    if (i < 0)
        throw Error(path_.string() + ": no field named " + std::string(name));
    return static_cast<std::size_t>(i);
}

// Maps a zero-based user-field number to its layout through fieldLayoutIndex_. The error quotes
// the number one-based, so index 4 is reported as field number 5.
const FieldLayout& Table::layout(std::size_t index) const {
    if (index >= fields_.size())
        throw Error(path_.string() + ": no field number " + std::to_string(index + 1));
    return header_.fields[fieldLayoutIndex_[index]];
}

// ---------------------------------------------------------------------------------------
// Reading records

std::uint32_t Table::refreshRecordCount() {
    // Shared opens re-read the count at header byte 4 so that appends by others become visible,
    // while exclusive or closed tables keep the cached count. The count is capped at the whole
    // records the file holds. Example: header 296 bytes, records 100 bytes, file 1096 bytes and a
    // count of 9 on disk: room is 8, so the count becomes 8.
    if (options_.exclusive || !file_.isOpen())
        return header_.recordCount;
    char count[4];
    // A short read keeps the old count.
    if (file_.readAt(4, count, 4) == 4) {
        std::uint32_t onDisk = le32(count);
        // Believe only what the file can hold; a half-finished append elsewhere is not ours.
        const std::uint64_t size = file_.size();
        const std::uint64_t room =
            size > header_.headerLength ? (size - header_.headerLength) / header_.recordLength : 0;
        header_.recordCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(onDisk, room));
    }
    return header_.recordCount;
}

std::uint32_t Table::recordCount() {
    return refreshRecordCount();
}

// Makes recno the current record and returns false for 0 or for a number past the count even after
// a re-read. fresh forces a re-read of that one record from the file. Otherwise the mapped view is
// tried first and then the read cache, and row_ ends up pointing straight into whichever holds the
// record.
bool Table::loadRecord(std::uint32_t recno, bool fresh) {
    if (recno == 0)
        return false;
    // Buffered appends are written first, so a read never misses records that are still in memory.
    flushAppendBuffer();
    // The cached count is checked first; the file is re-read only when recno lies past it.
    if (recno > header_.recordCount && recno > refreshRecordCount())
        return false;
    if (!fresh && mapRecord(recno)) {
        recno_ = recno;
        eof_ = bof_ = false;
        return true;
    }
    const std::size_t len = header_.recordLength;
    // The cache is refilled for a fresh read or for a record outside the cached run.
    if (fresh || recno < cacheFirst_ || recno >= cacheFirst_ + cacheCount_) {
        // Read ahead in the direction scans go; a fresh read starts at the record itself.
        std::uint32_t perRead =
            static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadAheadBytes / len));
        // Example: 100-byte records give perRead 2621. With the cache starting at record 5001, a
        // step back to record 5000 refills records 2380..5000.
        std::uint32_t first = recno;
        if (!fresh && cacheCount_ > 0 && recno < cacheFirst_)
            first = recno > perRead ? recno - perRead + 1 : 1;
        // count stays within the record count, so the last refill of a scan is short.
        std::uint32_t count = std::min(perRead, header_.recordCount - first + 1);
        // Index order jumps about the file: only a run next to the last one is a scan.
        const bool adjacent =
            cacheCount_ > 0 && (recno == cacheFirst_ + cacheCount_ || recno + 1 == cacheFirst_);
        // A read that is fresh, or that does not touch the cached run, fetches only the one
        // record, so index order that jumps about does not read 256 KiB each time.
        if (fresh || !adjacent) {
            first = recno;
            count = 1;
        }
        holdRowInRecord(); // the refill may move the buffer the row points into
        cache_.resize(static_cast<std::size_t>(count) * len);
        const std::uint64_t at = header_.headerLength + static_cast<std::uint64_t>(first - 1) * len;
        std::size_t got = file_.readAt(at, cache_.data(), cache_.size());
        cacheFirst_ = first;
        // Only whole records count as cached; a file cut short leaves recno outside them, and the
        // read throws.
        cacheCount_ = static_cast<std::uint32_t>(got / len);
        if (recno >= cacheFirst_ + cacheCount_)
            throw Error(path_.string() + ": record " + std::to_string(recno) +
                        " is past the end of the file");
    }
    // Scans read the record where the read put it; it is copied only when it is changed.
    row_ = cache_.data() + static_cast<std::size_t>(recno - cacheFirst_) * len;
    recno_ = recno;
    eof_ = bof_ = false;
    return true;
}

// Keeps the read cache in step with a write, so a later cached read does not return the old bytes;
// records outside the cache need nothing.
void Table::updateCache(std::uint32_t recno, std::string_view bytes) {
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        cache_.replace(static_cast<std::size_t>(recno - cacheFirst_) * header_.recordLength,
                       bytes.size(), bytes);
}

// Scans read records where the file's view holds them. A file not in memory streams in through
// the system's own read-ahead of the mapping, which keeps the disk busy while rows are read;
// asking for stretches ahead (WILLNEED) measured four times slower.
bool Table::mapRecord(std::uint32_t recno) {
    // Fails when the file cannot be mapped or is shorter than the end of the record, and
    // loadRecord() then reads instead.
    const std::size_t len = header_.recordLength;
    const std::uint64_t at =
        header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
    if (at + len > view_.size() && !mapFile(at + len))
        return false;
    // Prefetching is only for forward scans one record at a time; forward is judged before
    // loadRecord() updates recno_.
    const bool forward = recno == recno_ + 1 && !eof_;
    row_ = view_.data() + at;
    // The memory some records ahead is asked for now, so the scan does not wait row by row.
    constexpr std::size_t kAhead = 8;
    if (forward && at + (kAhead + 1) * len + 64 < view_.size())
        prefetchLines(row_ + kAhead * len);
    return true;
}

// Maps the whole file when the view does not reach `bytes` yet; false when the file is
// shorter or cannot be mapped.
bool Table::mapFile(std::uint64_t bytes) {
    if (bytes <= view_.size())
        return true;
    // Once mapping has failed it is not tried again until pack() resets mapRefused_.
    if (mapRefused_)
        return false;
    const std::uint64_t size = file_.size();
    if (bytes > size)
        return false;
    holdRowInRecord(); // the old view goes
    // The whole current file is mapped, not just bytes, so later records up to the present size
    // need no remap.
    view_ = file_.mapForReading(size);
    if (!view_.valid())
        mapRefused_ = true;
    return view_.valid();
}

// Hands every record to take, in file order, in runs of up to 4 MiB; each call gets the first
// record number and the bytes of n whole records. Deletion flags, the filter and the current order
// are ignored. Example: 100-byte records give runs of 41943 records.
void Table::readRecords(const RecordRuns& take) {
    if (!file_.isOpen())
        throw Error(path_.string() + ": the table is closed");
    // Pending exclusive appends and the deferred count are written first, so the runs cover every
    // record this Table has added.
    if (!options_.readOnly) {
        if (editing_ && appendPending_)
            post();
        writeDirtyCount();
    }
    const std::uint32_t count = refreshRecordCount();
    const std::size_t len = header_.recordLength;
    const std::uint64_t start = header_.headerLength;
    const auto perRun = static_cast<std::uint32_t>(std::max<std::size_t>(1, (4u << 20) / len));
    // The mapping is tried once for the whole counted range; without it, each run is read into one
    // reused buffer.
    const bool mapped = count > 0 && mapFile(start + static_cast<std::uint64_t>(count) * len);
    std::string buffer;
    for (std::uint32_t first = 1; first <= count;) {
        const std::uint32_t n = std::min(perRun, count - first + 1);
        const std::uint64_t at = start + static_cast<std::uint64_t>(first - 1) * len;
        const std::size_t bytes = static_cast<std::size_t>(n) * len;
        file_.willRead(at + bytes, bytes);
        if (mapped) {
            take(first, std::string_view(view_.data() + at, bytes));
        } else {
            buffer.resize(bytes);
            // A short read means the file is shorter than its count; the error names the last
            // record of the run.
            if (file_.readAt(at, buffer.data(), bytes) < bytes)
                throw Error(path_.string() + ": the file ends inside record " +
                            std::to_string(first + n - 1));
            take(first, buffer);
        }
        first += n;
    }
}

// Copies the current row into record_ when row_ points into the cache or the view, so a later
// refill or remap cannot leave row_ pointing at stale memory. A row already in record_ is left
// alone.
void Table::holdRowInRecord() {
    if (row_ && row_ != record_.data()) {
        record_.assign(row_, header_.recordLength);
        row_ = record_.data();
    }
}

// Puts the table past the last record: recno becomes count + 1 and the row is a blank record, so
// field reads at eof give blank values without touching the file.
void Table::setEof() {
    recno_ = header_.recordCount + 1;
    record_ = blank_;
    row_ = record_.data();
    original_ = blank_;
    eof_ = true;
}

// A record is visible when it is not deleted, unless deleted records are shown, and the filter, if
// any, accepts it. The test reads the current row, so the record must be loaded first.
bool Table::isVisibleRecord() const {
    if (!showDeleted_ && isDeleted())
        return false;
    return !filter_ || filter_(*this);
}

// Walks the order from recno in one direction until a record loads and is visible; a 0 from the
// order ends the walk and returns false.
bool Table::moveToVisible(std::uint32_t recno, bool forward) {
    while (recno != 0) {
        if (loadRecord(recno, false) && isVisibleRecord())
            return true;
        recno = forward ? order_->next(recno) : order_->prev(recno);
    }
    return false;
}

// A pending edit is posted first; an empty or fully hidden table ends at eof with bof also set.
void Table::goTop() {
    if (editing_)
        post();
    found_ = false;
    invalidateCache();
    if (!moveToVisible(order_->first(), true)) {
        setEof();
        bof_ = true;
    }
}

// Mirror of goTop(), walking backward from the order's last record.
void Table::goBottom() {
    if (editing_)
        post();
    found_ = false;
    invalidateCache();
    if (!moveToVisible(order_->last(), false)) {
        setEof();
        bof_ = true;
    }
}

// Moves count visible records in the current order, one step at a time so that hidden records are
// passed over. skip(0) re-reads the current record from the file. Going forward past the end sets
// eof; going back past the first visible record stops on it with bof set.
void Table::skip(long count) {
    if (editing_)
        post();
    if (count == 0) {
        if (!eof_)
            loadRecord(recno_, true);
        return;
    }
    for (; count > 0; --count) {
        if (eof_)
            return;
        std::uint32_t from = recno_;
        if (!moveToVisible(order_->next(from), true)) {
            setEof();
            return;
        }
    }
    for (; count < 0; ++count) {
        // From eof, a backward step starts at the order's last record.
        std::uint32_t from = eof_ ? 0 : recno_;
        std::uint32_t start = eof_ ? order_->last() : order_->prev(from);
        if (!moveToVisible(start, false)) {
            // Before the first record: stay on the first visible one with bof set.
            if (!moveToVisible(order_->first(), true)) {
                setEof();
                bof_ = true;
                return;
            }
            bof_ = true;
            return;
        }
    }
}

// Unlike the moves above, go() ignores the filter and the deletion flag. It throws for 0 or for a
// number past the count even after a re-read, and the message quotes the refreshed count.
void Table::go(std::uint32_t recno) {
    if (editing_)
        post();
    found_ = false;
    if (recno == 0 || (recno > header_.recordCount && recno > refreshRecordCount()))
        throw Error(path_.string() + ": record " + std::to_string(recno) +
                    " is out of range (the table has " + std::to_string(header_.recordCount) +
                    " records)");
    loadRecord(recno, true);
}

// Positions are counted only without a filter, with deleted records shown, and when the order can
// count, so that every record in the order is a visible one.
bool Table::positionsCounted() const {
    return !filter_ && showDeleted_ && order_->canCount();
}

std::uint64_t Table::countedSize() {
    return positionsCounted() ? order_->size() : 0;
}

// There is no position at eof, at bof or before any record.
std::optional<std::uint64_t> Table::position() {
    if (!positionsCounted() || eof_ || bof_ || recno_ == 0)
        return std::nullopt;
    return order_->positionOf(recno_);
}

// When counting is not possible or the position is out of range, the table goes to eof and the
// call returns false.
bool Table::goPosition(std::uint64_t position) {
    if (editing_)
        post();
    found_ = false;
    const std::uint32_t recno = positionsCounted() ? order_->atPosition(position) : 0;
    if (recno == 0 || !loadRecord(recno, true)) {
        setEof();
        return false;
    }
    return true;
}

// Asks the order for key, accepting only records that load and are visible. An exact match, or
// with soft the record the order lands on, becomes current; otherwise the table goes to eof. A
// soft landing without a match returns false, and found_ keeps the same answer.
bool Table::seek(std::string_view key, bool soft) {
    if (editing_)
        post();
    invalidateCache();
    auto result = order_->seek(
        key, [this](std::uint32_t recno) { return loadRecord(recno, false) && isVisibleRecord(); });
    found_ = result.found;
    if (result.recno != 0 && (found_ || soft)) {
        loadRecord(result.recno, false);
        return found_;
    }
    setEof();
    return false;
}

// Goes to the record the order's seekBefore() returns, skipping invisible ones with the same test
// as seek(). found_ stays false, and no result leaves the table at eof.
bool Table::seekBefore(std::string_view key) {
    if (editing_)
        post();
    invalidateCache();
    found_ = false;
    const std::uint32_t recno = order_->seekBefore(
        key, [this](std::uint32_t r) { return loadRecord(r, false) && isVisibleRecord(); });
    if (recno != 0 && loadRecord(recno, false))
        return true;
    setEof();
    return false;
}

// A null order restores natural record order; any other order replaces it and the Table owns it.
void Table::setOrder(std::unique_ptr<RecordOrder> order) {
    if (order)
        order_ = std::move(order);
    else
        order_ = std::make_unique<NaturalOrder>([this] { return header_.recordCount; },
                                                [this] { return refreshRecordCount(); });
}

// The text is kept beside the predicate, and only the predicate decides visibility.
void Table::setFilter(std::string text, std::function<bool(const RecordSource&)> predicate) {
    filterText_ = std::move(text);
    filter_ = std::move(predicate);
}

void Table::clearFilter() {
    filterText_.clear();
    filter_ = nullptr;
}

// ---------------------------------------------------------------------------------------
// Field access

bool Table::isDeleted() const {
    // A row is deleted when its first byte is '*'; with no current row the answer is false.
    return row_ && row_[0] == '*';
}

// Bit n of the null-flags field is bit n % 8 of byte n / 8; example: bit 11 is bit 3 of byte 1. A
// negative bit, or a table without the flags field, reads as not set.
bool Table::nullBitSet(int bit) const {
    if (bit < 0 || header_.nullFlagsField < 0)
        return false;
    const auto& nf = header_.fields[static_cast<std::size_t>(header_.nullFlagsField)];
    auto byte = static_cast<unsigned char>(row_[nf.offset + static_cast<std::size_t>(bit / 8)]);
    return (byte >> (bit % 8)) & 1;
}

// Writes into record_, not row_, so it takes effect only on a row that has been copied into
// record_ for editing.
void Table::setNullBit(int bit, bool on) {
    if (bit < 0 || header_.nullFlagsField < 0)
        return;
    const auto& nf = header_.fields[static_cast<std::size_t>(header_.nullFlagsField)];
    char& byte = record_[nf.offset + static_cast<std::size_t>(bit / 8)];
    const char mask = static_cast<char>(1 << (bit % 8));
    byte = on ? static_cast<char>(byte | mask) : static_cast<char>(byte & ~mask);
}

bool Table::isNull(std::size_t index) const {
    return nullBitSet(layout(index).nullBit);
}

// A 4-byte pointer is binary, while a longer one holds a space-padded decimal block number. Blank
// text means no memo and gives 0; any other text that is not a whole number throws, naming the
// record and the field.
std::uint32_t Table::memoPointer(const FieldLayout& f) const {
    const char* p = row_ + f.offset;
    if (f.def.length == 4)
        return le32(p);
    std::string_view digits = trimmed(std::string_view(p, f.def.length));
    std::uint32_t block = 0;
    if (digits.empty())
        return 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), block);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        throw Error(path_.string() + ": record " + std::to_string(recno_) + ", field " +
                    f.def.name + ": memo pointer is not a number");
    return block;
}

// Inverse of memoPointer(), writing into record_. Block 0 in a text pointer becomes all spaces,
// and other blocks become right-aligned digits. Example: block 57 in a 10-byte field is 8 spaces
// then "57". More digits than the field holds throws.
void Table::setMemoPointer(const FieldLayout& f, std::uint32_t block) {
    char* p = record_.data() + f.offset;
    if (f.def.length == 4) {
        putLe32(p, block);
        return;
    }
    if (block == 0) {
        std::fill_n(p, f.def.length, ' ');
        return;
    }
    std::string digits = std::to_string(block);
    if (digits.size() > f.def.length)
        throw Error(path_.string() + ": memo block number too large for field " + f.def.name);
    std::fill_n(p, f.def.length - digits.size(), ' ');
    std::memcpy(p + f.def.length - digits.size(), digits.data(), digits.size());
}

// Returns the raw field bytes, padding included. A varying-length field with its bit set keeps its
// length in the last byte, capped at length - 1. Example: V(10) holding "abc" stores 3 in byte 10
// and reads back as "abc".
std::string Table::text(std::size_t index) const {
    const auto& f = layout(index);
    std::string_view raw(row_ + f.offset, f.def.length);
    if (f.varLengthBit >= 0 && nullBitSet(f.varLengthBit)) {
        auto n = static_cast<unsigned char>(raw.back());
        return std::string(raw.substr(0, std::min<std::size_t>(n, raw.size() - 1)));
    }
    return std::string(raw);
}

double Table::number(std::size_t index) const {
    const auto& f = layout(index);
    const char* p = row_ + f.offset;
    switch (f.def.type) {
    case 'N':
    case 'F':
        return parseNumber(std::string_view(p, f.def.length));
    case 'I':
        return static_cast<std::int32_t>(le32(p));
    case 'Y': {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return static_cast<double>(v) / 10000.0;
    }
    case 'B':
        if (!f.isMemo()) {
            double d;
            std::memcpy(&d, p, 8);
            return d;
        }
        break;
    default:
        break;
    }
    throw Error(path_.string() + ": field " + f.def.name + " is not numeric");
}

// D holds 8 characters for julianFromDtos(). T keeps the day number in its first 4 bytes, so its
// time part is dropped here.
std::int32_t Table::date(std::size_t index) const {
    const auto& f = layout(index);
    const char* p = row_ + f.offset;
    if (f.def.type == 'D')
        return julianFromDtos(std::string_view(p, 8));
    if (f.def.type == 'T')
        return static_cast<std::int32_t>(le32(p));
    throw Error(path_.string() + ": field " + f.def.name + " is not a date");
}

// Gives a view of a plain C field's bytes straight into the current row, without throwing. It
// fails for no row, a bad index, another type, a memo or a null value. The view lasts only until
// the row moves.
bool Table::characterBytes(std::size_t index, std::string_view& bytes) const {
    if (!row_ || index >= fields_.size())
        return false;
    const auto& f = header_.fields[fieldLayoutIndex_[index]];
    if (f.def.type != 'C' || f.isMemo() || nullBitSet(f.nullBit))
        return false;
    bytes = std::string_view(row_ + f.offset, f.def.length);
    return true;
}

// T, t, Y and y read as true; every other byte, blank included, reads as false.
bool Table::logical(std::size_t index) const {
    const auto& f = layout(index);
    if (f.def.type != 'L')
        throw Error(path_.string() + ": field " + f.def.name + " is not logical");
    char c = row_[f.offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// During an edit, a value set by setMemo() or setBlank() is returned before it reaches the memo
// file. Otherwise block 0 gives an empty string, and any other block is read from the memo file.
std::string Table::memo(std::size_t index) const {
    const auto& f = layout(index);
    if (!f.isMemo())
        throw Error(path_.string() + ": field " + f.def.name + " is not a memo");
    if (editing_) {
        auto it = pendingMemos_.find(index);
        if (it != pendingMemos_.end())
            return it->second.second;
    }
    std::uint32_t block = memoPointer(f);
    if (block == 0)
        return {};
    return memo_.read(block).data;
}

// Decides the block type that storePendingMemos() writes: these types always count as binary, B
// only as a memo, and M only when its binary flag is set.
bool Table::isBinaryField(std::size_t index) const {
    const auto& f = layout(index);
    switch (f.def.type) {
    case 'G':
    case 'W':
    case 'Q':
    case 'P':
        return true;
    case 'B':
        return f.isMemo();
    case 'M':
        return (f.def.flags & kFieldBinary) != 0;
    default:
        return false;
    }
}

// Null counts as blank. N, F and D are blank when they hold only spaces or NULs, L when its byte
// is none of the eight logical letters, and T when both 4-byte halves are zero. A memo is blank
// when its pending value is empty or its pointer is 0. Other types, C among them, are never blank
// here.
bool Table::isBlank(std::size_t index) const {
    const auto& f = layout(index);
    if (isNull(index))
        return true;
    std::string_view raw(row_ + f.offset, f.def.length);
    switch (f.def.type) {
    case 'N':
    case 'F':
    case 'D':
        return trimmed(raw).empty();
    case 'L':
        return std::string_view("TtYyFfNn").find(raw[0]) == std::string_view::npos;
    case 'T':
        return le32(raw.data()) == 0 && le32(raw.data() + 4) == 0;
    default:
        if (f.isMemo())
            return (editing_ && pendingMemos_.count(index)) ? pendingMemos_.at(index).second.empty()
                                                            : memoPointer(f) == 0;
        return false;
    }
}

// A null value comes before the type, and memo fields become character values from memo(). T is
// built by hand so that it carries both the day and the milliseconds. Unknown types fall back to
// their raw bytes as character.
Value Table::fieldValue(std::size_t index) const {
    const auto& f = layout(index);
    if (isNull(index))
        return Value::null();
    if (f.isMemo())
        return Value::character(memo(index));
    switch (f.def.type) {
    case 'C':
    case 'V':
    case 'Q':
        return Value::character(text(index));
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        return Value::numeric(number(index));
    case 'D':
        return Value::date(date(index));
    case 'T': {
        Value v;
        v.kind = Value::Kind::DateTime;
        v.julian = static_cast<std::int32_t>(le32(row_ + f.offset));
        v.millis = static_cast<std::int32_t>(le32(row_ + f.offset + 4));
        return v;
    }
    case 'L':
        return Value::boolean(logical(index));
    default:
        return Value::character(std::string(row_ + f.offset, f.def.length));
    }
}

// ---------------------------------------------------------------------------------------
// Locks

bool Table::lockRecord() {
    // Locks the current record; throws at eof or before any record.
    requirePositioned("lock");
    return lockRecord(recno_);
}

// Exclusive tables report success without locking. A deliberate lock on the record that
// takeRecordForChange() auto-locked clears autoLocked_, so post() and cancel() no longer release
// it.
bool Table::lockRecord(std::uint32_t recno) {
    if (options_.readOnly)
        throw Error(path_.string() + ": the table is open read-only and cannot be locked");
    if (options_.exclusive)
        return true;
    if (recno == autoLocked_)
        autoLocked_ = 0; // now held on purpose
    return locks_.lockRecord(recno);
}

// Unlocking the auto-locked record also forgets it, so releaseAutoLock() will not unlock it a
// second time.
void Table::unlockRecord(std::uint32_t recno) {
    if (recno == autoLocked_)
        autoLocked_ = 0;
    locks_.unlockRecord(recno);
}

void Table::unlockAll() {
    autoLocked_ = 0;
    locks_.unlockAllRecords();
}

// An exclusive open or a held file lock covers every record.
bool Table::isLockedByMe(std::uint32_t recno) const {
    return options_.exclusive || locks_.isFileLocked() || locks_.isRecordLocked(recno);
}

// Exclusive tables already hold the file lock from opening, so they report success at once.
bool Table::lockFile() {
    if (options_.readOnly)
        throw Error(path_.string() + ": the table is open read-only and cannot be locked");
    return options_.exclusive || locks_.lockFile();
}

// An exclusive table keeps its file lock until close().
void Table::unlockFile() {
    if (!options_.exclusive)
        locks_.unlockFile();
}

void Table::headerLockOrThrow(const char* what) {
    // The header lock is held only for the moment an append takes, so a short retry is
    // fair here, unlike record locks, which a user may hold for minutes.
    for (int attempt = 0; attempt < 400; ++attempt) {
        // Up to 400 tries 5 ms apart, about two seconds in all, before giving up.
        if (locks_.lockHeader())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw Error(path_.string() + ": cannot " + what +
                ", the table header is locked by another user");
}

// ---------------------------------------------------------------------------------------
// Changes

void Table::requireWritable(const char* what) const {
    if (!file_.isOpen())
        throw Error(path_.string() + ": the table is closed");
    if (options_.readOnly)
        throw Error(path_.string() + ": the table is open read-only, cannot " + what);
}

// At eof, or on a table never positioned (recno 0), there is no record to change.
void Table::requirePositioned(const char* what) const {
    if (eof_ || recno_ == 0)
        throw Error(path_.string() + ": no current record to " + what);
}

// Common start of edit, delete and recall. It checks that the table can be written, is on a record
// and has its indexes in step. If no lock covers the record it locks it and remembers that lock as
// automatic. It then re-reads the record and keeps a copy in original_.
void Table::takeRecordForChange(const char* what) {
    requireWritable(what);
    requirePositioned(what);
    requireIndexesInStep(what);
    if (!isLockedByMe(recno_)) {
        if (!locks_.lockRecord(recno_))
            throw Error(path_.string() + ": record " + std::to_string(recno_) +
                        " is locked by another user");
        autoLocked_ = recno_;
    }
    // Work on what is on disk now, not on what we read before the lock.
    loadRecord(recno_, true);
    // The row is moved into record_ because the setters write there; original_ is the before image
    // that post() compares against and hands to the indexes.
    holdRowInRecord();
    original_ = record_;
}

// Releases only a lock taken by takeRecordForChange() or appendBlank(); locks the caller took
// stay.
void Table::releaseAutoLock() {
    if (autoLocked_ != 0) {
        locks_.unlockRecord(autoLocked_);
        autoLocked_ = 0;
    }
}

// Every setter calls this first, so fields can change only after edit() or appendBlank().
void Table::beginChange(const char* what) {
    if (!editing_)
        throw Error(path_.string() + ": call edit() or appendBlank() before " + what);
}

// A second edit() while editing does nothing and keeps the pending memos.
void Table::edit() {
    if (editing_)
        return;
    takeRecordForChange("edit");
    editing_ = true;
    pendingMemos_.clear();
}

// Overwrites record recno in place at headerLength + (recno - 1) * recordLength, after flushing
// buffered appends that may lie before it. Example: header 296, length 100, record 3 goes to byte
// 496.
void Table::writeRecord(std::uint32_t recno, std::string_view bytes) {
    flushAppendBuffer();
    file_.writeAt(header_.headerLength +
                      static_cast<std::uint64_t>(recno - 1) * header_.recordLength,
                  bytes.data(), bytes.size());
    updateCache(recno, bytes);
    modified_ = true;
}

// Writes the count and date bytes together, starting at header byte 1.
void Table::writeRecordCount() {
    header_.stampToday();
    std::string bytes = header_.serializeCountAndDate();
    file_.writeAt(1, bytes.data(), bytes.size());
}

// Syncs the memo file and then the table only at CommitLevel::Full; other levels leave syncing to
// flush() and close().
void Table::syncIfFull() {
    if (options_.commit != CommitLevel::Full)
        return;
    if (memo_.isOpen())
        memo_.sync();
    file_.sync();
}

// Adds a blank record and starts editing it. A shared table writes it at once under the header
// lock, locks the new record and tells the indexes. An exclusive table only reserves the number
// and keeps the record pending until post() or cancel().
void Table::appendBlank() {
    requireWritable("append");
    // A pending edit is posted first, so its append or change reaches the file before the new
    // number is chosen.
    if (editing_)
        post();
    requireIndexesInStep("append");
    headerLockOrThrow("append");
    std::uint32_t recno = 0;
    std::string record = blank_;
    try {
        // The count is re-read under the header lock, so two users cannot take the same record
        // number.
        refreshRecordCount();
        recno = header_.recordCount + 1;
        // Autoincrement values: the next value lives in the field descriptor on disk.
        for (std::size_t i = 0; i < header_.fields.size(); ++i) {
            auto& f = header_.fields[i];
            if (f.def.type != 'I' || (f.def.flags & kFieldAutoinc) != kFieldAutoinc)
                continue;
            char next[4];
            // Example: entry 2 of header_.fields has its next value at byte 32 + 64 + 19 = 115.
            // System fields count too, since i walks header_.fields.
            const std::uint64_t at = 32 + 32 * i + 19;
            // An exclusive table trusts its own copy of the next value, while a shared one
            // re-reads it because another user may have appended.
            if (!options_.exclusive && file_.readAt(at, next, 4) == 4)
                f.autoincNext = le32(next);
            putLe32(record.data() + f.offset, f.autoincNext);
            // A step of 0 counts as 1. Example: next value 10 with step 5 gives this record 10 and
            // writes 15 back.
            f.autoincNext += f.autoincStep ? f.autoincStep : 1;
            putLe32(next, f.autoincNext);
            file_.writeAt(at, next, 4);
        }
        // The new record is locked before it is written, so no other user can edit it before this
        // one does.
        if (!options_.exclusive && !locks_.lockRecord(recno))
            throw Error(path_.string() + ": record " + std::to_string(recno) +
                        " is locked by another user");
        // Shared tables reserve the record number on disk at once. An exclusive table
        // writes the record when it is posted, in one write with the end marker.
        if (!options_.exclusive)
            writeAppended(recno, record);
        header_.recordCount = recno;
        if (!options_.exclusive)
            writeRecordCount();
        else
            countDirty_ = true;
        modified_ = true;
    } catch (...) {
        // Any failure releases the header lock before rethrowing.
        locks_.unlockHeader();
        throw;
    }
    locks_.unlockHeader();
    // The record lock counts as automatic unless a file lock already covers the table, so post()
    // releases it.
    if (!options_.exclusive && !locks_.isFileLocked())
        autoLocked_ = recno;
    record_ = record;
    row_ = record_.data();
    original_ = record;
    recno_ = recno;
    eof_ = bof_ = false;
    editing_ = true;
    // appendPending_ marks an exclusive append whose bytes exist only in record_.
    appendPending_ = options_.exclusive;
    pendingMemos_.clear();
    // For a shared append the indexes learn of the blank record now; later field changes reach
    // them through post() as a change.
    if (!appendPending_) {
        invalidateCache();
        tellIndexes([&](IndexMaintainer& index) { index.recordAppended(recno, record); });
        syncIfFull();
        reportIndexFailure();
    }
}

// Exclusive tables at CommitLevel::Normal collect consecutive appended records in appendBuffer_.
// The buffer is written once it reaches 256 KiB, or earlier when a non-consecutive record, a read
// or a write forces it. Every other case writes the record and the end marker at once.
void Table::writeAppended(std::uint32_t recno, std::string_view record) {
    modified_ = true;
    if (options_.exclusive && options_.commit == CommitLevel::Normal) {
        // Nobody else reads this file: appends collect into large writes.
        if (appendBufferCount_ > 0 && recno != appendBufferFirst_ + appendBufferCount_)
            flushAppendBuffer();
        if (appendBufferCount_ == 0)
            appendBufferFirst_ = recno;
        appendBuffer_.append(record);
        ++appendBufferCount_;
        if (appendBuffer_.size() >= kReadAheadBytes)
            flushAppendBuffer();
        return;
    }
    // scratch_ is reused for the record plus its end marker on each append.
    std::string& bytes = scratch_;
    bytes.assign(record);
    bytes += kEofMarker;
    file_.writeAt(header_.headerLength +
                      static_cast<std::uint64_t>(recno - 1) * header_.recordLength,
                  bytes.data(), bytes.size());
    updateCache(recno, record);
}

// Writes the buffered run and one end marker in a single write. Example: with first 101, three
// buffered 100-byte records and a 296-byte header, 301 bytes go to byte 10296.
void Table::flushAppendBuffer() {
    if (appendBufferCount_ == 0)
        return;
    appendBuffer_ += kEofMarker;
    const std::uint64_t at =
        header_.headerLength +
        static_cast<std::uint64_t>(appendBufferFirst_ - 1) * header_.recordLength;
    // The count is cleared and the buffer swapped out before the write, so a write that throws
    // leaves an empty buffer.
    appendBufferCount_ = 0;
    std::string pending;
    pending.swap(appendBuffer_);
    file_.writeAt(at, pending.data(), pending.size());
    pending.clear();
    appendBuffer_.swap(pending); // keep the capacity for the next run
}

// An exclusive append reaches the file here, when it is posted or cancelled.
void Table::finishPendingAppend() {
    // The flag is cleared first, then the record is written and the indexes are told. Only at
    // CommitLevel::Full are the count written and the files synced; otherwise the count waits in
    // countDirty_.
    appendPending_ = false;
    writeAppended(recno_, record_);
    original_ = record_;
    tellIndexes([&](IndexMaintainer& index) { index.recordAppended(recno_, record_); });
    if (options_.commit == CommitLevel::Full) {
        writeRecordCount();
        countDirty_ = false;
    }
    syncIfFull();
}

// Brings the file up to this Table's deferred state: buffered appends first, then the record
// count, then the index stamp paired with the current count.
void Table::writeDirtyCount() {
    flushAppendBuffer();
    if (countDirty_ && file_.isOpen() && !options_.readOnly) {
        writeRecordCount();
        countDirty_ = false;
    }
    if (stampDirty_ && file_.isOpen() && !options_.readOnly) {
        writeIndexStamp(pendingStamp_, header_.recordCount);
        stampDirty_ = false;
    }
}

// Reads the counter and the record count last stamped at header bytes 16..23, plus the count now,
// so a caller can compare the two counts. A short read leaves the stamp fields at IndexStamp's
// defaults.
Table::IndexStamp Table::readIndexStamp() {
    IndexStamp stamp;
    char bytes[8];
    if (file_.readAt(kIndexStampAt, bytes, sizeof bytes) == sizeof bytes) {
        stamp.counter = le32(bytes);
        stamp.records = le32(bytes + 4);
    }
    stamp.recordsNow = refreshRecordCount();
    return stamp;
}

// Shared tables stamp the header at once with a fresh count. Exclusive ones keep the counter for
// writeDirtyCount(), which pairs it with the count at that time.
void Table::stampIndex(std::uint32_t counter) {
    if (options_.readOnly || !file_.isOpen())
        return;
    if (options_.exclusive) {
        pendingStamp_ = counter;
        stampDirty_ = true;
        return;
    }
    writeIndexStamp(counter, refreshRecordCount());
}

// Writes both 32-bit values little-endian, byte by byte, whatever the host order.
void Table::writeIndexStamp(std::uint32_t counter, std::uint32_t records) {
    char bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((counter >> (8 * i)) & 0xFF);
        bytes[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
    }
    file_.writeAt(kIndexStampAt, bytes, sizeof bytes);
}

// C fields are cut or space-padded to their length. V is padded with spaces and Q with NULs. When
// the value is shorter than a varying-length field, its length goes into the last byte and the
// varying bit is set; example: "abcd" in V(10) stores 4 in byte 10. Memo fields go to setMemo().
void Table::setText(std::size_t index, std::string_view bytes) {
    beginChange("setting a field");
    const auto& f = layout(index);
    if (f.isMemo()) {
        setMemo(index, bytes);
        return;
    }
    char* p = record_.data() + f.offset;
    switch (f.def.type) {
    case 'C': {
        // Longer text is cut at the field length without an error.
        std::size_t n = std::min<std::size_t>(bytes.size(), f.def.length);
        std::memcpy(p, bytes.data(), n);
        std::fill(p + n, p + f.def.length, ' ');
        break;
    }
    case 'V':
    case 'Q': {
        const char pad = f.def.type == 'V' ? ' ' : '\0';
        std::size_t n = std::min<std::size_t>(bytes.size(), f.def.length);
        std::memcpy(p, bytes.data(), n);
        std::fill(p + n, p + f.def.length, pad);
        if (f.varLengthBit >= 0) {
            const bool shorter = n < f.def.length;
            if (shorter)
                p[f.def.length - 1] = static_cast<char>(n);
            setNullBit(f.varLengthBit, shorter);
        }
        break;
    }
    default:
        throw Error(path_.string() + ": field " + f.def.name + " does not hold text");
    }
    // Storing any value clears the field's null bit.
    setNullBit(f.nullBit, false);
}

void Table::setNumber(std::size_t index, double v) {
    beginChange("setting a field");
    const auto& f = layout(index);
    char* p = record_.data() + f.offset;
    if (!std::isfinite(v))
        throw Error("field " + f.def.name + ": not a finite number");
    switch (f.def.type) {
    case 'N':
    case 'F': {
        std::string s = formatNumber(v, f.def);
        std::memcpy(p, s.data(), s.size());
        break;
    }
    case 'I': {
        double r = std::round(v);
        if (r < -2147483648.0 || r > 2147483647.0)
            throw Error("value does not fit integer field " + f.def.name);
        putLe32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(r)));
        break;
    }
    case 'Y': {
        auto units = static_cast<std::int64_t>(std::llround(v * 10000.0));
        std::memcpy(p, &units, 8);
        break;
    }
    case 'B':
        if (!f.isMemo()) {
            std::memcpy(p, &v, 8);
            break;
        }
        [[fallthrough]];
    default:
        throw Error(path_.string() + ": field " + f.def.name + " is not numeric");
    }
    setNullBit(f.nullBit, false);
}

// D gets the 8 characters from dtosFromJulian(). T gets the day number, with negatives raised to
// 0, and a zero time.
void Table::setDate(std::size_t index, std::int32_t julian) {
    beginChange("setting a field");
    const auto& f = layout(index);
    char* p = record_.data() + f.offset;
    if (f.def.type == 'D') {
        std::string s = dtosFromJulian(julian);
        std::memcpy(p, s.data(), 8);
    } else if (f.def.type == 'T') {
        putLe32(p, static_cast<std::uint32_t>(std::max(julian, 0)));
        putLe32(p + 4, 0);
    } else {
        throw Error(path_.string() + ": field " + f.def.name + " is not a date");
    }
    setNullBit(f.nullBit, false);
}

// Always writes 'T' or 'F'.
void Table::setLogical(std::size_t index, bool value) {
    beginChange("setting a field");
    const auto& f = layout(index);
    if (f.def.type != 'L')
        throw Error(path_.string() + ": field " + f.def.name + " is not logical");
    record_[f.offset] = value ? 'T' : 'F';
    setNullBit(f.nullBit, false);
}

// Keeps the value, and whether it is binary, in pendingMemos_; only storePendingMemos() at post
// writes the memo file. Setting the same field twice keeps the last value.
void Table::setMemo(std::size_t index, std::string_view bytes) {
    beginChange("setting a field");
    const auto& f = layout(index);
    if (!f.isMemo())
        throw Error(path_.string() + ": field " + f.def.name + " is not a memo");
    pendingMemos_[index] = {isBinaryField(index), std::string(bytes)};
    setNullBit(f.nullBit, false);
}

// A memo becomes a pending empty value, which post() turns into pointer 0. Other fields copy their
// bytes from blank_ and get their varying-length bit set again, so they read as empty.
void Table::setBlank(std::size_t index) {
    beginChange("setting a field");
    const auto& f = layout(index);
    if (f.isMemo()) {
        pendingMemos_[index] = {isBinaryField(index), std::string()};
        return;
    }
    std::copy_n(blank_.begin() + f.offset, f.def.length, record_.begin() + f.offset);
    setNullBit(f.nullBit, false);
    if (f.varLengthBit >= 0)
        setNullBit(f.varLengthBit, true);
}

// Blanks the field, then sets its null bit when it has one; a field without a null bit is left
// merely blank.
void Table::setNull(std::size_t index) {
    setBlank(index);
    const auto& f = layout(index);
    if (f.nullBit >= 0)
        setNullBit(f.nullBit, true);
}

// Dispatches on the value's kind, and the field's own setter decides whether the type fits.
// DateTime writes the day through setDate() and then the milliseconds into bytes 4..7 of a T
// field; a D field keeps only the date.
void Table::setValue(std::size_t index, const Value& v) {
    switch (v.kind) {
    case Value::Kind::Null:
        setNull(index);
        return;
    case Value::Kind::Character:
        setText(index, v.text);
        return;
    case Value::Kind::Numeric:
        setNumber(index, v.number);
        return;
    case Value::Kind::Date:
        setDate(index, v.julian);
        return;
    case Value::Kind::DateTime: {
        setDate(index, v.julian);
        const auto& f = layout(index);
        if (f.def.type == 'T')
            putLe32(record_.data() + f.offset + 4, static_cast<std::uint32_t>(v.millis));
        return;
    }
    case Value::Kind::Logical:
        setLogical(index, v.logical);
        return;
    }
}

// Under the header lock, appends each non-empty pending memo to the memo file and points the field
// at its block; an empty value only clears the pointer. The pending values are cleared only after
// all have been stored.
void Table::storePendingMemos() {
    if (pendingMemos_.empty())
        return;
    headerLockOrThrow("write a memo");
    try {
        for (const auto& [index, memo] : pendingMemos_) {
            const auto& f = layout(index);
            std::uint32_t block = 0;
            if (!memo.second.empty())
                block =
                    memo_.append(memo.first ? MemoFile::kPicture : MemoFile::kText, memo.second);
            setMemoPointer(f, block);
        }
    } catch (...) {
        locks_.unlockHeader();
        throw;
    }
    locks_.unlockHeader();
    pendingMemos_.clear();
}

// Writes the edit. Memos go first because their block numbers go into record_. A pending exclusive
// append is then finished; otherwise the record is written and the indexes are told only when its
// bytes differ from original_. An index failure is raised only after the record is on disk.
void Table::post() {
    if (!editing_)
        return;
    storePendingMemos();
    if (appendPending_) {
        finishPendingAppend();
        editing_ = false;
        reportIndexFailure();
        return;
    }
    // The old bytes are copied before original_ is updated, because the indexes need the before
    // image.
    const std::string before = original_;
    if (record_ != before) {
        writeRecord(recno_, record_);
        original_ = record_;
        tellIndexes([&](IndexMaintainer& index) { index.recordChanged(recno_, before, record_); });
        syncIfFull();
    }
    editing_ = false;
    releaseAutoLock();
    reportIndexFailure();
}

// Drops the pending memos and restores original_. A pending exclusive append is still written, as
// a blank record, so the reserved number is used.
void Table::cancel() {
    if (!editing_)
        return;
    editing_ = false;
    pendingMemos_.clear();
    record_ = original_;
    row_ = record_.data();
    if (appendPending_)
        finishPendingAppend(); // the blank record stays, as it would in a shared table
    releaseAutoLock();
    reportIndexFailure();
}

// While editing, only record_ is marked and post() writes it. Otherwise the record is locked and
// re-read, then written with '*' only when it is not already deleted.
void Table::deleteRecord() {
    if (editing_) {
        record_[0] = '*';
        return;
    }
    takeRecordForChange("delete");
    if (record_[0] != '*') {
        const std::string before = record_;
        record_[0] = '*';
        writeRecord(recno_, record_);
        original_ = record_;
        tellIndexes([&](IndexMaintainer& index) { index.recordChanged(recno_, before, record_); });
        syncIfFull();
    }
    releaseAutoLock();
    reportIndexFailure();
}

// Same path as deleteRecord(), turning '*' back into a space.
void Table::recall() {
    if (editing_) {
        record_[0] = ' ';
        return;
    }
    takeRecordForChange("recall");
    if (record_[0] == '*') {
        const std::string before = record_;
        record_[0] = ' ';
        writeRecord(recno_, record_);
        original_ = record_;
        tellIndexes([&](IndexMaintainer& index) { index.recordChanged(recno_, before, record_); });
        syncIfFull();
    }
    releaseAutoLock();
    reportIndexFailure();
}

// ---------------------------------------------------------------------------------------
// Indexes

// A tag that has stopped following the table would silently lag behind it: no change is
// made while one does, unless the table is ours alone and a rebuild mends it.
void Table::requireIndexesInStep(const char* what) {
    // An empty whyNotMaintained() means the index is in step. An exclusive table tries a repair,
    // and the first index that is neither in step nor repaired throws.
    for (auto& index : indexes_) {
        std::string why = index->whyNotMaintained();
        if (why.empty() || (options_.exclusive && repairIndex(*index)))
            continue;
        throw Error(path_.string() + ": cannot " + what + ", the index needs rebuilding first (" +
                    why + ")");
    }
}

// Repairs one index, treating an Error as failure, and reloads the record the table was on; other
// exceptions pass through.
bool Table::repairIndex(IndexMaintainer& index) {
    const std::uint32_t at = eof_ ? 0 : recno_;
    bool mended = false;
    try {
        mended = index.repair();
    } catch (const Error&) {
        mended = false;
    }
    if (at != 0)
        loadRecord(at, true); // a rebuild goes to the top
    return mended;
}

// Every index hears of the change even when an earlier one fails; only the first Error text is
// kept for reportIndexFailure().
void Table::tellIndexes(const std::function<void(IndexMaintainer&)>& tell) {
    for (auto& index : indexes_) {
        try {
            tell(*index);
        } catch (const Error& e) {
            if (indexFailure_.empty())
                indexFailure_ = e.what();
        }
    }
}

// Called once a change is complete: the record is written whatever an index made of it.
void Table::reportIndexFailure() {
    // The stored failure is cleared first, so the next change starts clean. An exclusive table
    // repairs each index that fell out of step and returns quietly only if at least one needed
    // repair and every repair succeeded. A shared table never repairs and always throws.
    if (indexFailure_.empty())
        return;
    const std::string failure = std::move(indexFailure_);
    indexFailure_.clear();
    bool mended = options_.exclusive;
    bool rebuilt = false;
    for (auto& index : indexes_) {
        if (index->whyNotMaintained().empty())
            continue;
        mended = mended && repairIndex(*index);
        rebuilt = true;
    }
    if (mended && rebuilt)
        return;
    throw Error(path_.string() + ": record " + std::to_string(recno_) +
                " was saved, but the index could not follow it (" + failure +
                "); rebuild the index before changing the table again");
}

// Null maintainers are ignored, and the same maintainer attached twice is kept twice.
void Table::attachIndex(std::shared_ptr<IndexMaintainer> maintainer) {
    if (maintainer)
        indexes_.push_back(std::move(maintainer));
}

// Removes every entry holding that maintainer; an unknown pointer changes nothing.
void Table::detachIndex(const IndexMaintainer* maintainer) {
    indexes_.erase(std::remove_if(indexes_.begin(), indexes_.end(),
                                  [&](const auto& p) { return p.get() == maintainer; }),
                   indexes_.end());
}

// ---------------------------------------------------------------------------------------
// Pack

void Table::pack() {
    // Rewrites the table without its deleted records. Live records are copied into a .packnew
    // sibling and their memos into a new memo file. The new files are then renamed over the old
    // ones and the indexes rebuilt. Only an exclusive open may pack.
    requireWritable("pack");
    if (!options_.exclusive)
        throw Error(path_.string() + ": pack needs the table opened exclusively");
    if (editing_)
        post();
    writeDirtyCount();

    const auto newPath = std::filesystem::path(path_.string() + ".packnew");
    const auto newMemoPath = std::filesystem::path(memoPath_.string() + ".packnew");
    const auto oldMemoPath = std::filesystem::path(memoPath_.string() + ".packold");
    const bool memo = memo_.isOpen();
    // Leftover .packnew files from an earlier attempt are removed first.
    os::removeFile(newPath);
    if (memo)
        os::removeFile(newMemoPath);

    os::File out;
    try {
        out = os::File(newPath, os::File::Access::ReadWrite, os::File::Create::New);
        MemoFile newMemo;
        // The new memo file keeps the old block size.
        if (memo) {
            MemoFile::create(newMemoPath, static_cast<std::uint16_t>(memo_.blockSize()));
            newMemo = MemoFile(newMemoPath, true);
        }
        // The header bytes as they are (foreign bytes kept), with the new count.
        std::string head(header_.headerLength, '\0');
        file_.readAt(0, head.data(), head.size());
        const std::size_t len = header_.recordLength;
        std::uint32_t kept = 0;
        std::string batch;
        std::uint64_t at = header_.headerLength;
        std::string chunk;
        for (std::uint32_t first = 1; first <= header_.recordCount;) {
            // Records are read in 256 KiB chunks, at least one record per chunk.
            std::uint32_t n = std::min<std::uint32_t>(
                header_.recordCount - first + 1,
                static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadAheadBytes / len)));
            chunk.resize(n * len);
            std::size_t got =
                file_.readAt(header_.headerLength + (first - 1) * static_cast<std::uint64_t>(len),
                             chunk.data(), chunk.size());
            if (got < chunk.size())
                throw Error(path_.string() + ": the file ends inside record " +
                            std::to_string(first + got / len));
            for (std::uint32_t k = 0; k < n; ++k) {
                record_.assign(chunk, k * len, len);
                row_ = record_.data();
                // Deleted records are skipped. record_ and row_ serve as the current row, so
                // memoPointer() and setMemoPointer() work on the record being copied.
                if (record_[0] == '*')
                    continue;
                // recno_ is set so that memo errors name the record being copied.
                recno_ = first + k;
                if (memo) {
                    for (const auto& f : header_.fields) {
                        if (!f.isMemo())
                            continue;
                        std::uint32_t block = memoPointer(f);
                        if (block == 0)
                            continue;
                        auto content = memo_.read(block);
                        // Only memos that live records point to are copied into the new file; an
                        // empty memo gets pointer 0.
                        setMemoPointer(f, content.data.empty()
                                              ? 0
                                              : newMemo.append(content.type, content.data));
                    }
                }
                batch += record_;
                ++kept;
                // Kept records are written in batches of at least 256 KiB.
                if (batch.size() >= kReadAheadBytes) {
                    out.writeAt(at, batch.data(), batch.size());
                    at += batch.size();
                    batch.clear();
                }
            }
            first += n;
        }
        batch += kEofMarker;
        out.writeAt(at, batch.data(), batch.size());
        DbfHeader packed = header_;
        packed.recordCount = kept;
        packed.stampToday();
        // Bytes 1..7 get the new count and date; every other header byte stays as read.
        head.replace(1, 7, packed.serializeCountAndDate());
        // Not stamped until its rebuilt index is: the old stamp speaks of the old records.
        head.replace(kIndexStampAt, 8, 8, '\0');
        out.writeAt(0, head.data(), head.size());
        out.sync();
        if (memo) {
            newMemo.sync();
            newMemo.close();
        }
        // Hold the new file exclusively before it takes the old one's name.
        LockScheme scheme = LockScheme::forTable((header_.flags & kFlagStructuralIndex) != 0,
                                                 header_.headerLength, header_.recordLength);
        // The open marker and the file range of the table's lock scheme are both locked
        // exclusively on the new file; failing either cancels the pack before any rename.
        if (!out.tryLock(kOpenMarkerOffset, 1, true) ||
            !out.tryLock(scheme.fileOffset, scheme.fileLength, true))
            throw Error(path_.string() + ": cannot lock the packed table");
    } catch (...) {
        // Before any rename, a failure removes the new files and returns to the first record of
        // the unchanged table.
        out.close();
        os::removeFile(newPath);
        if (memo)
            os::removeFile(newMemoPath);
        goTop();
        throw;
    }

    // The structural index goes before the swap: should the process die between the renames
    // and the rebuild, the next start finds it missing and rebuilds it, where a stale one
    // would send readers to the wrong records.
    if (!structuralIndexPath_.empty())
        os::removeFile(structuralIndexPath_);
    // Without its old memo back, the new table stays as the sign for the next open that the
    // old memo belongs to the table.
    const auto giveUp = [&](bool oldMemoInPlace) {
        // Cleanup after a failed rename: the new memo file is removed, the indexes removed for the
        // swap are rebuilt from the old records, and the table returns to its top.
        out.close();
        if (oldMemoInPlace)
            os::removeFile(newPath);
        if (memo)
            os::removeFile(newMemoPath);
        rebuildIndexesAfterFailedPack();
        goTop();
    };

    // Swap the files in. The memo goes first and is put back if the table cannot follow,
    // so the old table never points into the new memo file.
    if (memo) {
        try {
            // The first step of the swap moves the old memo aside to .packold; a failure here
            // leaves everything as it was.
            os::renameFile(memoPath_, oldMemoPath);
        } catch (...) {
            giveUp(true);
            throw;
        }
        try {
            // If either rename fails, the old memo is renamed back; if that fails too, .packold
            // stays and the next open finishes the job.
            os::renameFile(newMemoPath, memoPath_);
            os::renameFile(newPath, path_);
        } catch (...) {
            bool putBack = true;
            try {
                os::renameFile(oldMemoPath, memoPath_);
            } catch (...) {
                putBack = false; // reported by the first failure; the next open puts it back
            }
            giveUp(putBack);
            throw;
        }
        // Both renames are done, so the old memo is no longer needed.
        os::removeFile(oldMemoPath);
    } else {
        try {
            os::renameFile(newPath, path_);
        } catch (...) {
            giveUp(true);
            throw;
        }
    }

    // Continue on the new files; the old descriptors go with the old files.
    memo_.close();
    // The current row is copied out of the old view before the view goes, and mapping may be tried
    // again on the new file.
    holdRowInRecord();
    view_.reset();
    mapRefused_ = false;
    // The new file's locked descriptor becomes file_, so the locks taken on it above carry over.
    file_ = std::move(out);
    if (memo)
        memo_ = MemoFile(memoPath_, true);
    // The header is parsed again from the new file, which gives the new count.
    std::string first(32, '\0');
    file_.readAt(0, first.data(), 32);
    std::string bytes(DbfHeader::announcedLength(first), '\0');
    file_.readAt(0, bytes.data(), bytes.size());
    header_ = DbfHeader::parse(bytes, file_.size(), path_.string());
    locks_.rebind(file_, LockScheme::forTable((header_.flags & kFlagStructuralIndex) != 0,
                                              header_.headerLength, header_.recordLength));
    locks_.lockFile(); // already held on this descriptor: bookkeeping only
    locks_.setOwnsFile(true);
    invalidateCache();
    modified_ = true;
    // Every attached index is rebuilt from the packed records because record numbers have shifted.
    // Example: removing record 2 of 5 makes old record 3 the new record 2.
    for (auto& index : indexes_)
        index->rebuild();
    goTop();
}

// The table is as it was; its index, removed for the swap, is built again from it.
void Table::rebuildIndexesAfterFailedPack() {
    // Failures are swallowed one index at a time, so the remaining indexes are still rebuilt.
    for (auto& index : indexes_) {
        try {
            index->rebuild();
        } catch (const Error&) {
            // Missing or half-built: the next start rebuilds it.
        }
    }
}

} // namespace xbase
