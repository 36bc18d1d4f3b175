#pragma once

// Cold-cache runs: a file dropped from the page cache is read from the disk next time.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace benchsupport {

// Writes the file's dirty pages out first, so every page can go.
inline void evictFromPageCache(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace benchsupport
