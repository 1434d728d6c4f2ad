#include "app/log.h"

#include <cstdarg>
#include <cstdio>

#include "app/converter_context.h"

namespace {

// Log lines are composed in a buffer of this size; longer messages are cut.
constexpr size_t kMessageBuffer = 1024;

constexpr const char* kWarnings[kWarnOnceCount] = {
    "WARNING: Rescaling the bone weights.",
    "WARNING: Ignoring some bones as ZUM only supports up to (4) bones per vertex.",
    "WARNING: Ignoring some UV coordinates as ZUM only supports up to (8) sets per mesh.",
    ("WARNING: An unsupported interpolation type for animations has been found. Meshwright only\n"
     "supports: Step and Linear."),
    "WARNING: Meshwright does not support mixed interpolation types for animations.",
};

thread_local DeferredLog* t_capture = nullptr;

void WriteLine(std::string_view text, bool alsoStandardOutput) {
    if (t_capture)
        t_capture->events.push_back({std::string(text), alsoStandardOutput, -1});
    else
        GetConverterContext().WriteLogLine(text, alsoStandardOutput);
}

}  // namespace

void LogMessage(int /*progress*/, const char* format, ...) {
    if (format == nullptr) return;
    char buffer[kMessageBuffer];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    WriteLine(buffer, true);
}

void LogText(const char* text) {
    if (text == nullptr) return;
    WriteLine(text, false);
}

void WarnOnce(int index) {
    if (t_capture) {
        if (index >= 0 && index < kWarnOnceCount) t_capture->events.push_back({std::string(), false, index});
        return;
    }
    if (GetConverterContext().RaiseWarning(index)) LogMessage(0, "%s", kWarnings[index]);
}

void ClearWarnOnce() { GetConverterContext().ClearWarnings(); }

DeferredLogScope::DeferredLogScope(DeferredLog& capture) : previous_(t_capture) { t_capture = &capture; }

DeferredLogScope::~DeferredLogScope() { t_capture = previous_; }

void ReplayLog(const DeferredLog& capture) {
    for (const DeferredLog::Event& event : capture.events) {
        if (event.warning >= 0)
            WarnOnce(event.warning);
        else
            WriteLine(event.text, event.alsoStandardOutput);
    }
}
