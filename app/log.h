// The progress log shared by every conversion step. Callable from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// printf-style; `progress` (0..100) is carried along and not shown. Silent until a sink is
// installed. Messages longer than 1023 characters are cut.
void LogMessage(int progress, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same without formatting and without the copy on standard output.
void LogText(const char* text);
// Shows one of the five one-time warnings (0..4) at most once per conversion.
void WarnOnce(int index);
void ClearWarnOnce();

// What one thread logged while a capture was open on it: lines and one-time warnings in order.
// Work done ahead on a helper thread logs into a capture, and the thread that takes the work
// replays it where the work would have run, so the log reads as if nothing ran ahead.
struct DeferredLog {
    struct Event {
        std::string text;
        bool alsoStandardOutput = false;  // a LogMessage line rather than LogText
        int warning = -1;                 // >= 0: a WarnOnce call, decided at replay
    };
    std::vector<Event> events;
};

// Captures the calling thread's log for the scope's lifetime. Scopes nest.
class DeferredLogScope {
public:
    explicit DeferredLogScope(DeferredLog& capture);
    ~DeferredLogScope();
    DeferredLogScope(const DeferredLogScope&) = delete;
    DeferredLogScope& operator=(const DeferredLogScope&) = delete;

private:
    DeferredLog* previous_;
};

// Logs the captured events on the calling thread, in order, as if they were logged now.
void ReplayLog(const DeferredLog& capture);
