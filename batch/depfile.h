// Make-style dependency files: "target...: prerequisite..." on one logical line, the form
// Make, Ninja and the distributed build engines built on them read.
#pragma once

#include <string>
#include <string_view>
#include <vector>


// The file text: every target, a colon, every prerequisite, a newline. Spaces, '#', '\' before
// a space and '$' are escaped so that any path survives.
std::string FormatDepfile(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites);

// The targets of a file FormatDepfile wrote (the words before the first unescaped colon).
// Text in another form gives what it can; never more words than the text holds.
std::vector<std::string> DepfileTargets(std::string_view text);

