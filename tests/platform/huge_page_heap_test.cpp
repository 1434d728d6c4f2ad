// The restart with a huge-page heap: the new start carries the tunable, the user's own tunables
// are kept and put back for children, and a user who settled huge pages is not overruled.
// The test program starts itself (filtered to the report below) to see a real restart.
#include "platform/huge_page_heap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
        {nullptr, "glibc.malloc.hugetlb=1", "(unset)", "restarted"},
        {"glibc.malloc.tcache_count=3", "glibc.malloc.tcache_count=3:glibc.malloc.hugetlb=1",
         "glibc.malloc.tcache_count=3", "restarted"},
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

#if defined(__GLIBC__)
// Heaps the C library keeps, as its own report counts them.
int HeapCount() {
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream) return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
    std::free(text);
    return count;
}

// Runs `body` in a fresh child process with GLIBC_TUNABLES set to `userTunables` (unset for
// null) and returns what the child exits with, -1 when it did not exit: heap settings hold for
// a whole process, so each case gets one of its own.
int ExitCodeInChild(const char* userTunables, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (userTunables)
            setenv("GLIBC_TUNABLES", userTunables, 1);
        else
            unsetenv("GLIBC_TUNABLES");
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Threads started afterwards allocate from the first heap, unless the user's tunables say
// otherwise. Run in a fresh child: the setting holds for a whole process.
TEST(HugePageHeap, OneHeapServesEveryThread) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer brings its own allocator: the C library's heaps go unused";
#endif
    for (const char* userTunables : {static_cast<const char*>(nullptr), "glibc.malloc.arena_max=4"}) {
        const int heaps = ExitCodeInChild(userTunables, [] {
            KeepOneHeapForAllThreads();
            std::vector<std::thread> threads;
            for (int i = 0; i < 3; ++i) threads.emplace_back([] { std::free(std::malloc(1 << 20)); });
            for (std::thread& thread : threads) thread.join();
            return HeapCount();
        });
        if (userTunables)
            EXPECT_GT(heaps, 1) << "the user's setting was overruled";
        else
            EXPECT_EQ(heaps, 1);
    }
}

// A block of a few megabytes comes from the heap, not from a mapping of its own, unless the
// user's tunables set the threshold.
TEST(HugePageHeap, LargeBlocksComeFromTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
    for (const char* userTunables : {static_cast<const char*>(nullptr), "glibc.malloc.mmap_threshold=131072"}) {
        const int mapped = ExitCodeInChild(userTunables, [] {
            KeepLargeBlocksInTheHeap();
            auto* block = static_cast<volatile char*>(std::malloc(8 << 20));
            block[0] = 1;  // used, so the allocation is not left out
            const int count = static_cast<int>(mallinfo2().hblks);
            std::free(const_cast<char*>(block));
            return count;
        });
        EXPECT_EQ(mapped, userTunables ? 1 : 0);
    }
}

// Size of the huge-page-backed memory of this process, from the kernel's summary.
long AnonHugeKilobytes() {
    std::ifstream summary("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(summary, line))
        if (line.rfind("AnonHugePages:", 0) == 0) return std::atol(line.c_str() + 14);
    return -1;
}

// The reserved heap gets huge pages as it is touched, without a restart; the user's own
// huge-page tunable is left to decide. Run in a fresh child: the heap is the process's.
TEST(HugePageHeap, ReservedHeapGetsHugePages) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
    if (!KernelOffersHugePages()) GTEST_SKIP() << "no transparent huge pages here";
    for (const char* userTunables : {static_cast<const char*>(nullptr), "glibc.malloc.hugetlb=0"}) {
        const int result = ExitCodeInChild(userTunables, [] {
            KeepOneHeapForAllThreads();
            KeepLargeBlocksInTheHeap();
            const bool reserved = ReserveHugePageHeap(size_t(64) << 20);
            auto* block = static_cast<char*>(std::malloc(size_t(16) << 20));
            if (!block) return 4;
            std::memset(block, 1, size_t(16) << 20);
            const long huge = AnonHugeKilobytes();
            std::free(block);
            return (reserved ? 1 : 0) | (huge > 0 ? 2 : 0);
        });
        if (userTunables)
            EXPECT_EQ(result & 1, 0) << "the user's setting was overruled";
        else
            EXPECT_EQ(result, 3) << "1: reserved, 2: huge pages in use";
    }
}

// Under a limit on address space smaller than the reservation, nothing is reserved and the
// heap goes on serving blocks as usual.
TEST(HugePageHeap, ReservationBeyondTheAddressLimitLeavesTheHeapWorking) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
    if (!KernelOffersHugePages()) GTEST_SKIP() << "no transparent huge pages here";
    const int result = ExitCodeInChild(nullptr, [] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(768) << 20;
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 9;
        KeepOneHeapForAllThreads();
        KeepLargeBlocksInTheHeap();
        const bool reserved = ReserveHugePageHeap(size_t(1) << 30);
        int served = 0;
        for (int i = 0; i < 64; ++i) {
            auto* block = static_cast<volatile char*>(std::malloc(size_t(1) << 20));
            if (block) {
                block[0] = 1;
                ++served;
            }
        }
        return reserved ? 8 : served == 64 ? 0 : 7;
    });
    EXPECT_EQ(result, 0) << "8: reserved beyond the limit, 7: blocks refused";
}
#endif

}  // namespace
