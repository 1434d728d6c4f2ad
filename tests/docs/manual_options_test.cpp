// The user manual names every option the converter knows: each switch --help lists and each key
// of the options text. Read from the program itself, so a new option without a manual entry
// fails here whichever table it was added to.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Capture(const std::string& command) {
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ManualText() {
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(MW_SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".adoc") text += ReadFile(entry.path());
    return text;
}

// "  -Name=<value>, -Alias=<value>" lines of --help: every switch and alias.
std::set<std::string> HelpSwitches(const std::string& help) {
    std::set<std::string> names;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line);
        for (std::string word; std::getline(words, word, ',');) {
            const size_t start = word.find('-');
            const size_t end = word.find('=');
            if (start != std::string::npos && end != std::string::npos && end > start)
                names.insert(word.substr(start, end - start));
        }
    }
    return names;
}

TEST(ManualOptionsTest, EverySwitchAndOptionsKeyIsInTheManual) {
    const std::string converter = std::string(MW_BINARY_DIR) + "/meshwright-convert";
    ASSERT_TRUE(fs::exists(converter)) << "build meshwright-convert first";
    const std::string manual = ManualText();
    ASSERT_FALSE(manual.empty()) << "no manual source under docs/";

    const std::set<std::string> switches = HelpSwitches(Capture("'" + converter + "' --help"));
    EXPECT_GT(switches.size(), 40u) << "--help no longer lists switches as '  -Name=...'";
    for (const std::string& name : switches) {
        if (name == "-i" || name == "-o") continue;  // shown as -i=FILE, -o=FILE
        EXPECT_NE(manual.find("`" + name + "`"), std::string::npos) << name << " is not in the manual";
    }

    // Saved options carry every key once the keys written only when set are set.
    const fs::path folder = fs::temp_directory_path() / ("mw_manual_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "post.txt") << "sClPostTarget=a\nsClPostArgs=b\nsClPostCWD=c\n";
    Capture("'" + converter + "' -LoadOptions='" + (folder / "post.txt").string() +
        "' -FrameRate=7 -TrimInfluences=1 -SaveOptions='" + (folder / "all.txt").string() + "'");
    std::istringstream saved(ReadFile(folder / "all.txt"));
    size_t keys = 0;
    for (std::string line; std::getline(saved, line);) {
        const std::string key = line.substr(0, line.find('='));
        if (key.empty()) continue;
        ++keys;
        EXPECT_NE(manual.find("`" + key + "`"), std::string::npos) << key << " is not in the manual";
    }
    EXPECT_GT(keys, 50u);
    fs::remove_all(folder);
}

}  // namespace
