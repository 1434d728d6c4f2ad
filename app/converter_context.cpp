#include "app/converter_context.h"

#include <cstdio>

void ConverterContext::SetDocument(std::unique_ptr<ConverterDocument> document, int32_t upAxisState) {
    document_ = std::move(document);
    upAxisState_ = upAxisState;
}

void ConverterContext::SetLogSink(LogAppend append) {
    std::lock_guard lock(logMutex_);
    logMode_ = append ? LogMode::Sink : LogMode::Silent;
    logAppend_ = std::move(append);
}

void ConverterContext::SetConsoleLog() {
    std::lock_guard lock(logMutex_);
    logMode_ = LogMode::Console;
    logAppend_ = {};
}

void ConverterContext::WriteLogLine(std::string_view text, bool alsoStandardOutput) {
    std::lock_guard lock(logMutex_);
    switch (logMode_) {
        case LogMode::Silent: return;
        case LogMode::Sink:
            if (alsoStandardOutput) {
                std::fwrite(text.data(), 1, text.size(), stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
            }
            logAppend_(text);
            logAppend_("\n");
            return;
        case LogMode::Console:
            // The console is the sink: each line once, whichever call produced it.
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return;
    }
}

bool ConverterContext::RaiseWarning(int index) {
    if (index < 0 || index >= kWarnOnceCount) return false;
    std::lock_guard lock(logMutex_);
    if (warnings_[size_t(index)]) return false;
    warnings_[size_t(index)] = true;
    return true;
}

void ConverterContext::ClearWarnings() {
    std::lock_guard lock(logMutex_);
    warnings_ = {};
}

ConverterContext& GetConverterContext() {
    static ConverterContext context;
    return context;
}

ExportOptionsRecord& CurrentExportOptions() {
    static ExportOptionsRecord options;
    return options;
}
