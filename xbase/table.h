#pragma once

#include "xbase/dbf_header.h"
#include "xbase/lock.h"
#include "xbase/memo_file.h"
#include "xbase/os_file.h"
#include "xbase/record_order.h"
#include "xbase/value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

class TableIndex;

enum class CommitLevel {
    Normal, // posted changes reach the file at once; the disk is synced on flush and close
    Full,   // every post, append and delete is synced to disk before it returns
};

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;
    CommitLevel commit = CommitLevel::Normal;
};

struct CreateOptions {
    bool visualFoxPro = false;
    std::uint16_t memoBlockSize = MemoFile::kDefaultBlockSize;
    std::uint8_t codePageMark = kCodePage1252;
};

// Creates an empty table (and its memo file when a field needs one). Fails when the file
// exists. Field names are upper-cased; types C N F D L M B, and I Y T in Visual FoxPro
// tables (where B is a double, not a binary memo).
void createTable(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                 const CreateOptions& options = {});

// Hears every change a Table makes to its records, with the record bytes before and after
// (deleted flag included). Index maintenance hooks in here; Table calls attached
// maintainers after the record is written, in attachment order.
class IndexMaintainer {
public:
    virtual ~IndexMaintainer() = default;
    virtual void recordAppended(std::uint32_t recno, std::string_view record) = 0;
    // Posts and deleted-mark changes alike.
    virtual void recordChanged(std::uint32_t recno, std::string_view before,
                               std::string_view after) = 0;
    // After a pack the record numbers changed: rebuild from the table.
    virtual void rebuild() = 0;
    virtual void flush() {}
    // Why a change could not be kept in step (a damaged tag), or empty. Table refuses changes
    // while this is set, unless it has the table to itself and repair() succeeds.
    virtual std::string whyNotMaintained() const { return {}; }
    // Rebuilds from the table when that can mend the damage; false when it cannot.
    virtual bool repair() { return false; }
};

// A cursor on one table file: navigation in the active order with the filter and the
// deleted switch applied, typed field access on the current record, and a record buffer
// for edit/post/cancel. Character data is bytes in the table's code page.
class Table final : public RecordSource {
public:
    // Throws Error naming the file and the problem: missing, damaged, memo file missing,
    // or exclusive access refused because another process has the table open.
    explicit Table(const std::filesystem::path& path, const OpenOptions& options = {});
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Posts a pending edit, syncs, releases every lock.
    void close();
    bool isOpen() const { return file_.isOpen(); }
    // Writes pending header changes and syncs the table and memo files to disk.
    void flush();

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& memoPath() const { return memoPath_; }
    const DbfHeader& header() const { return header_; }
    bool isExclusive() const { return options_.exclusive; }
    bool isReadOnly() const { return options_.readOnly; }
    int codePage() const;
    void setCommitLevel(CommitLevel level) { options_.commit = level; }
    CommitLevel commitLevel() const { return options_.commit; }

    // Structure. fields() leaves out system fields (_NullFlags).
    const std::vector<FieldDef>& fields() const override { return fields_; }
    std::size_t fieldCount() const { return fields_.size(); }
    // Case-insensitive; -1 when the table has no such field.
    int fieldIndex(std::string_view name) const;
    std::size_t requireField(std::string_view name) const; // throws Error

    // Position. Movement honours the active order, the filter and showDeleted; go() does
    // not (it goes to the record, as FoxPro's GO does) and re-reads it from the file.
    std::uint32_t recordCount(); // re-read from the header for shared tables
    std::uint32_t knownRecordCount() const { return header_.recordCount; }
    std::uint32_t recordNumber() const override { return recno_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void goTop();
    void goBottom();
    void skip(long count = 1);
    void go(std::uint32_t recno);
    // Seek on the active order (an index); false when no key begins with `key`. Soft: a
    // miss stays on the next key instead of going to the end.
    bool seek(std::string_view key, bool soft = false);
    // Stands on the last visible record before where `key` would go in the active order (the
    // newest of a prefix when `key` sorts after all of it); false, at the end, when none.
    bool seekBefore(std::string_view key);
    bool found() const { return found_; }
    // Positions in the active order counted on the order itself, without walking records:
    // only while no filter hides rows and deleted rows show (otherwise only a walk can tell).
    bool positionsCounted() const;
    // Visible rows of the active order (scope included); 0 when not counted.
    std::uint64_t countedSize();
    // Rows before the current one; nullopt off a row, outside the order, or when not counted.
    std::optional<std::uint64_t> position();
    // Goes to the row with `position` rows before it; false (at the end) past the last row.
    bool goPosition(std::uint64_t position);

    // The current record (blank at the end of file).
    bool isDeleted() const override;
    Value fieldValue(std::size_t index) const override;
    Value value(std::string_view name) const { return fieldValue(requireField(name)); }
    bool isNull(std::size_t index) const;
    // True for blank numbers, dates and logicals and for empty memos; dumps show null.
    bool isBlank(std::size_t index) const;
    std::string text(std::size_t index) const;   // C/V bytes as stored (V: true length)
    double number(std::size_t index) const;      // N F I Y B(double); blank is 0
    std::int32_t date(std::size_t index) const;  // D T: Julian day, 0 = empty
    bool logical(std::size_t index) const;       // L
    std::string memo(std::size_t index) const;   // M B G W: bytes, "" when empty
    bool isBinaryField(std::size_t index) const; // memo holding pictures/bytes, Q, W
    std::string_view recordBytes() const {
        return row_ ? std::string_view(row_, header_.recordLength) : std::string_view();
    }
    // A C field's bytes in place, without a copy; false for other types and null values.
    bool characterBytes(std::size_t index, std::string_view& bytes) const override;

    // Changes. In shared tables edit(), deleteRecord() and recall() lock the record
    // themselves when it is not locked yet (refused -> Error) and release that lock after
    // post() or cancel(); locks taken with lockRecord() stay until unlocked.
    void appendBlank(); // the new record is current and in edit mode
    void edit();
    bool isEditing() const { return editing_; }
    void setValue(std::size_t index, const Value& value);
    void setText(std::size_t index, std::string_view bytes);
    void setNumber(std::size_t index, double number);
    void setDate(std::size_t index, std::int32_t julian);
    void setLogical(std::size_t index, bool value);
    void setMemo(std::size_t index, std::string_view bytes);
    void setNull(std::size_t index); // nullable fields; others become blank
    void setBlank(std::size_t index);
    void post();
    void cancel();
    void deleteRecord();
    void recall();

    // Visibility. A filter is an xBase expression (compiled against fields()); rows where
    // it is not true are skipped by every movement. Throws ExprError on a bad expression.
    void setFilter(std::string_view expression);
    void setFilter(std::string text, std::function<bool(const RecordSource&)> predicate);
    void clearFilter();
    const std::string& filter() const { return filterText_; }
    void setShowDeleted(bool show) { showDeleted_ = show; }
    bool showDeleted() const { return showDeleted_; }

    // Order. Null restores natural order. The order lives as long as the table holds it.
    void setOrder(std::unique_ptr<RecordOrder> order);
    RecordOrder& order() { return *order_; }

    // Locks. All refused at once when another process (or another open) holds them.
    bool lockRecord(); // the current record
    bool lockRecord(std::uint32_t recno);
    void unlockRecord(std::uint32_t recno);
    void unlockAll();
    bool isLockedByMe(std::uint32_t recno) const;
    bool lockFile();
    void unlockFile();

    // Index hooks. The structural index (same stem, .cdx, header flag 0x01) when present.
    const std::filesystem::path& structuralIndexPath() const { return structuralIndexPath_; }
    // The structural compound index, opened with the table; null when the table has none.
    const std::shared_ptr<TableIndex>& structuralIndex() const { return structural_; }

    // Header bytes 16..23, reserved in every version, hold the structural index's change
    // counter and the record count when the table and the index were last written together.
    // An index put back from elsewhere, or a table written without it, then shows at open
    // without walking the trees. 0: never stamped (a file of another program).
    struct IndexStamp {
        std::uint32_t counter = 0;
        std::uint32_t records = 0;    // record count at the stamp
        std::uint32_t recordsNow = 0; // record count on disk now
    };
    IndexStamp readIndexStamp();
    // Called by the index under its update lock after each change; an exclusive table writes
    // it with its record count.
    void stampIndex(std::uint32_t counter);
    // Replaces it (after a rebuild); the table returns to record order.
    void setStructuralIndex(std::shared_ptr<TableIndex> index);
    void attachIndex(std::shared_ptr<IndexMaintainer> maintainer);
    void detachIndex(const IndexMaintainer* maintainer);

    // Every record's bytes in record order, in runs of whole records straight from the file
    // (appends this table still holds included), without moving the cursor. For bulk work
    // such as index builds; `first` is the record number of the run's first record.
    using RecordRuns = std::function<void(std::uint32_t first, std::string_view run)>;
    void readRecords(const RecordRuns& take);

    // Removes deleted records and compacts the memo file; needs an exclusive open. New files
    // are written beside the old ones and renamed into place; on any failure the original
    // files stay as they were. Attached indexes are rebuilt afterwards.
    void pack();

private:
    void openFiles();
    void openStructuralIndex();
    void finishInterruptedPack(const std::string& memoName);
    void rebuildIndexesAfterFailedPack();
    void requireWritable(const char* what) const;
    void requireIndexesInStep(const char* what);
    bool repairIndex(IndexMaintainer& index);
    void tellIndexes(const std::function<void(IndexMaintainer&)>& tell);
    void reportIndexFailure();
    void requirePositioned(const char* what) const;
    std::uint32_t refreshRecordCount();

    bool loadRecord(std::uint32_t recno, bool fresh);
    bool mapRecord(std::uint32_t recno);
    bool mapFile(std::uint64_t bytes);
    void setEof();
    bool isVisibleRecord() const;
    bool moveToVisible(std::uint32_t recno, bool forward);
    void invalidateCache() { cacheCount_ = 0; }
    void holdRowInRecord(); // copies the current row into record_ before it changes
    void updateCache(std::uint32_t recno, std::string_view bytes);

    void takeRecordForChange(const char* what);
    void releaseAutoLock();
    void headerLockOrThrow(const char* what);
    void writeRecord(std::uint32_t recno, std::string_view bytes);
    void writeRecordCount();
    void writeAppended(std::uint32_t recno, std::string_view record);
    void finishPendingAppend();
    void writeDirtyCount();
    void writeIndexStamp(std::uint32_t counter, std::uint32_t records);
    void flushAppendBuffer();
    void syncIfFull();
    void storePendingMemos();

    const FieldLayout& layout(std::size_t index) const;
    bool nullBitSet(int bit) const;
    void setNullBit(int bit, bool on);
    std::uint32_t memoPointer(const FieldLayout& f) const;
    void setMemoPointer(const FieldLayout& f, std::uint32_t block);
    void beginChange(const char* what);

    std::filesystem::path path_;
    std::filesystem::path memoPath_;
    std::filesystem::path structuralIndexPath_;
    OpenOptions options_;
    os::File file_;
    MemoFile memo_;
    DbfHeader header_;
    std::vector<FieldDef> fields_;
    std::vector<std::size_t> fieldLayoutIndex_; // fields_ index -> header_.fields index
    TableLocks locks_;

    std::uint32_t recno_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    bool found_ = false;
    // The current record's bytes: inside cache_ while scanning, record_ once it is changed.
    const char* row_ = nullptr;
    std::string record_;   // current record when it is not in the cache, and while editing
    std::string original_; // as last read or written
    std::string blank_;
    bool editing_ = false;
    std::map<std::size_t, std::pair<bool, std::string>> pendingMemos_; // field -> binary, data
    std::uint32_t autoLocked_ = 0;
    bool modified_ = false;
    bool appendPending_ = false; // exclusive append not yet written
    bool countDirty_ = false;    // exclusive appends not yet counted in the file header
    bool stampDirty_ = false;    // exclusive: the index stamp not yet in the file header
    std::uint32_t pendingStamp_ = 0;
    std::string scratch_;
    std::string appendBuffer_; // exclusive appends waiting for one large write
    std::uint32_t appendBufferFirst_ = 0;
    std::uint32_t appendBufferCount_ = 0;

    os::MappedView view_; // the file read in place, for scans
    bool mapRefused_ = false;

    std::string cache_; // a run of records read in one go, where the file cannot be mapped
    std::uint32_t cacheFirst_ = 0;
    std::uint32_t cacheCount_ = 0;

    std::string filterText_;
    std::function<bool(const RecordSource&)> filter_;
    bool showDeleted_ = true;
    std::unique_ptr<RecordOrder> order_;
    std::vector<std::shared_ptr<IndexMaintainer>> indexes_;
    std::string indexFailure_; // what an index said about the change in hand
    std::shared_ptr<TableIndex> structural_;
};

} // namespace xbase
