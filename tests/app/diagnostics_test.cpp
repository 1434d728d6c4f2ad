// The log of a conversion: lines handed on or kept, the console form, cut messages, the
// one-time warnings, and kept lines appended in order; and the application's own messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/log.h"

namespace {

// Checks Diagnostics, which hands each line to its sink at once or, without a sink, keeps it for
// lines(), joined() and append(). Seen is the recording sink: a line's text and its message flag
// sit at the same index of two vectors. The sink points back at its Seen, which must outlive
// whatever holds it. Warnings already shown are remembered by each Diagnostics, so a new one
// starts afresh.
struct Seen {
    std::vector<std::string> lines;
    std::vector<bool> messages;
    Diagnostics::Sink sink() {
        return [this](std::string_view text, bool message) {
            lines.emplace_back(text);
            messages.push_back(message);
        };
    }
};

TEST(Diagnostics, SinkGetsEachLineAndWhetherItIsAMessage) {
    Seen seen;
    Diagnostics diagnostics(seen.sink());
    diagnostics.message("Parsing %s", "a.dae");
    diagnostics.text("GenA");
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"Parsing a.dae", "GenA"}));
    EXPECT_EQ(seen.messages, (std::vector<bool>{true, false}));
    // With a sink in place nothing is kept as well.
    EXPECT_TRUE(diagnostics.lines().empty());
}

TEST(Diagnostics, ConsoleShowsEveryLineOnce) {
    Diagnostics diagnostics(ConsoleSink());
    ::testing::internal::CaptureStdout();
    diagnostics.message("Complete.\n");
    diagnostics.text("text line");
    // The sink ends each line itself and leaves the message's own newline in, hence the blank line
    // after "Complete.".
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Complete.\n\ntext line\n");
}

TEST(Diagnostics, LongMessagesAreCutAt1023Characters) {
    Diagnostics diagnostics;
    const std::string longText(5000, 'x');
    diagnostics.message("%s", longText.c_str());
    ASSERT_EQ(diagnostics.lines().size(), 1u);
    EXPECT_EQ(diagnostics.lines()[0].text, longText.substr(0, 1023));
}

TEST(Diagnostics, WarningsShowOncePerConversion) {
    Seen seen;
    Diagnostics first(seen.sink());
    // The second 0 is a repeat, and -1 and 5 match no warning, so five calls yield two lines.
    for (int index : {0, 0, 3, -1, 5}) first.warnOnce(index);
    Diagnostics second(seen.sink());  // the next conversion
    second.warnOnce(0);
    const std::vector<std::string> expected = {
        "WARNING: Rescaling the bone weights.",
        "WARNING: An unsupported interpolation type for animations has been found. Meshwright only\n"
        "supports: Step and Linear.",
        "WARNING: Rescaling the bone weights."};
    EXPECT_EQ(seen.lines, expected);
}

TEST(Diagnostics, KeptLinesAppearWhereAppendedAndWarningsAreDecidedThere) {
    Diagnostics kept;
    kept.message("mesh %d", 7);
    kept.warnOnce(kWarnTooManyUvSets);
    kept.warnOnce(kWarnTooManyUvSets);
    kept.text("plain");
    EXPECT_EQ(kept.joined(),
              "mesh 7\nWARNING: Ignoring some UV coordinates as ZUM only supports up to (8) sets per mesh.\nplain\n");

    Seen seen;
    Diagnostics conversion(seen.sink());
    conversion.text("before");
    conversion.warnOnce(kWarnTooManyUvSets);  // shown now, so the appended one stays silent
    // Kept warnings are still known as warnings here, so append can drop one that this conversion
    // has already shown, while "mesh 7" and "plain" pass in their old order.
    conversion.append(kept);
    const std::vector<std::string> expected = {
        "before", "WARNING: Ignoring some UV coordinates as ZUM only supports up to (8) sets per mesh.", "mesh 7",
        "plain"};
    EXPECT_EQ(seen.lines, expected);
    // Warnings count as messages, and appended lines keep the flag they were logged with.
    EXPECT_EQ(seen.messages, (std::vector<bool>{false, true, true, false}));
}

TEST(ApplicationLog, SilentUntilASinkIsSet) {
    // Without a sink this log drops lines instead of keeping them, so the sink set below never
    // gets this one.
    LogMessage(0, "dropped %d", 1);
    Seen seen;
    SetApplicationLog(seen.sink());
    LogMessage(0, "Post-export settings in %s", "a.zum");
    // The log outlives this test and its sink points at the local seen, so the sink has to be
    // removed before seen goes away.
    SetApplicationLog({});
    LogMessage(0, "dropped again");
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"Post-export settings in a.zum"}));
}

}  // namespace
