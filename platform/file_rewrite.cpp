#include "platform/file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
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
    ok = ok && WriteAll(fd, static_cast<const char*>(data), size);
    // Only a regular file has a length to cut; a device or pipe just takes the bytes.
    if (ok && regular) ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}
