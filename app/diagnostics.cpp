/*
 * Sends log lines straight to the sink, or keeps them in lines_ when there is none. A one-time
 * warning is kept as its index instead of its text, so append can replay it through warnOnce,
 * where the receiver's shown_ flags decide whether it appears.
 */
#include "app/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Lines are composed in a buffer of this size; longer messages are cut.
constexpr size_t kMessageBuffer = 1024;

// Indexed by the WarningOnce values, so the order must follow that enum.
constexpr const char* kWarnings[kWarnOnceCount] = {
    "WARNING: Rescaling the bone weights.",
    "WARNING: Ignoring some bones as ZUM only supports up to (4) bones per vertex.",
    "WARNING: Ignoring some UV coordinates as ZUM only supports up to (8) sets per mesh.",
    ("WARNING: An unsupported interpolation type for animations has been found. Meshwright only\n"
     "supports: Step and Linear."),
    "WARNING: Meshwright does not support mixed interpolation types for animations.",
};

}  // namespace

void Diagnostics::message(const char* format, ...) {
    if (format == nullptr) return;
    char buffer[kMessageBuffer];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // Only a formatting error is negative; for a cut message the length exceeds the buffer, and
    // the shortened text is still logged.
    if (length < 0) return;
    emit(buffer, true);
}

void Diagnostics::text(std::string_view text) { emit(std::string(text), false); }

void Diagnostics::warnOnce(int index) {
    if (index < 0 || index >= kWarnOnceCount) return;
    if (!sink_) {
        // Kept: whether it shows is decided where the lines are appended.
        lines_.push_back({std::string(), false, index});
        return;
    }
    if (shown_[size_t(index)]) return;
    shown_[size_t(index)] = true;
    emit(kWarnings[index], true);
}

// If two meshes each kept warning 0, a receiver with a sink shows it once. The argument must be
// another object, because without a sink the loop would grow the vector it walks.
void Diagnostics::append(const Diagnostics& kept) {
    for (const Line& line : kept.lines_) {
        if (line.warning >= 0)
            warnOnce(line.warning);
        else
            emit(line.text, line.message);
    }
}

std::string Diagnostics::joined() const {
    std::string text;
    // A local set of flags keeps this const and makes repeated calls return the same text.
    std::array<bool, kWarnOnceCount> shown{};
    for (const Line& line : lines_) {
        if (line.warning >= 0) {
            if (shown[size_t(line.warning)]) continue;
            shown[size_t(line.warning)] = true;
            text += kWarnings[line.warning];
        } else {
            text += line.text;
        }
        text += '\n';
    }
    return text;
}

void Diagnostics::emit(std::string text, bool message) {
    if (sink_)
        sink_(text, message);
    else
        lines_.push_back({std::move(text), message, -1});
}

Diagnostics::Sink ConsoleSink() {
    return [](std::string_view text, bool) {
        // The view need not end in a terminator, so it is written by length.
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}
