#pragma once

#include "xbase/os_file.h"

#include <cstdint>
#include <set>

namespace xbase {

// Where FoxPro places its locks in a table file. The bytes lie far beyond any real data,
// so locking them never blocks reading. Tables with a structural index lock downwards from
// 0x7FFFFFFE (one byte per record number); tables without one lock upwards from
// 0x40000000 at each record's file offset.
struct LockScheme {
    std::uint64_t headerOffset = 0; // append / header lock, one byte
    std::uint64_t fileOffset = 0;   // the whole-file lock covers every record-lock byte
    std::uint64_t fileLength = 0;
    std::uint64_t recordBase = 0;
    int direction = -1; // -1: base - recno; +1: base + header + (recno - 1) * record length
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;

    static LockScheme forTable(bool structuralIndex, std::uint16_t headerLength,
                               std::uint16_t recordLength);
    std::uint64_t recordOffset(std::uint32_t recno) const;
};

// One byte outside FoxPro's ranges that every open of ours holds: shared opens hold it for
// reading, an exclusive open for writing, so the two exclude each other between processes.
constexpr std::uint64_t kOpenMarkerOffset = 0x7FFFFFFF;

// The locks one open table holds. Nothing waits: a lock another holder has is refused.
class TableLocks {
public:
    TableLocks(os::File& file, const LockScheme& scheme) : file_(&file), scheme_(scheme) {}

    void rebind(os::File& file, const LockScheme& scheme);

    bool takeOpenMarker(bool exclusive);
    bool lockRecord(std::uint32_t recno);
    void unlockRecord(std::uint32_t recno);
    void unlockAllRecords();
    bool isRecordLocked(std::uint32_t recno) const { return records_.count(recno) != 0; }
    const std::set<std::uint32_t>& lockedRecords() const { return records_; }

    // The header lock nests: appends and memo allocation may both take it.
    bool lockHeader();
    void unlockHeader();

    bool lockFile();
    void unlockFile();
    bool isFileLocked() const { return fileLocked_; }

    // An exclusive open owns the whole file: the header lock needs no OS call.
    void setOwnsFile(bool owns) { ownsFile_ = owns; }

private:
    os::File* file_;
    LockScheme scheme_;
    std::set<std::uint32_t> records_;
    int headerDepth_ = 0;
    bool fileLocked_ = false;
    bool ownsFile_ = false;
};

} // namespace xbase
