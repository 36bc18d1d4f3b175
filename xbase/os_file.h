#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace xbase::os {

// A read-only view of the start of a file, shared with its writers: what anyone writes to
// the file shows through it at once. Unmapped when destroyed.
class MappedView {
public:
    MappedView() = default;
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    ~MappedView();

    bool valid() const { return base_ != nullptr; }
    const char* data() const { return static_cast<const char*>(base_); }
    std::uint64_t size() const { return size_; }
    void reset();

private:
    friend class File;
    void* base_ = nullptr;
    std::uint64_t size_ = 0;
};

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

    // The first `length` bytes for reading in place; an invalid view when the system cannot
    // map this file (read it with readAt instead).
    MappedView mapForReading(std::uint64_t length) const;
    // Hint that these bytes are read soon: the system may start reading them from the disk.
    void willRead(std::uint64_t offset, std::uint64_t length) const;

    // Byte-range locks, never waited on: false when another holder has a conflicting lock.
    // Locks belong to this open file, so two opens in one process exclude each other too.
    bool tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive);
    void unlock(std::uint64_t offset, std::uint64_t length);
    // Waits until the range can be locked. Only for locks held while a short change is made
    // (an index update), never for record locks a user may hold for minutes.
    void lockWaiting(std::uint64_t offset, std::uint64_t length, bool exclusive);

private:
    int fd_ = -1;
    Access access_ = Access::ReadOnly;
    std::filesystem::path path_;
};

bool fileExists(const std::filesystem::path& path);
// Replaces `to` by `from` in one step.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
void removeFile(const std::filesystem::path& path);
// Removes the file as one step of a multi-step change: the test aids below count it like a
// write, so that a crash can be simulated between it and the next step.
void removeFileStep(const std::filesystem::path& path);
// The file in `path`'s folder whose name matches `name` without regard to case, or empty.
std::filesystem::path findSibling(const std::filesystem::path& path, const std::string& name);

// Test aid: makes the n-th write, sync or rename from now fail as a full disk would
// (0 switches it off). Lets tests interrupt multi-step file operations at every step.
void failNthWriteForTesting(int n);
// Test aid: the process kills itself (SIGKILL) just before the n-th write, sync or rename,
// as a crash or a power cut would stop it there.
void killAtNthWriteForTesting(int n);

} // namespace xbase::os
