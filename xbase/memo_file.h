#pragma once

#include "xbase/os_file.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace xbase {

// A FoxPro memo file (.FPT): a 512-byte header holding the next free block and the block
// size, then blocks of [type, length, data]. Memo fields point at their first block;
// pointer 0 is an empty memo. Changed memos always go to new blocks at the end, so a
// record that still points at the old blocks keeps reading intact content.
class MemoFile {
public:
    static constexpr std::uint32_t kPicture = 0; // binary data
    static constexpr std::uint32_t kText = 1;
    static constexpr std::uint16_t kDefaultBlockSize = 64;
    static constexpr std::uint32_t kHeaderSize = 512;

    struct Block {
        std::uint32_t type = kText;
        std::string data;
    };

    MemoFile() = default;
    MemoFile(const std::filesystem::path& path, bool writable);
    static void create(const std::filesystem::path& path,
                       std::uint16_t blockSize = kDefaultBlockSize);

    bool isOpen() const { return file_.isOpen(); }
    const std::filesystem::path& path() const { return file_.path(); }
    std::uint32_t blockSize() const { return blockSize_; }
    os::File& file() { return file_; }

    // Throws Error naming the file when the block lies past the end of the file.
    Block read(std::uint32_t block) const;
    // Writes a new block chain at the file's end and returns its first block number; the
    // header's next-free pointer is rewritten from there, never followed. The caller
    // serialises appends between processes (Table holds its header lock).
    std::uint32_t append(std::uint32_t type, std::string_view data);
    void sync() { file_.sync(); }
    void close() { file_.close(); }

private:
    os::File file_;
    std::uint32_t blockSize_ = kDefaultBlockSize;
};

} // namespace xbase
