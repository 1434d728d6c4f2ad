// File chores of a single conversion run by a pipeline: its log file, its dependency file,
// and the path of the running converter.
#pragma once

#include <string>
#include <vector>

// Sends standard output and standard error to `path` (created or emptied); false when it
// cannot be opened, with nothing redirected.
bool SendOutputToLog(const std::string& path);

// Writes a dependency file; false when it cannot be written.
bool WriteDepfile(const std::string& path, const std::vector<std::string>& targets,
                  const std::vector<std::string>& prerequisites);

// The absolute path of the running program, or `fallback` when the system does not say.
std::string RunningProgramPath(const std::string& fallback);
