// Every file of the COLLADA corpus converts, or fails with its log lines, under default options
// and under a demanding option set; every written file reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "scenelib/zum_reader.h"
#include "support/export_test_support.h"

namespace {

namespace fs = std::filesystem;

// Gathers the input paths from both corpus parts. The list is empty when MW_CORPUS is not defined
// or its folders are absent, which the test turns into a skip. Sorting matters because directory
// iteration has no fixed order, and output names are numbered by position in this list.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
#ifdef MW_CORPUS
    for (const char* part : {"cts", "assorted"}) {
        const fs::path root = fs::path(MW_CORPUS) / part;
        std::error_code error;
        // The error-code overload returns false for an absent part instead of throwing, so one
        // part can be used without the other.
        if (!fs::is_directory(root, error)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root, error)) {
            std::string extension = entry.path().extension().string();
            // Lower-casing lets names ending in ".DAE" match too.
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (entry.is_regular_file() && extension == ".dae") files.push_back(entry.path().string());
        }
    }
#endif
    std::sort(files.begin(), files.end());
    return files;
}

class CorpusTest : public ::testing::TestWithParam<int> {};

// The test parameter is an index into this array, so a new set also needs its index added to the
// Values list below.
const std::vector<std::string> kOptionSets[] = {
    {},
    {"-cs=d3d", "-FixedPoint=1", "-PosType=shortN", "-NorType=DEC3N", "-ExportModelSpace=0", "-Interleaved=1",
     "-PadDataTo=4", "-ExportVertexColor=1"},
};

TEST_P(CorpusTest, EveryFileConvertsOrFailsCleanly) {
    const std::vector<std::string> files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no COLLADA corpus";
    TempDir dir("corpus");
    // Effect files of GLSL materials are written to the current directory.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    int written = 0, failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string output = dir.file("out" + std::to_string(i) + ".zum");
        const ConversionResult result = ConvertFile(files[i], output, kOptionSets[GetParam()]);
        if (result.written) {
            ++written;
            zum::ZumScene scene;
            EXPECT_EQ(zum::loadFromFile(&scene, output.c_str(), nullptr, 0, nullptr, 0), 0) << files[i];
        } else {
            ++failed;
            // Fatal because front() on an empty log is undefined.
            ASSERT_FALSE(result.log.empty()) << files[i];
            EXPECT_EQ(result.log.front(), "Parsing " + files[i]);
        }
        std::error_code ignored;
        // Keeps at most one converted file on disk at a time. Errors are ignored because a failed
        // conversion may have left nothing to remove.
        fs::remove(output, ignored);
    }
    fs::current_path(previous);
    std::printf("corpus: %d written, %d not written, of %zu files\n", written, failed, files.size());
    // Without this, a run in which every file failed with a log would pass. The division rounds
    // down: of 7 files, at least 4 must be written.
    EXPECT_GT(written, static_cast<int>(files.size()) / 2);
}

// Each option set becomes a separate test that goes through the whole corpus.
INSTANTIATE_TEST_SUITE_P(OptionSets, CorpusTest, ::testing::Values(0, 1));

}  // namespace
