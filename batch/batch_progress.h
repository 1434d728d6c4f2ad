// The texts a batch shows while it runs: one line per finished file when the output is not a
// terminal, one progress line redrawn in place when it is.
#pragma once

#include <cstddef>
#include <string>

struct BatchCounts {
    size_t total = 0;
    size_t done = 0;  // finished, written or not
    size_t failed = 0;
};

// "ok a.dae -> out/a.zum" or "failed (exit 1) b.dae, log: out/b.log"; `status` is the exit
// status, or a negative signal number for a conversion that was killed.
std::string FileLine(const std::string& input, const std::string& output, const std::string& log, int status);

// "[ 37/200] 1 failed, 0:42 left" (the time left is omitted before the first file finishes).
std::string ProgressLine(const BatchCounts& counts, double elapsedSeconds);

// "200 files: 198 written, 2 failed, 12.3 s"
std::string SummaryLine(const BatchCounts& counts, double elapsedSeconds);
