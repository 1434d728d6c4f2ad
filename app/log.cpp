/*
 * Formats application messages and hands them to one replaceable sink, with a single mutex
 * guarding both the swap and the call.
 */
#include "app/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex logMutex;
Diagnostics::Sink& applicationSink() {
    static Diagnostics::Sink sink;
    return sink;
}

}  // namespace

void LogMessage(int /*progress*/, const char* format, ...) {
    if (format == nullptr) return;
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    // The lock stays held while the sink runs, so a sink must not call LogMessage or
    // SetApplicationLog itself.
    std::lock_guard lock(logMutex);
    if (applicationSink()) applicationSink()(buffer, true);
}

void SetApplicationLog(Diagnostics::Sink sink) {
    std::lock_guard lock(logMutex);
    applicationSink() = std::move(sink);
}
