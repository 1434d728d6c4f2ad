#include "collada/deferred_text.h"

#include <algorithm>
#include <new>

namespace {

// Texts waiting beyond this many bytes make the reader parse one itself before it goes on,
// so a reader faster than its workers cannot pile up the whole file in the queue.
constexpr size_t kMaxQueuedBytes = 32u << 20;
// Finished texts kept for reuse; about what the queue holds at once.
constexpr size_t kMaxSpareBuffers = 4;

size_t workerCount() {
    // The reading thread keeps one processor busy; the others parse.
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<size_t>(processors > 1 ? processors - 1 : 1, 1, 8);
}

}  // namespace

DeferredTextParser::DeferredTextParser(size_t minimumBytes) : minimumBytes_(std::max<size_t>(minimumBytes, 1)) {}

DeferredTextParser::~DeferredTextParser() {
    finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    jobsWaiting_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void DeferredTextParser::run(Job& job) {
    try {
        job.element->setText(job.text.c_str());
        for (const ElementAttribute& attribute : job.attributes) {
            job.element->setAttribute(attribute.first.c_str(), attribute.second.c_str());
        }
    } catch (const std::bad_alloc&) {
        // A worker cannot throw to the reader; the reader asks failed() instead.
        failed_ = true;
    }
    job.text.clear();
    std::lock_guard<std::mutex> lock(spareMutex_);
    if (spares_.size() < kMaxSpareBuffers) spares_.push_back(std::move(job.text));
}

std::string DeferredTextParser::spareBuffer() {
    std::lock_guard<std::mutex> lock(spareMutex_);
    if (spares_.empty()) return {};
    std::string buffer = std::move(spares_.back());
    spares_.pop_back();
    return buffer;
}

void DeferredTextParser::apply(CEl_Base& element, std::string text, std::vector<ElementAttribute> attributes) {
    Job job{&element, std::move(text), std::move(attributes)};
    if (!defers(job.text.size())) {
        run(job);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (workers_.empty()) {
        try {
            for (size_t i = workerCount(); i > 0; --i) workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No threads to be had: whatever did start takes the queue, else this thread does.
            if (workers_.empty()) {
                lock.unlock();
                run(job);
                return;
            }
        }
    }
    while (queuedBytes_ > kMaxQueuedBytes && runOneQueued(lock)) {
    }
    queuedBytes_ += job.text.size();
    queue_.push_back(std::move(job));
    lock.unlock();
    jobsWaiting_.notify_one();
}

bool DeferredTextParser::runOneQueued(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return false;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= job.text.size();
    ++running_;
    lock.unlock();
    run(job);
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) jobsDone_.notify_all();
    return true;
}

void DeferredTextParser::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        jobsWaiting_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left
        runOneQueued(lock);
    }
}

void DeferredTextParser::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (runOneQueued(lock)) {
    }
    jobsDone_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}
