// meshwright-convert on many files and in build rules, run as a pipeline runs it: outputs, logs,
// exit statuses, dependency files, and outputs that do not depend on -jobs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the command could not be started or did not end by a normal exit, so it
// cannot be mistaken for a real exit status.
struct RunResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened yields an empty string and no error. A check that some text is
    // absent would then pass by itself, so it needs a partner that checks for content.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every regular file under `folder` by its relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    // Relative keys let trees from two different folders be compared with ==, names and bytes at
    // once.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    return files;
}

class BatchCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = std::string(MW_BINARY_DIR) + "/meshwright-convert";
        ASSERT_TRUE(fs::exists(binary_)) << "build the meshwright-convert target first";
        dir_ = fs::temp_directory_path() /
               ("mw_batch_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program through the shell with dir_ as its working folder, so relative paths in the
    // arguments land there. The arguments reach the shell as they are: a caller must quote one
    // that contains a space.
    RunResult Execute(const std::string& arguments) {
        RunResult run;
        const std::string command = "cd '" + dir_.string() + "' && '" + binary_ + "' " + arguments + " 2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        // Reads to the end of the output before pclose, so a program that prints more than the
        // pipe holds is not left blocked.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // MW_SOURCE_DIR has to be an absolute path, because Execute changes folder before the program
    // sees it.
    static std::string Source(const char* relative) { return std::string(MW_SOURCE_DIR) + "/" + relative; }

    std::string binary_;
    fs::path dir_;
};

TEST_F(BatchCliTest, ABadFileCostsOnlyItsOwnOutputAndSetsTheStatus) {
    std::ofstream(dir_ / "broken.dae") << "<COLLADA><library_geometries><geometry id=";
    // The list mixes a comment, a path into the source tree, a path relative to the working folder
    // and a blank line. With the input given directly that makes three files, one of them cut off
    // inside a tag.
    std::ofstream(dir_ / "list.txt") << "# scenes\n" << Source("samples/robot_arm.dae") << "\nbroken.dae\n\n";
    const RunResult run = Execute("-i=@list.txt -i=" + Source("tests/data/materials/shared_textures.dae") +
                                  " -o=out/ -jobs=2");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(fs::exists(dir_ / "out/robot_arm.zum"));
    EXPECT_TRUE(fs::exists(dir_ / "out/shared_textures.zum"));
    EXPECT_TRUE(fs::exists(dir_ / "out/Shader_Material.zef"));
    EXPECT_FALSE(fs::exists(dir_ / "out/broken.zum"));
    // Not a terminal: one line per file, then the summary.
    EXPECT_NE(run.output.find("ok " + Source("samples/robot_arm.dae") + " -> " + (dir_ / "out/robot_arm.zum").string()),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("failed (exit 1) " + (dir_ / "broken.dae").string() + ", log: " +
                              (dir_ / "out/broken.log").string()),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("3 files: 2 written, 1 failed"), std::string::npos) << run.output;
    // Every input has its own log with its own lines.
    EXPECT_NE(ReadFile(dir_ / "out/broken.log").find("Failed to parse"), std::string::npos);
    const std::string good = ReadFile(dir_ / "out/robot_arm.log");
    EXPECT_NE(good.find("Parsing " + Source("samples/robot_arm.dae")), std::string::npos) << good;
    // Two jobs may run side by side, so this checks that lines about one input do not end up in
    // the log of another.
    EXPECT_EQ(good.find("broken"), std::string::npos);

    // Logs may go elsewhere; all good files give 0.
    const RunResult allGood = Execute("-i=" + Source("samples/robot_arm.dae") + " -i=" +
                                      Source("samples/robot_arm_zup.dae") + " -o=out2/ -log=logs");
    EXPECT_EQ(allGood.status, 0) << allGood.output;
    // The log folder replaces the place beside the output; no second copy is left there.
    EXPECT_TRUE(fs::exists(dir_ / "logs/robot_arm_zup.log"));
    EXPECT_FALSE(fs::exists(dir_ / "out2/robot_arm_zup.log"));
}

TEST_F(BatchCliTest, UsageErrorsComeFirstAndWriteNothing) {
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    // None of the named scenes exists; the fault under test lies in the command or in a file it
    // names. Status 2 sets such errors apart from the 1 of a failed conversion, and the absent out
    // folder shows that no output was begun.
    const char* cases[] = {
        "-i=a/s.dae -i=b/s.dae -o=out/",  // same stem, same folder
        "-i=@no_such_list.txt -o=out/",
        "-i=a.dae -i=b.dae -o=out/ -jobs=0",
        "-i=a.dae -i=b.dae -o=out/ -jobs",
        "-i=a.dae -i=b.dae -o=out/ -NoSuchSwitch=1",
        "-i=a.dae -i=b.dae -o=out/ -LoadOptions=missing.txt",
    };
    for (const char* arguments : cases) {
        const RunResult run = Execute(arguments);
        EXPECT_EQ(run.status, 2) << arguments << "\n" << run.output;
        EXPECT_FALSE(fs::exists(dir_ / "out")) << arguments;
    }
}

TEST_F(BatchCliTest, OutputsAreTheSameWhateverTheNumberOfJobs) {
    // Two scenes whose materials share a name but not an effect: the effect file written last in
    // list order is the one kept, however the processes interleave.
    const std::string original = ReadFile(Source("tests/data/materials/shared_textures.dae"));
    std::string changed = original;
    // The insertion goes inside the shader text, so the two effect files differ while the material
    // name, and with it the file name, stays the same.
    const size_t shader = changed.find("gl_Position");
    ASSERT_NE(shader, std::string::npos);
    changed.insert(shader, "/* second */ ");
    fs::create_directories(dir_ / "in");
    std::ofstream(dir_ / "in/first.dae") << original;
    std::ofstream(dir_ / "in/second.dae") << changed;

    std::string inputs;
    for (const char* scene : {"samples/robot_arm.dae", "samples/robot_arm_zup.dae", "tests/data/collada/skinned.dae",
                              "tests/data/collada/morph.dae", "tests/data/collada/two_groups.dae"})
        inputs += " -i=" + Source(scene);
    inputs += " -i=in/first.dae -i=in/second.dae";
    const RunResult one = Execute(inputs + " -o=one/ -jobs=1 -ExportSkin=1 -ExportControllers=1");
    const RunResult four = Execute(inputs + " -o=four/ -jobs=4 -ExportSkin=1 -ExportControllers=1");
    // The runs are compared with each other and not with 0: what counts here is that the number of
    // jobs changes nothing.
    ASSERT_EQ(one.status, four.status) << one.output << four.output;
    EXPECT_NE(four.output.find("Shader_Material.zef is written by"), std::string::npos) << four.output;

    auto outputs = [](std::map<std::string, std::string> files) {
        std::erase_if(files, [](const auto& file) { return file.first.ends_with(".log"); });
        return files;
    };
    const std::map<std::string, std::string> serial = outputs(Tree(dir_ / "one"));
    // Seven scenes give at least seven files. Without this check two empty trees would count as
    // equal.
    EXPECT_GE(serial.size(), 7u);
    EXPECT_EQ(serial, outputs(Tree(dir_ / "four")));
    EXPECT_NE(serial.at("Shader_Material.zef").find("second"), std::string::npos);
}

TEST_F(BatchCliTest, DependencyFileNamesWhatWasWrittenAndWhatWasRead) {
    std::ofstream(dir_ / "opts.txt") << "exportNormals=0\n";
    fs::create_directories(dir_ / "my out");
    const RunResult run = Execute("-i=" + Source("tests/data/materials/shared_textures.dae") +
                                  " '-o=my out/scene.zum' -LoadOptions=opts.txt -depfile=scene.d -log=scene.log");
    ASSERT_EQ(run.status, 0) << run.output << ReadFile(dir_ / "scene.log");
    EXPECT_TRUE(run.output.empty()) << run.output;  // the log went to its file
    EXPECT_NE(ReadFile(dir_ / "scene.log").find("Parsing"), std::string::npos);
    // The literal stands for a single backslash before the space, which is how the dependency file
    // has to escape it.
    const std::string out = (dir_ / "my\\ out").string();
    // The order is fixed: the scene file and its effect file as targets, then the input, the
    // options file and the program itself. Naming the program makes a build convert again when the
    // converter changes.
    EXPECT_EQ(ReadFile(dir_ / "scene.d"),
              out + "/scene.zum " + out + "/Shader_Material.zef: " + Source("tests/data/materials/shared_textures.dae") +
                  " " + (dir_ / "opts.txt").string() + " " + fs::canonical(binary_).string() + "\n");

    // A failed conversion writes no dependency file.
    std::ofstream(dir_ / "broken.dae") << "not xml";
    EXPECT_EQ(Execute("-i=broken.dae -o=broken.zum -depfile=broken.d").status, 1);
    EXPECT_FALSE(fs::exists(dir_ / "broken.d"));
}

TEST_F(BatchCliTest, AFailedFileLeavesTheOthersEffectFilesAlone) {
    // Both scenes write Shader_Material.zef; the second writes its own and then fails, because its
    // output's name is taken by a folder. The good scene's effect file is the one left.
    const std::string original = ReadFile(Source("tests/data/materials/shared_textures.dae"));
    std::string changed = original;
    // insert throws when gl_Position is not found, so the test cannot go on with two identical
    // scenes.
    changed.insert(changed.find("gl_Position"), "/* from the failed scene */ ");
    fs::create_directories(dir_ / "in");
    std::ofstream(dir_ / "in/good.dae") << original;
    std::ofstream(dir_ / "in/failing.dae") << changed;
    // Runs once serially and once with two jobs, each in its own output folder, so files from the
    // first round cannot satisfy the second.
    for (const char* jobs : {"1", "2"}) {
        const std::string out = std::string("out") + jobs;
        // A folder of this name makes the write of failing.zum fail, although the scene itself can
        // be converted.
        fs::create_directories(dir_ / out / "failing.zum");
        const RunResult run = Execute("-i=in/good.dae -i=in/failing.dae -o=" + out + "/ -jobs=" + jobs);
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string effect = ReadFile(dir_ / out / "Shader_Material.zef");
        // A missing file reads as empty and would pass the next check.
        EXPECT_FALSE(effect.empty()) << jobs;
        EXPECT_EQ(effect.find("failed scene"), std::string::npos) << "-jobs=" << jobs;
    }
}

}  // namespace
