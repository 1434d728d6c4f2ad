/*
 * Hands out item numbers from one shared atomic counter, so the calling thread and its helpers
 * each claim the next item until the count is reached or an item has thrown.
 */
#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMinWorkForThreads = 10000;

}  // namespace

void parallelFor(size_t count, uint64_t totalSize, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto runItems = [&] {
        for (size_t i = next++; i < count && !failed.load(); i = next++) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };

    const unsigned processors = processorCount();
    // The calling thread works too, so one is taken off both limits: 8 processors and 3 items give
    // min(7, 2) = 2 helpers.
    const size_t helpers = count >= 2 && totalSize >= kMinWorkForThreads && processors > 1
                               ? std::min<size_t>(processors - 1, count - 1)
                               : 0;
    std::vector<std::thread> threads;
    for (size_t h = 0; h < helpers; ++h) {
        try {
            threads.emplace_back(runItems);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the calling thread does the rest
        }
    }
    runItems();
    // The threads use this function's locals by reference, so they must end before it returns and
    // before the failure is read without the lock.
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

unsigned processorCount() { return std::max(1u, std::thread::hardware_concurrency()); }
