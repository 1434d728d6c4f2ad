// A rewritten file holds exactly the new bytes, whatever was there before.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file_rewrite.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(FileRewrite, LeavesExactlyTheNewBytes) {
    const fs::path dir = fs::temp_directory_path() / ("mw_rewrite_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "out.zum";
    const std::string longer(100000, 'a'), shorter = "bc", empty;
    // New file, then shrinking, growing and emptying an existing one.
    for (const std::string* bytes : {&longer, &shorter, &longer, &empty}) {
        ASSERT_TRUE(RewriteFile(file.c_str(), bytes->data(), bytes->size()));
        EXPECT_EQ(contents(file), *bytes);
    }
    // Permissions as a fresh file gets them from the umask.
    const mode_t mask = umask(022);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);

    // A device takes the bytes without being cut; a directory or missing folder fails.
    EXPECT_TRUE(RewriteFile("/dev/null", shorter.data(), shorter.size()));
    EXPECT_FALSE(RewriteFile(dir.c_str(), shorter.data(), shorter.size()));
    EXPECT_FALSE(RewriteFile((dir / "missing" / "out.zum").c_str(), shorter.data(), shorter.size()));
    fs::remove_all(dir);
}

TEST(FileRewrite, AFailedWriteLeavesNoOldTail) {
    const fs::path file = fs::temp_directory_path() / ("mw_rewrite_limit_" + std::to_string(getpid()));
    const std::string old(20000, 'o'), fresh(10000, 'n');
    ASSERT_TRUE(RewriteFile(file.c_str(), old.data(), old.size()));
    // A file size limit makes the write stop part-way, as a full disk would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(RewriteFile(file.c_str(), fresh.data(), fresh.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write was not refused";
    const std::string left = contents(file);
    EXPECT_LE(left.size(), 4096u);
    EXPECT_EQ(left.find('o'), std::string::npos);
    fs::remove(file);
}
