/*
 * Computes where a table's FoxPro lock bytes lie and tracks which of those locks one open table
 * holds, keeping the bookkeeping and the OS byte-range locks in step. LockScheme::forTable picks
 * the layout once, and TableLocks maps each record number through recordOffset to one byte. While
 * the whole-file lock is held it stands in for the per-record bytes, and the header lock nests by
 * count.
 */
#include "xbase/lock.h"

namespace xbase {

namespace {

constexpr std::uint64_t kIndexedBase = 0x7FFFFFFE;
constexpr std::uint64_t kIndexedFileLength = 0x07FFFFFF;
constexpr std::uint64_t kPlainBase = 0x40000000;
constexpr std::uint64_t kPlainFileLength = 0x3FFFFFFD;

} // namespace

LockScheme LockScheme::forTable(bool structuralIndex, std::uint16_t headerLength,
                                std::uint16_t recordLength) {
    LockScheme s;
    s.headerLength = headerLength;
    s.recordLength = recordLength;
    // In both layouts the whole-file range leaves out the header byte: indexed it ends one below
    // the base, plain it starts one above it, so an append can still take the header lock.
    if (structuralIndex) {
        s.recordBase = s.headerOffset = kIndexedBase;
        s.fileOffset = kIndexedBase - kIndexedFileLength;
        s.fileLength = kIndexedFileLength;
        s.direction = -1;
    } else {
        s.recordBase = s.headerOffset = kPlainBase;
        s.fileOffset = kPlainBase + 1;
        s.fileLength = kPlainFileLength;
        s.direction = 1;
    }
    return s;
}

// Indexed: record 5 maps to 0x7FFFFFFE - 5. Plain, with a 100-byte header and 50-byte records:
// record 3 maps to 0x40000000 + 100 + 2 * 50, the byte where that record would lie in the file.
std::uint64_t LockScheme::recordOffset(std::uint32_t recno) const {
    if (direction < 0)
        return recordBase - recno;
    return recordBase + headerLength + static_cast<std::uint64_t>(recno - 1) * recordLength;
}

void TableLocks::rebind(os::File& file, const LockScheme& scheme) {
    file_ = &file;
    scheme_ = scheme;
    records_.clear();
    headerDepth_ = 0;
    fileLocked_ = false;
    ownsFile_ = false;
}

bool TableLocks::takeOpenMarker(bool exclusive) {
    return file_->tryLock(kOpenMarkerOffset, 1, exclusive);
}

bool TableLocks::lockRecord(std::uint32_t recno) {
    if (records_.count(recno))
        return true;
    // Inside our own file lock a byte lock would merge with it and a later unlock would
    // punch a hole in it, so only the bookkeeping changes.
    if (!fileLocked_ && !file_->tryLock(scheme_.recordOffset(recno), 1, true))
        return false;
    records_.insert(recno);
    return true;
}

void TableLocks::unlockRecord(std::uint32_t recno) {
    if (!records_.erase(recno))
        return;
    if (!fileLocked_)
        file_->unlock(scheme_.recordOffset(recno), 1);
}

// Always unlocks the first entry, because unlockRecord erases it and erasing while iterating the
// set would break a range loop.
void TableLocks::unlockAllRecords() {
    while (!records_.empty())
        unlockRecord(*records_.begin());
}

bool TableLocks::lockHeader() {
    // The OS lock is taken only for the first level; when the file is owned the call just counts.
    if (headerDepth_ > 0 || ownsFile_) {
        ++headerDepth_;
        return true;
    }
    if (!file_->tryLock(scheme_.headerOffset, 1, true))
        return false;
    headerDepth_ = 1;
    return true;
}

void TableLocks::unlockHeader() {
    if (headerDepth_ == 0)
        return;
    if (--headerDepth_ == 0 && !ownsFile_)
        file_->unlock(scheme_.headerOffset, 1);
}

bool TableLocks::lockFile() {
    if (fileLocked_)
        return true;
    // Our own record locks sit inside the range; release them first so the merged range
    // stays whole, and take them back on failure.
    for (auto recno : records_)
        file_->unlock(scheme_.recordOffset(recno), 1);
    if (!file_->tryLock(scheme_.fileOffset, scheme_.fileLength, true)) {
        for (auto recno : records_)
            file_->tryLock(scheme_.recordOffset(recno), 1, true);
        return false;
    }
    fileLocked_ = true;
    return true;
}

void TableLocks::unlockFile() {
    if (!fileLocked_)
        return;
    file_->unlock(scheme_.fileOffset, scheme_.fileLength);
    fileLocked_ = false;
    // Records still in the set get their byte locks back now that the range is gone.
    for (auto recno : records_)
        file_->tryLock(scheme_.recordOffset(recno), 1, true);
}

} // namespace xbase
