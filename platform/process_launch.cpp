// posix_spawn-based launching: no shell, no waiting, children reaped by a waiter per child.
#include "platform/process_launch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// "scheme://..." as a desktop opener understands it.
bool IsUrl(const std::string& text)
{
    const auto colon = text.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return false;
    }
    return true;
}

std::string CurrentDirectory()
{
    std::string buffer(4096, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::string Absolute(const std::string& path, const std::string& base)
{
    if (!path.empty() && path[0] == '/') return path;
    const std::string root = base.empty() ? CurrentDirectory() : base;
    if (root.empty()) return path;
    return root.back() == '/' ? root + path : root + "/" + path;
}

// Searches PATH for a bare program name the way execvp would.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = rest.find(':');
        // An empty entry means the current directory.
        std::string_view dir = rest.substr(0, colon);
        if (dir.empty()) dir = ".";
        std::string candidate(dir);
        candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// Waits for one child on a detached thread, so it never lingers as a zombie; waiting for that
// pid only leaves every other child to whoever else waits in this process.
void ReapInBackground(pid_t child)
{
    try {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child still runs; it stays a zombie until we exit.
    }
}

bool Spawn(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& workingDirectory)
{
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    bool ready = true;
    if (!workingDirectory.empty())
        ready = posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str()) == 0;
    // The child gets our standard streams but none of our other descriptors (display
    // connection, open scene files).
    if (ready) ready = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so a terminal's Ctrl-C aimed at us does not reach the viewer,
    // and it starts with no signals blocked, whatever the launching thread blocks.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t child = -1;
    const int result = ready ? posix_spawn(&child, program.c_str(), &actions, &attributes,
                                           argv.data(), environ)
                             : -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return false;
    ReapInBackground(child);
    return true;
}

bool SpawnOpener(const std::string& document)
{
    const std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return false;
    return Spawn(opener, {document}, {});
}

}  // namespace

std::optional<std::vector<std::string>> SplitArguments(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else word += c;
            continue;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const bool escapable = next == '"' || next == '\\' || (quote == 0 && (next == '\'' || IsBlank(next)));
            if (escapable) {
                word += next;
                inWord = true;
                ++i;
                continue;
            }
        }
        if (quote == '"') {
            if (c == '"') quote = 0;
            else word += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (IsBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool LaunchDetached(const LaunchRequest& request)
{
    if (request.target.empty()) return false;
    if (!request.workingDirectory.empty() && !IsDirectory(request.workingDirectory)) return false;
    if (IsUrl(request.target)) return SpawnOpener(request.target);

    if (request.target.find('/') == std::string::npos) {
        // A bare name: a file in the working directory first, then a program on PATH.
        const std::string local = Absolute(request.target, request.workingDirectory);
        if (!Exists(local)) {
            const std::string program = FindOnPath(request.target);
            if (program.empty()) return false;
            return Spawn(program, request.arguments, request.workingDirectory);
        }
    }
    const std::string target = Absolute(request.target, request.workingDirectory);
    if (IsExecutableFile(target)) return Spawn(target, request.arguments, request.workingDirectory);
    if (!Exists(target)) return false;
    return SpawnOpener(target);
}

bool LaunchDetached(const std::string& target, const std::string& arguments,
                    const std::string& workingDirectory)
{
    const auto words = SplitArguments(arguments);
    if (!words) return false;
    return LaunchDetached(LaunchRequest{target, *words, workingDirectory});
}

bool OpenDocument(const std::string& path)
{
    if (path.empty()) return false;
    if (IsUrl(path)) return SpawnOpener(path);
    const std::string absolute = Absolute(path, {});
    if (!Exists(absolute)) return false;
    return SpawnOpener(absolute);
}
