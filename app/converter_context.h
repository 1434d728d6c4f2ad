// The process-wide converter context: the loaded document, the conversion's working options,
// the file names given on the command line, the up-axis state, the one-time warning flags and
// the sink the progress log writes to. Every thread reaches it through GetConverterContext().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/export_options.h"

// Base of the loaded COLLADA document; the context owns the document through it.
struct ConverterDocument {
    virtual ~ConverterDocument() = default;
};

// Receives one piece of log text per call (a line's text and its "\n" arrive as two calls).
// Called from any thread, one call at a time.
using LogAppend = std::function<void(std::string_view text)>;

constexpr int kWarnOnceCount = 5;

class ConverterContext {
public:
    // Replaces (and frees) the held document; `upAxisState` is 0 unknown, 1 Y up, 2 Z up, 3 X up.
    void SetDocument(std::unique_ptr<ConverterDocument> document, int32_t upAxisState);
    ConverterDocument* Document() const { return document_.get(); }
    int32_t UpAxisState() const { return upAxisState_; }

    // Log destinations. Until one is installed the log is silent.
    // Application: LogMessage prints on standard output and appends to `append`;
    // LogText appends only. An empty function makes the log silent again.
    void SetLogSink(LogAppend append);
    // Command line: every LogMessage and LogText line appears exactly once on standard output.
    void SetConsoleLog();
    void SetSilentLog() { SetLogSink({}); }

    // Copy of the options taken by the scene builder at the start of each conversion; the
    // conversion steps read this copy.
    ExportOptionsRecord workingOptions;
    // File names set by the command line, copied into the main window at start-up.
    std::string inputPath;
    std::string outputPath;

    // Log plumbing used by log.cpp; takes the log lock.
    void WriteLogLine(std::string_view text, bool alsoStandardOutput);
    // Returns true the first time `index` is raised since the last ClearWarnings().
    bool RaiseWarning(int index);
    void ClearWarnings();

private:
    std::unique_ptr<ConverterDocument> document_;
    int32_t upAxisState_ = 0;

    enum class LogMode { Silent, Sink, Console };
    std::mutex logMutex_;
    LogMode logMode_ = LogMode::Silent;
    LogAppend logAppend_;
    std::array<bool, kWarnOnceCount> warnings_{};
};

// The context, constructed on the first call; lives until process exit.
ConverterContext& GetConverterContext();

// The current export options: the record the panels edit and the command line writes.
// Conversions copy it when they start.
ExportOptionsRecord& CurrentExportOptions();
