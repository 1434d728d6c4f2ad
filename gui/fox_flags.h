// Joins FOX option flags. FOX declares its flags in separate unnamed enums, and C++20
// deprecates "|" between different enumeration types, so options are joined as FXuint.
#pragma once

#include <fx.h>

template <typename... Flags>
constexpr FXuint Opts(Flags... flags) {
    return (0u | ... | static_cast<FXuint>(flags));
}
