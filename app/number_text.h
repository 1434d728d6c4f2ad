// Reading numbers from option and switch text the way atoi/atof read them, without their
// undefined behaviour on out-of-range values and independent of the process's locale: leading blanks, an optional sign, the longest
// number prefix; text that is no number gives 0; integers saturate at the int32 limits.
#pragma once

#include <cstdint>
#include <string>

int32_t ReadIntLikeAtoi(const char* text);
double ReadFloatLikeAtof(const char* text);
// What "%e" prints in the "C" locale ("1.250000e-01"), whatever the process's locale.
std::string FormatFloatLikePrintfE(double value);
