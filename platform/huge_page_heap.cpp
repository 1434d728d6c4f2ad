#include "platform/huge_page_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// Set for the restarted process: "=" and the user's tunables, or "-" when there were none.
constexpr const char* kRestarted = "MESHWRIGHT_HEAP_RESTART";

// True unless the kernel has transparent huge pages switched off (or none at all).
bool HugePagesOnRequest() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(setting, modes)) return false;
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

void RestoreTunables(const char* saved) {
    if (saved[0] == '=')
        setenv(kTunables, saved + 1, 1);
    else
        unsetenv(kTunables);
}

}  // namespace

void RestartWithHugePageHeap(char** argv) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
    if (const char* saved = getenv(kRestarted)) {
        const std::string original = saved;
        RestoreTunables(original.c_str());
        unsetenv(kRestarted);
        return;
    }
    if (!argv || !argv[0] || !HugePagesOnRequest()) return;
    const char* tunables = getenv(kTunables);
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;  // the user's choice stands
    const std::string saved = tunables ? std::string("=") + tunables : std::string("-");
    const std::string wanted =
        tunables && tunables[0] != '\0' ? std::string(tunables) + ":" + kHugePages : std::string(kHugePages);
    if (setenv(kRestarted, saved.c_str(), 1) != 0 || setenv(kTunables, wanted.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Not restarted: carry on as started.
    RestoreTunables(saved.c_str());
    unsetenv(kRestarted);
#else
    (void)argv;
#endif
}

void KeepOneHeapForAllThreads() {
#if defined(__GLIBC__)
    const char* tunables = getenv(kTunables);
    if (tunables && std::strstr(tunables, "glibc.malloc.arena_max")) return;  // the user's choice stands
    mallopt(M_ARENA_MAX, 1);
#endif
}

void KeepLargeBlocksInTheHeap() {
#if defined(__GLIBC__)
    const char* tunables = getenv(kTunables);
    if (tunables && std::strstr(tunables, "glibc.malloc.mmap_threshold")) return;  // the user's choice stands
    // The largest threshold the C library accepts.
    mallopt(M_MMAP_THRESHOLD, sizeof(long) == 8 ? 32 * 1024 * 1024 : 512 * 1024);
#endif
}

bool ReserveHugePageHeap(size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__)
    const char* tunables = getenv(kTunables);
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return false;  // the user's choice stands
    if (!HugePagesOnRequest() || bytes > static_cast<size_t>(INT_MAX)) return false;
    // The C library's defaults, put back for whatever is not reserved.
    constexpr int kDefaultTopPad = 128 * 1024;
    constexpr int kDefaultTrimThreshold = 128 * 1024;
    // Freed memory at the top stays: handing it back would shrink the reserved range, and
    // memory the heap grows by later is not advised.
    if (mallopt(M_TRIM_THRESHOLD, INT_MAX) == 0) return false;
    // The heap's next growth takes `bytes` more than asked: address space only until touched.
    // Only this growth: with such a pad every later growth would ask for as much again, and a
    // limit on address space would then fail every allocation.
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    // A block larger than the room left at the heap's top makes it grow now.
    void* first = std::malloc(mallinfo2().keepcost + (size_t(1) << 16));
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (!first) {
        mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
        return false;
    }
    const auto start = reinterpret_cast<uintptr_t>(first);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = start / page * page;
    // Advised while the block holds the heap at its full size.
    const bool grown = end > from && end - from >= bytes / 2;
    const bool advised = grown && madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE) == 0;
    if (!advised) mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    std::free(first);
    return advised;
#else
    (void)bytes;
    return false;
#endif
}
