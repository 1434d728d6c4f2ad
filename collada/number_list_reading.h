// Reads a document's number lists beside the XML parse. On a large scene the lists' numbers
// are about as much work as the parse itself, and nothing looks at them until the document is
// resolved, so their text is handed in large runs to one second thread while the parse goes
// on. That thread reads the lists strictly one after another, in document order, with the same
// ListTextReader the parsing thread would use; the values do not depend on whether it ran.
//
// The thread starts only once a list's text passes one run (64 KB) and there is a processor to
// spare; until then, and on one processor, the calling thread reads each run itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collada/text_parse.h"

class NumberListReading {
public:
    enum class Kind : uint8_t { Floats, Indices };

    NumberListReading() = default;
    NumberListReading(const NumberListReading&) = delete;
    NumberListReading& operator=(const NumberListReading&) = delete;
    // Stops the thread; lists not yet read are dropped.
    ~NumberListReading();

    // Starts the next list; lists are numbered from 0 in the order they start. The previous
    // list must have ended.
    size_t begin(Kind kind);
    // Text of the list under way, in the parts the parser hands over.
    void add(const char* text, size_t length);
    void end();

    // Waits until every ended list is read. False when reading one ran out of memory.
    [[nodiscard]] bool finish();
    // A list's values, once finish() returned true; each is handed over once.
    std::vector<float> takeFloats(size_t list);
    std::vector<int32_t> takeIndices(size_t list);

private:
    struct Run {
        Kind kind = Kind::Floats;
        std::string text;
        bool endsList = false;
    };
    struct Values {
        std::vector<float> floats;
        std::vector<int32_t> indices;
    };

    void handOver(bool endsList);
    // Reads one run, on whichever thread reads.
    void read(Run& run);
    void readOnSide();
    void stop();

    Kind kind_ = Kind::Floats;
    std::string pending_;  // text of the list under way not yet handed over
    size_t listCount_ = 0;

    // Written only by the thread that reads (the side thread once it runs), read after finish().
    ListTextReader<float> floats_;
    ListTextReader<int32_t> indices_;
    std::vector<Values> values_;
    bool outOfMemory_ = false;

    std::thread side_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Run> queue_;
    std::vector<std::string> spareTexts_;
    bool closing_ = false;
};
