/*
 * Reads and appends FoxPro memo blocks in a file whose 512-byte header holds a big-endian
 * next-free block number and, at bytes 6-7, the block size. A block number times the block size
 * gives its byte offset. read checks each block against the header and the file's current size
 * before trusting its length. append always writes at the file's real end and then rewrites the
 * next-free pointer.
 */
#include "xbase/memo_file.h"

#include "xbase/error.h"

#include <algorithm>

namespace xbase {

namespace {

std::uint32_t be32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void putBe32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// The first block number that lies wholly past the header: block size 64 gives 8, block size 100
// gives 6 (offset 600).
std::uint32_t firstDataBlock(std::uint32_t blockSize) {
    return (MemoFile::kHeaderSize + blockSize - 1) / blockSize;
}

} // namespace

MemoFile::MemoFile(const std::filesystem::path& path, bool writable)
    : file_(path, writable ? os::File::Access::ReadWrite : os::File::Access::ReadOnly) {
    unsigned char head[8] = {};
    if (file_.readAt(0, head, sizeof head) < sizeof head)
        throw Error(path.string() + ": truncated memo file header");
    // The block size is read big-endian from header bytes 6-7; zero is refused because every
    // offset and block count below is computed with it.
    blockSize_ = static_cast<std::uint32_t>(head[6]) << 8 | head[7];
    if (blockSize_ == 0)
        throw Error(path.string() + ": memo file header gives block size 0");
}

void MemoFile::create(const std::filesystem::path& path, std::uint16_t blockSize) {
    if (blockSize == 0)
        throw Error("memo block size must be at least 1");
    os::File f(path, os::File::Access::ReadWrite, os::File::Create::New);
    std::string head(kHeaderSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(head.data());
    putBe32(p, firstDataBlock(blockSize));
    p[6] = static_cast<unsigned char>(blockSize >> 8);
    p[7] = static_cast<unsigned char>(blockSize & 0xFF);
    f.writeAt(0, head.data(), head.size());
}

MemoFile::Block MemoFile::read(std::uint32_t block) const {
    const std::uint64_t size = file_.size();
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    const std::string where = path().string() + ": memo block " + std::to_string(block);
    // With 64-byte blocks, block 7 (offset 448) is refused and block 8 (offset 512) is the first
    // accepted; block 0, the empty-memo pointer, is refused too, so callers test for it first.
    if (block < firstDataBlock(blockSize_) && offset < kHeaderSize)
        throw Error(where + " points into the memo file header");
    if (offset + 8 > size)
        throw Error(where + " is past the end of the memo file (" + std::to_string(size) +
                    " bytes)");
    unsigned char head[8];
    file_.readAt(offset, head, sizeof head);
    Block b;
    b.type = be32(head);
    const std::uint32_t length = be32(head + 4);
    // Written as a difference, which cannot underflow because the check above guarantees offset +
    // 8 <= size.
    if (length > size - offset - 8)
        throw Error(where + " claims " + std::to_string(length) +
                    " bytes, more than the memo file holds");
    b.data.resize(length);
    if (length > 0)
        file_.readAt(offset + 8, b.data.data(), length);
    return b;
}

std::uint32_t MemoFile::append(std::uint32_t type, std::string_view data) {
    if (data.size() > 0xFFFFFFF0u)
        throw Error(path().string() + ": memo too large");
    // The file's real end decides where a new memo goes. A next-free pointer behind it is
    // stale (following it would overwrite memos); one beyond it is damage (following it
    // would leave a hole of up to terabytes). Either way the header is rewritten below.
    const std::uint64_t size = file_.size();
    // Example: a 1000-byte file with 64-byte blocks ends at block 16 (rounded up), so start is 16;
    // 100 bytes of data use 108 bytes, 2 blocks, written as 128 bytes at offset 1024, and the
    // next-free pointer becomes 18.
    const std::uint64_t end = (size + blockSize_ - 1) / blockSize_;
    std::uint64_t start = std::max<std::uint64_t>(end, firstDataBlock(blockSize_));
    const std::uint64_t used = 8 + data.size();
    const std::uint64_t blocks = (used + blockSize_ - 1) / blockSize_;
    if (start + blocks > 0xFFFFFFFFu)
        throw Error(path().string() + ": memo file is full");

    std::string chunk(blocks * blockSize_, '\0');
    auto* p = reinterpret_cast<unsigned char*>(chunk.data());
    putBe32(p, type);
    putBe32(p + 4, static_cast<std::uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    file_.writeAt(start * blockSize_, chunk.data(), chunk.size());

    unsigned char next[4];
    putBe32(next, static_cast<std::uint32_t>(start + blocks));
    file_.writeAt(0, next, sizeof next);
    return static_cast<std::uint32_t>(start);
}

} // namespace xbase
