// The progress log shared by every conversion step. Callable from any thread.
#pragma once

#include <functional>
#include <string_view>

// printf-style; `progress` (0..100) is carried along and not shown. Silent until a sink is
// installed. Messages longer than 1023 characters are cut.
void LogMessage(int progress, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same without formatting and without the copy on standard output.
void LogText(const char* text);
// Shows one of the five one-time warnings (0..4) at most once per conversion.
void WarnOnce(int index);
void ClearWarnOnce();
