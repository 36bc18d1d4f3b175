#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace xbase::os {

// The operating-system calls the engine needs: positioned reads and writes, size, sync,
// and byte-range locks that other processes (and other machines on a share) see.
// POSIX here; a Windows implementation provides the same class.
class File {
public:
    enum class Access { ReadOnly, ReadWrite };
    enum class Create { No, New };

    File() = default;
    // Throws xbase::Error naming the file when it cannot be opened or created.
    File(const std::filesystem::path& path, Access access, Create create = Create::No);
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    bool writable() const { return access_ == Access::ReadWrite; }
    void close();

    // Reads up to n bytes at offset; returns the count read (short at the end of the file).
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const;
    // Writes all n bytes or throws.
    void writeAt(std::uint64_t offset, const void* data, std::size_t n);
    std::uint64_t size() const;
    void truncate(std::uint64_t size);
    void sync();

    // Byte-range locks, never waited on: false when another holder has a conflicting lock.
    // Locks belong to this open file, so two opens in one process exclude each other too.
    bool tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive);
    void unlock(std::uint64_t offset, std::uint64_t length);

private:
    int fd_ = -1;
    Access access_ = Access::ReadOnly;
    std::filesystem::path path_;
};

bool fileExists(const std::filesystem::path& path);
// Replaces `to` by `from` in one step.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
void removeFile(const std::filesystem::path& path);
// The file in `path`'s folder whose name matches `name` without regard to case, or empty.
std::filesystem::path findSibling(const std::filesystem::path& path, const std::string& name);

// Test aid: makes the n-th write, sync or rename from now fail as a full disk would
// (0 switches it off). Lets tests interrupt multi-step file operations at every step.
void failNthWriteForTesting(int n);
// Test aid: the process kills itself (SIGKILL) just before the n-th write, sync or rename,
// as a crash or a power cut would stop it there.
void killAtNthWriteForTesting(int n);

} // namespace xbase::os
