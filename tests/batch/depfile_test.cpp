// Dependency files: the text Make and Ninja read, and reading back the targets we wrote.
#include "batch/depfile.h"

#include <gtest/gtest.h>

namespace {

TEST(DepfileTest, FormatsOneRuleWithTargetsBeforeTheColon) {
    EXPECT_EQ(FormatDepfile({"/o/a.zum", "/o/M.zef"}, {"/s/a.dae", "/bin/meshwright-convert"}),
              "/o/a.zum /o/M.zef: /s/a.dae /bin/meshwright-convert\n");
}

TEST(DepfileTest, AwkwardPathsAreEscapedAndReadBack) {
    // One path has a single backslash before a space, which must be written as three. The path
    // ending in two backslashes must not swallow the space that separates it from the next target,
    // and the colon in c:d.zef must not end the target list.
    const std::vector<std::string> targets{"/o/my scene.zum", "/o/a#b.zef", "/o/cost$1.zef", "/o/back\\ space.zef",
                                           "/o/trailing\\\\", "/o/c:d.zef"};
    const std::string text = FormatDepfile(targets, {"/s/in put.dae"});
    EXPECT_NE(text.find("my\\ scene.zum"), std::string::npos);
    EXPECT_NE(text.find("a\\#b.zef"), std::string::npos);
    EXPECT_NE(text.find("cost$$1.zef"), std::string::npos);
    EXPECT_NE(text.find("back\\\\\\ space.zef"), std::string::npos);  // Make: 2n+1 backslashes before a space
    EXPECT_EQ(DepfileTargets(text), targets);
}

TEST(DepfileTest, ReadingForeignOrBrokenTextStaysWithinIt) {
    // Reading stops at the colon, so the joined line after it adds no target.
    EXPECT_EQ(DepfileTargets("out.o: a.c \\\n b.h\n"), (std::vector<std::string>{"out.o"}));
    EXPECT_EQ(DepfileTargets("a \\\n b: c"), (std::vector<std::string>{"a", "b"}));
    // Without a colon every word counts as a target. Below, a lone backslash or $ at the end of
    // the text is kept as it stands.
    EXPECT_EQ(DepfileTargets("no colon at all"), (std::vector<std::string>{"no", "colon", "at", "all"}));
    EXPECT_TRUE(DepfileTargets("").empty());
    EXPECT_EQ(DepfileTargets("\\"), (std::vector<std::string>{"\\"}));
    EXPECT_EQ(DepfileTargets("x$"), (std::vector<std::string>{"x$"}));
}

}  // namespace
