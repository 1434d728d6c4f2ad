// A rewritten file holds exactly the new bytes, whatever was there before.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
