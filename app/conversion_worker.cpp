#include "app/conversion_worker.h"

#include <unistd.h>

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

void ChangeDirectory(const std::string& directory) {
    if (directory.empty()) return;
    // A directory that cannot be entered leaves the current one; the conversion reports its
    // own failures if that matters.
    (void)::chdir(directory.c_str());
}

}  // namespace

int32_t OutputKindFromPath(std::string_view outputPath) {
    const size_t dot = outputPath.rfind('.');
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

bool ConversionThread(ConversionJob* job, const ConversionStages& stages) {
    if (job == nullptr) return false;
    if (job->setConversionState) job->setConversionState(1);
    if (stages.initParser) stages.initParser();
    if (stages.load) stages.load(job->inputPath);

    bool written = false;
    if (stages.hasDocument && stages.hasDocument() && stages.build) {
        // The scene builder works on the job's copy, never on the record the GUI edits.
        std::unique_ptr<zum::ZumScene> scene = stages.build(job->options);
        if (scene) {
            ExportOptionsRecord& options = job->options;
            options.outputKind = OutputKindFromPath(job->outputPath);
            options.SaveOptionsFile(nullptr);  // formats optionsText for the writer
            options.outputPath = job->outputPath;
            written = stages.write && stages.write(job->outputPath.c_str(), options, *scene, kHistoryText, true);
            if (written && stages.addRecent) stages.addRecent(job->outputPath);
            options.outputPath.clear();
        }
    }

    if (stages.shutdownParser) stages.shutdownParser();
    if (job->setConversionState) job->setConversionState(2);
    return written;
}

void ConversionWorker::Start(ConversionJob job, ConversionStages stages) {
    Wait();
    job_ = std::move(job);
    stages_ = std::move(stages);
    written_ = false;
    running_ = true;
    thread_ = std::thread([this] {
        written_ = ConversionThread(&job_, stages_);
        running_ = false;
    });
}

void ConversionWorker::Wait() {
    if (thread_.joinable()) thread_.join();
}

void StartConversion(const ConversionRequest& request, ConversionWorker& worker, ConversionStages stages) {
    // The job and the current directory belong to the running conversion until it ends.
    worker.Wait();

    ConversionJob job;
    job.inputPath = ResolveBareName(request.inputPath, request.startDirectory);
    job.outputPath = ResolveBareName(request.outputPath, request.startDirectory);
    ChangeDirectory(HasSeparator(request.outputPath) ? request.lastSaveDirectory : request.startDirectory);
    if (request.options != nullptr) job.options.Assign(*request.options);
    job.setConversionState = request.setConversionState;
    worker.Start(std::move(job), std::move(stages));
}
