/*
 * Resolves the paths of a request, copies its options into a job and runs the conversion on a
 * background thread. StartConversion builds the job; ConversionWorker::Start stores it in job_,
 * which the thread reads, and progress comes back through two atomics and the report callbacks.
 * Starting blocks the caller until an earlier conversion has ended.
 */
#include "app/conversion_worker.h"

#include "app/export_options.h"

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool HasSeparator(const std::string& path) { return path.find_first_of("\\/") != std::string::npos; }

}  // namespace

int32_t OutputKindFromPath(std::string_view outputPath) {
    const size_t dot = outputPath.rfind('.');
    // A name such as ".cpp" has no extension. For "dir.h/out" the text from the last dot is
    // ".h/out", which matches neither extension.
    if (dot == std::string_view::npos || dot == 0) return OutputZum;
    const std::string_view extension = outputPath.substr(dot);
    if (EqualsIgnoringCase(extension, ".cpp")) return OutputSource;
    if (EqualsIgnoringCase(extension, ".h")) return OutputHeader;
    return OutputZum;
}

std::string ResolveBareName(const std::string& path, const std::string& startDirectory) {
    if (HasSeparator(path)) return path;
    return startDirectory + "/" + path;
}

void ConversionWorker::Start(ConversionJob job, ConvertFunction convert, Diagnostics::Sink sink,
                             ConversionReports reports) {
    // The earlier thread reads job_ without a lock, so it must be joined before job_ is replaced.
    // Assigning to a std::thread that is still joinable would also end the program.
    Wait();
    job_ = std::move(job);
    written_ = false;
    // Set before the thread exists, so IsRunning is already true when Start returns.
    running_ = true;
    thread_ = std::thread([this, convert = std::move(convert), sink = std::move(sink), reports = std::move(reports)] {
        if (reports.setConversionState) reports.setConversionState(1);
        Diagnostics diagnostics(sink);
        const bool written = convert && convert(job_, diagnostics, nullptr);
        if (written && reports.written) reports.written(job_.outputPath);
        written_ = written;
        if (reports.setConversionState) reports.setConversionState(2);
        // Cleared last, so whoever sees IsRunning turn false reads the matching LastWritten.
        running_ = false;
    });
}

void ConversionWorker::Wait() {
    // Joining a thread that never started or was already joined throws, hence the test. The report
    // callbacks run on the worker thread and must not call this.
    if (thread_.joinable()) thread_.join();
}

void StartConversion(const ConversionRequest& request, ConversionWorker& worker, ConvertFunction convert,
                     Diagnostics::Sink sink, ConversionReports reports) {
    worker.Wait();
    ConversionJob job;
    job.inputPath = ResolveBareName(request.inputPath, request.startDirectory);
    job.outputPath = ResolveBareName(request.outputPath, request.startDirectory);
    if (request.options != nullptr) job.options.Assign(*request.options);
    worker.Start(std::move(job), std::move(convert), std::move(sink), std::move(reports));
}
