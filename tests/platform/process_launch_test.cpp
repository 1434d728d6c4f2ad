/*
 * Checks how an argument string is split into words and how programs and documents are started
 * from it. The splitting cases compare returned words directly. The launch cases cannot wait for a
 * detached process, so they let it leave files in a folder made for that test and poll until these
 * appear. The last case looks in /proc to see that finished children do not remain as zombies.
 */
#include "platform/process_launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> words;
};

TEST(SplitArguments, QuoteAwareWords)
{
    // Quotes join with the text around them, so a"b c"d is the single word ab cd, and an empty
    // pair still makes a word. A backslash escapes a space or a double quote, but stays in C:\dir
    // and inside single quotes. Shell operators are ordinary characters.
    const SplitCase cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"with space\" plain", {"with space", "plain"}},
        {"'single quoted' x", {"single quoted", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"say\\ hi", {"say hi"}},
        {"\"a \\\"quoted\\\" word\"", {"a \"quoted\" word"}},
        {"C:\\dir\\file.zum", {"C:\\dir\\file.zum"}},
        {"'no \\escape'", {"no \\escape"}},
        {"$(rm -rf x); `y` | z > w", {"$(rm", "-rf", "x);", "`y`", "|", "z", ">", "w"}},
    };
    for (const auto& c : cases) {
        const auto words = SplitArguments(c.text);
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(words.has_value()) << c.text;
        EXPECT_EQ(*words, c.words) << c.text;
    }
    // An open quote gives no value at all, unlike blank text, which gives an empty list. The
    // apostrophe in it's opens a quote in mid-word.
    for (const char* open : {"\"unterminated", "it's", "a 'b"})
        EXPECT_FALSE(SplitArguments(open).has_value()) << open;
}

class ProcessLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mw_launch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Launched processes run on their own; poll for their effect.
    static bool WaitFor(const fs::path& path)
    {
        // Gives up after 500 waits of 10 ms, about 5 seconds.
        for (int i = 0; i < 500; ++i) {
            if (fs::exists(path)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path dir;
};

TEST_F(ProcessLaunch, RunsProgramWithSplitArgumentsInWorkingDirectory)
{
    ASSERT_TRUE(LaunchDetached("touch", "\"with space.txt\" plain.txt", dir.string()));
    EXPECT_TRUE(WaitFor(dir / "with space.txt"));
    EXPECT_TRUE(WaitFor(dir / "plain.txt"));
    // Splitting at the quoted space could have made this file. It is named before plain.txt, so it
    // would exist by now.
    EXPECT_FALSE(fs::exists(dir / "with"));
}

TEST_F(ProcessLaunch, ShellSyntaxIsNeverInterpreted)
{
    // Splitting removes the outer single quotes, and touch receives the rest literally as four
    // file names. A shell reading those names would create injected, sub and redir instead.
    ASSERT_TRUE(LaunchDetached("touch", "'a;touch injected' '$(touch sub)' '>redir' '*'", dir.string()));
    EXPECT_TRUE(WaitFor(dir / "a;touch injected"));
    EXPECT_TRUE(WaitFor(dir / "$(touch sub)"));
    EXPECT_TRUE(WaitFor(dir / ">redir"));
    EXPECT_TRUE(WaitFor(dir / "*"));
    // A target holding shell syntax names no program at all.
    EXPECT_FALSE(LaunchDetached("touch evil; touch", "also", dir.string()));
    // Absence cannot be polled for, so a stray process gets a moment to show its effect.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const char* stray : {"injected", "sub", "redir", "evil", "also"})
        EXPECT_FALSE(fs::exists(dir / stray)) << stray;
}

TEST_F(ProcessLaunch, RelativeExecutableResolvedAgainstWorkingDirectory)
{
    const fs::path script = dir / "post.sh";
    std::ofstream(script) << "#!/bin/sh\npwd > ran_in.txt\necho \"$1\" >> ran_in.txt\n";
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_TRUE(LaunchDetached("./post.sh", "\"first arg\"", dir.string()));
    ASSERT_TRUE(WaitFor(dir / "ran_in.txt"));
    // The file appears as soon as the script opens it for pwd; the pause lets the second line be
    // appended.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(dir / "ran_in.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The canonical path matches what pwd prints even when the temporary folder is reached through
    // a symbolic link.
    EXPECT_EQ(text.str(), fs::canonical(dir).string() + "\nfirst arg\n");
}

TEST_F(ProcessLaunch, FailuresAreReported)
{
    EXPECT_FALSE(LaunchDetached("", "", ""));
    EXPECT_FALSE(LaunchDetached("no-such-program-mw", "", ""));
    EXPECT_FALSE(LaunchDetached((dir / "missing.txt").string(), "", ""));
    // The program exists here; only the working directory is missing, and that alone must make the
    // launch fail.
    EXPECT_FALSE(LaunchDetached("touch", "x", (dir / "no-such-dir").string()));
    EXPECT_FALSE(LaunchDetached("touch", "\"open quote", dir.string()));
    EXPECT_FALSE(OpenDocument((dir / "missing.pdf").string()));
}

TEST_F(ProcessLaunch, DocumentsGoToTheDesktopOpener)
{
    // A stand-in opener on PATH records what it was asked to open.
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    const fs::path opener = bin / "xdg-open";
    // Records the argument count and the first argument. Writing to opened.tmp and then renaming
    // means that once `opened` exists, its content is complete.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << (dir / "opened.tmp").string()
                          << "\"\nmv \"" << (dir / "opened.tmp").string() << "\" \"" << (dir / "opened").string()
                          << "\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    const std::string savedPath = std::getenv("PATH");
    // Put first, the folder hides any real xdg-open, while the rest of PATH still finds mv for the
    // script.
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);

    std::ofstream(dir / "result file.zum") << "x";
    const bool started = LaunchDetached("result file.zum", "ignored args", dir.string());
    // Restored before the assertion, because a failed ASSERT leaves the test at once and later
    // tests would inherit the changed PATH.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitFor(dir / "opened"));
    std::ifstream in(dir / "opened");
    std::stringstream text;
    text << in.rdbuf();
    // A count of 1 shows that the extra arguments were dropped, and the relative name arrives as a
    // full path.
    EXPECT_EQ(text.str(), "1|" + (dir / "result file.zum").string());
}

// Counts children of this process that have exited but were never waited for.
int ZombieChildren()
{
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Skips entries that are not processes and processes that ended during the scan.
        if (!std::getline(stat, line)) continue;
        // The program name in parentheses may itself hold spaces or a closing parenthesis, so the
        // last one is taken. From "12 (a) b) Z 7" the remainder is "Z 7": state, then parent.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && state == 'Z') ++zombies;
    }
    return zombies;
}

TEST_F(ProcessLaunch, FinishedChildrenAreReaped)
{
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(LaunchDetached("true", "", ""));
    // Starting at -1 makes the loop run at least once; it allows about 2 seconds for the children
    // to exit and be collected.
    int zombies = -1;
    for (int i = 0; i < 200 && zombies != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zombies = ZombieChildren();
    }
    EXPECT_EQ(zombies, 0);
}

}  // namespace
