// Per-item work of an export stage shared between the calling thread and at most one extra
// thread, finished in item order on the calling thread so that whatever the stage does with the
// results (log lines, mesh sharing, node order) comes out as if one thread had done it all.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/helper_thread.h"

// True when `count` items of `totalSize` in all (triangles, for example) are worth an extra
// thread: at least two items, a second processor, and work enough to cover starting a thread.
bool WorthAnExtraThread(size_t count, uint64_t totalSize);

// Runs `work(i)` once for every i in [0, count). Items are claimed in increasing order by the
// extra thread (started at once when `useExtraThread` and the system grants one) and by the
// calling thread inside finish(). `work(i)` may run on either thread and ahead of the caller's
// turn, so it must touch only what belongs to item i and read nothing that changes meanwhile.
class OrderedWork {
public:
    OrderedWork(size_t count, std::function<void(size_t)> work, bool useExtraThread);
    // Starts no further item and waits for the one the extra thread is running.
    ~OrderedWork();
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // Returns once `work(i)` has run, running it here when no thread has started it, and later
    // items here while the extra thread is busy with it. Called on the constructing thread for
    // i = 0, 1, 2 ... in order. An exception thrown by `work(i)` on either thread is rethrown
    // here, after the extra thread has stopped.
    void finish(size_t i);

private:
    enum class State : uint8_t { Waiting, Running, Done };

    void runExtraThread();
    // Runs item i outside the lock, then marks it done; `lock` is held on entry and on return.
    void runItem(size_t i, std::unique_lock<std::mutex>& lock);
    void stop();

    std::function<void(size_t)> work_;
    std::vector<State> states_;
    std::vector<std::exception_ptr> failures_;
    size_t next_ = 0;  // first item no thread has claimed
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable itemDone_;
    std::unique_ptr<HelperThread> thread_;  // last: started once the members above exist
};

// Runs `work(i)` for every item, as OrderedWork does, and returns once all have run; with an
// extra thread when WorthAnExtraThread(count, totalSize).
void RunOnTwoThreads(size_t count, uint64_t totalSize, std::function<void(size_t)> work);
