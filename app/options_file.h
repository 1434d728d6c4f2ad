// Reading the options text out of the files that carry it; used by LoadOptionsFile and
// exposed so the readers can be exercised on in-memory data.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Bytes read from a plain option file or a ZUM export-options block, at most.
constexpr size_t kOptionsFileLimit = 10239;

enum class OptionsFileKind { None, Plain, WrappedSource, Zum };

// By the text after the last "." of the whole path, any case: "h" and "cpp" are wrapped source
// outputs, "zum" ZUM files, anything else plain; None when the path has no ".".
OptionsFileKind OptionsFileKindFromPath(std::string_view path);

// Reads a wrapped source output line by line (lines up to 10240 bytes, "\r\n" folded to "\n")
// and collects the lines between "\tExpOpt{\n" and "\t}ExpOpt\n" into `text`. False when the
// closing line never comes.
bool ReadWrappedOptionsText(std::FILE* file, std::string& text);

// Reads at most kOptionsFileLimit bytes.
std::string ReadPlainOptionsText(std::FILE* file);
