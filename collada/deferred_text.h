// Reading the texts of big arrays on worker threads while the XML reader moves on.
//
// The bulk of a document is a few number arrays. Their texts are handed over as they are
// read; a worker parses each into its element, and the element tree is only used once
// finish() has returned. An element handed over is touched by exactly one worker until then.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "collada/element.h"

// An attribute as the reader found it: name and value.
using ElementAttribute = std::pair<std::string, std::string>;

class DeferredTextParser {
public:
    // Texts shorter than `minimumBytes` are applied at once: handing them over would cost more
    // than parsing them.
    explicit DeferredTextParser(size_t minimumBytes = kDefaultMinimumBytes);
    ~DeferredTextParser();
    DeferredTextParser(const DeferredTextParser&) = delete;
    DeferredTextParser& operator=(const DeferredTextParser&) = delete;

    // Whether a text of this size would be handed to a worker.
    bool defers(size_t textBytes) const { return textBytes >= minimumBytes_; }

    // Calls element.setText(text) and then element.setAttribute for each of `attributes` in
    // order, now or on a worker. The element must outlive finish().
    void apply(CEl_Base& element, std::string text, std::vector<ElementAttribute> attributes);

    // Returns once every handed-over text has been applied; the calling thread helps.
    void finish();
    // True when memory ran out while a text was applied: its element is incomplete.
    bool failed() const { return failed_.load(); }

    // An empty string whose storage a finished text left behind, so the reader can collect the
    // next text without growing a new one from nothing (and touching fresh memory) each time.
    std::string spareBuffer();

    static constexpr size_t kDefaultMinimumBytes = 64 * 1024;

private:
    struct Job {
        CEl_Base* element;
        std::string text;
        std::vector<ElementAttribute> attributes;
    };

    void run(Job& job);
    void work();
    // Takes the next job and runs it on the calling thread; false when none is waiting.
    bool runOneQueued(std::unique_lock<std::mutex>& lock);

    const size_t minimumBytes_;
    std::mutex mutex_;
    std::condition_variable jobsWaiting_;
    std::condition_variable jobsDone_;
    std::deque<Job> queue_;
    std::mutex spareMutex_;  // guards spares_ only; taken without mutex_ held
    std::vector<std::string> spares_;
    size_t queuedBytes_ = 0;
    size_t running_ = 0;
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    std::vector<std::thread> workers_;  // started with the first job
};
