// Starting a conversion and the worker that runs it: the job block's path rules, the process's
// current directory, one worker thread at a time, and the conversion procedure itself.
#pragma once

#include <atomic>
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

// The conversion procedure, run on the worker (or on the caller's thread): load, build, write.
// Returns true when the output was written. With no job it returns false at once.
bool ConversionThread(ConversionJob* job, const ConversionStages& stages);

// One worker thread at a time; waits for the previous one before starting the next and on
// destruction (without time-out).
class ConversionWorker {
public:
    ConversionWorker() = default;
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;
    ~ConversionWorker() { Wait(); }

    // Waits for an earlier worker, stores the job and runs ConversionThread on a new thread.
    void Start(ConversionJob job, ConversionStages stages);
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
    ConversionStages stages_;
};

// What the window hands to StartConversion.
struct ConversionRequest {
    std::string inputPath;
    std::string outputPath;
    std::string startDirectory;      // the current directory when the program started
    std::string lastSaveDirectory;   // the window's last save directory
    const ExportOptionsRecord* options = nullptr;  // the current options, copied
    std::function<void(int state)> setConversionState;
};

// Applies the path rules, changes the current directory (the start directory when the output
// is a bare name, otherwise the last save directory; an empty name leaves it unchanged) and
// starts the worker.
void StartConversion(const ConversionRequest& request, ConversionWorker& worker, ConversionStages stages);
