// The progress log: silent until a sink exists, the application's sink and standard output,
// the console mode of the headless converter, cut messages and the one-time warnings.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/converter_context.h"
#include "app/log.h"

namespace {

// Checks the log shared by the whole process, reached through LogMessage, LogText and WarnOnce,
// and the converter context that decides where its lines go and owns the current document. Lines
// are dropped, sent to a sink, printed to the console, or held in a DeferredLog until replayed.
// Since the destination and the set of shown warnings outlive a test, the fixture resets both
// after each of its tests.
class LogTest : public ::testing::Test {
protected:
    // The sink points at this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override {
        GetConverterContext().SetSilentLog();
        ClearWarnOnce();
    }
    void UseSink() {
        GetConverterContext().SetLogSink([this](std::string_view text) { appends_.emplace_back(text); });
    }
    std::vector<std::string> appends_;
};

TEST_F(LogTest, SilentUntilASinkIsInstalled) {
    ::testing::internal::CaptureStdout();
    LogMessage(0, "dropped %d", 1);
    LogText("dropped");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(LogTest, SinkGetsTextAndNewlineSeparatelyAndMessagesAlsoGoToStandardOutput) {
    UseSink();
    ::testing::internal::CaptureStdout();
    // The leading 25 shows up in neither output.
    LogMessage(25, "Parsing %s", "a.dae");
    LogText("GenA");
    // LogText reaches the sink but is not echoed, so "GenA" is missing here.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Parsing a.dae\n");
    EXPECT_EQ(appends_, (std::vector<std::string>{"Parsing a.dae", "\n", "GenA", "\n"}));
}

TEST_F(LogTest, ConsoleShowsEveryLineOnce) {
    GetConverterContext().SetConsoleLog();
    ::testing::internal::CaptureStdout();
    LogMessage(0, "Complete.\n");
    LogText("text line");
    // In this mode a message is printed once, not a second time as an echo. Its own newline stays
    // in and another is added.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Complete.\n\ntext line\n");
}

TEST_F(LogTest, LongMessagesAreCutAt1023Characters) {
    UseSink();
    const std::string longText(5000, 'x');
    ::testing::internal::CaptureStdout();
    LogMessage(0, "%s", longText.c_str());
    // A message of exactly 1023 characters passes whole. Each message makes two entries, so the
    // texts are at 0 and 2 and the newlines at 1 and 3.
    LogMessage(0, "%s", longText.substr(0, 1023).c_str());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(appends_.size(), 4u);
    EXPECT_EQ(appends_[0], longText.substr(0, 1023));
    EXPECT_EQ(appends_[2], longText.substr(0, 1023));
}

TEST_F(LogTest, WarningsShowOncePerConversion) {
    UseSink();
    ::testing::internal::CaptureStdout();
    WarnOnce(0);
    WarnOnce(0);
    WarnOnce(3);
    WarnOnce(-1);
    WarnOnce(5);
    // Forgets which warnings were shown, as at the start of a new conversion, so warning 0 appears
    // again.
    ClearWarnOnce();
    WarnOnce(0);
    ::testing::internal::GetCapturedStdout();
    // The repeated 0 and the numbers -1 and 5 add nothing, not even a newline entry. The line
    // break inside warning 3 stays within its entry.
    const std::vector<std::string> expected = {
        "WARNING: Rescaling the bone weights.", "\n",
        "WARNING: An unsupported interpolation type for animations has been found. Meshwright only\n"
        "supports: Step and Linear.",
        "\n", "WARNING: Rescaling the bone weights.", "\n"};
    EXPECT_EQ(appends_, expected);
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole) {
    UseSink();
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    // The sink appends to a plain vector without a lock, so the log itself must let only one
    // thread call it at a time.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) LogMessage(0, "thread %d line %d", t, i);
        });
    for (std::thread& thread : threads) thread.join();
    ::testing::internal::GetCapturedStdout();
    // Four threads with 200 messages each, at two entries a message, give 1600.
    ASSERT_EQ(appends_.size(), 1600u);
    // Going in steps of two works only if a text and its newline are appended with no other thread
    // in between, so one lock has to span both sink calls.
    for (size_t i = 0; i < appends_.size(); i += 2) {
        EXPECT_EQ(appends_[i].rfind("thread ", 0), 0u);
        EXPECT_EQ(appends_[i + 1], "\n");
    }
}

TEST_F(LogTest, CapturedLinesAppearOnlyWhenReplayedAndWarningsAreDecidedThen) {
    UseSink();
    ::testing::internal::CaptureStdout();
    DeferredLog capture;
    std::thread ahead([&capture] {
        // Lines logged by this thread go into capture until the scope ends with the lambda.
        DeferredLogScope scope(capture);
        LogMessage(0, "mesh %d", 7);
        WarnOnce(2);
        WarnOnce(-1);
        LogText("plain");
    });
    // The capture is complete only after the join, and replaying it earlier would race with the
    // thread.
    ahead.join();
    EXPECT_TRUE(appends_.empty());
    LogText("before");
    WarnOnce(2);  // shown now, so the replayed one stays silent
    // The captured warning 2 is dropped here because it was shown just above; -1 left nothing to
    // replay.
    ReplayLog(capture);
    const std::string shown = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> expected = {
        "before", "\n", "WARNING: Ignoring some UV coordinates as ZUM only supports up to (8) sets per mesh.", "\n",
        "mesh 7", "\n", "plain", "\n"};
    EXPECT_EQ(appends_, expected);
    // Replayed lines keep their kind: the message is echoed to standard output, while "plain",
    // like "before", goes to the sink alone.
    EXPECT_EQ(shown, "WARNING: Ignoring some UV coordinates as ZUM only supports up to (8) sets per mesh.\nmesh 7\n");
}

// Reports its own destruction through the caller's flag, which must therefore outlive the
// document.
struct TestDocument : ConverterDocument {
    explicit TestDocument(bool* destroyed) : destroyed(destroyed) {}
    ~TestDocument() override { *destroyed = true; }
    bool* destroyed;
};

TEST(ConverterContext, SetDocumentFreesThePreviousOne) {
    ConverterContext& context = GetConverterContext();
    bool firstDestroyed = false, secondDestroyed = false;
    context.SetDocument(std::make_unique<TestDocument>(&firstDestroyed), 1);
    EXPECT_EQ(context.UpAxisState(), 1);
    // The context owns its document, so storing the second destroys the first, and the new axis
    // state replaces the old.
    context.SetDocument(std::make_unique<TestDocument>(&secondDestroyed), 2);
    EXPECT_TRUE(firstDestroyed);
    EXPECT_FALSE(secondDestroyed);
    EXPECT_EQ(context.UpAxisState(), 2);
    // The context outlives this test, so the last document is released here, while the local flag
    // its destructor writes to still exists.
    context.SetDocument(nullptr, 0);
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(context.Document(), nullptr);
}

}  // namespace
