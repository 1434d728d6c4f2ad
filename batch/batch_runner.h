// Runs a planned batch: every file in a process of its own (`program` again, for that one file,
// with the shared switches, its -o=, -log= and -depfile=), at most `jobs` at a time. A file
// that fails or crashes costs only its own output. Returns the worst exit status of all
// (a conversion killed by a signal counts as 1).
#pragma once

#include <string>

#include "batch/batch_plan.h"

int RunBatch(const BatchPlan& plan, unsigned jobs, const std::string& program);

// The whole batch command: plans it (usage errors are printed and give 2), then runs it with
// -jobs=N processes, by default one per processor.
int RunBatchCommand(const ArgumentList& arguments, const PipelineSwitches& switches, const char* program);
