// Starting a conversion from the window and the worker thread that runs it: the job's path
// rules, one worker at a time.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "app/conversion_job.h"
#include "app/export_options.h"

// The history text every output carries.
inline constexpr const char* kHistoryText = "Meshwright GUI v2.05 | 2.06.26.0680";

// OutputSource for a final ".cpp", OutputHeader for ".h" (any case), otherwise OutputZum. The
// extension starts at the last "." after the first character.
int32_t OutputKindFromPath(std::string_view outputPath);

// A bare file name (neither "\\" nor "/") is prefixed with `startDirectory` and "/".
std::string ResolveBareName(const std::string& path, const std::string& startDirectory);

// What the worker reports while it runs: the conversion state (1 running, 2 finished) and,
// after a conversion that wrote its output, the output path. Either may be empty.
struct ConversionReports {
    std::function<void(int state)> setConversionState;
    std::function<void(const std::string& outputPath)> written;
};

// One worker thread at a time; waits for the previous one before starting the next and on
// destruction (without time-out).
class ConversionWorker {
public:
    ConversionWorker() = default;
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;
    ~ConversionWorker() { Wait(); }

    // Waits for an earlier worker, then runs `convert` on the job on a new thread, logging
    // into a Diagnostics with `sink`.
    void Start(ConversionJob job, ConvertFunction convert, Diagnostics::Sink sink, ConversionReports reports);
    void Wait();
    bool IsRunning() const { return running_.load(); }
    // Whether the last finished conversion wrote its output.
    bool LastWritten() const { return written_.load(); }
    const ConversionJob& Job() const { return job_; }

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> written_{false};
    ConversionJob job_;
};

// What the window hands to StartConversion.
struct ConversionRequest {
    std::string inputPath;
    std::string outputPath;
    std::string startDirectory;  // the current directory when the program started
    const ExportOptionsRecord* options = nullptr;  // the current options, copied
};

// Applies the path rules (bare names are taken from the start directory) and starts the worker.
void StartConversion(const ConversionRequest& request, ConversionWorker& worker, ConvertFunction convert,
                     Diagnostics::Sink sink, ConversionReports reports);
