/*
 * Implements the file class with POSIX calls: positioned reads and writes that loop over partial
 * transfers and EINTR, fcntl byte-range locks, shared read-only mappings and directory helpers.
 * Every write, truncate, sync, rename and removal step first passes through one fault-injection
 * hook, so tests can make the n-th such step fail or kill the process. Failures become
 * xbase::Error messages that name the file and give the system's text for errno.
 */
#include "xbase/os_file.h"

#include "xbase/error.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase::os {

namespace {

// Countdowns for the test aids; 0 means off, so n = 1 acts on the very next write-like call.
int writeFaultCountdown = 0;
int killCountdown = 0;

void maybeInjectFault(const std::filesystem::path& path) {
    // The kill countdown is checked first, so when both reach zero on the same call the process
    // dies rather than throwing.
    if (killCountdown > 0 && --killCountdown == 0)
        ::kill(::getpid(), SIGKILL);
    if (writeFaultCountdown > 0 && --writeFaultCountdown == 0)
        throw Error(path.string() + ": write failed (no space left on device)");
}

// Reads errno while building the message, so it must be called straight after the failing system
// call.
[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what) {
    throw Error(path.string() + ": " + what + " failed (" + std::strerror(errno) + ")");
}

#ifdef F_OFD_SETLK
// Open-file-description locks: owned by the open file, not the process, so closing one
// handle does not drop another handle's locks and two cursors of one process conflict.
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kWaitLock = F_OFD_SETLKW;
#else
// Without them the process-owned POSIX locks are used, which lack the two properties described
// above.
constexpr int kSetLock = F_SETLK;
constexpr int kWaitLock = F_SETLKW;
#endif

} // namespace

void failNthWriteForTesting(int n) {
    writeFaultCountdown = n;
}

void killAtNthWriteForTesting(int n) {
    killCountdown = n;
}

File::File(const std::filesystem::path& path, Access access, Create create)
    : access_(access), path_(path) {
    int flags = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    // O_EXCL makes creation fail with EEXIST when the file already exists; O_CLOEXEC keeps the
    // descriptor out of programs this process starts.
    if (create == Create::New)
        flags |= O_CREAT | O_EXCL;
    flags |= O_CLOEXEC;
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        if (errno == ENOENT)
            throw Error(path.string() + ": file not found");
        if (errno == EEXIST)
            throw Error(path.string() + ": file already exists");
        fail(path, "open");
    }
}

File::File(File&& other) noexcept
    : fd_(other.fd_), access_(other.access_), path_(std::move(other.path_)) {
    // Marks the source closed so its destructor does not close the descriptor now held here.
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor this object held is closed before it takes the other's.
        close();
        fd_ = other.fd_;
        access_ = other.access_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    close();
}

void File::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t n) const {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < n) {
        ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(path_, "read");
        }
        // pread returns 0 only at the end of the file; the short count tells the caller how much
        // was there.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void File::writeAt(std::uint64_t offset, const void* data, std::size_t n) {
    // The fault hook runs before any byte is written, so an injected failure leaves the file
    // untouched.
    maybeInjectFault(path_);
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < n) {
        ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail(path_, "write");
        }
        done += static_cast<std::size_t>(put);
    }
}

std::uint64_t File::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail(path_, "stat");
    return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t size) {
    maybeInjectFault(path_);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        fail(path_, "truncate");
}

void File::sync() {
    maybeInjectFault(path_);
    if (::fsync(fd_) != 0)
        fail(path_, "sync");
}

MappedView File::mapForReading(std::uint64_t length) const {
    MappedView view;
    // A closed file, a zero length or a length that does not fit size_t gives an invalid view, as
    // does a failed mmap; callers then fall back to readAt.
    if (fd_ < 0 || length == 0 || length > static_cast<std::uint64_t>(SIZE_MAX))
        return view;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd_, 0);
    if (base == MAP_FAILED)
        return view;
    view.base_ = base;
    view.size_ = length;
    return view;
}

// Advisory only: the result of the call is not looked at, and nothing changes if the system
// declines.
void File::willRead(std::uint64_t offset, std::uint64_t length) const {
    ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                    POSIX_FADV_WILLNEED);
}

MappedView::MappedView(MappedView&& other) noexcept : base_(other.base_), size_(other.size_) {
    other.base_ = nullptr;
    other.size_ = 0;
}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        reset();
        base_ = other.base_;
        size_ = other.size_;
        other.base_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

MappedView::~MappedView() {
    reset();
}

void MappedView::reset() {
    // Unmaps with the length stored at mapping time, then leaves the view invalid so a second
    // reset or the destructor does nothing.
    if (base_)
        ::munmap(base_, static_cast<std::size_t>(size_));
    base_ = nullptr;
    size_ = 0;
}

bool File::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    struct flock fl {};
    fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (::fcntl(fd_, kSetLock, &fl) == 0)
        return true;
    // POSIX lets a conflicting lock report either EACCES or EAGAIN; both mean refused, and any
    // other error throws.
    if (errno == EACCES || errno == EAGAIN)
        return false;
    fail(path_, "lock");
}

void File::lockWaiting(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    struct flock fl {};
    fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    // A signal that interrupts the wait restarts it; only other errors throw.
    while (::fcntl(fd_, kWaitLock, &fl) != 0)
        if (errno != EINTR)
            fail(path_, "lock");
}

void File::unlock(std::uint64_t offset, std::uint64_t length) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    ::fcntl(fd_, kSetLock, &fl);
}

bool fileExists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    maybeInjectFault(to);
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail(to, "rename");
}

void removeFile(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

void removeFileStep(const std::filesystem::path& path) {
    maybeInjectFault(path);
    ::unlink(path.c_str());
}

// An exact-name match is tried first so the directory is read only when it fails; the fallback
// folds only ASCII letters, and a directory that cannot be listed gives the empty path.
std::filesystem::path findSibling(const std::filesystem::path& path, const std::string& name) {
    auto dir = path.parent_path();
    if (dir.empty())
        dir = ".";
    std::filesystem::path exact = dir / name;
    if (fileExists(exact))
        return exact;
    auto lower = [](std::string s) {
        for (auto& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    std::error_code ec;
    const std::string wanted = lower(name);
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (lower(entry.path().filename().string()) == wanted)
            return entry.path();
    return {};
}

} // namespace xbase::os
