/*
 * Plans a batch and runs each conversion as a child process of the same program. RunBatchCommand
 * gets the plan and the job count; RunBatch first saves options, then keeps a pool of children
 * going, reaping one at a time and starting the next. Once the pool is empty it reads the
 * children's dependency files to find effect files with several writers and runs some conversions
 * again, one by one. `statuses`, indexed like plan.files, carries results through both rounds, and
 * the worst result becomes the exit status.
 */
#include "batch/batch_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "batch/batch_progress.h"
#include "batch/conversion_files.h"
#include "batch/depfile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string Text(const Argument& argument) {
    return argument.value ? argument.name + "=" + *argument.value : argument.name;
}

// The child's standard input and output are /dev/null: it writes its log itself (-log=), and
// standard error stays shared for what happens before its log is open.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments) {
    // argv only borrows the strings, so `program` and `arguments` must live until posix_spawn
    // returns; the child then has its own copy.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn takes `program` as a path and does not search PATH, and it returns the error
    // number instead of setting errno.
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Exit status, or the negative signal number.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return -WTERMSIG(waitStatus);
    return 1;
}

// A signal status is negative, so std::max against 0 would hide a crash; -11 becomes 1 here.
int Severity(int status) { return status < 0 ? 1 : status; }

// Waits for this one child. RunBatch calls it only before the pool starts and after it drains, so
// it does not compete with the pool's waitpid(-1).
int RunOne(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(program, arguments);
    if (pid < 0) return 1;
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    return StatusOf(waitStatus);
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives an empty string: the insertion then marks `text` as failed, not `in`.
    if (in.bad()) return std::nullopt;
    return text.str();
}

// On a terminal each print starts by returning to column 0 and clearing the row, which replaces
// the unfinished progress line. That line has no newline, hence the flush after printing.
class Display {
public:
    explicit Display(size_t total) : terminal_(::isatty(STDOUT_FILENO) == 1), start_(Clock::now()) {
        counts_.total = total;
    }
    void Finished(const BatchFile& file, int status) {
        ++counts_.done;
        if (status != 0) ++counts_.failed;
        const std::string line = FileLine(file.input, file.output, file.log, status);
        if (!terminal_) {
            std::printf("%s\n", line.c_str());
        } else {
            // Failures stay on screen above the progress line; successes only move it on.
            if (status != 0) std::printf("\r\033[K%s\n", line.c_str());
            std::printf("\r\033[K%s", ProgressLine(counts_, Elapsed()).c_str());
        }
        std::fflush(stdout);
    }
    void Note(const std::string& line) {
        std::printf(terminal_ ? "\r\033[K%s\n" : "%s\n", line.c_str());
        std::fflush(stdout);
    }
    // `failed`: the final count, after any conversion ran again.
    void Done(size_t failed) {
        counts_.failed = failed;
        std::printf(terminal_ ? "\r\033[K%s\n" : "%s\n", SummaryLine(counts_, Elapsed()).c_str());
        std::fflush(stdout);
    }

private:
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    bool terminal_;
    Clock::time_point start_;
    BatchCounts counts_;
};

// Owns a fresh folder and deletes it with its contents at the end of its scope. path() is empty
// when mkdtemp failed, so callers must test it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "meshwright-batch-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

int RunBatch(const BatchPlan& plan, unsigned jobs, const std::string& program) {
    int worst = 0;
    if (!plan.saveOptions.empty()) {
        std::vector<std::string> arguments;
        for (const Argument& argument : plan.shared) arguments.push_back(Text(argument));
        for (const Argument& argument : plan.saveOptions) arguments.push_back(Text(argument));
        // The shared switches go along without -i= or -o=. A failure counts in the exit status but
        // does not stop the files below.
        const int status = RunOne(program, arguments);
        if (status != 0) std::fprintf(stderr, "meshwright-convert: the options file was not saved\n");
        worst = std::max(worst, Severity(status));
    }

    // Each file reports the effect files it wrote through its dependency file.
    TemporaryFolder scratch;
    // Kept for the whole function because the second round reuses the same arguments.
    std::vector<std::vector<std::string>> childArguments;
    std::vector<std::string> depfiles;
    for (size_t index = 0; index < plan.files.size(); ++index) {
        const BatchFile& file = plan.files[index];
        std::string depfile = file.depfile;
        // Numbered names cannot clash the way stems can. With no folder at all the depfile stays
        // empty, and the file's effect files are left out of the check below.
        if (depfile.empty() && !scratch.path().empty()) depfile = scratch.path() + "/" + std::to_string(index) + ".d";
        std::error_code ignored;
        for (const std::string& path : {file.output, file.log, depfile})
            if (!path.empty()) fs::create_directories(fs::path(path).parent_path(), ignored);
        std::vector<std::string> arguments;
        for (const Argument& argument : plan.shared) arguments.push_back(Text(argument));
        arguments.push_back("-i=" + file.input);
        arguments.push_back("-o=" + file.output);
        arguments.push_back("-log=" + file.log);
        if (!depfile.empty()) arguments.push_back("-depfile=" + depfile);
        childArguments.push_back(std::move(arguments));
        depfiles.push_back(std::move(depfile));
    }

    Display display(plan.files.size());
    // Starts as failed, so a file whose end is never seen still makes the exit status nonzero.
    std::vector<int> statuses(plan.files.size(), 1);
    std::map<pid_t, size_t> running;
    size_t next = 0;
    // A limit of 0 would start nothing and loop forever.
    const size_t limit = std::max(1u, jobs);
    while (next < plan.files.size() || !running.empty()) {
        while (next < plan.files.size() && running.size() < limit) {
            const pid_t pid = Spawn(program, childArguments[next]);
            if (pid < 0) {
                statuses[next] = 1;
                display.Finished(plan.files[next], 1);
            } else {
                running.emplace(pid, next);
            }
            ++next;
        }
        // Empty here means the last spawns failed and no files are left, so the loop condition
        // ends it.
        if (running.empty()) continue;
        int waitStatus = 0;
        const pid_t pid = ::waitpid(-1, &waitStatus, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;  // no children left to wait for: nothing more will finish
        }
        const auto found = running.find(pid);
        // waitpid(-1) may also return a child this pool did not start.
        if (found == running.end()) continue;
        const size_t index = found->second;
        running.erase(found);
        statuses[index] = StatusOf(waitStatus);
        display.Finished(plan.files[index], statuses[index]);
    }

    // Effect files are named after materials, so two scenes may write the same one. The one
    // written last in list order is kept, whatever order the processes finished in: each such
    // last writer runs once more, alone, in list order. A failed conversion may have written
    // effect files before it failed, so after a failure every effect file is written again by
    // its last good writer.
    std::map<std::string, std::vector<size_t>> writers;
    for (size_t index = 0; index < plan.files.size(); ++index) {
        if (statuses[index] != 0 || depfiles[index].empty()) continue;
        const std::vector<std::string> targets = DepfileTargets(ReadFile(depfiles[index]).value_or(""));
        // Target 0 is skipped as the conversion's own output, which PlanBatch already keeps
        // unique. Indices go in ascending, so back() is the last writer in list order.
        for (size_t t = 1; t < targets.size(); ++t) writers[targets[t]].push_back(index);
    }
    const bool anyFailed = std::any_of(statuses.begin(), statuses.end(), [](int status) { return status != 0; });
    // A set runs a file once even if it is last for several effect files, and walks them in list
    // order. If 0 and 1 write x, and 1 and 3 write y, then 1 and 3 run again: 1 rewrites both, and
    // 3 must follow so that its y stays.
    std::set<size_t> again;
    for (const auto& [effectFile, indices] : writers) {
        if (indices.size() >= 2) {
            std::string line = "note: " + effectFile + " is written by";
            for (size_t index : indices) line += " " + plan.files[index].input;
            display.Note(line + "; the last one's is kept");
        }
        if (indices.size() >= 2 || anyFailed) again.insert(indices.back());
    }
    for (size_t index : again) {
        const int status = RunOne(program, childArguments[index]);
        if (status != 0) display.Note(FileLine(plan.files[index].input, plan.files[index].output, plan.files[index].log, status));
        // A second run's result replaces the first, so a file that succeeded once can still end as
        // failed.
        statuses[index] = status;
    }

    for (int status : statuses) worst = std::max(worst, Severity(status));
    display.Done(size_t(std::count_if(statuses.begin(), statuses.end(), [](int status) { return status != 0; })));
    return worst;
}

int RunBatchCommand(const ArgumentList& arguments, const PipelineSwitches& switches, const char* program) {
    const BatchPlan plan = PlanBatch(arguments, switches, ReadFile);
    if (plan.error) {
        std::fprintf(stderr, "meshwright-convert: %s\nTry 'meshwright-convert --help'.\n", plan.error->c_str());
        return 2;
    }
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when the count is unknown; one job is used then.
    const unsigned jobs = switches.jobs.value_or(processors > 0 ? unsigned(processors) : 1u);
    return RunBatch(plan, jobs, RunningProgramPath(program));
}
