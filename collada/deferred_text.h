// Reading the texts of big number lists on worker threads while the XML reader moves on.
//
// The bulk of a document is a few number lists. The reader hands their texts over in pieces
// as it reads them (see ListTextSink), so the pieces are parsed while they are still in the
// cache and no whole text is ever held. The element tree is only used once finish() has
// returned; an element handed over is touched by one thread at a time until then.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "collada/data_source.h"
#include "collada/element.h"
#include "platform/helper_thread.h"

// An attribute as the reader found it: name and value.
using ElementAttribute = std::pair<std::string, std::string>;

class DeferredTextParser {
public:
    // Texts are handed over in pieces of about `pieceBytes`; shorter ones are better applied
    // at once, as handing them over would cost more than parsing them.
    explicit DeferredTextParser(size_t pieceBytes = kDefaultPieceBytes);
    ~DeferredTextParser();
    DeferredTextParser(const DeferredTextParser&) = delete;
    DeferredTextParser& operator=(const DeferredTextParser&) = delete;

    size_t pieceBytes() const { return pieceBytes_; }

    // One text in pieces: the pieces are read on whichever thread is free, and once the last
    // one is read the element gets all their values in order. `element` is `sink` seen as an
    // element; both must outlive finish().
    class Stream;
    Stream& openStream(CEl_Base& element, ListTextSink& sink);
    // A piece ending at a list separator. Waits while too much text is waiting already.
    void addPiece(Stream& stream, std::string piece);
    // The last piece (any text), then endText() and the attributes in order.
    void closeStream(Stream& stream, std::string lastPiece, std::vector<ElementAttribute> attributes);

    // Returns once every piece handed over has been read and every stream closed so far has
    // given its element the values; the calling thread helps.
    void finish();
    // True when memory ran out while a piece was read: its element is incomplete.
    bool failed() const { return failed_.load(); }

    // An empty string whose storage a read piece left behind, so the reader can collect the
    // next piece without growing a new one from nothing (and touching fresh memory) each time.
    std::string spareBuffer();

    static constexpr size_t kDefaultPieceBytes = 64 * 1024;

private:
    struct Job {
        Stream* stream;
        ListPiece* values;  // where the piece's values go
        std::string text;
    };

    void run(Job& job);
    // Gives a closed stream's element its values and attributes.
    void endStream(Stream& stream);
    void recycle(std::string text);
    // Queues a piece; the caller holds mutex_.
    void enqueue(Stream& stream, std::string piece);
    // Lets the reader go on only while the waiting pieces stay within bounds: reads waiting
    // pieces itself until they do.
    void waitForRoom(std::unique_lock<std::mutex>& lock);
    void startWorkers();
    void work();
    // Takes the next piece and reads it on the calling thread; false when none is waiting.
    bool runOneQueued(std::unique_lock<std::mutex>& lock);

    const size_t pieceBytes_;
    std::mutex mutex_;
    std::condition_variable jobsWaiting_;
    std::condition_variable allDone_;
    std::deque<Job> queue_;
    std::deque<std::unique_ptr<Stream>> streams_;  // every stream opened
    std::mutex spareMutex_;  // guards spares_ only; taken without mutex_ held
    std::vector<std::string> spares_;
    size_t waitingBytes_ = 0;  // in pieces not yet read
    size_t running_ = 0;
    bool stopping_ = false;
    bool workersStarted_ = false;
    std::atomic<bool> failed_{false};
    std::vector<std::unique_ptr<HelperThread>> workers_;  // started with the first stream
};
