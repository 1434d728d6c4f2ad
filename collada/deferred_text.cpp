#include "collada/deferred_text.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace {

// Pieces waiting beyond this many bytes make the reader read some itself before it goes on,
// so a reader faster than its workers cannot pile up the whole file.
constexpr size_t kMaxWaitingBytes = 32u << 20;
// Read pieces kept for reuse.
constexpr size_t kMaxSpareBuffers = 16;

size_t workerCount() {
    // The reading thread keeps one processor busy; the others parse.
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<size_t>(processors > 1 ? processors - 1 : 1, 1, 8);
}

}  // namespace

class DeferredTextParser::Stream {
public:
    Stream(CEl_Base& element, ListTextSink& sink) : element(element), sink(sink) {}

    CEl_Base& element;
    ListTextSink& sink;
    // Guarded by the parser's mutex; a slot's values only by the thread reading its piece.
    std::deque<ListPiece> values;              // one slot per piece, in text order
    std::vector<ElementAttribute> attributes;  // applied after the values
    size_t unread = 0;                         // pieces handed over and not yet read
    bool closed = false;
};

DeferredTextParser::DeferredTextParser(size_t pieceBytes) : pieceBytes_(std::max<size_t>(pieceBytes, 1)) {}

DeferredTextParser::~DeferredTextParser() {
    finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    jobsWaiting_.notify_all();
    for (const std::unique_ptr<HelperThread>& worker : workers_) worker->join();
}

DeferredTextParser::Stream& DeferredTextParser::openStream(CEl_Base& element, ListTextSink& sink) {
    startWorkers();
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.push_back(std::make_unique<Stream>(element, sink));
    return *streams_.back();
}

void DeferredTextParser::addPiece(Stream& stream, std::string piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    waitForRoom(lock);
    enqueue(stream, std::move(piece));
    lock.unlock();
    jobsWaiting_.notify_one();
}

void DeferredTextParser::closeStream(Stream& stream, std::string lastPiece, std::vector<ElementAttribute> attributes) {
    std::unique_lock<std::mutex> lock(mutex_);
    waitForRoom(lock);
    stream.attributes = std::move(attributes);
    stream.closed = true;
    // Queued even when empty: whoever reads the last piece ends the stream.
    enqueue(stream, std::move(lastPiece));
    lock.unlock();
    jobsWaiting_.notify_one();
}

void DeferredTextParser::enqueue(Stream& stream, std::string piece) {
    ListPiece& values = stream.values.emplace_back();
    ++stream.unread;
    waitingBytes_ += piece.size();
    queue_.push_back(Job{&stream, &values, std::move(piece)});
}

void DeferredTextParser::startWorkers() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (workersStarted_) return;
    workersStarted_ = true;
    try {
        for (size_t i = workerCount(); i > 0; --i) workers_.push_back(std::make_unique<HelperThread>([this] { work(); }));
    } catch (const std::system_error&) {
        // No more threads to be had: whatever did start takes the queue, and without any the
        // reader reads the pieces itself as they pile up and at finish().
    }
}

void DeferredTextParser::run(Job& job) {
    Stream& stream = *job.stream;
    try {
        // After a failure the document is dropped: its remaining pieces need no reading.
        if (!failed_) *job.values = stream.sink.readPiece(job.text.c_str(), job.text.size());
    } catch (const std::bad_alloc&) {
        // A worker cannot throw to the reader; the reader asks failed() instead.
        failed_ = true;
    }
    recycle(std::move(job.text));
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last = --stream.unread == 0 && stream.closed;
    }
    if (last) endStream(stream);
}

void DeferredTextParser::endStream(Stream& stream) {
    try {
        if (failed_) return;
        stream.sink.endText(stream.values);
        for (const ElementAttribute& attribute : stream.attributes) {
            stream.element.setAttribute(attribute.first.c_str(), attribute.second.c_str());
        }
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
    stream.values.clear();
}

void DeferredTextParser::recycle(std::string text) {
    text.clear();
    std::lock_guard<std::mutex> lock(spareMutex_);
    if (spares_.size() < kMaxSpareBuffers) spares_.push_back(std::move(text));
}

std::string DeferredTextParser::spareBuffer() {
    std::lock_guard<std::mutex> lock(spareMutex_);
    if (spares_.empty()) return {};
    std::string buffer = std::move(spares_.back());
    spares_.pop_back();
    return buffer;
}

void DeferredTextParser::waitForRoom(std::unique_lock<std::mutex>& lock) {
    while (waitingBytes_ > kMaxWaitingBytes && runOneQueued(lock)) {
    }
}

bool DeferredTextParser::runOneQueued(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return false;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    waitingBytes_ -= job.text.size();
    ++running_;
    lock.unlock();
    run(job);
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) allDone_.notify_all();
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
    allDone_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}
