// Reading numbers from option and switch text the way atoi/atof read them, without their
// undefined behaviour on out-of-range values: leading blanks, an optional sign, the longest
// number prefix; text that is no number gives 0; integers saturate at the int32 limits.
#pragma once

#include <cstdint>

int32_t ReadIntLikeAtoi(const char* text);
double ReadFloatLikeAtof(const char* text);
