#include "platform/helper_thread.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>

namespace {

TEST(HelperThread, RunsTheWorkOnceAndJoins) {
    std::atomic<int> runs{0};
    {
        HelperThread helper([&] { ++runs; });
        helper.join();
        EXPECT_EQ(runs.load(), 1);
        helper.join();  // a second join is harmless
    }
    {
        HelperThread unjoined([&] { ++runs; });
    }  // the destructor joins
    EXPECT_EQ(runs.load(), 2);
}

// The helper may run on every processor its starter may but one (the one the starter ran on
// when it started the helper).
TEST(HelperThread, KeepsOffOneOfTheStartersProcessors) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor only";
    cpu_set_t helperSet;
    CPU_ZERO(&helperSet);
    HelperThread helper([&] { sched_getaffinity(0, sizeof(helperSet), &helperSet); });
    helper.join();
    cpu_set_t both;
    CPU_AND(&both, &helperSet, &allowed);
    EXPECT_TRUE(CPU_EQUAL(&both, &helperSet));
    EXPECT_EQ(CPU_COUNT(&helperSet), CPU_COUNT(&allowed) - 1);
}

}  // namespace
