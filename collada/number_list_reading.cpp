#include "collada/number_list_reading.h"

#include <cassert>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/parallel_for.h"

namespace {

// Text handed over at once: large enough that handing over costs nothing next to reading,
// small enough that the side thread starts early in the first big list.
constexpr size_t kRunBytes = 64 * 1024;
// Runs waiting for the side thread at most; the parse waits beyond that, which bounds the
// text held (a run exceeds kRunBytes by at most one of the parser's parts).
constexpr size_t kQueuedRuns = 8;

}  // namespace

NumberListReading::~NumberListReading() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
    }
    stop();
}

size_t NumberListReading::begin(Kind kind) {
    assert(pending_.empty());
    kind_ = kind;
    return listCount_++;
}

void NumberListReading::add(const char* text, size_t length) {
    pending_.append(text, length);
    if (pending_.size() >= kRunBytes) handOver(false);
}

void NumberListReading::end() { handOver(true); }

void NumberListReading::handOver(bool endsList) {
    Run run{kind_, std::move(pending_), endsList};
    pending_.clear();
    if (!side_.joinable() && !endsList && !closing_ && processorCount() > 1) {
        try {
            side_ = std::thread([this] { readOnSide(); });
        } catch (const std::system_error&) {
            closing_ = true;  // no thread to be had: this one reads every run
        }
    }
    if (!side_.joinable()) {
        read(run);
        pending_ = std::move(run.text);
        pending_.clear();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueuedRuns; });
    queue_.push_back(std::move(run));
    if (!spareTexts_.empty()) {
        pending_ = std::move(spareTexts_.back());
        spareTexts_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    if (pending_.capacity() < kRunBytes) pending_.reserve(kRunBytes + kRunBytes / 8);
}

void NumberListReading::read(Run& run) {
    if (outOfMemory_) return;
    try {
        if (run.kind == Kind::Floats) {
            floats_.add(run.text.data(), run.text.size());
        } else {
            indices_.add(run.text.data(), run.text.size());
        }
        if (!run.endsList) return;
        Values values;
        if (run.kind == Kind::Floats) {
            values.floats = floats_.finish();
        } else {
            values.indices = indices_.finish();
        }
        values_.push_back(std::move(values));
    } catch (const std::exception&) {
        // Only growth can throw here (bad_alloc, length_error); nothing may leave the thread.
        outOfMemory_ = true;
    }
}

void NumberListReading::readOnSide() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        Run run = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();  // room in the queue
        read(run);
        run.text.clear();
        lock.lock();
        if (spareTexts_.size() < 2) spareTexts_.push_back(std::move(run.text));
    }
}

void NumberListReading::stop() {
    if (!side_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    side_.join();
}

bool NumberListReading::finish() {
    // The side thread reads what is queued before it stops.
    stop();
    return !outOfMemory_;
}

std::vector<float> NumberListReading::takeFloats(size_t list) {
    assert(list < values_.size());
    return list < values_.size() ? std::move(values_[list].floats) : std::vector<float>{};
}

std::vector<int32_t> NumberListReading::takeIndices(size_t list) {
    assert(list < values_.size());
    return list < values_.size() ? std::move(values_[list].indices) : std::vector<int32_t>{};
}
