// End to end through the main window: paths in the fields, Convert, the worker, the output
// file, the log in the "Output" page and the recently exported list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/converter_context.h"
#include "gui/enhanced_text.h"
#include "gui/main_window.h"
#include "gui/output_panel.h"
#include "support/gui_test_support.h"

namespace fs = std::filesystem;

namespace {

// Built from the source directory, so it stays valid after SetUp changes the working directory.
const fs::path kSample = fs::path(MW_SOURCE_DIR) / "samples" / "robot_arm.dae";

class ConversionTest : public ::testing::Test {
protected:
    // A skip returns before anything is created, but TearDown still runs. The members therefore
    // start null or empty, and TearDown tests the paths before it uses them.
    void SetUp() override {
        app = guitest::App();
        if (app == nullptr) GTEST_SKIP() << "no X display";
        if (!fs::exists(kSample)) GTEST_SKIP() << "no sample scene";
        previous = fs::current_path();
        work = fs::temp_directory_path() / ("mw_conversion_" + std::to_string(::getpid()));
        fs::create_directories(work);
        fs::copy_file(kSample, work / "robot_arm.dae", fs::copy_options::overwrite_existing);
        fs::current_path(work);  // the window takes it as its start directory
        // The stored list goes before the window exists, so FILE1 can only name a file exported by
        // this test. A missing store is no error for fs::remove.
        CRecentFilesReset();
        window = new CC2PWindow(app, nullptr, nullptr, 100, 100);
        window->create();
        window->show(PLACEMENT_SCREEN);
        window->InstallLogSink();
    }
    void TearDown() override {
        // The window goes first, then the working directory is restored, and only then is the work
        // directory deleted, so the process never stands in a removed directory.
        delete window;
        if (!previous.empty()) fs::current_path(previous);
        if (!work.empty()) fs::remove_all(work);
    }
    static void CRecentFilesReset() { fs::remove(fs::path(guitest::Home()) / ".foxrc" / "Tessaline" / "ZUM Files"); }
    // setText does not notify by default, so the change message a keystroke would cause is sent by
    // hand with the field as sender.
    void Type(FXTextField* field, const std::string& text) {
        field->setText(text.c_str());
        window->handle(field, FXSEL(SEL_CHANGED, CC2PWindow::ID_PATHFIELD), nullptr);
    }
    std::string Log() { return window->Output()->Text()->getText().text(); }
    // Reads the store through a registry object of its own, so the value has to have reached the
    // disk and not just the window's memory.
    std::string RecentFirst() {
        FXRegistry store("ZUM Files", "Tessaline");
        store.read();
        return store.readStringEntry("Recently exported", "FILE1", "");
    }
    // Events are pumped until the state is 2, then the worker is joined. The log can still lag
    // behind the thread, hence the second wait for "Complete.".
    void Convert() {
        window->handle(window, FXSEL(SEL_COMMAND, CC2PWindow::ID_CONVERT), nullptr);
        ASSERT_TRUE(guitest::PumpUntil([&] { return window->ConversionState() == 2; }, 60000));
        window->Worker().Wait();
        ASSERT_TRUE(guitest::PumpUntil([&] { return Log().find("Complete.") != std::string::npos; }));
        guitest::Pump(150);  // the last lines
    }

    FXApp* app = nullptr;
    CC2PWindow* window = nullptr;
    fs::path previous;
    fs::path work;
};

TEST_F(ConversionTest, BareNamesConvertInTheStartDirectory) {
    Type(window->InputField(), "robot_arm.dae");
    Type(window->OutputField(), "robot.zum");
    Convert();
    const std::string log = Log();
    // The field held a bare name, yet the log shows the full path, so the name was resolved
    // against the start directory.
    EXPECT_NE(log.find("Parsing " + (work / "robot_arm.dae").string()), std::string::npos) << log;
    EXPECT_EQ(window->TabBook()->getCurrent(), CC2PWindow::PageOutput);
    EXPECT_TRUE(fs::exists(work / "robot.zum")) << log;
    EXPECT_GT(fs::file_size(work / "robot.zum"), 0u);
    EXPECT_EQ(RecentFirst(), (work / "robot.zum").string());
}

TEST_F(ConversionTest, HeaderOutputByExtensionAndAFailedLoadWritesNothing) {
    fs::create_directories(work / "out");
    Type(window->InputField(), (work / "robot_arm.dae").string());
    // The upper case extension checks that the choice of header output ignores case.
    Type(window->OutputField(), (work / "out" / "robot.H").string());
    Convert();
    ASSERT_TRUE(fs::exists(work / "out" / "robot.H")) << Log();
    std::string firstBytes(64, '\0');
    FILE* file = std::fopen((work / "out" / "robot.H").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Shrinks the buffer to the bytes really read; otherwise a file under 64 bytes would leave
    // NULs that fail the text check below.
    firstBytes.resize(std::fread(firstBytes.data(), 1, firstBytes.size(), file));
    std::fclose(file);
    for (char c : firstBytes) EXPECT_TRUE(c == '\n' || c == '\r' || c == '\t' || (c >= ' ' && c < 127));

    // Not a COLLADA document: the failure line, then "Complete." and an empty line.
    std::ofstream(work / "broken.dae") << "<COLLADA><unclosed>";
    Type(window->InputField(), (work / "broken.dae").string());
    Type(window->OutputField(), (work / "broken.zum").string());
    Convert();
    const std::string log = Log();
    EXPECT_NE(log.find("Failed to parse " + (work / "broken.dae").string()), std::string::npos) << log;
    EXPECT_NE(log.find("Complete.\n\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("robot_arm"), std::string::npos);  // the log was cleared first
    EXPECT_FALSE(fs::exists(work / "broken.zum"));
    // The failed load adds nothing to the list: its first entry is still the header from the first
    // conversion.
    EXPECT_EQ(RecentFirst(), (work / "out" / "robot.H").string());
}

}  // namespace
