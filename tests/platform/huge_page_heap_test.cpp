// The restart with a huge-page heap: the new start carries the tunable, the user's own tunables
// are kept and put back for children, and a user who settled huge pages is not overruled.
// The test program starts itself (filtered to the report below) to see a real restart.
#include "platform/huge_page_heap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kReportPath = "MW_HEAP_TEST_REPORT";

std::vector<std::string> ReadNulSeparated(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> items;
    std::string item;
    while (std::getline(file, item, '\0')) items.push_back(item);
    return items;
}

// The report side: started only by the test below, with the report path in the environment.
TEST(HugePageHeapReport, WritesWhatTheRestartLeft) {
    const char* report = std::getenv(kReportPath);
    if (!report) GTEST_SKIP() << "started by HugePageHeap tests only";
    // What this start was given: after a restart, the tunables with huge pages and the marker.
    const char* given = std::getenv("GLIBC_TUNABLES");
    const std::string startedWith = given ? given : "(unset)";
    const bool restarted = std::getenv("MESHWRIGHT_HEAP_RESTART") != nullptr;

    std::vector<std::string> arguments = ReadNulSeparated("/proc/self/cmdline");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    RestartWithHugePageHeap(argv.data());

    const char* now = std::getenv("GLIBC_TUNABLES");
    std::ofstream out(report);
    out << startedWith << "\n"
        << (now ? now : "(unset)") << "\n"
        << (restarted ? "restarted" : "first start") << "\n"
        << (std::getenv("MESHWRIGHT_HEAP_RESTART") ? "marker" : "clean") << "\n";
}

bool KernelOffersHugePages() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(setting, modes) && modes.find("[never]") == std::string::npos;
}

struct RestartCase {
    const char* userTunables;  // null: unset
    const char* startedWith;
    const char* childrenSee;
    const char* start;
};

TEST(HugePageHeap, RestartAddsTheTunableAndChildrenSeeTheOriginal) {
    if (!KernelOffersHugePages()) GTEST_SKIP() << "no transparent huge pages here";
    const RestartCase cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1", "(unset)", "restarted"},
        {"glibc.malloc.tcache_count=3", "glibc.malloc.tcache_count=3:glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1",
         "glibc.malloc.tcache_count=3", "restarted"},
        {"glibc.malloc.arena_max=4", "glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1", "glibc.malloc.arena_max=4",
         "restarted"},
        // The user's own choice stands.
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0", "first start"},
    };
    const fs::path report = fs::temp_directory_path() / ("mw_heap_report_" + std::to_string(getpid()));
    for (const RestartCase& c : cases) {
        fs::remove(report);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.userTunables)
                setenv("GLIBC_TUNABLES", c.userTunables, 1);
            else
                unsetenv("GLIBC_TUNABLES");
            setenv(kReportPath, report.c_str(), 1);
            execl("/proc/self/exe", "huge_page_heap_test", "--gtest_filter=HugePageHeapReport.*", nullptr);
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream in(report);
        std::string startedWith, childrenSee, start, marker;
        ASSERT_TRUE(std::getline(in, startedWith) && std::getline(in, childrenSee) && std::getline(in, start) &&
                    std::getline(in, marker));
        EXPECT_EQ(startedWith, c.startedWith) << (c.userTunables ? c.userTunables : "unset");
        EXPECT_EQ(childrenSee, c.childrenSee);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(marker, "clean");
    }
    fs::remove(report);
}

}  // namespace
