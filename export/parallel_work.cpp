#include "export/parallel_work.h"

#include <cassert>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Below this much work (triangles, roughly 1 ms of welding) starting a thread and handing
// results over costs about what the second processor would save.
constexpr uint64_t kMinWorkForExtraThread = 10000;

}  // namespace

bool WorthAnExtraThread(size_t count, uint64_t totalSize) {
    return count >= 2 && totalSize >= kMinWorkForExtraThread && std::thread::hardware_concurrency() > 1;
}

OrderedWork::OrderedWork(size_t count, std::function<void(size_t)> work, bool useExtraThread)
    : work_(std::move(work)), states_(count, State::Waiting), failures_(count) {
    if (!useExtraThread || count < 2) return;
    try {
        thread_ = std::make_unique<HelperThread>([this] { runExtraThread(); });
    } catch (const std::system_error&) {
        // No thread to be had: finish() runs every item on the calling thread.
    }
}

OrderedWork::~OrderedWork() { stop(); }

void OrderedWork::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    if (thread_) thread_->join();
}

void OrderedWork::runItem(size_t i, std::unique_lock<std::mutex>& lock) {
    states_[i] = State::Running;
    lock.unlock();
    try {
        work_(i);
    } catch (...) {
        // Carried to finish(i), so it reaches the caller at the item's turn on its own thread.
        failures_[i] = std::current_exception();
    }
    lock.lock();
    states_[i] = State::Done;
}

void OrderedWork::runExtraThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped_ && next_ < states_.size()) {
        runItem(next_++, lock);
        itemDone_.notify_one();
    }
}

void OrderedWork::finish(size_t i) {
    assert(i < states_.size());
    std::unique_lock<std::mutex> lock(mutex_);
    while (states_[i] != State::Done) {
        // Item i is either unclaimed (then it is next) or running on the extra thread; in
        // both cases the next unclaimed item is this thread's most useful work.
        if (next_ < states_.size())
            runItem(next_++, lock);
        else
            itemDone_.wait(lock);
    }
    if (std::exception_ptr failure = failures_[i]) {
        lock.unlock();
        stop();
        std::rethrow_exception(failure);
    }
}

void RunOnTwoThreads(size_t count, uint64_t totalSize, std::function<void(size_t)> work) {
    OrderedWork items(count, std::move(work), WorthAnExtraThread(count, totalSize));
    for (size_t i = 0; i < count; ++i) items.finish(i);
}
