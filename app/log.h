// The application's own messages outside a conversion (an options file loaded from the
// panel, say): they go where the window shows its log. Conversions log into their own
// Diagnostics instead.
#pragma once

#include "app/diagnostics.h"

// printf-style; silent until a sink is set.
void LogMessage(int progress, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Where application messages go; an empty sink makes them silent again.
void SetApplicationLog(Diagnostics::Sink sink);
