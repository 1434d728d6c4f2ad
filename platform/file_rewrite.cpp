#include "platform/file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Writes all of `data`; `written` tells how far it got.
bool WriteAll(int fd, const char* data, size_t size, size_t& written) {
    written = 0;
    while (written < size) {
        const ssize_t got = ::write(fd, data + written, size - written);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

bool RewriteFile(const char* path, const void* data, size_t size) {
    if (!path || (!data && size > 0)) return false;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    const bool regular = ok && S_ISREG(info.st_mode);
    size_t written = 0;
    ok = ok && WriteAll(fd, static_cast<const char*>(data), size, written);
    // Only a regular file has a length to cut; a device or pipe just takes the bytes. A write
    // that failed part-way still cuts the file where it stopped, so no tail of the old
    // contents follows the new bytes.
    if (regular && ::ftruncate(fd, static_cast<off_t>(written)) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}
