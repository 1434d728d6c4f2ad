/*
 * Runs programs for the viewer tests and judges the pictures they produce. run starts a child
 * process, waits for it and returns its exit status and captured output. matchesReference loads a
 * committed picture, has compare measure the difference and looksAlike apply the limits; an
 * environment variable makes it store the picture as the new reference instead. run uses the same
 * two output files each time, so calls must not overlap.
 */
#include <gtest/gtest.h>

#include "support/picture_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "support/viewer_fixtures.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace viewertest {

namespace {

// A file that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string& folder = scratchFolder();
    const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, so words must not change or go away before the child
    // is started. The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files, unlike pipes, cannot fill up and block the child while the parent waits. Truncating
    // them removes the output of the previous call.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Mesa's drivers keep a few blocks past exit, allocated where the leak checker cannot walk
    // the stack to a suppression; the programs' own code is leak-checked in process instead.
    std::vector<std::string> variables;
    // The variable is taken out here and added again below, so the child does not see it twice. 13
    // is the length of the prefix with its equals sign.
    for (char** v = environ; *v != nullptr; ++v)
        if (std::string_view(*v).substr(0, 13) != "ASAN_OPTIONS=") variables.emplace_back(*v);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The caller's options are kept and the leak setting goes last, where it overrides an earlier
    // one: "a=1" becomes "a=1:detect_leaks=0".
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        // A child that was killed by a signal has no exit status, so result.status keeps its
        // initial value, as it does when the start fails.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readAll(outPath);
    result.err = readAll(errPath);
    return result;
}

PictureDifference compare(const viewer::Image& a, const viewer::Image& b) {
    PictureDifference d;
    // Empty pictures count as different, which also keeps the divisions below from dividing by
    // zero.
    d.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size() && !a.rgba.empty();
    if (!d.sameSize) return d;
    double total = 0;
    size_t changed = 0;
    for (size_t p = 0; p < a.rgba.size(); p += 4) {
        int worst = 0;
        // Only red, green and blue are compared; alpha is skipped.
        for (size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(int(a.rgba[p + c]) - int(b.rgba[p + c]));
            total += diff;
            worst = std::max(worst, diff);
        }
        // One channel is enough to mark a pixel, and a difference of exactly 48 does not count.
        if (worst > 48) ++changed;
    }
    const size_t pixels = a.rgba.size() / 4;
    d.mean = total / double(pixels * 3);
    d.changedShare = double(changed) / double(pixels);
    return d;
}

// The two limits catch different faults. A shift of 3 in every channel fails on the mean alone. In
// a 160x120 picture, 200 pixels that are off by 60 give a mean of only 0.6 but a share of 1.04%,
// which fails.
bool looksAlike(const PictureDifference& d) { return d.sameSize && d.mean < 2.0 && d.changedShare < 0.01; }

// Looks only at the variable and does not try to connect to the display.
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

::testing::AssertionResult matchesReference(const viewer::Image& picture, const std::string& name) {
    const std::string path = std::string(MW_TEST_DATA) + "/viewer/" + name;
    const char* update = std::getenv("MW_UPDATE_VIEWER_REFERENCES");
    // In update mode nothing is compared: the picture overwrites the reference and the check
    // passes. Only the value "1" turns this on.
    if (update != nullptr && std::string(update) == "1") {
        if (!viewer::writePng(path, picture)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    viewer::Image reference;
    if (!viewer::readImage(path, reference)) return ::testing::AssertionFailure() << "no reference " << path;
    const PictureDifference d = compare(picture, reference);
    if (looksAlike(d)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": mean difference " << d.mean << ", pixels far apart "
                                         << 100 * d.changedShare << "%" << (d.sameSize ? "" : ", size differs");
}

}  // namespace viewertest
