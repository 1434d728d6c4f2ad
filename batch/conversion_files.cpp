/*
 * Redirects a process's output to its log, writes its dependency file and finds its own
 * executable, through POSIX calls and Linux's /proc.
 */
#include "batch/conversion_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "batch/depfile.h"

bool SendOutputToLog(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Text still buffered belongs to the old destination; without the flush it would land in the
    // log.
    std::fflush(stdout);
    std::fflush(stderr);
    const bool redirected = ::dup2(fd, STDOUT_FILENO) >= 0 && ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    return redirected;
}

bool WriteDepfile(const std::string& path, const std::vector<std::string>& targets,
                  const std::vector<std::string>& prerequisites) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << FormatDepfile(targets, prerequisites);
    // Closing first flushes the buffer, so a full disk shows in the result; a failed open does
    // too.
    out.close();
    return static_cast<bool>(out);
}

std::string RunningProgramPath(const std::string& fallback) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self.string();
    const std::filesystem::path absolute = std::filesystem::absolute(fallback, error);
    return error ? fallback : absolute.string();
}
