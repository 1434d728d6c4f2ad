// Helpers shared by the options panels.
#pragma once

#include <fx.h>

// Joins FOX layout/frame/widget option flags. They come from different enums, and combining
// those with | directly is deprecated in C++20.
template <typename... Flags>
constexpr FXuint Opts(Flags... flags)
{
    return (FXuint(flags) | ... | 0u);
}
