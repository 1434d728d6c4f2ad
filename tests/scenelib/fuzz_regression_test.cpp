// Replays every kept fuzz input (tests/data/fuzz/<target>/) and the committed seeds
// (fuzz/seeds/<target>/) through the fuzz target's own entry point, so an input that once
// crashed stays covered by the ordinary test run under the sanitizers. A folder of other
// libraries does the same with its own target in its own test folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/zum_reader_fuzz.cpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> files;
    for (const fs::path& dir : {fs::path(MW_TEST_DATA) / "fuzz" / target, fs::path(MW_SOURCE_DIR) / "fuzz" / "seeds" / target}) {
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzRegression, ZumReaderInputsRunCleanly) {
    const std::vector<fs::path> files = inputsOf("zum_reader_fuzz");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream stream(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream), {}};
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}

}  // namespace
