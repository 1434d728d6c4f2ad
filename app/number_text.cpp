#include "app/number_text.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

int32_t ReadIntLikeAtoi(const char* text) {
    if (text == nullptr) return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double ReadFloatLikeAtof(const char* text) {
    if (text == nullptr) return 0.0;
    return std::strtod(text, nullptr);
}
