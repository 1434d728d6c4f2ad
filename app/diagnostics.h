// The log of one conversion: its lines in order and which one-time warnings it has shown.
// Every step of a conversion writes into the Diagnostics it is handed. One made with a sink
// passes each line on at once (the window's output panel, the terminal); one made without
// keeps its lines, so work done apart from the conversion's own order (one mesh of many) can
// be appended where it belongs.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The one-time warnings.
enum WarningOnce : int {
    kWarnRescaledBoneWeights = 0,
    kWarnTooManyBoneInfluences = 1,
    kWarnTooManyUvSets = 2,
    kWarnUnsupportedInterpolation = 3,
    kWarnMixedInterpolation = 4,
    kWarnOnceCount = 5,
};

class Diagnostics {
public:
    // Receives one line without its newline; `message` tells a message (which the window also
    // prints on standard output) from plain text.
    using Sink = std::function<void(std::string_view text, bool message)>;

    struct Line {
        std::string text;
        bool message = false;
        int warning = -1;  // >= 0: a one-time warning, shown or not where the line is appended
    };

    Diagnostics() = default;
    explicit Diagnostics(Sink sink) : sink_(std::move(sink)) {}

    // printf-style; messages longer than 1023 characters are cut.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void text(std::string_view text);
    // Shows warning `index` unless this conversion has shown it already.
    void warnOnce(int index);
    // What `kept` holds, logged here now, in order.
    void append(const Diagnostics& kept);

    // The lines kept so far (a Diagnostics without a sink).
    const std::vector<Line>& lines() const { return lines_; }
    // The kept lines as the log would show them, each ending in "\n".
    std::string joined() const;

private:
    void emit(std::string text, bool message);

    Sink sink_;
    std::vector<Line> lines_;
    std::array<bool, kWarnOnceCount> shown_{};
};

// A sink that prints every line once on standard output.
Diagnostics::Sink ConsoleSink();
