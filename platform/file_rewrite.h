// Writing a whole file at once, over whatever the path held.
#pragma once

#include <cstddef>

// Makes the file at `path` hold exactly `size` bytes of `data`, creating it when needed (with
// the usual permissions less the umask). An existing regular file is written over in place and
// then cut to the new length, rather than emptied first: emptying would free its cached pages
// and make the file system flush the new ones at close, which costs more than the writing
// itself on a big file rewritten by every conversion. False when any step fails; a write that
// fails part-way leaves the bytes written so far and nothing of the old contents after them.
bool RewriteFile(const char* path, const void* data, size_t size);
