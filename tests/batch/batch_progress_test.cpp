// The texts a batch shows: per-file lines, the progress line's time left, the summary.
#include "batch/batch_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchProgressTest, FileLinesNameTheOutputOrTheLogAndWhy) {
    EXPECT_EQ(FileLine("a.dae", "out/a.zum", "out/a.log", 0), "ok a.dae -> out/a.zum");
    EXPECT_EQ(FileLine("b.dae", "out/b.zum", "out/b.log", 1), "failed (exit 1) b.dae, log: out/b.log");
    EXPECT_EQ(FileLine("c.dae", "out/c.zum", "out/c.log", -11), "failed (signal 11) c.dae, log: out/c.log");
}

TEST(BatchProgressTest, TimeLeftFollowsTheRateSoFar) {
    const struct {
        BatchCounts counts;
        double elapsed;
        const char* line;
    } cases[] = {
        {{200, 0, 0}, 0.0, "[  0/200] 0 failed"},            // nothing finished: no estimate
        {{200, 50, 2}, 30.0, "[ 50/200] 2 failed, 1:30 left"},  // 0.6 s a file, 150 to go
        {{7, 6, 0}, 59.9, "[6/7] 0 failed, 0:10 left"},
        {{10, 10, 1}, 4.0, "[10/10] 1 failed"},               // done: nothing left to estimate
    };
    for (const auto& test : cases) EXPECT_EQ(ProgressLine(test.counts, test.elapsed), test.line);
    EXPECT_EQ(SummaryLine({200, 200, 7}, 12.34), "200 files: 193 written, 7 failed, 12.3 s");
}

}  // namespace
