/*
 * Wraps the C library's prefix parsers and std::to_chars so that malformed text yields a value
 * rather than an error.
 */
#include "app/number_text.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>

int32_t ReadIntLikeAtoi(const char* text) {
    if (text == nullptr) return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // On overflow strtoll returns the nearest long long limit, which these tests clamp as well:
    // "3000000000" gives 2147483647.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace {

// Option texts travel between machines: numbers always use the "C" notation, whatever locale
// the GUI toolkit switched the process to.
locale_t CLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

}  // namespace

double ReadFloatLikeAtof(const char* text) {
    if (text == nullptr) return 0.0;
    const locale_t locale = CLocale();
    return locale != locale_t(0) ? ::strtod_l(text, nullptr, locale) : std::strtod(text, nullptr);
}

std::string FormatFloatLikePrintfE(double value) {
    char buffer[64];
    // The longest finite result, such as -1.797693e+308, takes 14 characters and fits. to_chars
    // writes no terminator, hence the explicit end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    return std::string(buffer, result.ptr);
}
